// Where the dispatcher sends the records that are not cells: records out of place and the
// errors they raise, workbook settings, the WINDOW1 list, and the records kept as read in
// the sheet or the globals (or skipped, or dropped).
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "spreadsheet/model/SectionRecords.h"
#include "spreadsheet/xls/DispatcherRig.h"
#include "spreadsheet/xls/RecordDispatcher.h"

namespace moravex {
namespace {

using namespace testing;

constexpr uint16_t kHLink = 0x01B8;
constexpr uint16_t kHLinkTooltip = 0x0800;
constexpr uint16_t kCondFmt = 0x01B0;
constexpr uint16_t kCf = 0x01B1;
constexpr uint16_t kCf12 = 0x087A;
constexpr uint16_t kSupBook = 0x01AE;
constexpr uint16_t kMergeCells = 0x00E5;
constexpr uint16_t kBookBool = 0x00DA;
constexpr uint16_t kUnknown = 0x0999;

TBiffBuilder Records(std::initializer_list<std::pair<uint16_t, TBytes>> records) {
  TBiffBuilder b;
  for (const auto& [id, body] : records) b.Record(id, body);
  return b;
}

TBytes Formula(const TBytes& tokens) { return FormulaBody(0, 0, 0, DoubleBytes(0), tokens); }

TBytes SharedFormula() { return {0, 0, 0, 0, 0, 0, 0, 1, 3, 0, 0x1E, 0x01, 0x00}; }

// An external name of a book's sheet: options, sheet, reserved, then a 1-character name.
TBytes ExternName() { return {0, 0, 0, 0, 0, 0, 1, 0, 'x', 0, 0}; }

// A SUPBOOK of the own workbook with one sheet.
TBytes LocalSupBook() { return TBiffBuilder::Words({1, 0x0401}); }

struct TPlaceCase {
  const char* Name;
  TBiffBuilder Globals;
  TBiffBuilder Sheet;
  std::optional<TXlsErr> Error;  // none: the workbook loads
};

class RecordPlace : public ::testing::TestWithParam<TPlaceCase> {};

// Records that only make sense after another one, and records that must never reach the
// dispatcher on their own.
TEST_P(RecordPlace, IsCheckedAgainstTheRecordsBefore) {
  const TPlaceCase& c = GetParam();
  const TBiffBuilder stream = Book(c.Globals, c.Sheet);
  if (c.Error.has_value())
    EXPECT_EQ(LoadError(stream), *c.Error);
  else
    EXPECT_NO_THROW(TLoadedBook book(stream));
}

const TBytes kArrayBody = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0x1E, 0x01, 0x00};
const TBytes kTableBody(16, 0);
const TBytes kInt1 = {0x1E, 0x01, 0x00};
// A sheet's drawing container holding no shapes.
const TBytes kEmptyDrawing = {0x0F, 0x00, 0x02, 0xF0, 0, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Dispatcher, RecordPlace,
    ::testing::Values(
        TPlaceCase{"ArrayWithoutFormula", {}, Records({{biff::Array, kArrayBody}}), TXlsErr::ExcelInvalid},
        TPlaceCase{"TableWithoutFormula", {}, Records({{biff::Table, kTableBody}}), TXlsErr::ExcelInvalid},
        TPlaceCase{"StringWithoutFormula", {}, Records({{biff::String, Text16("s")}}), TXlsErr::ExcelInvalid},
        TPlaceCase{"SharedFormulaWithoutFormula",
                   {},
                   Records({{biff::ShrFmla, SharedFormula()}}),
                   TXlsErr::ExcelInvalid},
        TPlaceCase{"SharedFormulaAfterOrdinaryFormula",
                   {},
                   Records({{biff::Formula, Formula(kInt1)}, {biff::ShrFmla, SharedFormula()}}),
                   TXlsErr::ExcelInvalid},
        TPlaceCase{"SharedFormulaAfterItsFormula",
                   {},
                   Records({{biff::Formula, Formula(ExpToken(0, 0))}, {biff::ShrFmla, SharedFormula()}}),
                   std::nullopt},
        TPlaceCase{"TooltipNotAfterHyperlink",
                   {},
                   Records({{kHLink, {1}}, {0x0203, NumberBody(0, 0, 0, 1)}, {kHLinkTooltip, {2}}}),
                   TXlsErr::ExcelInvalid},
        TPlaceCase{"TooltipAfterHyperlink", {}, Records({{kHLink, {1}}, {kHLinkTooltip, {2}}}), std::nullopt},
        TPlaceCase{"ChartInWorksheet", {}, Records({{0x1002, TBytes(16, 0)}}), TXlsErr::ExcelInvalid},
        TPlaceCase{"CfWithoutCondFmt", {}, Records({{kCf, {1}}}), TXlsErr::InvalidConditionalFormat},
        TPlaceCase{"Cf12WithoutCondFmt", {}, Records({{kCf12, {1}}}), TXlsErr::InvalidConditionalFormat},
        TPlaceCase{"CfAfterCondFmt", {}, Records({{kCondFmt, {1}}, {kCf, {2}}, {kCf12, {3}}}), std::nullopt},
        TPlaceCase{"RepeatedSheetName",
                   Records({{biff::BoundSheet, BoundSheetBody(u"SHEET1")}}),
                   {},
                   TXlsErr::DuplicatedSheetName},
        TPlaceCase{
            "ExternNameBeforeSupBook", Records({{biff::ExternName, ExternName()}}), {}, TXlsErr::ExcelInvalid},
        TPlaceCase{"ExternNameAfterSupBook",
                   Records({{kSupBook, LocalSupBook()}, {biff::ExternName, ExternName()}}),
                   {},
                   std::nullopt},
        TPlaceCase{"ObjOnItsOwn", {}, Records({{biff::Obj, TBytes(8, 0)}}), TXlsErr::ExcelInvalid},
        TPlaceCase{"TxoOnItsOwn", {}, Records({{biff::Txo, TBytes(8, 0)}}), TXlsErr::ExcelInvalid},
        TPlaceCase{"DrawingWithoutDrawingGroup",
                   {},
                   Records({{biff::MsoDrawing, TBytes(8, 0)}}),
                   TXlsErr::ExcelInvalid},
        TPlaceCase{"DrawingAfterDrawingGroup", Records({{0x00EB, TBytes(8, 0)}}),
                   Records({{biff::MsoDrawing, kEmptyDrawing}}), std::nullopt},
        // XOR obfuscation whose key and verifier are not the default password's.
        TPlaceCase{"EncryptedWorkbook",
                   Records({{biff::FilePass, TBiffBuilder::Words({0, 0x1234, 0x5678})}}),
                   {},
                   TXlsErr::InvalidPassword},
        TPlaceCase{"SharedStringPastTheTable", Records({{0x00FC, SstBody({"only"})}}),
                   Records({{biff::LabelSst, LabelSstBody(0, 0, 0, 1)}}), TXlsErr::ExcelInvalid},
        // Found by fuzzing: a cell far past the 256 columns made every exported line that long.
        TPlaceCase{"CellInTheLastColumn", {}, Records({{biff::Number, NumberBody(0, 255, 0, 1)}}), std::nullopt},
        TPlaceCase{"CellPastTheLastColumn", {}, Records({{biff::Number, NumberBody(0, 256, 0, 1)}}),
                   TXlsErr::InvalidColumn},
        TPlaceCase{"MulBlankRunningPastTheLastColumn", {},
                   Records({{biff::MulBlank, TBiffBuilder::Words({0, 254, 0, 0, 0, 256})}}), TXlsErr::InvalidColumn}),
    [](const auto& info) { return std::string(info.param.Name); });

// CONTINUE joins the record before it in the loader, so only a damaged caller could hand
// one over; it is refused in either substream.
TEST(Dispatcher, ContinueOnItsOwnIsRefused) {
  TBiffFile file(TBiffBuilder().Eof());
  TWorkbookGlobals globals(nullptr);
  TXlsRecordLoader loader(file.Ole2(), globals, std::make_unique<TEncryptionData>(nullptr));
  TWorkSheet sheet(globals, TGuid{});
  TRCX rcx;
  auto attempt = [&](bool inGlobals) {
    try {
      TXlsRecord record{biff::Continue, TBytes{1, 2}, nullptr};
      if (inGlobals)
        loader.Dispatcher().LoadIntoWorkbook(std::move(record), globals);
      else
        loader.Dispatcher().LoadIntoSheet(std::move(record), sheet, rcx);
    } catch (const EVevoZedXlsAdapterException& e) {
      return e.ErrorCode();
    }
    return TXlsErr::InternalError;
  };
  EXPECT_EQ(attempt(true), TXlsErr::ExcelInvalid);
  EXPECT_EQ(attempt(false), TXlsErr::ExcelInvalid);
}

TBytes Window1(uint16_t activeSheet) {
  TWindow1Record window;
  window.Set_ActiveSheet(activeSheet);
  return window.Data();
}

// Each WINDOW1 of the globals is one window of the workbook, the first naming the active
// sheet; a WINDOW1 inside a sheet is no window of the workbook.
TEST(Dispatcher, Window1RecordsFormTheGlobalsWindowList) {
  TLoadedBook twice(Book(Records({{biff::Window1, Window1(0)}, {biff::Window1, Window1(3)}}), {}));
  ASSERT_EQ(twice.Globals().Windows().size(), 2u);
  EXPECT_EQ(twice.Globals().Windows()[1]->Get_ActiveSheet(), 3);

  TLoadedBook inSheet(Book(Records({{biff::Window1, Window1(0)}}), Records({{biff::Window1, Window1(5)}})));
  ASSERT_EQ(inSheet.Globals().Windows().size(), 1u);
  EXPECT_EQ(inSheet.Globals().Get_ActiveSheet(), 0);
  EXPECT_EQ(IdsOf(inSheet.Sheet().MiscRecords()), std::vector<int32_t>{});
}

struct TSettingCase {
  const char* Name;
  bool InSheet;
  uint16_t Id;
  TBytes Body;
  std::function<bool(TLoadedBook&)> Holds;
};

class WorkbookSetting : public ::testing::TestWithParam<TSettingCase> {};

// One-value records set the model's settings; a flag is set only by the value 1.
TEST_P(WorkbookSetting, IsReadFromItsRecord) {
  const TSettingCase& c = GetParam();
  const TBiffBuilder record = Records({{c.Id, c.Body}});
  TLoadedBook book(c.InSheet ? Book({}, record) : Book(record, {}));
  EXPECT_TRUE(c.Holds(book));
}

INSTANTIATE_TEST_SUITE_P(
    Dispatcher, WorkbookSetting,
    ::testing::Values(
        TSettingCase{
            "Dates1904", false, biff::Date1904, {1, 0}, [](TLoadedBook& b) { return b.Globals().Dates1904; }},
        TSettingCase{"Dates1904ValueTwoIsNo",
                     false,
                     biff::Date1904,
                     {2, 0},
                     [](TLoadedBook& b) { return !b.Globals().Dates1904; }},
        TSettingCase{"Dates1904ShortBodyIsNo",
                     false,
                     biff::Date1904,
                     {1},
                     [](TLoadedBook& b) { return !b.Globals().Dates1904; }},
        TSettingCase{"R1C1References",
                     false,
                     0x000F,
                     {0, 0},
                     [](TLoadedBook& b) { return !b.Globals().CalcOptions().A1; }},
        TSettingCase{"AutomaticExceptTables",
                     true,
                     0x000D,
                     {0xFF, 0xFF},
                     [](TLoadedBook& b) { return b.Globals().CalcOptions().CalcMode == 2; }},
        TSettingCase{
            "Template", false, 0x0060, {}, [](TLoadedBook& b) { return b.Globals().IsXltTemplate; }}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TKeptCase {
  const char* Name;
  bool InSheet;
  uint16_t Id;
  bool KeptBySheet;
  bool KeptByGlobals;
};

class RecordKept : public ::testing::TestWithParam<TKeptCase> {};

bool Holds(const TMiscRecordList& records, uint16_t id) {
  for (int32_t k = 0; k < records.Count(); ++k)
    if (records[k]->Get_GetId() == id) return true;
  return false;
}

// Records the model has no place for are kept as read where they belong; a sheet record in
// the globals has no sheet and is skipped; some ids are read and dropped.
TEST_P(RecordKept, GoesWhereItBelongs) {
  const TKeptCase& c = GetParam();
  const TBiffBuilder record = Records({{c.Id, {1, 2, 3, 4}}});
  TLoadedBook book(c.InSheet ? Book({}, record) : Book(record, {}));
  EXPECT_EQ(Holds(book.Sheet().MiscRecords(), c.Id), c.KeptBySheet);
  EXPECT_EQ(Holds(book.Globals().MiscRecords(), c.Id), c.KeptByGlobals);
}

INSTANTIATE_TEST_SUITE_P(
    Dispatcher, RecordKept,
    ::testing::Values(TKeptCase{"MergedCellsInSheet", true, kMergeCells, true, false},
                      TKeptCase{"MergedCellsInGlobalsSkipped", false, kMergeCells, false, false},
                      TKeptCase{"BookOptionInGlobals", false, kBookBool, false, true},
                      TKeptCase{"BookOptionInSheetGoesToGlobals", true, kBookBool, false, true},
                      TKeptCase{"DifferentialFormat", false, 0x088D, false, true},
                      TKeptCase{"UnknownInSheet", true, kUnknown, true, false},
                      TKeptCase{"UnknownInGlobals", false, kUnknown, false, true},
                      TKeptCase{"ExtSstDropped", false, 0x00FF, false, false},
                      TKeptCase{"IndexDropped", true, 0x020B, false, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// A cell met in the globals is skipped, not put into some sheet.
TEST(Dispatcher, CellInTheGlobalsIsSkipped) {
  TLoadedBook book(Book(Records({{0x0203, NumberBody(0, 0, 0, 9)}}), {}));
  EXPECT_EQ(book.Sheet().Cells().Get_Count(), 0);
}

// A kept record keeps its continuation records with it.
TEST(Dispatcher, KeptRecordKeepsItsContinuations) {
  TBiffBuilder sheet;
  sheet.Record(kMergeCells, {1, 0}).Record(biff::Continue, {7, 7, 7});
  TLoadedBook book(SheetOnly(sheet));
  const TMiscRecordList& kept = book.Sheet().MiscRecords();
  ASSERT_EQ(kept.Count(), 1);
  auto* record = dynamic_cast<const TxBaseRecord*>(kept[0]);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->Continuation(), nullptr);
  EXPECT_EQ(record->Continuation()->Data(), (TBytes{7, 7, 7}));
}

// The export never reads themes: a THEME whose bytes are no package is kept and the
// workbook opens.
TEST(Dispatcher, ThemeOfGarbageIsKept) {
  const TBytes garbage = TBiffBuilder::Filled(40, 0x55);
  TLoadedBook book(Book(Records({{biff::Theme, garbage}}), {}));
  const TMiscRecordList& kept = book.Globals().MiscRecords();
  const TxBaseRecord* theme = nullptr;
  for (int32_t k = 0; k < kept.Count(); ++k)
    if (kept[k]->Get_GetId() == biff::Theme) theme = dynamic_cast<const TxBaseRecord*>(kept[k]);
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(theme->Data(), garbage);
}

}  // namespace
}  // namespace moravex
