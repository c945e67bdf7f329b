// A binary workbook of tens of thousands of defined names, each a NAME record of some twenty
// bytes: every name must still resolve, in the formulas read from the file and in a formula
// typed as text, and the open must hold a few hundred bytes per name, not the best part of a
// kilobyte (a name record with a string for each of its usually empty texts, its formula
// behind one more pointer and a vector per name in the lookup cache held about twice what a
// compact one holds, and a workbook of a million names then did not fit in memory).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "LargestAllocation.h"
#include "platform/Stream.h"
#include "platform/TextUtils.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/CellValue.h"
#include "spreadsheet/core/Formula.h"
#include "spreadsheet/xls/BiffBuilder.h"

namespace moravex {
namespace {

using testing::TBiffBuilder;
namespace biff = testing::biff;

constexpr int kNames = 20000;
constexpr uint16_t kName = 0x0018;

std::string NameText(int k) { return "Rate_" + std::to_string(k); }

// A workbook-wide NAME whose formula is the integer k.
TBytes NameRecord(int k) {
  const std::string text = NameText(k);
  TBytes b = TBiffBuilder::Words({0});         // options
  b.push_back(0);                              // no shortcut key
  b.push_back(static_cast<uint8_t>(text.size()));
  TBiffBuilder::Put16(b, 3);                   // formula bytes
  TBiffBuilder::Put16(b, 0);
  TBiffBuilder::Put16(b, 0);                   // workbook scope
  for (int i = 0; i < 4; ++i) b.push_back(0);  // no menu, description, help or status text
  b.push_back(0);                              // compressed characters
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0x1E);                           // tInt k
  TBiffBuilder::Put16(b, static_cast<uint16_t>(k));
  return b;
}

// A FORMULA cell adding the names at the 0-based positions a and b.
TBytes SumOfNames(uint16_t row, int a, int b) {
  TBytes f = TBiffBuilder::Words({row, 0, 15, 0, 0, 0, 0, 0, 0, 0, 11});  // cell, result, flags, chain, size
  for (const int name : {a, b}) {
    f.push_back(0x43);  // tName, value class
    TBiffBuilder::Put16(f, static_cast<uint16_t>(name + 1));
    TBiffBuilder::Put16(f, 0);
  }
  f.push_back(0x03);  // tAdd
  return f;
}

std::string Workbook() {
  const auto globals = [](uint32_t sheetAt) {
    TBiffBuilder g;
    g.Bof(biff::GlobalsType);
    TBytes sheet;
    TBiffBuilder::Put32(sheet, sheetAt);
    for (const uint8_t byte : TBytes{0, 0, 1, 0, 'S'}) sheet.push_back(byte);  // visible worksheet "S"
    g.Record(biff::BoundSheet, sheet);
    for (int k = 0; k < kNames; ++k) g.Record(kName, NameRecord(k));
    return g.Eof();
  };
  TBiffBuilder b = globals(static_cast<uint32_t>(globals(0).Position()));
  b.Bof(biff::WorksheetType);
  b.Record(biff::Formula, SumOfNames(0, 0, kNames - 1));
  b.Record(biff::Formula, SumOfNames(1, kNames / 2, 7));
  return b.Eof().Compound();
}

TEST(ManyNamesMemory, EveryNameResolvesAndANameHoldsAFewHundredBytes) {
  const std::string bytes = Workbook();
  TMemoryStream in(bytes);
  TXlsFile book;
  testing::ResetPeak();
  book.Open(in);
  const size_t peak = testing::PeakSinceReset();

  ASSERT_EQ(book.Get_NamedRangeCount(), kNames);
  // The binary road: name positions read from the file show as the names' texts.
  EXPECT_EQ(Utf16ToUtf8(book.GetCellValue(1, 1).AsFormula().Text), "=Rate_0+Rate_19999");
  EXPECT_EQ(Utf16ToUtf8(book.GetCellValue(2, 1).AsFormula().Text), "=Rate_10000+Rate_7");
  // The text road: a formula naming them finds each through the name cache.
  book.SetCellValue(3, 1, TCellValue(TFormula::Create(u"=Rate_12345*rate_19998")));
  EXPECT_EQ(Utf16ToUtf8(book.GetCellValue(3, 1).AsFormula().Text), "=Rate_12345*Rate_19998");

  // A record of its text, a one-token formula and the scope, an entry of the name cache and
  // one of the list: under 330 bytes a name where a name held about 480.
  EXPECT_LT(peak / kNames, size_t{330}) << "peak " << peak << " bytes";
}

}  // namespace
}  // namespace moravex
