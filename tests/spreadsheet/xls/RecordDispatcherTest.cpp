// What the record dispatcher puts into the cell store: every cell kind with its format
// mapped from the file's XF numbering, text cells as shared strings, formulas with their
// array, shared tokens and text results, and the ROW records that notes keep.
#include <gtest/gtest.h>

#include "spreadsheet/formula/FormulaRecord.h"
#include "spreadsheet/model/SST.h"
#include "spreadsheet/xls/DispatcherRig.h"
#include "spreadsheet/xls/RecordDispatcher.h"

namespace moravex {
namespace {

using namespace testing;

constexpr uint16_t kRow = 1, kCol = 2;

struct TCellCase {
  const char* Name;
  uint16_t Id;
  TBytes Body;
  TCellValueKind Kind;
  std::u16string Shown;  // the value as text
};

class CellKinds : public ::testing::TestWithParam<TCellCase> {};

// Each kind of cell record lands at its row and column with the model's cell format, not
// the file's XF number.
TEST_P(CellKinds, LandsWithTheMappedFormat) {
  const TCellCase& c = GetParam();
  TBiffBuilder globals, sheet;
  globals.Record(0x00FC, SstBody({"shared"}));
  sheet.Record(c.Id, c.Body);
  TLoadedBook book(Book(globals, sheet));
  int32_t xf = -1;
  const TCellValue value = book.Value(kRow, kCol, xf);
  EXPECT_EQ(value.Kind(), c.Kind);
  EXPECT_EQ(value.ToSimpleString(), c.Shown);
  EXPECT_EQ(xf, kModelXF);
}

TBytes RKBody(int32_t n) {
  TBytes b = CellHead(kRow, kCol, kFileXF);
  TBiffBuilder::Put32(b, static_cast<uint32_t>(n << 2) | 2u);
  return b;
}

TBytes BoolErrBody(uint8_t value, uint8_t isError) {
  TBytes b = CellHead(kRow, kCol, kFileXF);
  b.push_back(value);
  b.push_back(isError);
  return b;
}

TBytes RStringBody(const std::string& text) {
  TBytes b = LabelBody(kRow, kCol, kFileXF, text);
  Append(b, TBiffBuilder::Words({1, 0, 0}));  // one run: from character 0, font 0
  return b;
}

TBytes FormulaNumberBody() {
  return FormulaBody(kRow, kCol, kFileXF, DoubleBytes(7), {0x1E, 0x07, 0x00});  // =7
}

INSTANTIATE_TEST_SUITE_P(
    Dispatcher, CellKinds,
    ::testing::Values(
        TCellCase{"Number", 0x0203, NumberBody(kRow, kCol, kFileXF, 42), TCellValueKind::Number, u"42"},
        TCellCase{"RK", biff::RK, RKBody(-5), TCellValueKind::Number, u"-5"},
        TCellCase{"Boolean", biff::BoolErr, BoolErrBody(1, 0), TCellValueKind::Boolean, u"TRUE"},
        TCellCase{"Error", biff::BoolErr, BoolErrBody(0x07, 1), TCellValueKind::Error, u"#DIV/0!"},
        TCellCase{"Blank", biff::Blank, CellHead(kRow, kCol, kFileXF), TCellValueKind::Empty, u""},
        TCellCase{"Label", biff::Label, LabelBody(kRow, kCol, kFileXF, "plain"), TCellValueKind::StringValue,
                  u"plain"},
        TCellCase{"RString", biff::RString, RStringBody("rich"), TCellValueKind::StringValue, u"rich"},
        TCellCase{"LabelSst", biff::LabelSst, LabelSstBody(kRow, kCol, kFileXF, 0),
                  TCellValueKind::StringValue, u"shared"},
        TCellCase{"Formula", biff::Formula, FormulaNumberBody(), TCellValueKind::Formula, u"7"}),
    [](const auto& info) { return std::string(info.param.Name); });

// MULRK and MULBLANK give one cell per column, each with its own mapped format.
// A value cell read straight from its body: one whose body ends inside its field is a
// damaged record (reader message 14), whole it lands.
TEST(Dispatcher, AValueCellCutInsideItsFieldIsARecordError) {
  const struct {
    const char* Name;
    uint16_t Id;
    TBytes Body;
  } cases[] = {{"Number", 0x0203, NumberBody(kRow, kCol, kFileXF, 42)},
               {"RK", biff::RK, RKBody(-5)},
               {"BoolErr", biff::BoolErr, BoolErrBody(1, 0)},
               {"Blank", biff::Blank, CellHead(kRow, kCol, kFileXF)},
               {"LabelSst", biff::LabelSst, LabelSstBody(kRow, kCol, kFileXF, 0)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const size_t size : {c.Body.size() - 1, c.Body.size()}) {
      TBiffBuilder globals, sheet;
      globals.Record(0x00FC, SstBody({"shared"}));
      sheet.Record(c.Id, TBytes(c.Body.begin(), c.Body.begin() + static_cast<ptrdiff_t>(size)));
      if (size < c.Body.size()) {
        EXPECT_EQ(LoadError(Book(globals, sheet)), TXlsErr::ErrorReadingRecord);
      } else {
        TLoadedBook book(Book(globals, sheet));
        int32_t xf = -1;
        book.Value(kRow, kCol, xf);
        EXPECT_EQ(xf, kModelXF);
      }
    }
  }
}

TEST(Dispatcher, MultipleCellRecordsFillEachColumn) {
  TBiffBuilder sheet;
  TBytes mulRK = TBiffBuilder::Words({kRow, 0});
  for (uint16_t n : {3, 4}) {
    TBiffBuilder::Put16(mulRK, kFileXF);
    TBiffBuilder::Put32(mulRK, static_cast<uint32_t>(n << 2) | 2u);
  }
  TBiffBuilder::Put16(mulRK, 1);
  TBytes mulBlank = TBiffBuilder::Words({kRow, 2, kFileXF, 1, 3});
  sheet.Record(biff::MulRK, mulRK).Record(biff::MulBlank, mulBlank);
  TLoadedBook book(SheetOnly(sheet));
  EXPECT_EQ(book.Value(kRow, 0).AsNumber(), 3);
  EXPECT_EQ(book.Value(kRow, 1).AsNumber(), 4);
  int32_t xf = -1;
  EXPECT_TRUE(book.Value(kRow, 2, xf).IsEmpty());
  EXPECT_EQ(xf, kModelXF);
  book.Value(kRow, 3, xf);
  EXPECT_EQ(xf, 0);  // file XF 1 is the first cell format
  EXPECT_EQ(book.Sheet().Cells().Cells(kRow).Count(), 4);
}

// A LABEL and a LABELSST of the same text share one entry of the shared-string table.
TEST(Dispatcher, LabelAndSharedStringShareOneEntry) {
  TBiffBuilder globals, sheet;
  globals.Record(0x00FC, SstBody({"same"}));
  sheet.Record(biff::LabelSst, LabelSstBody(0, 0, 0, 0)).Record(biff::Label, LabelBody(0, 1, 0, "same"));
  sheet.Record(biff::Label, LabelBody(0, 2, 0, "other"));
  TLoadedBook book(Book(globals, sheet));
  EXPECT_EQ(book.Globals().SST().Get_Count(), 2);
  const TCellAndRowRecordList& row = book.Sheet().Cells().Cells(0);
  ASSERT_TRUE(row.Cells[0].IsSST() && row.Cells[1].IsSST());
  EXPECT_EQ(row.Cells[0].SSTIndex(), row.Cells[1].SSTIndex());
  EXPECT_EQ(book.Value(0, 1).ToSimpleString(), u"same");
  EXPECT_EQ(book.Value(0, 2).ToSimpleString(), u"other");
}

// A LABEL's text, read where it lies when the string is plain and whole, else by the record
// object: every string form gives its characters alone, and a string its body cuts fails.
TEST(Dispatcher, LabelTextsInEveryStringForm) {
  struct TCase {
    const char* Name;
    TBytes String;  // after the cell head
    std::u16string Expected;
    bool Cut = false;  // fails as a damaged record
  };
  const TCase cases[] = {
      {"8-bit", Text16("plain"), u"plain"},
      {"empty", Text16(""), u""},
      {"16-bit", {2, 0, 1, 'a', 0, 0xAC, 0x20}, u"a\u20AC"},
      {"bytes after the string", {2, 0, 0, 'a', 'b', 0x99}, u"ab"},
      {"rich-text runs", {2, 0, 0x08, 1, 0, 'a', 'b', 1, 0, 0, 0}, u"ab"},
      {"far-east data", {2, 0, 0x04, 2, 0, 0, 0, 'a', 'b', 7, 7}, u"ab"},
      {"cut", {5, 0, 0, 'a', 'b'}, u"", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBiffBuilder sheet;
    TBytes body = CellHead(0, 0, 0);
    Append(body, c.String);
    sheet.Record(biff::Label, body);
    if (c.Cut) {
      EXPECT_EQ(LoadError(SheetOnly(sheet)), TXlsErr::ErrorReadingRecord);
      continue;
    }
    TLoadedBook book(SheetOnly(sheet));
    EXPECT_EQ(book.Value(0, 0).ToSimpleString(), c.Expected);
  }
}

const TFormulaRecord& FormulaAt(TLoadedBook& book, int32_t row, int32_t col) {
  const TCellAndRowRecordList& cells = book.Sheet().Cells().Cells(row);
  int32_t index = -1;
  EXPECT_TRUE(cells.Find(col, index));
  auto* formula = dynamic_cast<const TFormulaRecord*>(book.Sheet().Cells().Get_AsCell(cells.Get_Item(index)));
  if (formula == nullptr) throw std::runtime_error("no formula there");
  return *formula;
}

// The ARRAY after a FORMULA is read while the formula is handled; the formula keeps its own
// column and format.
TEST(Dispatcher, FormulaTakesTheArrayAfterIt) {
  TBiffBuilder sheet;
  sheet.Record(biff::Formula, FormulaBody(kRow, kCol, kFileXF, DoubleBytes(1), ExpToken(kRow, kCol)));
  TBytes array = {kRow, 0, kRow + 1, 0, kCol, kCol, 0, 0, 0, 0, 0, 0};
  TBiffBuilder::Put16(array, 3);
  Append(array, {0x1E, 0x01, 0x00});
  sheet.Record(biff::Array, array);
  TLoadedBook book(SheetOnly(sheet));
  int32_t xf = -1;
  EXPECT_TRUE(book.Value(kRow, kCol, xf).IsFormula());
  EXPECT_EQ(xf, kModelXF);
  const TFormulaRecord& formula = FormulaAt(book, kRow, kCol);
  ASSERT_NE(formula.ArrayRecord(), nullptr);
  EXPECT_EQ(formula.ArrayRecord()->Get_RowCount(), 2);
  EXPECT_EQ(book.Sheet().Cells().Cells(kRow).Count(), 1);
}

// The SHRFMLA comes after the first formula of its block: that formula, already stored,
// takes the shared tokens then; the next formulas take them when they are read.
TEST(Dispatcher, SharedFormulaReachesTheFormulaBeforeIt) {
  const TBytes upRightPlusOne = {0x4C, 0xFF, 0xFF, 0x01, 0xC0, 0x1E, 0x01, 0x00, 0x03};
  TBytes shared = {1, 0, 2, 0, 0, 0, 0, 2};
  TBiffBuilder::Put16(shared, static_cast<uint16_t>(upRightPlusOne.size()));
  Append(shared, upRightPlusOne);
  TBiffBuilder sheet;
  sheet.Record(biff::Formula, FormulaBody(1, 0, 0, DoubleBytes(0), ExpToken(1, 0), 0x0008));
  sheet.Record(biff::ShrFmla, shared);
  sheet.Record(biff::Formula, FormulaBody(2, 0, 0, DoubleBytes(0), ExpToken(1, 0), 0x0008));
  TLoadedBook book(SheetOnly(sheet));
  EXPECT_EQ(book.Value(1, 0).AsFormula().Text, u"=B1+1");
  EXPECT_EQ(book.Value(2, 0).AsFormula().Text, u"=B2+1");
}

// STRING gives the formula before it its text result, after the formula was stored.
TEST(Dispatcher, StringRecordIsTheFormulasResult) {
  TBiffBuilder sheet;
  sheet.Record(biff::Formula, FormulaBody(0, 0, 0, StringResult(), {0x1E, 0x01, 0x00}));
  sheet.Record(biff::String, Text16("from string"));
  TLoadedBook book(SheetOnly(sheet));
  const TCellValue value = book.Value(0, 0);
  ASSERT_TRUE(value.IsFormula());
  EXPECT_EQ(value.ToSimpleString(), u"from string");
}

// A formula replaced by a later cell at its place is gone: a STRING after that has no
// formula to go to, and is refused instead of writing into a freed record.
TEST(Dispatcher, StringAfterTheFormulaWasReplacedIsRefused) {
  TBiffBuilder sheet;
  sheet.Record(biff::Formula, FormulaBody(0, 0, 0, StringResult(), {0x1E, 0x01, 0x00}));
  sheet.Record(0x0203, NumberBody(0, 0, 0, 1));
  sheet.Record(biff::String, Text16("late"));
  EXPECT_EQ(LoadError(SheetOnly(sheet)), TXlsErr::ExcelInvalid);
}

TBytes RowBody(uint16_t row) {
  TBytes b = TBiffBuilder::Words({row, 0, 0, 255, 0, 0});
  Append(b, TBiffBuilder::Words({0x0100, 0x000F}));
  return b;
}

// Records of every size in turn, longer and shorter than the one before: each is read as
// its own bytes (the loader reads bodies into the array of a record already dispatched), and
// a record the sheet keeps as read holds exactly its body.
TEST(Dispatcher, EachRecordReadsOnlyItsOwnBytes) {
  TBytes longText = {0x17, 40, 0};  // ="aaaa...": a long body before short ones
  longText.insert(longText.end(), 40, 'a');
  TBytes mulRK = TBiffBuilder::Words({1, 0});
  for (uint16_t n : {8, 9}) {
    TBiffBuilder::Put16(mulRK, 0);
    TBiffBuilder::Put32(mulRK, static_cast<uint32_t>(n << 2) | 2u);
  }
  TBiffBuilder::Put16(mulRK, 1);
  TBytes boolErr = CellHead(0, 3, 0);
  boolErr.insert(boolErr.end(), {0x07, 1});  // #DIV/0!
  const TBytes kept = {1, 2, 3};
  TBiffBuilder globals, sheet;
  globals.Record(biff::Sst, SstBody({"shared"}));
  sheet.Record(biff::Formula, FormulaBody(0, 0, 0, DoubleBytes(7), longText))
      .Record(biff::Number, NumberBody(0, 1, 0, 42.5))
      .Record(0x0999, kept)
      .Record(biff::LabelSst, LabelSstBody(0, 2, 0, 0))
      .Record(biff::BoolErr, boolErr)
      .Record(biff::Formula, FormulaBody(0, 4, 0, StringResult(), longText))
      .Record(biff::String, Text16("in"))
      .Record(biff::MulRK, mulRK)
      .Record(biff::Row, RowBody(1))
      .Record(biff::Number, NumberBody(1, 2, 0, 3.25));
  TLoadedBook book(Book(globals, sheet));

  EXPECT_EQ(book.Value(0, 0).ToSimpleString(), u"7");
  EXPECT_EQ(book.Value(0, 1).AsNumber(), 42.5);
  EXPECT_EQ(book.Value(0, 2).ToSimpleString(), u"shared");
  EXPECT_EQ(book.Value(0, 3).ToSimpleString(), u"#DIV/0!");
  EXPECT_EQ(book.Value(0, 4).ToSimpleString(), u"in");
  EXPECT_EQ(book.Value(1, 0).AsNumber(), 8);
  EXPECT_EQ(book.Value(1, 1).AsNumber(), 9);
  EXPECT_EQ(book.Value(1, 2).AsNumber(), 3.25);
  EXPECT_EQ(book.Sheet().Cells().Cells(0).Count(), 5);
  EXPECT_EQ(book.Sheet().Cells().Cells(1).Count(), 3);

  const TMiscRecordList& misc = book.Sheet().MiscRecords();
  const TxBaseRecord* plain = nullptr;
  for (int32_t k = 0; k < misc.Count(); ++k)
    if (misc[k]->Get_GetId() == 0x0999) plain = dynamic_cast<const TxBaseRecord*>(misc[k]);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->Data(), kept);
}

// A ROW record that says nothing beyond the defaults goes at the end of loading, unless a
// note sits in its row.
TEST(Dispatcher, NoteKeepsItsRowRecord) {
  for (bool withNote : {false, true}) {
    SCOPED_TRACE(withNote);
    TBiffBuilder sheet;
    sheet.Record(biff::Row, RowBody(4));
    if (withNote) sheet.Record(biff::Note, TBiffBuilder::Words({4, 1, 0, 1, 0}));
    TLoadedBook book(SheetOnly(sheet));
    EXPECT_EQ(book.Sheet().Cells().HasRow(4), withNote);
  }
}

// A nested section (an embedded chart) gets a context of its own; afterwards the sheet's
// last formula is the one it had.
TEST(Dispatcher, NestedSectionLeavesTheSheetsFormulaInPlace) {
  TBiffBuilder stream;
  stream.Record(biff::Formula, FormulaBody(0, 0, 0, StringResult(), {0x1E, 0x01, 0x00}));
  stream.Record(biff::String, Text16("kept"));
  TBiffFile file(stream);
  TWorkbookGlobals globals(nullptr);
  globals.InitBiff8X();
  TXlsRecordLoader loader(file.Ole2(), globals, std::make_unique<TEncryptionData>(nullptr));
  TWorkSheet sheet(globals, TGuid{}), chart(globals, TGuid{});
  TRCX rcx;
  loader.ReadHeader();
  loader.PushCurrentSheet(sheet);
  loader.LoadRecord(sheet, rcx);
  loader.PushCurrentSheet(chart);
  loader.PopCurrentSheet();
  loader.LoadRecord(sheet, rcx);
  TCellValue value;
  int32_t xf = 0;
  sheet.Cells().GetValue(0, 0, -1, value, xf);
  EXPECT_EQ(value.ToSimpleString(), u"kept");
}

}  // namespace
}  // namespace moravex
