// The loader's steps for the formula records of a sheet: shared blocks whose cells each get
// the shared tokens for their own position, and records that arrive out of place.
#include "spreadsheet/formula/SharedFormulas.h"

#include <gtest/gtest.h>

#include <vector>

#include "SpreadsheetErrorCodes.h"
#include "spreadsheet/formula/ArrayRecords.h"
#include "spreadsheet/formula/FormulaRecord.h"
#include "spreadsheet/formula/FormulaTestWorkbook.h"
#include "spreadsheet/formula/ParsedTokenList.h"

namespace moravex {
namespace {

using testing::ReaderErrorCode;
using Bytes = std::vector<uint8_t>;

Bytes FormulaBody(int row, int col, const Bytes& tokens) {
  Bytes b = {static_cast<uint8_t>(row), 0, static_cast<uint8_t>(col), 0, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F,
             0x08, 0x00, 0, 0, 0, 0, static_cast<uint8_t>(tokens.size()), 0};
  b.insert(b.end(), tokens.begin(), tokens.end());
  return b;
}

Bytes Exp(int row, int col) { return {0x01, static_cast<uint8_t>(row), 0, static_cast<uint8_t>(col), 0}; }

// SHRFMLA over rows first..last of column 0 holding tokens.
Bytes SharedBody(int first, int last, const Bytes& tokens) {
  Bytes b = {static_cast<uint8_t>(first), 0, static_cast<uint8_t>(last), 0, 0, 0, 0, 3,
             static_cast<uint8_t>(tokens.size()), 0};
  // Room first: GCC 12 at -O3 misreads a range insert that grows a small vector.
  b.reserve(b.size() + tokens.size());
  b.insert(b.end(), tokens.begin(), tokens.end());
  return b;
}

// The cell one row up and one column right, plus 1 (tRefN, tInt, tAdd).
const Bytes kUpRightPlusOne = {0x4C, 0xFF, 0xFF, 0x01, 0xC0, 0x1E, 0x01, 0x00, 0x03};

class SharedFormulasTest : public ::testing::Test {
 protected:
  TFormulaRecord& Read(TSheetFormulaLoader& loader, int row, int col, const Bytes& tokens) {
    cells.push_back(TFormulaRecord::CreateFromBiff8(wb.Workbook(), FormulaBody(row, col, tokens)));
    loader.FormulaRead(*cells.back());
    return *cells.back();
  }
  static u16 Text(const TFormulaRecord& r) { return r.GetValue(nullptr).AsFormula().Text; }

