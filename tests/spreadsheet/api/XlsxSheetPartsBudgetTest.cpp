// The parts a sheet names beside its cells, a background picture and a printer's settings, may
// be large and named by every sheet of a small package, since a deflated run of one byte takes
// a thousandth of its size. They are kept by what the workbook needs of them: a picture once
// for all the sheets that show it and within a budget for the whole workbook, the printer's
// settings only as far as the paper fields. Such a package opens with its text as it would
// have without them, holding far less than the parts' size, while the pictures and the paper
// still answer.
//
// So with the elements a sheet keeps as raw XML because no reader knows them, only so that a
// writer could put them back: they are held once, as read, under one budget for the whole
// workbook, and past it an element is passed over.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LargestAllocation.h"
#include "platform/Encoding.h"
#include "platform/Stream.h"
#include "platform/TextUtils.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/workbook/Workbook.h"
#include "spreadsheet/xlsx/OpenXmlReader.h"
#include "spreadsheet/xlsx/OpenXmlReaderTestPackage.h"

namespace moravex {
namespace {

using testing::gLargestAllocation;

constexpr size_t MiB = size_t(1) << 20;
constexpr int SheetCount = 40;
const std::string Png("\x89PNG\r\n\x1A\n", 8);

// Printer settings whose driver measures its own paper 256 as 150 x 250 mm, padded with
// zeros to size bytes.
std::string DriverSettings(size_t size) {
  std::string devMode(std::max<size_t>(size, 220), '\0');
  ziptest::SetLE(devMode, 68, 220, 2);   // the size of the public part
  ziptest::SetLE(devMode, 72, 0x0E, 4);  // paper number, length and width are set
  ziptest::SetLE(devMode, 78, 256, 2);
  ziptest::SetLE(devMode, 80, 2500, 2);
  ziptest::SetLE(devMode, 82, 1500, 2);
  return devMode;
}

// A picture of size bytes: a PNG signature, then zeros.
std::string Picture(size_t size) { return Png + std::string(size - Png.size(), '\0'); }

// An element of a namespace of its own written in exactly size bytes, named by sheet and place.
std::string Element(size_t size, int sheet, size_t place) {
  const std::string head = "<k:kept xmlns:k=\"urn:kept\" at=\"" + std::to_string(sheet) + "." + std::to_string(place) + "\">";
  const std::string item = "<k:i>0123456789</k:i>";
  const std::string tail = "</k:kept>";
  std::string xml = head;
  xml.reserve(size);
  while (xml.size() + item.size() + tail.size() <= size) xml += item;
  xml.append(size - xml.size() - tail.size(), ' ');
  return xml + tail;
}

// SheetCount sheets, sheet k holding k in A1 and B1 "s<k>"; with parts named, each sheet's
// page setup names one printer-settings part of printerSize bytes (paper 256) and sheet k
// shows picture k modulo their count. Sheet k's elements of the sizes kept[k - 1] come before
// its cells, so that the cells are read after them.
std::string Package(bool partsNamed, const std::vector<size_t>& pictures, size_t printerSize,
                    const std::vector<std::vector<size_t>>& kept = {}) {
  const std::string main = oxtest::TransitionalMain;
  ziptest::TZipBuilder zip;
  zip.Add("[Content_Types].xml",
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Default Extension=\"png\" ContentType=\"image/png\"/>"
          "<Default Extension=\"bin\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings\"/>"
          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
              oxtest::WorkbookType + "\"/></Types>");
  zip.Add("_rels/.rels", oxtest::Rels({{"rId1", "officeDocument", "xl/workbook.xml"}}));
  std::string sheets;
  std::vector<oxtest::TRel> bookRels;
  for (int k = 1; k <= SheetCount; ++k) {
    const std::string n = std::to_string(k);
    sheets += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    bookRels.push_back({"rId" + n, "worksheet", "worksheets/sheet" + n + ".xml"});
    const std::string named = partsNamed ? "<pageSetup paperSize=\"256\" r:id=\"rIdP\"/><picture r:id=\"rIdB\"/>" : "";
    std::string elements;
    if (static_cast<size_t>(k) <= kept.size())
      for (size_t e = 0; e < kept[k - 1].size(); ++e) elements += Element(kept[k - 1][e], k, e);
    zip.Add("xl/worksheets/sheet" + n + ".xml",
            "<worksheet xmlns=\"" + main + "\" xmlns:r=\"" + oxtest::TransitionalRels + "\">" + elements +
                "<sheetData><row r=\"1\">" +
                "<c r=\"A1\"><v>" + n + "</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>s" + n +
                "</t></is></c></row></sheetData>" + named + "</worksheet>");
    if (partsNamed) {
      const std::string picture = "image" + std::to_string((k - 1) % pictures.size() + 1) + ".png";
      zip.Add("xl/worksheets/_rels/sheet" + n + ".xml.rels",
              oxtest::Rels({{"rIdP", "printerSettings", "../printerSettings/printerSettings1.bin"},
                            {"rIdB", "image", "../media/" + picture}}));
    }
  }
  zip.Add("xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + oxtest::TransitionalRels +
                                 "\"><sheets>" + sheets + "</sheets></workbook>");
  zip.Add("xl/_rels/workbook.xml.rels", oxtest::Rels(bookRels));
  if (partsNamed) {
    zip.Add("xl/printerSettings/printerSettings1.bin", DriverSettings(printerSize));
    for (size_t p = 0; p < pictures.size(); ++p)
      zip.Add("xl/media/image" + std::to_string(p + 1) + ".png", Picture(pictures[p]));
  }
  return zip.Build();
}

// Every sheet's text, one after the other.
std::string AllText(TXlsFile& book) {
  std::string text;
  for (int32_t sheet = 1; sheet <= book.Get_SheetCount(); ++sheet) {
    book.Set_ActiveSheet(sheet);
    TMemoryStream out;
    book.Save(out, TFileFormats::Text, u',', CP_UTF8);
    text += out.Bytes();
  }
  return text;
}

// What an open of a small package held at most beyond what was held before, and its largest
// single allocation.
struct TOpenWatch {
  size_t Peak = 0, Largest = 0;
};
TOpenWatch OpenWatched(TXlsFile& book, TMemoryStream& in) {
  gLargestAllocation = 0;
  testing::ResetPeak();
  book.Open(in);
  return {testing::PeakSinceReset(), gLargestAllocation.load()};
}

// The text of the package without parts named and without kept elements.
std::string PlainText() {
  TMemoryStream in(Package(false, {}, 0));
  TXlsFile book;
  book.Open(in);
  return AllText(book);
}

struct TCase {
  const char* Name;
  std::vector<size_t> Pictures;
  size_t PrinterSize;
  std::vector<bool> PictureKept;  // by picture: its bytes kept, or its part name alone
  size_t LargestBound;            // no single allocation reaches this
};

TEST(XlsxSheetPartsBudget, PartsEverySheetNamesAreKeptByWhatTheWorkbookNeeds) {
  static_assert(TOpenXmlReader::SharedPartsBudget == 32 * int64_t(MiB), "the cases below are sized for it");
  const TCase cases[] = {
      // Past the budget alone: kept by its name on every sheet, never inflated.
      {"one 64 MiB picture", {64 * MiB}, 220, {false}, MiB},
      // Read up to its paper fields on every sheet, however long.
      {"one 64 MiB printer-settings part", {64}, 64 * MiB, {true}, MiB},
      // Within the budget: read once, and the same bytes shown by every sheet.
      {"one 24 MiB picture", {24 * MiB}, 220, {true}, 25 * MiB},
      // The budget is the workbook's: the second picture no longer fits.
      {"two 20 MiB pictures", {20 * MiB, 20 * MiB}, 220, {true, false}, 21 * MiB},
      // The budget itself still fits, by one picture or by two; a byte more does not.
      {"one picture of exactly the budget", {32 * MiB}, 220, {true}, 33 * MiB},
      {"two pictures filling the budget exactly", {12 * MiB, 20 * MiB}, 220, {true, true}, 21 * MiB},
      {"two pictures a byte past the budget", {12 * MiB, 20 * MiB + 1}, 220, {true, false}, 13 * MiB},
  };
  const std::string plain = PlainText();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string bytes = Package(true, c.Pictures, c.PrinterSize);
    ASSERT_LT(bytes.size(), 200 * 1024u);
    TMemoryStream in(bytes);
    TXlsFile book;
    const TOpenWatch watch = OpenWatched(book, in);
    EXPECT_EQ(AllText(book), plain);
    EXPECT_LT(watch.Peak, 100 * MiB);
    EXPECT_LT(watch.Largest, c.LargestBound);

    std::vector<const TBytes*> shown(c.Pictures.size(), nullptr);
    for (int32_t sheet = 1; sheet <= SheetCount; ++sheet) {
      SCOPED_TRACE(sheet);
      book.Set_ActiveSheet(sheet);
      const TPaperDimensions paper = book.Get_PrintPaperDimensions();
      EXPECT_NEAR(paper.Width, 150 / 25.4, 1e-9);
      EXPECT_NEAR(paper.Height, 250 / 25.4, 1e-9);

      const size_t p = size_t(sheet - 1) % c.Pictures.size();
      const auto& background = book.Get_SheetSettings().Background;
      ASSERT_TRUE(background.has_value());
      EXPECT_EQ(Utf16ToUtf8(background->Source), "/xl/media/image" + std::to_string(p + 1) + ".png");
      EXPECT_EQ(Utf16ToUtf8(background->ContentType), "image/png");
      if (!c.PictureKept[p]) {
        EXPECT_EQ(background->Data, nullptr);
        continue;
      }
      ASSERT_NE(background->Data, nullptr);
      const TBytes& data = *background->Data;
      EXPECT_EQ(data.size(), c.Pictures[p]);
      EXPECT_TRUE(std::equal(Png.begin(), Png.end(), data.begin(), [](char a, uint8_t b) { return uint8_t(a) == b; }));
      // One copy of the bytes for all the sheets that show them.
      if (shown[p] == nullptr) shown[p] = &data;
      EXPECT_EQ(&data, shown[p]);
    }
  }
}

constexpr size_t Budget = static_cast<size_t>(TOpenXmlReader::KeptXmlBudget);
constexpr size_t Cost = static_cast<size_t>(TOpenXmlReader::KeptRecordCost);

const std::vector<TFutureStorageRecord>& KeptOf(const TXlsFile& book, int sheet) {
  return book.Workbook().Sheets().Get_Item(sheet - 1).FutureStorage();
}

// What keeping adds to an element written in size bytes: its start tag is written again.
size_t KeptGrowth() {
  static const size_t growth = [] {
    TMemoryStream in(Package(false, {}, 0, {{1000}}));
    TXlsFile book;
    book.Open(in);
    return KeptOf(book, 1).at(0).Size() - 1000;
  }();
  return growth;
}

struct TKeptCase {
  const char* Name;
  std::vector<std::vector<size_t>> Elements;  // sizes, by sheet
  std::vector<std::vector<bool>> Kept;         // whether each is kept
};

TEST(XlsxKeptXmlBudget, ElementsKeptForSavingAreHeldOnceWithinTheWorkbooksBudget) {
  static_assert(TOpenXmlReader::KeptXmlBudget == 8 * int64_t(MiB), "the cases below are sized for it");
  // An element whose kept text and cost fill the budget exactly.
  const size_t filling = Budget - Cost - KeptGrowth();
  const TKeptCase cases[] = {
      // Twice the budget: read through, none of it held.
      {"one 16 MiB element", {{16 * MiB}}, {{false}}},
      // Within the budget: kept whole, yet in no piece near its size.
      {"one 6 MiB element", {{6 * MiB}}, {{true}}},
      // The budget is the workbook's: the second no longer fits, a small one after it does.
      {"two 5 MiB elements and a small one", {{5 * MiB}, {5 * MiB, 1000}}, {{true}, {false, true}}},
      {"an element filling the budget exactly", {{filling}}, {{true}}},
      {"an element a byte past the budget", {{filling + 1}}, {{false}}},
      // Elements past the budget cost nothing: the ones before and after still fit.
      {"small elements around a large one", {{1000, 16 * MiB}, {1000}, {1000}}, {{true, false}, {true}, {true}}},
  };
  const std::string plain = PlainText();
  for (const TKeptCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string bytes = Package(false, {}, 0, c.Elements);
    ASSERT_LT(bytes.size(), 200 * 1024u);
    TMemoryStream in(bytes);
    TXlsFile book;
    const TOpenWatch watch = OpenWatched(book, in);
    // Held as read: the open holds the kept text once, and no more of what it passes over
    // than the budget (an element is known to pass it only once it has), beside about what
    // the plain package needs.
    EXPECT_LT(watch.Peak, Budget + 4 * MiB);
    EXPECT_LT(watch.Largest, MiB);
    EXPECT_EQ(AllText(book), plain);

    size_t keptBytes = 0;
    for (int sheet = 1; sheet <= SheetCount; ++sheet) {
      SCOPED_TRACE(sheet);
      const std::vector<size_t> sizes = static_cast<size_t>(sheet) <= c.Elements.size() ? c.Elements[sheet - 1]
                                                                                          : std::vector<size_t>();
      const std::vector<TFutureStorageRecord>& kept = KeptOf(book, sheet);
      size_t next = 0;
      for (size_t e = 0; e < sizes.size(); ++e) {
        if (!c.Kept[sheet - 1][e]) continue;
        ASSERT_LT(next, kept.size());
        const TFutureStorageRecord& record = kept[next++];
        EXPECT_EQ(record.Size(), sizes[e] + KeptGrowth());
        // The element as written, but for the blanks its start tag gains.
        const std::string written = Element(sizes[e], sheet, e);
        const std::string text = record.Text();
        EXPECT_TRUE(text.substr(text.find('>')) == written.substr(written.find('>'))) << text.substr(0, 60);
        keptBytes += record.Size() + Cost;
      }
      EXPECT_EQ(next, kept.size());
    }
    EXPECT_LE(keptBytes, Budget);
  }
}

}  // namespace
}  // namespace moravex
