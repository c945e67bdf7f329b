// Formula cell records from FORMULA bodies built here: the cached result, the value the export
// reads (text, result, span), shared tokens taken for the cell's own position, and formulas
// whose text cannot be written, which show =#N/A and keep their cached result.
#include "spreadsheet/formula/FormulaRecord.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "SpreadsheetErrorCodes.h"
#include "spreadsheet/formula/ArrayRecords.h"
#include "spreadsheet/formula/Biff8FormulaDecoder.h"
#include "spreadsheet/formula/FormulaTestWorkbook.h"
#include "spreadsheet/formula/ParsedTokenList.h"
#include "spreadsheet/formula/RefTokens.h"
#include "spreadsheet/model/CellList.h"

namespace moravex {
namespace {

using testing::ReaderErrorCode;
using Bytes = std::vector<uint8_t>;

const Bytes kNumberOne = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};

Bytes FormulaBody(int row, int col, const Bytes& result, const Bytes& tokens, uint16_t options = 0) {
  Bytes b = {static_cast<uint8_t>(row), static_cast<uint8_t>(row >> 8), static_cast<uint8_t>(col),
             static_cast<uint8_t>(col >> 8), 0x0F, 0x00};
  b.insert(b.end(), result.begin(), result.end());
  b.push_back(static_cast<uint8_t>(options));
  b.push_back(static_cast<uint8_t>(options >> 8));
  b.insert(b.end(), {0xA1, 0xB2, 0xC3, 0xD4});
  b.push_back(static_cast<uint8_t>(tokens.size()));
  b.push_back(static_cast<uint8_t>(tokens.size() >> 8));
  b.insert(b.end(), tokens.begin(), tokens.end());
  return b;
}

// A tExp token naming the master cell.
Bytes Exp(int row, int col) {
  return {0x01, static_cast<uint8_t>(row), static_cast<uint8_t>(row >> 8), static_cast<uint8_t>(col),
          static_cast<uint8_t>(col >> 8)};
}

const Bytes kA1PlusOne = {0x44, 0x00, 0x00, 0x00, 0xC0, 0x1E, 0x01, 0x00, 0x03};

class FormulaRecordTest : public ::testing::Test {
 protected:
  std::unique_ptr<TFormulaRecord> Make(const Bytes& body) { return TFormulaRecord::CreateFromBiff8(wb.Workbook(), body); }
  static TFormula Value(const TFormulaRecord& r, const ICellList* cells = nullptr) {
    return r.GetValue(cells).AsFormula();
  }
  testing::TFormulaTestWorkbook wb;
};

struct TResultCase {
  const char* Name;
  Bytes Result;
  TSingleFormulaValue Expected;
};

TEST_F(FormulaRecordTest, CachedResults) {
  const TResultCase cases[] = {
      {"number", kNumberOne, TSingleFormulaValue(1.0)},
      {"error", {0x02, 0, 0x07, 0, 0, 0, 0xFF, 0xFF}, TSingleFormulaValue(TVadFormulaErrorValue::ErrDiv0)},
      {"unknown error code", {0x02, 0, 0x08, 0, 0, 0, 0xFF, 0xFF}, TSingleFormulaValue()},
      {"only 1 is true", {0x01, 0, 0x02, 0, 0, 0, 0xFF, 0xFF}, TSingleFormulaValue(false)},
      {"true", {0x01, 0, 0x01, 0, 0, 0, 0xFF, 0xFF}, TSingleFormulaValue(true)},
      {"text until STRING", {0x00, 0, 0, 0, 0, 0, 0xFF, 0xFF}, TSingleFormulaValue(u"")},
      {"empty text", {0x03, 0, 0, 0, 0, 0, 0xFF, 0xFF}, TSingleFormulaValue(u"")},
      {"unknown kind", {0x05, 0, 0, 0, 0, 0, 0xFF, 0xFF}, TSingleFormulaValue()},
  };
  for (const TResultCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto r = Make(FormulaBody(3, 4, c.Result, kA1PlusOne));
    EXPECT_EQ(r->FormulaValue(), c.Expected);
    EXPECT_EQ(Value(*r).Result, c.Expected);
  }
  auto text = Make(FormulaBody(0, 0, {0x00, 0, 0, 0, 0, 0, 0xFF, 0xFF}, kA1PlusOne));
  text->SetFormulaValue(u"abc");
  EXPECT_EQ(Value(*text).Result, TSingleFormulaValue(u"abc"));
  EXPECT_EQ(text->ResultText(), u"abc");
  // A later result replaces the text whole: the export reads the parts on their own.
  text->SetFormulaResult(TSingleFormulaValue(2.0));
  EXPECT_EQ(text->FormulaValue(), TSingleFormulaValue(2.0));
  EXPECT_EQ(text->ResultKind(), TFormulaValueKind::Number);
  EXPECT_EQ(text->ResultNumber(), 2.0);
  EXPECT_TRUE(text->ResultText().empty());
}

TEST_F(FormulaRecordTest, FieldsOfTheBody) {
  const auto r = TFormulaRecord::CreateFromFakeBiff4(wb.Workbook(), FormulaBody(3, 4, kNumberOne, kA1PlusOne, 0x0009));
  EXPECT_EQ(r->Get_GetId(), 6);
  EXPECT_EQ(r->Row, 3);
  EXPECT_EQ(r->Col, 4);
  EXPECT_EQ(r->OptionFlags, 0x0009);
  EXPECT_EQ(r->Chn, (std::array<uint8_t, 4>{0xA1, 0xB2, 0xC3, 0xD4}));
  EXPECT_EQ(Value(*r).Text, u"=A1+1");

  Bytes shortBody = FormulaBody(0, 0, kNumberOne, {});
  shortBody.pop_back();
  EXPECT_EQ(ReaderErrorCode([&] { Make(shortBody); }), 14);
}

// A record read from a file keeps its tokens beside it: whatever the formula holds (nothing,
// tokens dropped as damaged, a text too long to sit inside its token), the record reads
// back and frees cleanly (the sanitizer build sees a mismatched or double free).
TEST_F(FormulaRecordTest, RecordsOfEveryTokenShape) {
  wb.Settings().Tolerate = true;
  Bytes longText = {0x17, 30, 0x00};
  longText.insert(longText.end(), 30, 'w');
  struct TShapeCase {
    const char* Name;
    Bytes Tokens;
    int32_t Count;
    u16 Text;
  };
  const TShapeCase cases[] = {
      {"no tokens", {}, 0, u""},
      {"damaged tokens", {0x44, 0x00}, 0, u""},
      {"a long text", longText, 1, u"=\"" + u16(30, u'w') + u"\""},
      {"reference and number", kA1PlusOne, 3, u"=A1+1"},
  };
  for (const TShapeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto r = Make(FormulaBody(2, 1, kNumberOne, c.Tokens));
    EXPECT_EQ(r->GetData().Count(), c.Count);
    EXPECT_EQ(Value(*r).Text, c.Text);
    EXPECT_EQ(r->CloneData()->Count(), c.Count);
    EXPECT_TRUE(r->ReleaseRecVirt());
    r.reset();
    // Built in a store's pool the record reads the same, and the store ends it: its own
    // drop leaves it be.
    TCellList cells(nullptr, nullptr);
    TFormulaRecord* pooled = TFormulaRecord::CreateFromBiff8(
        wb.Workbook(), FormulaBody(2, 1, kNumberOne, c.Tokens), cells.RecordPool());
    EXPECT_FALSE(pooled->ReleaseRecVirt());
    cells.AddPoolRecord(2, 1, 0, pooled);
    EXPECT_EQ(pooled->Row, 2);
    EXPECT_EQ(pooled->GetData().Count(), c.Count);
    EXPECT_EQ(Value(*pooled, &cells).Text, c.Text);
    EXPECT_EQ(cells.FormulaCache().Items().size(), 1u);
  }
}

// A body the pool cannot take as a formula fails as the heap form does, and leaves nothing
// behind once the store goes.
TEST_F(FormulaRecordTest, PooledRecordsFailLikeTheOthers) {
  TCellList cells(nullptr, nullptr);
  Bytes shortBody = FormulaBody(0, 0, kNumberOne, {});
  shortBody.pop_back();
  EXPECT_EQ(
      ReaderErrorCode([&] { TFormulaRecord::CreateFromBiff8(wb.Workbook(), shortBody, cells.RecordPool()); }),
      14);
  Bytes longText = {0x17, 30, 0x00};
  longText.insert(longText.end(), 30, 'w');
  longText.push_back(0x44);  // a reference cut short after a text that was decoded
  const int damaged = ReaderErrorCode([&] {
    TFormulaRecord::CreateFromBiff8(wb.Workbook(), FormulaBody(0, 0, kNumberOne, longText),
                                    cells.RecordPool());
  });
  EXPECT_EQ(damaged, 8);
  EXPECT_EQ(ReaderErrorCode([&] { Make(FormulaBody(0, 0, kNumberOne, longText)); }), 8);
}

TEST_F(FormulaRecordTest, TextIsLeftOutWhenTheWorkbookIgnoresIt) {
  wb.Settings().IgnoreFormulaText = true;
  const TFormula f = Value(*Make(FormulaBody(0, 0, kNumberOne, kA1PlusOne)));
  EXPECT_EQ(f.Text, u"");
  EXPECT_EQ(f.Result, TSingleFormulaValue(1.0));
}

TEST_F(FormulaRecordTest, UnwritableTextShowsNAAndKeepsTheResult) {
  // tAdd with nothing to add: the text writer runs out of operands.
  const TFormula f = Value(*Make(FormulaBody(0, 0, kNumberOne, {0x03})));
  EXPECT_EQ(f.Text, u"=#N/A");
  EXPECT_EQ(f.Result, TSingleFormulaValue(1.0));
}

TEST_F(FormulaRecordTest, SubtotalFlag) {
  // SUBTOTAL(9,A1)
  const auto r = Make(FormulaBody(0, 0, kNumberOne, {0x1E, 0x09, 0x00, 0x24, 0, 0, 0, 0xC0, 0x22, 0x02, 0x58, 0x01}));
  EXPECT_TRUE(r->HasSubtotal);
  EXPECT_FALSE(r->HasAggregate);
}

TEST_F(FormulaRecordTest, SharedTokensForTheCellsOwnPosition) {
  // The shared formula holds tRefN one row up, same column.
  const Bytes shared = {0x2C, 0xFF, 0xFF, 0x00, 0xC0};
  const auto tokens = TFormulaConvertBiff8ToInternal::ParseRPN(wb.Workbook(), -1, -1, shared, 0, 5, true);
  const auto r = Make(FormulaBody(5, 2, kNumberOne, Exp(5, 2), 0x000B));
  uint64_t key = 0;
  ASSERT_TRUE(r->IsExp(key));
  EXPECT_EQ(key, (uint64_t{5} << 32) | 2);
  r->MixShared(*tokens, 5, 1);
  ASSERT_EQ(r->GetData().Count(), 1);
  const auto* ref = dynamic_cast<const TRefToken*>(r->GetData().GetToken(0));
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(dynamic_cast<const TRefNToken*>(ref), nullptr);
  EXPECT_EQ(ref->Row, 4);
  EXPECT_EQ(ref->Col, 2);
  EXPECT_EQ(r->OptionFlags, 0x0003);
  EXPECT_FALSE(r->IsExp(key));
  // The shared tokens stay relative for the next cell.
  EXPECT_NE(dynamic_cast<const TRefNToken*>(tokens->GetToken(0)), nullptr);
}

TEST_F(FormulaRecordTest, FromParts) {
  struct TCase {
    const char* Name;
    TSingleFormulaValue Given, Stored;
  };
  const TCase cases[] = {
      {"empty stays empty", TSingleFormulaValue(), TSingleFormulaValue()},
      {"missing argument", TSingleFormulaValue::MissingArg(), TSingleFormulaValue(0.0)},
      {"text", TSingleFormulaValue(u"x"), TSingleFormulaValue(u"x")},
      {"cell range", TSingleFormulaValue(TAddress{}, TAddress{}, true),
       TSingleFormulaValue(TVadFormulaErrorValue::ErrNA)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFormulaRecord r(wb.Workbook(), 1, 1, TXlsCellRange::Null(), std::make_unique<TParsedTokenList>(), nullptr,
                     c.Given, 0, 0, false);
    EXPECT_EQ(r.FormulaValue(), c.Stored);
    EXPECT_TRUE(r.Recalculated);
  }
}

// An array formula over rows 2-4, columns 1-2 in a cell store: the master holds a tExp to
// itself and the ARRAY record; the other cells hold the same tExp.
class ArrayFormulaInStoreTest : public FormulaRecordTest {
 protected:
  void AddBlock(const Bytes& arrayTokens) {
    for (int row = 2; row <= 4; ++row)
      for (int col = 1; col <= 2; ++col) {
        auto r = Make(FormulaBody(row, col, kNumberOne, Exp(2, 1)));
        if (row == 2 && col == 1) {
          Bytes array = {0x02, 0x00, 0x04, 0x00, 0x01, 0x02, 0x00, 0x00, 0, 0, 0, 0,
                         static_cast<uint8_t>(arrayTokens.size()), 0x00};
          array.insert(array.end(), arrayTokens.begin(), arrayTokens.end());
          r->SetArrayRecord(TArrayRecord::CreateFromBiff8(wb.Workbook(), TArrayRecord::Id, array));
        }
        cells.AddRecord(row, col, 15, std::move(r));
      }
  }
  TFormula ValueAt(int32_t row, int32_t col) {
    TCellValue v;
    int32_t xf = 0;
    cells.GetValue(row, col, -1, v, xf);
    return v.AsFormula();
  }
  TCellList cells{nullptr, nullptr};
};

TEST_F(ArrayFormulaInStoreTest, EveryCellShowsTheArrayFormulaAndItsSpan) {
  // SUM(A1:A3*B1:B3), array class.
  AddBlock({0x65, 0, 0, 2, 0, 0, 0xC0, 0, 0xC0, 0x65, 0, 0, 2, 0, 1, 0xC0, 1, 0xC0, 0x05, 0x42, 0x01, 0x04, 0x00});
  for (int row = 2; row <= 4; ++row)
    for (int col = 1; col <= 2; ++col) {
      SCOPED_TRACE(::testing::Message() << "cell " << row << "," << col);
      const TFormula f = ValueAt(row, col);
      EXPECT_EQ(f.Text, u"{=SUM(A1:A3*B1:B3)}");
      EXPECT_EQ(f.Span.RowSpan(), 3);
      EXPECT_EQ(f.Span.ColSpan(), 2);
      EXPECT_EQ(f.Span.IsTopLeft(), row == 2 && col == 1);
      EXPECT_EQ(f.Result, TSingleFormulaValue(1.0));
    }
}

TEST_F(ArrayFormulaInStoreTest, ArrayTokensPointingBackAtTheirMasterCannotLoop) {
  // A damaged ARRAY record whose formula is a tExp to its own master cell.
  AddBlock(Exp(2, 1));
  for (int col = 1; col <= 2; ++col) {
    const TFormula f = ValueAt(3, col);
    EXPECT_EQ(f.Text, u"=#N/A");
    EXPECT_EQ(f.Result, TSingleFormulaValue(1.0));
  }
}

TEST_F(ArrayFormulaInStoreTest, DataTableCellsShowTheTableAndItsSpan) {
  // A two-input table over rows 1-5, columns 2-3 with inputs D6 and I8.
  const Bytes tbl = {0x02, 0x01, 0x00, 0x02, 0x00};
  auto master = Make(FormulaBody(1, 2, kNumberOne, tbl));
  master->SetTableRecord(TTableRecord::CreateFromBiff8(
      TTableRecord::Id, Bytes{0x01, 0x00, 0x05, 0x00, 0x02, 0x03, 0x0C, 0x00, 5, 0, 3, 0, 7, 0, 8, 0}));
  cells.AddRecord(1, 2, 15, std::move(master));
  cells.AddRecord(4, 3, 15, Make(FormulaBody(4, 3, kNumberOne, tbl)));
  for (const auto& [row, col, topLeft] : {std::tuple{1, 2, true}, std::tuple{4, 3, false}}) {
    const TFormula f = ValueAt(row, col);
    EXPECT_EQ(f.Text, u"{=TABLE(D6,I8)}");
    EXPECT_EQ(f.Span.RowSpan(), 5);
    EXPECT_EQ(f.Span.ColSpan(), 2);
    EXPECT_EQ(f.Span.IsTopLeft(), topLeft);
  }
}

TEST_F(ArrayFormulaInStoreTest, TExpWithoutMasterKeepsTheCachedResult) {
  cells.AddRecord(7, 0, 15, Make(FormulaBody(7, 0, kNumberOne, Exp(9, 9))));
  const TFormula f = ValueAt(7, 0);
  EXPECT_EQ(f.Result, TSingleFormulaValue(1.0));
  EXPECT_TRUE(f.Span.Get_IsOneCell());
}

}  // namespace
}  // namespace moravex
