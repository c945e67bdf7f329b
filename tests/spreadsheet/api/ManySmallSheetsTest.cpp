// A workbook of thousands of sheets of one row each must cost what its cells cost: every
// sheet opens and reads its own row, and the open holds no fixed block per sheet that dwarfs
// the row (a cell store that reserved tens of kilobytes for a sheet's first cell made such a
// package of a few megabytes take gigabytes).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LargestAllocation.h"
#include "platform/TextUtils.h"
#include "platform/Stream.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/api/numfmt/UIColor.h"
#include "spreadsheet/xls/BiffBuilder.h"
#include "spreadsheet/xlsx/OpenXmlReaderTestPackage.h"

namespace moravex {
namespace {

constexpr int kSheets = 1000;

// Sheet k holds k, the text "s<k>" and a formula doubling k (its result stored).
std::string Row(int k) {
  const std::string n = std::to_string(k);
  return "<row r=\"1\"><c r=\"A1\"><v>" + n + "</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>s" + n +
         "</t></is></c><c r=\"C1\"><f>A1*2</f><v>" + std::to_string(2 * k) + "</v></c></row>";
}

std::string Package() {
  oxtest::TPackage p;
  std::string sheets;
  for (int k = 1; k <= kSheets; ++k) {
    const std::string n = std::to_string(k);
    sheets += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    p.WorkbookRels.push_back({"rId" + n, "worksheet", "worksheets/sheet" + n + ".xml"});
    p.Parts.emplace_back("xl/worksheets/sheet" + n + ".xml", "<worksheet xmlns=\"" + oxtest::TransitionalMain +
                                                                "\"><sheetData>" + Row(k) + "</sheetData></worksheet>");
  }
  p.WorkbookXml = "<workbook xmlns=\"" + oxtest::TransitionalMain + "\" xmlns:r=\"" + oxtest::TransitionalRels +
                  "\"><sheets>" + sheets + "</sheets></workbook>";
  return p.Build();
}

// Opens bytes into book: what the open held at most beyond what was held before it.
size_t OpenMeasured(const std::string& bytes, TXlsFile& book) {
  TMemoryStream in(bytes);
  testing::ResetPeak();
  book.Open(in);
  return testing::PeakSinceReset();
}

TEST(ManySmallSheets, EverySheetReadsItsRowAndTheOpenHoldsLittleMoreThanTheRows) {
  TXlsFile book;
  const size_t peak = OpenMeasured(Package(), book);
  ASSERT_EQ(book.Get_SheetCount(), kSheets);
  // Each sheet's cells read where they are, as they display.
  int wrong = 0;
  for (int k = 1; k <= kSheets; ++k) {
    std::string got;
    for (int col = 1; col <= 3; ++col) {
      int32_t xf = 0;
      TUIColor color;
      got += (col > 1 ? "," : "") + Utf16ToUtf8(book.GetStringFromCell(k, 1, col, xf, color).ToString());
    }
    const std::string want = std::to_string(k) + ",s" + std::to_string(k) + "," + std::to_string(2 * k);
    if (got != want && ++wrong <= 3) ADD_FAILURE() << "sheet " << k << ": " << got;
  }
  EXPECT_EQ(wrong, 0);
  // A sheet of a row holds its directory entry, its settings, its few records and the
  // cells' room: some kilobytes, where a fixed first block of the cell store alone was 64.
  EXPECT_LT(peak / kSheets, size_t{16} * 1024) << "peak " << peak << " bytes";
}

// The binary flavours, written as their writers lay them out: the globals (fonts and cell
// formats where the flavour has them, the sheet directory) and then each sheet's substream
// of one NUMBER cell, holding the sheet's number, and its window.
enum class TFlavour { Biff8, Biff5, Pocket };

using testing::TBiffBuilder;

TBytes Name(int k, bool count16) {
  const std::string text = "S" + std::to_string(k);
  TBytes b;
  if (count16) TBiffBuilder::Put16(b, static_cast<uint16_t>(text.size()));
  else b.push_back(static_cast<uint8_t>(text.size()));
  b.push_back(0);  // 8-bit characters (BIFF8); BIFF5 has no such byte
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

TBytes BiffNumber(int k) {
  TBytes b = TBiffBuilder::Words({0, 0, 15});
  const double value = k;
  b.resize(b.size() + 8);
  std::memcpy(b.data() + 6, &value, 8);
  return b;
}

// BIFF8 ("Workbook") or BIFF5 ("Book") in a compound file.
std::string BiffWorkbook(bool biff8) {
  const uint16_t version = biff8 ? 0x0600 : 0x0500;
  TBiffBuilder head;
  head.Bof(testing::biff::GlobalsType, version).Record(0x0042, TBiffBuilder::Words({static_cast<uint16_t>(biff8 ? 1200 : 1252)}));
  TBytes font = TBiffBuilder::Words({200, 0, 0x7FFF, 400, 0, 0, 0});
  font.push_back(5);
  if (biff8) font.push_back(0);
  for (char c : std::string("Arial")) font.push_back(static_cast<uint8_t>(c));
  for (int k = 0; k < 5; ++k) head.Record(0x0031, font);
  for (int k = 0; k < 16; ++k) {
    const bool style = k < 15;
    TBytes xf = TBiffBuilder::Words({0, 0, static_cast<uint16_t>(style ? 0xFFF5 : 1)});
    xf.resize(biff8 ? 20 : 16, 0);
    head.Record(testing::biff::Xf, xf);
  }
  // Each directory entry names where its substream starts: sizes first, offsets after.
  std::vector<TBiffBuilder> sheets(kSheets);
  for (int k = 0; k < kSheets; ++k) {
    sheets[k].Bof(testing::biff::WorksheetType, version).Record(testing::biff::Number, BiffNumber(k + 1));
    sheets[k].Record(0x023E, TBiffBuilder::Words({0x06B6, 0, 0, 0x40, 0})).Eof();
  }
  const auto entry = [&](int k, uint32_t offset) {
    TBytes b;
    TBiffBuilder::Put32(b, offset);
    TBiffBuilder::Put16(b, 0);
    TBytes name = Name(k + 1, false);
    if (!biff8) name.erase(name.begin() + 1);
    b.insert(b.end(), name.begin(), name.end());
    return b;
  };
  int64_t offset = head.Position() + 4;  // the globals' EOF
  for (int k = 0; k < kSheets; ++k) offset += 4 + static_cast<int64_t>(entry(k, 0).size());
  TBiffBuilder all = head;
  for (int k = 0; k < kSheets; ++k) {
    all.Record(testing::biff::BoundSheet, entry(k, static_cast<uint32_t>(offset)));
    offset += sheets[k].Position();
  }
  all.Eof();
  for (const TBiffBuilder& sheet : sheets) all.Append(sheet);
  return all.Compound(biff8 ? u"Workbook" : u"Book");
}

// Pocket Excel: a bare stream of one-byte record ids, texts in UTF-16.
std::string PocketWorkbook() {
  std::string out;
  const auto put16 = [&](int v) { out += {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
  const auto bof = [&](int type) {
    out += '\x09';
    put16(0x010F);
    put16(type);
  };
  bof(0x0005);
  out += '\x31';
  for (int v : {200, 0, 0, 400, 0, 0, 0}) put16(v);
  out += '\x05';
  for (char c : std::string("Arial")) put16(c);
  out += '\xE0';
  out += std::string(22, '\0');
  out[out.size() - 8] = '\xFF';  // no fill
  for (int k = 1; k <= kSheets; ++k) {
    const std::string name = "S" + std::to_string(k);
    out += "\x85";
    out += '\0';
    out += static_cast<char>(name.size());
    for (char c : name) put16(c);
  }
  out += '\x0A';
  for (int k = 1; k <= kSheets; ++k) {
    bof(0x0010);
    out += '\x03';
    put16(0);
    out += '\0';
    put16(0);
    const double value = k;
    out.append(reinterpret_cast<const char*>(&value), 8);
    out += '\x0A';
  }
  return out;
}

class ManySmallBinarySheets : public ::testing::TestWithParam<TFlavour> {};

TEST_P(ManySmallBinarySheets, EverySheetReadsItsCellAndTheOpenHoldsLittleMoreThanTheRecords) {
  const TFlavour flavour = GetParam();
  TXlsFile book;
  const size_t peak =
      OpenMeasured(flavour == TFlavour::Pocket ? PocketWorkbook() : BiffWorkbook(flavour == TFlavour::Biff8), book);
  ASSERT_EQ(book.Get_SheetCount(), kSheets);
  int wrong = 0;
  for (int k = 1; k <= kSheets; ++k) {
    int32_t xf = 0;
    TUIColor color;
    const std::string got = Utf16ToUtf8(book.GetStringFromCell(k, 1, 1, xf, color).ToString());
    if (got != std::to_string(k) && ++wrong <= 3) ADD_FAILURE() << "sheet " << k << ": " << got;
    if (book.GetSheetName(k) != Utf8ToUtf16("S" + std::to_string(k)) && ++wrong <= 3) ADD_FAILURE() << "name " << k;
  }
  EXPECT_EQ(wrong, 0);
  // A sheet of one cell holds its directory entry, the BOF it shares with the sheet before,
  // the WINDOW2 its file has, its cell store and its cell: about 600-650 bytes. One that kept
  // its own BOF and EOF records, a copy of its name in the name index, a column list, a
  // record table and pools' chunk tables whether used or not came to 1.1 KB; one that made up
  // the GUTS, DEFAULTROWHEIGHT and WINDOW2 records a file lacks to 1.2 KB; one that also laid
  // its working lists and record pools in every store and held the store apart from the sheet
  // to 1.4 KB; one that laid out its print settings whether set or not to 2.3 KB, and one
  // whose record pools started with room for dozens of records to about 4 KB.
  EXPECT_LT(peak / kSheets, size_t{690}) << "peak " << peak << " bytes";
}

// Visiting every sheet as the active one clears only the sheet the switch before selected,
// so the marks must come out as a full clearing would: the active sheet alone selected,
// however the marks were set in between and however the sheets moved.
TEST(ManySmallSheets, SwitchingTheActiveSheetLeavesItAloneSelected) {
  TXlsFile book;
  OpenMeasured(BiffWorkbook(true), book);
  const auto selected = [&] {
    std::vector<int> marked;
    for (int k = 1; k <= book.Get_SheetCount(); ++k)
      if (book.GetSheetSelected(k)) marked.push_back(k);
    return marked;
  };
  for (int k = 1; k <= kSheets; ++k) book.Set_ActiveSheet(k);
  EXPECT_EQ(selected(), std::vector<int>{kSheets});
  // A sheet marked on its own, and the marks of a switch to the sheet already active.
  book.SetSheetSelected(3, true);
  book.Set_ActiveSheet(5);
  book.Set_ActiveSheet(5);
  EXPECT_EQ(selected(), std::vector<int>{5});
  // New sheets before the active one move it, and its mark with it.
  book.InsertAndCopySheets(0, 2, 2);
  EXPECT_EQ(book.Get_ActiveSheet(), 7);
  book.Set_ActiveSheet(9);
  EXPECT_EQ(selected(), std::vector<int>{9});
  book.Set_ActiveSheet(1);
  book.DeleteSheet(2);
  book.Set_ActiveSheet(4);
  EXPECT_EQ(selected(), std::vector<int>{4});
}

INSTANTIATE_TEST_SUITE_P(Flavours, ManySmallBinarySheets,
                         ::testing::Values(TFlavour::Biff8, TFlavour::Biff5, TFlavour::Pocket),
                         [](const auto& info) {
                           return std::string(info.param == TFlavour::Biff8   ? "Biff8"
                                              : info.param == TFlavour::Biff5 ? "Biff5"
                                                                              : "Pocket");
                         });

}  // namespace
}  // namespace moravex