  testing::TFormulaTestWorkbook wb;
  std::vector<std::unique_ptr<TFormulaRecord>> cells;
};

TEST_F(SharedFormulasTest, EachCellOfABlockGetsItsOwnReferences) {
  TSheetFormulaLoader loader(wb.Workbook(), 1);
  TFormulaRecord& master = Read(loader, 1, 0, Exp(1, 0));
  loader.SharedFormulaRead(SharedBody(1, 3, kUpRightPlusOne));
  TFormulaRecord& second = Read(loader, 2, 0, Exp(1, 0));
  TFormulaRecord& third = Read(loader, 3, 0, Exp(1, 0));
  EXPECT_EQ(Text(master), u"=B1+1");
  EXPECT_EQ(Text(second), u"=B2+1");
  EXPECT_EQ(Text(third), u"=B3+1");
  EXPECT_EQ(third.OptionFlags & TFormulaRecord::OptShared, 0);
}

TEST_F(SharedFormulasTest, FirstSharedFormulaOfAMasterStays) {
  TShrFmlaRecordList table;
  const Bytes one = SharedBody(0, 1, {0x1E, 0x01, 0x00}), two = SharedBody(0, 1, {0x1E, 0x02, 0x00});
  auto first = std::make_unique<TSharedFormula>(wb.Workbook(), 7, one, 10, 3);
  auto second = std::make_unique<TSharedFormula>(wb.Workbook(), 7, two, 10, 3);
  EXPECT_TRUE(table.Add(first));
  EXPECT_FALSE(table.Add(second));
  ASSERT_NE(second, nullptr);  // not taken: still the caller's
  const TSharedFormula* found = nullptr;
  ASSERT_TRUE(table.TryGetValue(7, found));
  EXPECT_EQ(found->Tokens().GetToken(0)->GetId(), 0x1E);
  EXPECT_EQ(dynamic_cast<const TIntDataToken*>(found->Tokens().GetToken(0))->GetData(), 1);
  // A cell read after its block's SHRFMLA has taken the tokens: another SHRFMLA after it
  // belongs to no tExp formula.
  TSheetFormulaLoader loader(wb.Workbook(), 1);
  Read(loader, 1, 0, Exp(1, 0));
  loader.SharedFormulaRead(SharedBody(1, 3, kUpRightPlusOne));
  Read(loader, 2, 0, Exp(1, 0));
  EXPECT_EQ(ReaderErrorCode([&] { loader.SharedFormulaRead(SharedBody(1, 3, kUpRightPlusOne)); }), 4);
}

TEST_F(SharedFormulasTest, SheetsKeepTheirOwnTables) {
  TSheetFormulaLoader first(wb.Workbook(), 1), second(wb.Workbook(), 1);
  Read(first, 0, 0, Exp(0, 0));
  first.SharedFormulaRead(SharedBody(0, 1, {0x1E, 0x01, 0x00}));
  Read(second, 0, 0, Exp(0, 0));
  second.SharedFormulaRead(SharedBody(0, 1, {0x1E, 0x02, 0x00}));
  EXPECT_EQ(Text(Read(first, 1, 0, Exp(0, 0))), u"=1");
  EXPECT_EQ(Text(Read(second, 1, 0, Exp(0, 0))), u"=2");
}

TEST_F(SharedFormulasTest, RecordsOutOfPlace) {
  TSheetFormulaLoader loader(wb.Workbook(), 1);
  // Nothing but a NUMBER record before: no formula to belong to.
  EXPECT_EQ(ReaderErrorCode([&] { loader.SharedFormulaRead(SharedBody(0, 1, {0x1E, 0x01, 0x00})); }), 4);
  EXPECT_EQ(ReaderErrorCode([&] { loader.ArrayRead(TArrayRecord::Id, Bytes(14, 0)); }), 4);
  EXPECT_EQ(ReaderErrorCode([&] { loader.TableRead(TTableRecord::Id, Bytes(16, 0)); }), 4);
  // After a formula that is no single tExp.
  Read(loader, 0, 0, {0x1E, 0x01, 0x00});
  EXPECT_EQ(ReaderErrorCode([&] { loader.SharedFormulaRead(SharedBody(0, 1, {0x1E, 0x01, 0x00})); }), 4);
  // A body shorter than its fixed part.
  Read(loader, 1, 0, Exp(1, 0));
  EXPECT_EQ(ReaderErrorCode([&] { loader.SharedFormulaRead(Bytes(9, 0)); }), 14);
  // Another cell record elsewhere leaves the last formula; one at its cell replaced it.
  loader.CellStored(1, 1);
  EXPECT_NE(loader.LastFormula(), nullptr);
  loader.CellStored(1, 0);
  EXPECT_EQ(ReaderErrorCode([&] { loader.SharedFormulaRead(SharedBody(1, 3, kUpRightPlusOne)); }), 4);
  // The store frees the formula before it tells the loader: the loader must not read it then.
  Read(loader, 2, 0, Exp(2, 0));
  cells.pop_back();
  loader.CellStored(2, 0);
  EXPECT_EQ(loader.LastFormula(), nullptr);
}

TEST_F(SharedFormulasTest, ArrayAndTableRecordsAttachToTheLastFormula) {
  TSheetFormulaLoader loader(wb.Workbook(), 1);
  TFormulaRecord& master = Read(loader, 0, 0, Exp(0, 0));
  loader.ArrayRead(TArrayRecord::Id, Bytes{0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 3, 0, 0x1E, 0x05, 0x00});
  ASSERT_NE(master.ArrayRecord(), nullptr);
  EXPECT_EQ(master.ArrayRecord()->Get_RowCount(), 2);
  loader.TableRead(TTableRecord::Id, Bytes(16, 0));
  EXPECT_NE(master.TableRecord(), nullptr);
}

}  // namespace
}  // namespace moravex
