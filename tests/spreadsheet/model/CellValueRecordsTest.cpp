#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "SpreadsheetErrorCodes.h"
#include "spreadsheet/core/BiffChainBuilder.h"
#include "spreadsheet/core/FontTableWorkbook.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/model/CellList.h"
#include "spreadsheet/model/CellValueRecords.h"
#include "spreadsheet/model/MultiCellRecords.h"

namespace moravex {
namespace {

using testing::ReaderErrorCode;

constexpr int kErrorReadingRecord = 14;
constexpr int kInvalidColumn = 38;

// A cell body: row 0, column 0, XF 0, then the given bytes.
TxBaseRecord Body(int32_t id, const TBytes& tail) {
  TBytes data(6, 0);
  data.insert(data.end(), tail.begin(), tail.end());
  return TxBaseRecord(id, data);
}

TBytes LE32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

TEST(RKValue, DecodesIntegersFloatsAndHundredths) {
  const struct {
    uint32_t rk;
    double value;
  } cases[] = {{0x00000002, 0},     {0x00000006, 1},        {0x00000007, 0.01},   {0xFFFFFFFE, -1},
               {0x3FF00000, 1.0},   {0x3FF00001, 0.01},     {0x004B5A1F, 12345.67}, {0x1D6F3456, 123456789}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rk);
    EXPECT_DOUBLE_EQ(TRKRecord::GetValue(c.rk), c.value);
    // The same value through the record and through an inline cell.
    TxBaseRecord body = Body(TRKRecord::Id, LE32(c.rk));
    EXPECT_DOUBLE_EQ(TRKRecord(body).GetValue(nullptr).AsNumber(), c.value);
  }
}

TEST(RKValue, EncodesTheFirstFormThatFitsOrNone) {
  const struct {
    double value;
    std::optional<uint32_t> rk;
  } cases[] = {
      {1.0, 0x3FF00000},       {100, 0x40590000},          {123456789, 0x1D6F3456},
      {0.01, 0x3FF00001},      {12345.67, 0x004B5A1F},     {0.0, 0x00000000},
      {-0.0, 0x00000000},      {536870911, 0x7FFFFFFE},    {536870913, std::nullopt},
      {1E301, std::nullopt},   {-1E301, std::nullopt},     {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {0.123456789, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(TRKRecord::EncodeRK(c.value), c.rk);
    if (c.rk) {
      EXPECT_EQ(TRKRecord(c.value).RK(), *c.rk);
    }
  }
  EXPECT_THROW((void)TRKRecord(1E301), EVevoZedCoreException);
}

TEST(BoolErrRecord, ReadsBooleansAndErrorsUnknownCodesAsNA) {
  const struct {
    uint8_t value, flag;
    TCellValue expected;
  } cases[] = {
      {2, 0, TCellValue(true)},
      {0, 0, TCellValue(false)},
      {3, 1, TCellValue(TVadFormulaErrorValue::ErrNA)},
      {0x07, 1, TCellValue(TVadFormulaErrorValue::ErrDiv0)},
      {0x2B, 5, TCellValue(TVadFormulaErrorValue::ErrGettingData)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.value));
    EXPECT_EQ(TBoolErrRecord(Body(TBoolErrRecord::Id, {c.value, c.flag})).GetValue(nullptr), c.expected);
  }
}

TEST(CellValueRecords, ShortBodiesRaiseErrorReadingRecord) {
  EXPECT_EQ(ReaderErrorCode([] { TNumberRecord r(Body(TNumberRecord::Id, TBytes(7, 0))); }), kErrorReadingRecord);
  EXPECT_EQ(ReaderErrorCode([] { TRKRecord r(Body(TRKRecord::Id, TBytes(3, 0))); }), kErrorReadingRecord);
  EXPECT_EQ(ReaderErrorCode([] { TBoolErrRecord r(Body(TBoolErrRecord::Id, {1})); }), kErrorReadingRecord);
  double d = 2.5;
  TBytes bytes(8);
  std::memcpy(bytes.data(), &d, 8);
  EXPECT_EQ(TNumberRecord(Body(TNumberRecord::Id, bytes)).GetValue(nullptr), TCellValue(2.5));
}

TEST(LabelRecords, TextPlainAndRich) {
  // "ab" 8-bit.
  TLabelRecord label(Body(TLabelRecord::Id, {2, 0, 0, 'a', 'b'}));
  EXPECT_EQ(label.GetValue(nullptr), TCellValue(u"ab"));
  // An 8-byte LABEL whose string stops after its count is the empty text.
  EXPECT_EQ(TLabelRecord(Body(TLabelRecord::Id, {0, 0})).GetValue(nullptr), TCellValue(u""));

  testing_support::FontTableWorkbook fonts;
  fonts.Fonts.resize(8);
  fonts.Fonts[7].Name = u"Rich";
  TCellList cells(nullptr, &fonts);
  // No runs: a plain string value.
  TRStringRecord noRuns(Body(TRStringRecord::Id, {2, 0, 0, 'a', 'b', 0, 0}));
  EXPECT_TRUE(noRuns.GetValue(&cells).AsString().GetRuns().empty());
  // One run from character 1 in font 7.
  TRStringRecord oneRun(Body(TRStringRecord::Id, {2, 0, 0, 'a', 'b', 1, 0, 1, 0, 7, 0}));
  const TRichString rich = oneRun.GetValue(&cells).AsString();
  EXPECT_EQ(rich.ToString(), u"ab");
  ASSERT_EQ(rich.GetRuns().size(), 1u);
  EXPECT_EQ(rich.GetRuns()[0].FirstChar, 1);
  EXPECT_EQ(rich.GetRuns()[0].Font.Name, u"Rich");
  // A run count the body cannot hold (a huge count from a damaged file) is an error, not
  // an allocation.
  TRStringRecord damaged(Body(TRStringRecord::Id, {2, 0, 0, 'a', 'b', 0xFF, 0xFF, 1, 0}));
  EXPECT_EQ(ReaderErrorCode([&] { damaged.GetValue(&cells); }), kErrorReadingRecord);
}

TEST(StringRecord, ReadsAcrossContinueAndRoundTripsText) {
  // "abcd": header and two characters, then a CONTINUE with a new option byte (16-bit).
  std::unique_ptr<TContinueRecord> none;
  TStringRecord withChain(TBytes{4, 0, 0, 'a', 'b'}, none);
  withChain.AddContinue(std::make_unique<TContinueRecord>(0x3C, TBytes{1, 'c', 0, 'd', 0}));
  EXPECT_EQ(withChain.Value(), u"abcd");
  EXPECT_EQ(TStringRecord(u"x\u0416y").Value(), u"x\u0416y");
}

TEST(PackedCell, ColumnAndXFPackAndColumnsPastTheGridRaise) {
  const TCell cell = TCell::CreateEmpty(16383, 65535);
  EXPECT_EQ(cell.Word1(), 0x3FFFFFFFu);
  EXPECT_FALSE(cell.IsRK());
  const TCell rk = TCell::CreateRK(16383, 65535, 0x3FF00000);
  EXPECT_EQ(rk.Word1(), 0xBFFFFFFFu);
  EXPECT_EQ(rk.Get_Col(), 16383);
  EXPECT_EQ(rk.Get_XF(), 65535);
  // Column 16384 used to wrap onto column 0.
  EXPECT_EQ(ReaderErrorCode([] { TCell::CreateRK(16384, 0, 0); }), kInvalidColumn);
  EXPECT_EQ(ReaderErrorCode([] { TCell::CreateBlank(-1, 0); }), kInvalidColumn);
}

TBytes MultiBody(uint16_t row, uint16_t firstColumn, const TBytes& elements) {
  TBytes body{static_cast<uint8_t>(row), static_cast<uint8_t>(row >> 8), static_cast<uint8_t>(firstColumn),
              static_cast<uint8_t>(firstColumn >> 8)};
  // Room first: GCC 12 at -O3 misreads a range insert that grows a small vector.
  body.reserve(body.size() + elements.size() + 2);
  body.insert(body.end(), elements.begin(), elements.end());
  body.insert(body.end(), {0, 0});  // last column, never read
  return body;
}

TEST(MultiCellRecords, ExpandIntoOneCellPerElement) {
  TCellList cells(nullptr, nullptr);
  std::unique_ptr<TContinueRecord> none;
  // MULBLANK of 12 bytes: three blanks at columns 2-4.
  TMulBlankRecord blanks(MultiBody(1, 2, {5, 0, 6, 0, 7, 0}), none, nullptr);
  cells.AddMultipleCells(blanks);
  // MULRK of 18 bytes: two RK cells at columns 3-4 of row 0.
  TBytes rkElements{8, 0};
  for (uint8_t b : LE32(0x3FF00000)) rkElements.push_back(b);
  rkElements.insert(rkElements.end(), {9, 0});
  for (uint8_t b : LE32(0x00000007)) rkElements.push_back(b);
  TMulRKRecord numbers(MultiBody(0, 3, rkElements), none, nullptr);
  cells.AddMultipleCells(numbers);

  ASSERT_EQ(cells.Cells(1).Count(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(cells.Cells(1).Get_Item(i).IsBlank());
    EXPECT_EQ(cells.Cells(1).Get_Item(i).Get_Col(), 2 + i);
    EXPECT_EQ(cells.Cells(1).Get_Item(i).Get_XF(), 5 + i);
  }
  ASSERT_EQ(cells.Cells(0).Count(), 2);
  EXPECT_TRUE(cells.Cells(0).Get_Item(0).IsRK());
  EXPECT_EQ(cells.Cells(0).Get_Item(1).Get_XF(), 9);
  TCellValue value;
  int32_t xf = 0;
  cells.GetValue(0, 4, -1, value, xf);
  EXPECT_EQ(value, TCellValue(0.01));
  EXPECT_EQ(xf, 9);
}

TEST(MultiCellRecords, ColumnsPastTheGridRaiseInsteadOfWrapping) {
  TCellList cells(nullptr, nullptr);
  std::unique_ptr<TContinueRecord> none;
  TMulBlankRecord blanks(MultiBody(0, 16383, {0, 0, 0, 0}), none, nullptr);
  EXPECT_EQ(ReaderErrorCode([&] { cells.AddMultipleCells(blanks); }), kInvalidColumn);
  EXPECT_EQ(cells.Cells(0).Count(), 1);
  EXPECT_EQ(cells.Cells(0).Get_Item(0).Get_Col(), 16383);
  // A body without a whole element gives no cell and reads nothing.
  TMulRKRecord tiny(TBytes{0, 0}, none, nullptr);
  EXPECT_TRUE(tiny.Eof());
}

// A MULRK (rk) or MULBLANK body at row, firstColumn: count elements (XF 10 + k, RK number
// 2 + 4k), the last column, then extra stray bytes.
TBytes MultiElements(bool rk, uint16_t row, uint16_t firstColumn, int count, int extra) {
  TBytes elements;
  for (int k = 0; k < count; ++k) {
    elements.insert(elements.end(), {static_cast<uint8_t>(10 + k), 0});
    if (rk)
      for (uint8_t b : LE32(static_cast<uint32_t>(2 + 4 * k))) elements.push_back(b);
  }
  TBytes body = MultiBody(row, firstColumn, elements);
  body.insert(body.end(), static_cast<size_t>(extra), uint8_t{0xAB});
  return body;
}

std::unique_ptr<TMultipleValueRecord> MultiRecord(bool rk, const TBytes& body) {
  std::unique_ptr<TContinueRecord> none;
  if (rk) return std::make_unique<TMulRKRecord>(body, none, nullptr);
  return std::make_unique<TMulBlankRecord>(body, none, nullptr);
}

// Each row's cells, both words of each, or the reader error raised.
std::vector<std::vector<std::pair<uint32_t, uint32_t>>> RowsOf(const TCellList& cells) {
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> rows(static_cast<size_t>(cells.Get_Count()));
  for (int32_t r = 0; r < cells.Get_Count(); ++r)
    for (const TCell& cell : cells.Cells(r).Cells)
      rows[static_cast<size_t>(r)].emplace_back(cell.Word1(), cell.RKValue());
  return rows;
}

// A record's cells go into the row at once where they all follow its last cell; the store
// must end as it would, and fail as it would, had they gone in one at a time.
TEST(MultiCellRecords, StoreAsCellByCell) {
  const struct {
    const char* name;
    bool rk;
    uint16_t row, firstColumn;
    int count, extra;
    std::vector<std::pair<int32_t, int32_t>> before;  // (row, column) of RK cells stored first
  } cases[] = {
      {"empty row", true, 0, 3, 4, 0, {}},
      {"blanks, odd body", false, 2, 0, 5, 1, {}},
      {"numbers, stray bytes", true, 1, 7, 3, 5, {}},
      {"after the row's cells", true, 0, 5, 3, 0, {{0, 1}, {0, 4}}},
      {"row no longer the arena's last", true, 0, 5, 40, 0, {{0, 1}, {0, 2}, {1, 0}}},
      {"over the row's cells", true, 0, 2, 4, 0, {{0, 3}, {0, 9}}},
      {"on the row's last cell", true, 0, 4, 3, 0, {{0, 1}, {0, 4}}},
      {"before the row's cells", false, 0, 0, 2, 0, {{0, 5}}},
      {"one element", true, 3, 16383, 1, 0, {}},
      {"past the grid", true, 0, 16382, 3, 0, {{0, 1}}},
      {"no whole element", true, 0, 0, 0, 1, {}},
      {"highest row a record names", false, 0xFFFF, 0, 2, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TBytes body = MultiElements(c.rk, c.row, c.firstColumn, c.count, c.extra);
    TCellList atOnce(nullptr, nullptr), oneByOne(nullptr, nullptr);
    for (const auto& [row, column] : c.before) {
      atOnce.AddRecord(TCell::CreateRK(column, 1, 6), row);
      oneByOne.AddRecord(TCell::CreateRK(column, 1, 6), row);
    }
    const auto bulk = MultiRecord(c.rk, body);
    const int bulkError = ReaderErrorCode([&] { atOnce.AddMultipleCells(*bulk); });
    const auto single = MultiRecord(c.rk, body);
    const int singleError = ReaderErrorCode([&] {
      while (!single->Eof()) {
        const TCell cell = single->ExtractOneRecord();
        oneByOne.AddRecord(cell, single->Row());
      }
    });
    // The next row takes the arena's next run: room the record's cells took in place must
    // not be handed out again.
    if (c.row < 0xFFFF)
      for (int32_t column : {0, 1, 2}) {
        atOnce.AddRecord(TCell::CreateRK(column, 2, static_cast<uint32_t>(10 + column)), c.row + 1);
        oneByOne.AddRecord(TCell::CreateRK(column, 2, static_cast<uint32_t>(10 + column)), c.row + 1);
      }
    EXPECT_EQ(bulkError, singleError);
    EXPECT_EQ(RowsOf(atOnce), RowsOf(oneByOne));
    EXPECT_EQ(atOnce.Get_ColCount(), oneByOne.Get_ColCount());
  }
}

}  // namespace
}  // namespace moravex
