#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <new>
#include <set>
#include <vector>

#include "SpreadsheetErrorCodes.h"
#include "platform/AsanPoison.h"
#include "platform/Errors.h"
#include "spreadsheet/model/CellList.h"
#include "spreadsheet/model/CellValueRecords.h"
#include "spreadsheet/model/SST.h"

namespace moravex {
namespace {

using testing::ReaderErrorCode;

constexpr int kErrorReadingRecord = 14;
constexpr int kInvalidRow = 37;
constexpr int kInvalidColumn = 38;

// Counts the records alive, so a test sees which ones the store frees.
class TCountedRecord : public TCellRecord {
 public:
  explicit TCountedRecord(int& alive, double value = 0) : FAlive(alive), FValue(value) { ++FAlive; }
  ~TCountedRecord() override { --FAlive; }
  int32_t Get_GetId() const override { return 0x0203; }
  TCellValue GetValue([[maybe_unused]] const ICellList* cells) const override { return TCellValue(FValue); }

 private:
  int& FAlive;
  double FValue;
};

// A formula cell as far as the store is concerned: it takes a cached result.
class TFakeFormula : public TCellRecord {
 public:
  int32_t Get_GetId() const override { return 0x0006; }
  bool IsFormula() const override { return true; }
  void SetFormulaResult(const TFormulaValue& value) override { Result = TCellValue(value); }
  TCellValue GetValue([[maybe_unused]] const ICellList* cells) const override { return Result; }
  TCellValue Result;
};

// A record built in a store's record pool: the pool, not whoever drops it, ends it.
class TPoolRecord final : public TCellRecord {
 public:
  TPoolRecord(int& alive, double value) : FAlive(alive), FValue(value) { ++FAlive; }
  ~TPoolRecord() override { --FAlive; }
  static TPoolRecord* Build(TCellList& cells, int& alive, double value) {
    auto* record = new (cells.RecordPool().Room(sizeof(TPoolRecord))) TPoolRecord(alive, value);
    cells.RecordPool().Adopt(record);
    return record;
  }
  int32_t Get_GetId() const override { return 0x0006; }
  bool IsFormula() const override { return true; }
  bool ReleaseRecVirt() override { return false; }
  TCellValue GetValue([[maybe_unused]] const ICellList* cells) const override { return TCellValue(FValue); }

 private:
  int& FAlive;
  double FValue;
};

class TNotes : public INotesQuery {
 public:
  bool HasNotes(int32_t row) const override { return Rows.count(row) != 0; }
  std::set<int32_t> Rows;
};

TCellValue ValueAt(const TCellList& cells, int32_t row, int32_t column, int32_t& xf) {
  TCellValue value;
  cells.GetValue(row, column, -1, value, xf);
  return value;
}

TEST(CellList, EmptyStoreAndRowBeyondTheStoreAreEmpty) {
  TCellList cells(nullptr, nullptr);
  EXPECT_EQ(cells.Get_Count(), 0);
  EXPECT_EQ(cells.Get_ColCount(), 0);
  int32_t xf = 0;
  EXPECT_TRUE(ValueAt(cells, 5, 3, xf).IsEmpty());
  EXPECT_EQ(xf, -1);
  // By column index too: the row count is tested before the row is fetched.
  TCellValue value(1.0);
  cells.GetValue(5, 3, 0, value, xf);
  EXPECT_TRUE(value.IsEmpty());
  EXPECT_EQ(xf, -1);
  EXPECT_EQ(ReaderErrorCode([&] { cells.GetValue(-1, 0, -1, value, xf); }), kInvalidRow);
  EXPECT_EQ(ReaderErrorCode([&] { cells.GetValue(0, 16384, -1, value, xf); }), kInvalidColumn);
  EXPECT_THROW(cells.Cells(0), EArgumentOutOfRangeException);
}

TEST(CellList, CellsSortByColumnAndReplaceReleasesTheOldRecord) {
  int alive = 0;
  TCellList cells(nullptr, nullptr);
  cells.AddRecord(0, 5, 1, std::make_unique<TCountedRecord>(alive, 5));
  cells.AddRecord(0, 1, 2, std::make_unique<TCountedRecord>(alive, 1));
  cells.AddRecord(TCell::CreateRK(3, 3, 0x3FF00000), 0);
  cells.AddRecord(0, 5, 4, std::make_unique<TCountedRecord>(alive, 55));
  EXPECT_EQ(alive, 2);  // the first record of column 5 is freed
  const auto& row = cells.Cells(0);
  ASSERT_EQ(row.Count(), 3);
  EXPECT_EQ(row.Get_Item(0).Get_Col(), 1);
  EXPECT_EQ(row.Get_Item(1).Get_Col(), 3);
  EXPECT_EQ(row.Get_Item(2).Get_Col(), 5);
  int32_t index = -1;
  EXPECT_FALSE(row.Find(4, index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(row.Find(0, index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(row.Find(9, index));
  EXPECT_EQ(index, 3);
  int32_t xf = 0;
  EXPECT_EQ(ValueAt(cells, 0, 5, xf), TCellValue(55.0));
  EXPECT_EQ(xf, 4);
  EXPECT_EQ(ValueAt(cells, 0, 3, xf), TCellValue(1.0));
  EXPECT_TRUE(ValueAt(cells, 0, 4, xf).IsEmpty());
  EXPECT_EQ(xf, -1);
  // An RK record becomes an inline number: it keeps no record object.
  cells.AddRecord(0, 7, 0, std::make_unique<TRKRecord>(2.0));
  EXPECT_TRUE(cells.Cells(0).Get_Item(3).IsRK());
  EXPECT_EQ(cells.Get_AsCell(cells.Cells(0).Get_Item(3)), nullptr);
  // Position past the row's cells.
  TCellValue value;
  EXPECT_EQ(ReaderErrorCode([&] { cells.GetValue(0, 0, 4, value, xf); }), kInvalidColumn);
  cells.Clear();
  EXPECT_EQ(alive, 0);
}

// Number and Boolean/error cells whose records the store makes itself: they read back as
// their kind, are replaced both ways with owned records (slots reused, nothing freed twice
// or left behind: the sanitizer checks), survive a move to another store, and a bad row or
// column stores nothing.
TEST(CellList, PooledValueCellsLiveAndDieWithTheStore) {
  int alive = 0;
  TCellList target(nullptr, nullptr);
  {
    TCellList cells(nullptr, nullptr);
    cells.AddNumber(0, 0, 1, 2.5);
    cells.AddBoolErr(0, 1, 2, 1, 0);
    cells.AddBoolErr(0, 2, 0, 0x07, 1);
    cells.AddNumber(1, 0, 0, 9);
    int32_t xf = 0;
    EXPECT_EQ(ValueAt(cells, 0, 0, xf), TCellValue(2.5));
    EXPECT_EQ(xf, 1);
    EXPECT_EQ(ValueAt(cells, 0, 1, xf).ToSimpleString(), u"TRUE");
    EXPECT_EQ(ValueAt(cells, 0, 2, xf).ToSimpleString(), u"#DIV/0!");
    EXPECT_NE(dynamic_cast<const TNumberRecord*>(cells.Get_AsCell(cells.Cells(0).Get_Item(0))), nullptr);

    cells.AddRecord(0, 0, 0, std::make_unique<TCountedRecord>(alive, 3));  // owned over pooled
    cells.AddNumber(0, 0, 0, 4);                                           // pooled over owned
    EXPECT_EQ(alive, 0);
    cells.AddNumber(1, 0, 0, 10);  // pooled over pooled
    cells.AddRecord(0, 3, 0, std::make_unique<TCountedRecord>(alive, 6));
    EXPECT_EQ(ValueAt(cells, 0, 0, xf), TCellValue(4.0));
    EXPECT_EQ(ValueAt(cells, 1, 0, xf), TCellValue(10.0));

    EXPECT_EQ(ReaderErrorCode([&] { cells.AddNumber(-1, 0, 0, 1); }), kInvalidRow);
    EXPECT_EQ(ReaderErrorCode([&] { cells.AddBoolErr(0, 0x4000, 0, 1, 0); }), kInvalidColumn);
    EXPECT_EQ(cells.Get_Count(), 2);
    EXPECT_EQ(cells.Cells(0).Count(), 4);
    target.MergeFromPxlCells(cells);
  }
  int32_t xf = 0;
  EXPECT_EQ(ValueAt(target, 0, 0, xf), TCellValue(4.0));
  EXPECT_EQ(ValueAt(target, 0, 2, xf).ToSimpleString(), u"#DIV/0!");
  EXPECT_EQ(ValueAt(target, 1, 0, xf), TCellValue(10.0));
  EXPECT_EQ(alive, 1);
  target.Clear();
  EXPECT_EQ(alive, 0);
}

// A NUMBER cell names its record in the store's number pool, across the pool's many chunks,
// in a store whose record table holds other records besides: each cell reads its own value
// through its record and the cache hint alike, a replaced number gives no slot of the table
// to the records after it, and a move to another store keeps every cell's record.
TEST(CellList, NumberCellsReachTheirOwnRecordsBesideTheRecordTable) {
  constexpr int32_t kRows = 700;
  int alive = 0;
  const auto number = [](int32_t row, int32_t col, int round) { return row * 10.0 + col + round * 0.25; };
  TCellList target(nullptr, nullptr);
  {
    TCellList cells(nullptr, nullptr);
    for (int round = 0; round < 2; ++round)  // the second round replaces every number
      for (int32_t row = 0; row < kRows; ++row) {
        cells.AddNumber(row, 0, 3, number(row, 0, round));
        if (row % 7 == 0) cells.AddRecord(row, 1, 0, std::make_unique<TCountedRecord>(alive, -row));
        cells.AddNumber(row, 2, 4, number(row, 2, round));
      }
    EXPECT_EQ(alive, (kRows + 6) / 7);
    target.MergeFromPxlCells(cells);
  }
  for (int32_t row = 0; row < kRows; row += 7)  // owned records over owned, taking freed slots
    target.AddRecord(row, 1, 0, std::make_unique<TCountedRecord>(alive, row + 0.5));
  EXPECT_EQ(alive, (kRows + 6) / 7);
  for (int32_t row = 0; row < kRows; ++row) {
    for (const TCell& cell : target.Cells(row).Cells) {
      const TCellRecord* record = target.Get_AsCell(cell);
      ASSERT_NE(record, nullptr) << row;
      ASSERT_EQ(target.RecordAddress(cell), record) << row;
      const double expected = cell.Get_Col() == 1 ? row + 0.5 : number(row, cell.Get_Col(), 1);
      ASSERT_EQ(target.GetCellValue(cell), TCellValue(expected)) << row << " " << cell.Get_Col();
      if (cell.Get_Col() != 1) {
        ASSERT_EQ(static_cast<const TNumberRecord*>(record)->Value(), expected) << row;
      }
    }
  }
  target.Clear();
  EXPECT_EQ(alive, 0);
}

// Pooled records stay alive while the store holds them, and also once dropped (replaced,
// or refused before they reached a cell) until the store goes; the store's end, a Clear or
// a move to another store ends each exactly once (the sanitizer build sees a second end).
TEST(CellList, RecordsOfThePoolDieWithTheStoreOnly) {
  int alive = 0;
  TCellList target(nullptr, nullptr);
  {
    TCellList cells(nullptr, nullptr);
    cells.AddPoolRecord(0, 2, 5, TPoolRecord::Build(cells, alive, 1));
    cells.AddPoolRecord(0, 2, 6, TPoolRecord::Build(cells, alive, 2));  // pooled over pooled
    cells.AddPoolRecord(1, 0, 0, TPoolRecord::Build(cells, alive, 3));
    cells.AddRecord(1, 0, 0, std::make_unique<TCountedRecord>(alive, 4));  // owned over pooled
    EXPECT_EQ(ReaderErrorCode([&] { cells.AddPoolRecord(-1, 0, 0, TPoolRecord::Build(cells, alive, 5)); }),
              kInvalidRow);
    EXPECT_EQ(
        ReaderErrorCode([&] { cells.AddPoolRecord(0, 0x4000, 0, TPoolRecord::Build(cells, alive, 6)); }),
        kInvalidColumn);
    EXPECT_EQ(alive, 6);  // five pooled, none ended yet, and the owned one
    int32_t xf = 0;
    EXPECT_EQ(ValueAt(cells, 0, 2, xf), TCellValue(2.0));
    EXPECT_EQ(xf, 6);
    EXPECT_EQ(cells.FormulaCache().Items().size(), 1u);  // the replaced one left the list
    target.MergeFromPxlCells(cells);
    EXPECT_EQ(alive, 6);
  }
  EXPECT_EQ(alive, 6);  // the records went with the move
  int32_t xf = 0;
  EXPECT_EQ(ValueAt(target, 0, 2, xf), TCellValue(2.0));
  EXPECT_EQ(ValueAt(target, 1, 0, xf), TCellValue(4.0));
  target.Clear();
  EXPECT_EQ(alive, 0);
  // The store takes records again after a Clear, and its end ends them.
  {
    TCellList cells(nullptr, nullptr);
    cells.AddPoolRecord(3, 1, 0, TPoolRecord::Build(cells, alive, 7));
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

// A replaced record's slot goes to the next record stored, of whichever kind: the store
// frees a record it owns as soon as it is dropped, and only lets a pooled one go, however
// the slots passed between the kinds before (a slot still taken for pooled would keep an
// owned record alive; one still taken for owned would end a pooled record twice).
TEST(CellList, SlotsPassBetweenOwnedAndPooledRecords) {
  enum TKind { Owned, Pooled, Number };
  const std::vector<std::vector<TKind>> cases = {
      {Owned, Pooled, Pooled, Owned, Owned},
      {Pooled, Owned, Owned, Pooled, Pooled, Owned},
      {Number, Number, Owned, Pooled, Owned, Number, Owned},
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(c);
    int owned = 0;
    int pooled = 0;
    int pooledMade = 0;
    TCellList cells(nullptr, nullptr);
    double value = 0;
    for (const TKind kind : cases[c]) {
      ++value;
      if (kind == Owned) {
        cells.AddRecord(0, 1, 0, std::make_unique<TCountedRecord>(owned, value));
      } else if (kind == Pooled) {
        cells.AddPoolRecord(0, 1, 0, TPoolRecord::Build(cells, pooled, value));
        ++pooledMade;
      } else {
        cells.AddNumber(0, 1, 0, value);
      }
      EXPECT_EQ(owned, kind == Owned ? 1 : 0);
      EXPECT_EQ(pooled, pooledMade);
      int32_t xf = 0;
      EXPECT_EQ(ValueAt(cells, 0, 1, xf), TCellValue(value));
    }
    cells.Clear();
    EXPECT_EQ(owned, 0);
    EXPECT_EQ(pooled, 0);
  }
}

// Room comes aligned as operator new aligns, small requests side by side and large ones
// apart, each usable in full without touching another.
TEST(CellList, PoolRoomIsAlignedAndApart) {
  TRecordPool pool;
  std::vector<std::pair<uint8_t*, size_t>> rooms;
  for (size_t bytes : {1u, 24u, 17u, 40000u, 3u, 20000u, 64u * 1024u, 8u})
    for (int i = 0; i < 300; ++i) rooms.emplace_back(static_cast<uint8_t*>(pool.Room(bytes)), bytes);
  for (size_t k = 0; k < rooms.size(); ++k) {
    ASSERT_EQ(reinterpret_cast<uintptr_t>(rooms[k].first) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u) << k;
    std::fill_n(rooms[k].first, rooms[k].second, static_cast<uint8_t>(k));
  }
  for (size_t k = 0; k < rooms.size(); ++k)
    ASSERT_EQ(std::count(rooms[k].first, rooms[k].first + rooms[k].second, static_cast<uint8_t>(k)),
              static_cast<std::ptrdiff_t>(rooms[k].second))
        << k;
}

// The column count is kept as cells arrive: whatever the order, a replaced cell, a move
// to another store and a Clear, it equals 1 + the highest column of any cell.
TEST(CellList, ColumnCountFollowsTheCells) {
  auto highest = [](const TCellList& cells) {
    int32_t result = 0;
    for (int32_t row = 0; row < cells.Get_Count(); ++row)
      for (const TCell& cell : cells.Cells(row).Cells) result = std::max(result, cell.Get_Col() + 1);
    return result;
  };
  TCellList target(nullptr, nullptr);
  {
    TCellList cells(nullptr, nullptr);
    const std::pair<int32_t, int32_t> arrivals[] = {{4, 3}, {0, 9}, {4, 1}, {2, 16383}, {2, 16383}, {7, 0}};
    for (const auto& [row, col] : arrivals) {
      cells.AddRecord(TCell::CreateRK(col, 0, 2u), row);
      ASSERT_EQ(cells.Get_ColCount(), highest(cells)) << row << "," << col;
    }
    target.MergeFromPxlCells(cells);
    EXPECT_EQ(cells.Get_ColCount(), 0);
  }
  EXPECT_EQ(target.Get_ColCount(), 16384);
  target.Clear();
  EXPECT_EQ(target.Get_ColCount(), 0);
  target.AddNumber(0, 5, 0, 1);
  EXPECT_EQ(target.Get_ColCount(), 6);
}

// Rows made empty ahead of their cells (ROW records come in blocks) and filled to widths
// unlike the row before, with cells in and out of column order and a row filled again
// later: each row holds its own cells, sorted, and nothing of another row.
TEST(CellList, RowsOfDifferentWidthsKeepTheirOwnCells) {
  struct TRowFill {
    int32_t Row;
    std::vector<int32_t> Columns;  // in the order they arrive
  };
  const std::vector<TRowFill> fills = {
      {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {1, {7, 3}},
      {2, {19, 0, 18, 1, 17, 2, 16, 3, 15, 4, 14, 5, 13, 6, 12, 7, 11, 8, 10, 9}},
      {3, {}},
      {4, {200}},
      {1, {5, 0}},  // row 1 again after others
  };
  TCellList cells(nullptr, nullptr);
  for (int32_t row = 0; row < 5; ++row) cells.EmplaceRowRecord(row, 255);
  std::map<int32_t, std::set<int32_t>> expected;
  for (const TRowFill& fill : fills)
    for (int32_t col : fill.Columns) {
      cells.AddRecord(TCell::CreateRK(col, 0, (static_cast<uint32_t>(fill.Row * 1000 + col) << 2) | 2u), fill.Row);
      expected[fill.Row].insert(col);
    }
  for (int32_t row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    const TCellAndRowRecordList& entry = cells.Cells(row);
    std::vector<int32_t> columns;
    for (const TCell& cell : entry.Cells) {
      columns.push_back(cell.Get_Col());
      EXPECT_EQ(cells.GetCellValue(cell).AsNumber(), row * 1000 + cell.Get_Col());
    }
    EXPECT_EQ(columns, std::vector<int32_t>(expected[row].begin(), expected[row].end()));
  }
}

// Formats given to an area row by row: the cells inside the columns take the new XF (each
// asked once, in column order, with the XF it had or -1 for a gap), gaps become blank cells
// only with fillGaps, and the cells around the columns keep their place, value and XF.
TEST(CellList, SetFormatsGivesTheAreaItsFormatsAndKeepsTheRestOfTheRow) {
  using TColXF = std::pair<int32_t, int32_t>;  // a column and its XF
  struct TCase {
    bool FillGaps;
    int32_t First, Last;
    std::vector<TColXF> Asked;  // what newXF is asked, in order
    std::vector<TColXF> Row;    // the row afterwards
  };
  const TCase cases[] = {
      {true, 2, 6, {{2, -1}, {3, 13}, {4, -1}, {5, 15}, {6, -1}},
       {{1, 11}, {2, 102}, {3, 103}, {4, 104}, {5, 105}, {6, 106}, {9, 19}}},
      {false, 2, 6, {{3, 13}, {5, 15}}, {{1, 11}, {3, 103}, {5, 105}, {9, 19}}},
      {true, 0, 1, {{0, -1}, {1, 11}}, {{0, 100}, {1, 101}, {3, 13}, {5, 15}, {9, 19}}},
      {true, 9, 11, {{9, 19}, {10, -1}, {11, -1}}, {{1, 11}, {3, 13}, {5, 15}, {9, 109}, {10, 110}, {11, 111}}},
      {true, 5, 5, {{5, 15}}, {{1, 11}, {3, 13}, {5, 105}, {9, 19}}},
      {false, 6, 8, {}, {{1, 11}, {3, 13}, {5, 15}, {9, 19}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.FillGaps << " " << c.First << ".." << c.Last);
    TCellList cells(nullptr, nullptr);
    // A row filled after row 1 makes row 1's run one the arena cannot grow in place.
    for (const int32_t col : {1, 3, 5, 9}) cells.AddRecord(TCell::CreateRK(col, 10 + col, (uint32_t(col) << 2) | 2u), 1);
    cells.AddRecord(TCell::CreateRK(0, 7, 2u), 2);
    std::vector<TColXF> asked;
    cells.SetFormats(1, 1, c.First, c.Last, c.FillGaps, [&](int32_t row, int32_t col, int32_t xf) {
      EXPECT_EQ(row, 1);
      asked.emplace_back(col, xf);
      return 100 + col;
    });
    EXPECT_EQ(asked, c.Asked);
    std::vector<TColXF> result;
    for (const TCell& cell : cells.Cells(1).Cells) {
      result.emplace_back(cell.Get_Col(), cell.Get_XF());
      if (!cell.IsBlank()) {
        EXPECT_EQ(cells.GetCellValue(cell).AsNumber(), cell.Get_Col()) << cell.Get_Col();
      }
    }
    EXPECT_EQ(result, c.Row);
    EXPECT_EQ(cells.Get_ColCount(), std::max(10, c.FillGaps ? c.Last + 1 : 0));
    ASSERT_EQ(cells.Cells(2).Count(), 1);
    EXPECT_EQ(cells.Cells(2).Get_Item(0).Get_XF(), 7);
  }
}

// A row given formats by spans of gaps: the cells of the area change, each position of a
// gap without a cell gets a blank one, and nothing else of the row is asked or made: the
// columns of the area between the gaps are not walked.
TEST(CellList, SetRowFormatsFillsOnlyTheGapsItIsGiven) {
  using TColXF = std::pair<int32_t, int32_t>;  // a column and its XF
  TCellList cells(nullptr, nullptr);
  for (const int32_t col : {1, 3, 5, 9, 16000})
    cells.AddRecord(TCell::CreateRK(col, 10 + col, (uint32_t(col) << 2) | 2u), 4);
  const TCellList::TColumnSpan gaps[] = {{0, 1}, {4, 4}, {7, 9}, {16383, 16383}};
  std::vector<TColXF> asked;
  cells.SetRowFormats(4, 3, 9000, gaps, [&](int32_t row, int32_t col, int32_t xf) {
    EXPECT_EQ(row, 4);
    asked.emplace_back(col, xf);
    return 100 + col;
  });
  const std::vector<TColXF> expectAsked = {{0, -1}, {3, 13}, {4, -1}, {5, 15}, {7, -1}, {8, -1}, {9, 19}, {16383, -1}};
  EXPECT_EQ(asked, expectAsked);
  std::vector<TColXF> row;
  for (const TCell& cell : cells.Cells(4).Cells) row.emplace_back(cell.Get_Col(), cell.Get_XF());
  const std::vector<TColXF> expectRow = {{0, 100},  {1, 11},   {3, 103},    {4, 104},     {5, 105},
                                         {7, 107},  {8, 108},  {9, 109},    {16000, 16010}, {16383, 16483}};
  EXPECT_EQ(row, expectRow);
  EXPECT_EQ(cells.Get_ColCount(), 16384);
  // Without gaps a row past the store stays away, and one in it changes in place.
  cells.SetRowFormats(9, 0, 5, {}, [](int32_t, int32_t, int32_t) { return 1; });
  EXPECT_EQ(cells.Get_Count(), 5);
  cells.SetRowFormats(4, 16000, 16000, {}, [](int32_t, int32_t, int32_t xf) { return xf + 1; });
  EXPECT_EQ(cells.Cells(4).Get_Item(8).Get_XF(), 16011);
}

// Rows past the store gain cells only where gaps are filled; every row of the area does.
TEST(CellList, SetFormatsReachesRowsPastTheStoreOnlyToFillThem) {
  TCellList cells(nullptr, nullptr);
  cells.AddRecord(TCell::CreateRK(0, 1, 2u), 0);
  const auto xf5 = [](int32_t, int32_t, int32_t) { return 5; };
  cells.SetFormats(0, 1000, 0, 2, false, xf5);
  EXPECT_EQ(cells.Get_Count(), 1);
  EXPECT_EQ(cells.Cells(0).Get_Item(0).Get_XF(), 5);
  cells.SetFormats(3, 1000, 2, 3, true, xf5);
  EXPECT_EQ(cells.Get_Count(), 1001);
  for (const int32_t row : {1, 2}) EXPECT_EQ(cells.Cells(row).Count(), 0);
  for (const int32_t row : {3, 500, 1000}) {
    ASSERT_EQ(cells.Cells(row).Count(), 2) << row;
    EXPECT_TRUE(cells.Cells(row).Get_Item(1).IsBlank());
    EXPECT_EQ(cells.Cells(row).Get_Item(1).Get_Col(), 3);
  }
  EXPECT_EQ(ReaderErrorCode([&] { cells.SetFormats(0, 1048576, 0, 0, true, xf5); }), kInvalidRow);
}

TEST(CellList, RowsAndColumnsOutsideTheGridAreRejectedBeforeStoring) {
  int alive = 0;
  TCellList cells(nullptr, nullptr);
  EXPECT_EQ(ReaderErrorCode([&] { cells.AddRecord(TCell::CreateBlank(0, 0), 1048576); }), kInvalidRow);
  EXPECT_EQ(ReaderErrorCode([&] { cells.AddRecord(TCell::CreateBlank(0, 0), -1); }), kInvalidRow);
  EXPECT_EQ(ReaderErrorCode([&] { cells.EmplaceRowRecord(2000000000, 255); }),
            kInvalidRow);
  EXPECT_EQ(ReaderErrorCode([&] { cells.AddRecord(0, 16384, 0, std::make_unique<TCountedRecord>(alive)); }),
            kInvalidColumn);
  EXPECT_EQ(cells.Get_Count(), 0);
  EXPECT_EQ(alive, 0);
  cells.AddRecord(TCell::CreateBlank(16383, 0), 1048575);
  EXPECT_EQ(cells.Get_Count(), 1048576);
}

TEST(CellList, FirstRowRecordWinsAndARowRecordAloneMakesRowsCount) {
  TCellList cells(nullptr, nullptr);
  cells.EmplaceRowRecord(9, 400);
  cells.EmplaceRowRecord(9, 500);
  EXPECT_EQ(cells.Get_Count(), 10);
  EXPECT_EQ(cells.Get_ColCount(), 0);
  EXPECT_EQ(cells.RowRecordOf(9)->Height(), 400);
  EXPECT_FALSE(cells.HasRow(8));
  EXPECT_TRUE(cells.HasRow(9));
  EXPECT_FALSE(cells.HasRow(10));
  // A formatted blank at column 5 counts.
  cells.AddRecord(TCell::CreateBlank(5, 3), 2);
  EXPECT_EQ(cells.Get_ColCount(), 6);
}

TEST(CellList, EndOfLoadingDropsTrailingDefaultRowsAndGivesCellRowsARecord) {
  TCellList cells(nullptr, nullptr);
  cells.EmplaceRowRecord(2, 255);  // default, in the middle
  cells.EmplaceRowRecord(3, 300);  // modified, stays
  cells.AddRecord(TCell::CreateRK(0, 0, 2), 4);              // cells, no ROW record
  cells.AddRecord(TCell::CreateRK(0, 0, 2), 6);
  cells.EmplaceRowRecord(6, 255);
  for (int32_t r = 7; r <= 9; ++r) cells.EmplaceRowRecord(r, 255);
  cells.EmplaceRowRecord(12, 255);  // a note keeps it
  TNotes notes;
  notes.Rows.insert(12);
  cells.EmplaceRowRecord(14, 255);
  cells.DeleteEmptyRowRecords(255, 0, &notes);
  // Row 14 leaves; row 13, an empty filler without ROW record, is never removed.
  EXPECT_EQ(cells.Get_Count(), 14);
  EXPECT_FALSE(cells.HasRow(2));
  EXPECT_TRUE(cells.HasRow(3));
  EXPECT_TRUE(cells.HasRow(4));
  EXPECT_EQ(cells.RowRecordOf(4)->Height(), 255);
  EXPECT_FALSE(cells.HasRow(7));  // not last when visited: record freed, row stays
  EXPECT_TRUE(cells.HasRow(12));
}

// Rows whose records come one after the other with equal settings share one record, the
// default records of the end of loading too; a row whose record is edited gets its own, so
// no edit reaches another row, whichever run the shared record belongs to, also once the
// rows moved to another store.
TEST(CellList, RowsShareEqualRecordsAndAnEditReachesOnlyItsRow) {
  TCellList source(nullptr, nullptr);
  for (int32_t r = 0; r <= 5; ++r) source.EmplaceRowRecord(r, 300);
  source.EmplaceRowRecord(6, 400);
  source.EmplaceRowRecord(7, 300);
  source.EmplaceRowRecord(8, 300);
  for (int32_t r = 0; r <= 11; ++r) source.AddRecord(TCell::CreateRK(0, 0, 2), r);
  source.DeleteEmptyRowRecords(255, 0, nullptr);
  TCellList cells(nullptr, nullptr);
  cells.MergeFromPxlCells(source);
  const auto record = [&](int32_t row) { return cells.RowRecordOf(row); };
  EXPECT_EQ(record(0), record(5));
  EXPECT_EQ(record(7), record(8));
  EXPECT_EQ(record(9), record(11));
  EXPECT_NE(record(5), record(7));

  cells.EnsureRowRecord(2).Set_Height(500);
  cells.EnsureRowRecord(7).Set_Options(TRowRecord::Hidden);
  cells.EnsureRowRecord(10).Set_XF(4);
  TRowRecord& own = cells.EnsureRowRecord(6);
  EXPECT_EQ(&cells.EnsureRowRecord(6), &own);  // a record of its own is edited in place
  own.Set_Height(600);
  const struct {
    int32_t row, height, options, xf;
  } expected[] = {{0, 300, 0, 0},   {1, 300, 0, 0}, {2, 500, 0, 0}, {3, 300, 0, 0},
                  {5, 300, 0, 0},   {6, 600, 0, 0}, {7, 300, TRowRecord::Hidden, 0},
                  {8, 300, 0, 0},   {9, 255, 0, 0}, {10, 255, TRowRecord::Formatted, 4},
                  {11, 255, 0, 0}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.row);
    EXPECT_EQ(record(e.row)->Height(), e.height);
    EXPECT_EQ(record(e.row)->Options(), e.options);
    EXPECT_EQ(record(e.row)->XF(), e.xf);
  }
}

TEST(CellList, TrailingDefaultRowsAfterTheLastCellLeaveTheRowCount) {
  TCellList cells(nullptr, nullptr);
  cells.AddRecord(TCell::CreateRK(0, 0, 2), 6);
  for (int32_t r = 7; r <= 9; ++r) cells.EmplaceRowRecord(r, 255);
  cells.DeleteEmptyRowRecords(255, 0, nullptr);
  EXPECT_EQ(cells.Get_Count(), 7);
  // Rows hidden by default: a row record without the hidden bit is modified and stays.
  cells.EmplaceRowRecord(8, 255);
  cells.DeleteEmptyRowRecords(255, 2, nullptr);
  EXPECT_EQ(cells.Get_Count(), 9);
  EXPECT_TRUE(cells.HasRow(8));
}

TEST(CellList, MergeFlagMakesAValueTheFormulasCachedResult) {
  TCellList cells(nullptr, nullptr);
  auto formula = std::make_unique<TFakeFormula>();
  TFakeFormula* f = formula.get();
  cells.AddRecord(0, 2, 1, std::move(formula));
  EXPECT_EQ(cells.FormulaCache().Items().size(), 1u);
  cells.AddRecord(TCell::CreateRK(2, 7, 0x3FF00000), 0, true);
  int32_t xf = 0;
  EXPECT_EQ(ValueAt(cells, 0, 2, xf), TCellValue(1.0));
  EXPECT_EQ(xf, 7);
  EXPECT_EQ(cells.Get_AsCell(cells.Cells(0).Get_Item(0)), f);
  // Without the flag the value replaces the formula, which leaves the formula list.
  cells.AddRecord(TCell::CreateRK(2, 7, 0x3FF00000), 0);
  EXPECT_TRUE(cells.FormulaCache().Items().empty());
}

TEST(CellList, MergeFromPxlCellsTakesRowsRecordsAndFormulas) {
  int alive = 0;
  TCellList target(nullptr, nullptr);
  {
    TCellList source(nullptr, nullptr);
    source.AddRecord(1, 0, 0, std::make_unique<TCountedRecord>(alive, 3));
    source.AddRecord(2, 4, 0, std::make_unique<TFakeFormula>());
    source.EmplaceRowRecord(2, 300);
    target.MergeFromPxlCells(source);
    EXPECT_EQ(source.Get_Count(), 0);
  }
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(target.Get_Count(), 3);
  int32_t xf = 0;
  EXPECT_EQ(ValueAt(target, 1, 0, xf), TCellValue(3.0));
  EXPECT_EQ(target.FormulaCache().Items().size(), 1u);
  EXPECT_EQ(target.RowRecordOf(2)->Height(), 300);
  // Slots freed in the target are reused by new records.
  target.AddRecord(1, 0, 0, std::make_unique<TCountedRecord>(alive, 4));
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(ValueAt(target, 1, 0, xf), TCellValue(4.0));
  // Only an empty store takes rows over (they keep their numbers).
  EXPECT_EQ(ReaderErrorCode([&] { target.MergeFromPxlCells(target); }), 0);
}

// A BIFF ROW body of the given height and byte size (16 in a sound file).
TxBaseRecord RowBody(uint16_t height, size_t size = 16) {
  TBytes body(size, 0);
  if (size >= 8) {
    body[6] = static_cast<uint8_t>(height);
    body[7] = static_cast<uint8_t>(height >> 8);
  }
  return TxBaseRecord(TRowRecord::Id, std::move(body));
}

// ROW records read from bodies live in the store's pool: the first of a row stays, a later
// or a refused one leaves nothing behind, and they outlive a move to another store.
TEST(CellList, RowRecordsFromBodiesKeepTheFirstAndReportBadInput) {
  TCellList target(nullptr, nullptr);
  {
    TCellList cells(nullptr, nullptr);
    cells.AddRowRecord(3, RowBody(400), nullptr);
    cells.AddRowRecord(3, RowBody(500), nullptr);
    cells.EmplaceRowRecord(1, 300);  // one built from its settings beside ones read from bodies
    cells.AddRowRecord(1, RowBody(600), nullptr);
    // The body is read before the row is looked at; a row outside the grid stores nothing.
    EXPECT_EQ(ReaderErrorCode([&] { cells.AddRowRecord(3, RowBody(400, 15), nullptr); }), kErrorReadingRecord);
    EXPECT_EQ(ReaderErrorCode([&] { cells.AddRowRecord(-1, RowBody(400), nullptr); }), kInvalidRow);
    EXPECT_EQ(ReaderErrorCode([&] { cells.AddRowRecord(2000000000, RowBody(400), nullptr); }), kInvalidRow);
    EXPECT_EQ(cells.Get_Count(), 4);
    EXPECT_EQ(cells.RowRecordOf(3)->Height(), 400);
    EXPECT_EQ(cells.RowRecordOf(1)->Height(), 300);
    cells.AddRecord(TCell::CreateRK(0, 0, 2), 2);
    cells.AddRowRecord(5, RowBody(255), nullptr);
    cells.DeleteEmptyRowRecords(255, 0, nullptr);  // row 5 leaves, row 2 gets a default record
    target.MergeFromPxlCells(cells);
  }
  ASSERT_EQ(target.Get_Count(), 5);  // row 4 stays an empty filler
  EXPECT_EQ(target.RowRecordOf(1)->Height(), 300);
  EXPECT_EQ(target.RowRecordOf(2)->Height(), 255);
  EXPECT_EQ(target.RowRecordOf(3)->Height(), 400);
  EXPECT_FALSE(target.HasRow(0));
}

// More cells than one block of the store's cell arena holds, rows filled in turn and then
// grown again out of order, before and after the store moves: every row keeps its cells.
TEST(CellList, RowsKeepTheirCellsAcrossArenaBlocksAndAMove) {
  constexpr int32_t kRows = 1200;
  constexpr int32_t kWidth = 9;  // 10,800 cells: more than one block
  auto rk = [](int32_t row, int32_t col) { return (static_cast<uint32_t>(row * 100 + col) << 2) | 2u; };
  std::map<int32_t, std::set<int32_t>> expected;
  auto add = [&](TCellList& cells, int32_t row, int32_t col) {
    cells.AddRecord(TCell::CreateRK(col, 0, rk(row, col)), row);
    expected[row].insert(col);
  };
  TCellList target(nullptr, nullptr);
  {
    TCellList cells(nullptr, nullptr);
    for (int32_t row = 0; row < kRows; ++row)
      for (int32_t col = kWidth; col > 0; --col) add(cells, row, col * 2);  // each new cell goes first
    for (int32_t row : {0, 7, kRows - 1, 7}) add(cells, row, 1);          // rows grown later
    target.MergeFromPxlCells(cells);
  }
  for (int32_t row : {kRows - 1, 3, 0}) add(target, row, 99);
  for (int32_t row = 0; row < kRows; ++row) {
    std::vector<int32_t> columns;
    for (const TCell& cell : target.Cells(row).Cells) {
      columns.push_back(cell.Get_Col());
      ASSERT_EQ(cell.RKValue(), rk(row, cell.Get_Col())) << row;
    }
    ASSERT_EQ(columns, std::vector<int32_t>(expected[row].begin(), expected[row].end())) << row;
  }
}

// A row keeps its ROW record beside its cells' run, in the room the run leaves: the record
// of every row stays its own while the cells grow in place, move to a larger run, are rebuilt
// around gaps and pass to another store, and the rows that share a record keep sharing it.
TEST(CellList, EveryRowKeepsItsRecordWhileItsCellsGrowMoveAndAreRebuilt) {
  constexpr int32_t kRows = 300;
  const auto height = [](int32_t row) { return 200 + row / 3; };  // three rows a record
  TCellList cells(nullptr, nullptr);
  const auto expectRecords = [&](const TCellList& store, size_t width) {
    for (int32_t row = 0; row < kRows; ++row) {
      SCOPED_TRACE(row);
      const TRowRecord* record = store.RowRecordOf(row);
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(record->Height(), height(row));
      EXPECT_EQ(record, store.RowRecordOf(row / 3 * 3));
      ASSERT_EQ(store.Cells(row).Cells.size(), width);
      for (size_t k = 0; k < width; ++k) EXPECT_EQ(store.Cells(row).Cells[k].Get_Col(), static_cast<int32_t>(k));
    }
  };
  for (int32_t row = 0; row < kRows; ++row) cells.EmplaceRowRecord(row, height(row));
  // Column by column over every row: each row's run outgrows its room and moves.
  for (int32_t col = 0; col < 6; col += 2)
    for (int32_t row = 0; row < kRows; ++row) cells.AddRecord(TCell::CreateRK(col, 0, 2), row);
  // Rebuilt with blanks in the gaps, in runs of their exact size.
  const TCellList::TColumnSpan gaps[] = {{1, 1}, {3, 3}};
  for (int32_t row = 0; row < kRows; ++row)
    cells.SetRowFormats(row, 0, 5, gaps, [](int32_t, int32_t, int32_t) { return 1; });
  expectRecords(cells, 5);
  TCellList target(nullptr, nullptr);
  target.MergeFromPxlCells(cells);
  for (int32_t row = 0; row < kRows; ++row) target.AddRecord(TCell::CreateRK(5, 0, 2), row);
  expectRecords(target, 6);
  EXPECT_EQ(target.RowRecordOf(kRows), nullptr);
  EXPECT_EQ(target.RowRecordOf(-1), nullptr);
}

// A store read once in row order lets the rows go behind the reader: the rows not yet
// released read as they were at every step, whichever arena block their cells lie in (a row
// grown late lies in the last block, behind rows that come after it), and the released
// rows give their shared-string references back, each once, all of them by the last row.
TEST(CellList, RowsReleasedInOrderLeaveTheRestAsTheyWere) {
  constexpr int32_t kRows = 6000;
  constexpr int32_t kWidth = 6;  // 36,000 cells: three blocks of the arena
  constexpr int32_t kTexts = 7;
  constexpr int32_t kLate = 5;  // grows after every row is filled, so its cells move last
  auto rk = [](int32_t row, int32_t col) { return (static_cast<uint32_t>(row * 100 + col) << 2) | 2u; };
  TSST sst;
  std::vector<uint32_t> entries;
  for (int32_t k = 0; k < kTexts; ++k) entries.push_back(sst.AddString(nullptr, u"text " + u16(1, static_cast<char16_t>(u'a' + k)), {}));
  for (const uint32_t entry : entries) sst.Entry(entry).ReleaseRef();
  TCellList cells(&sst, nullptr);
  for (int32_t row = 0; row < kRows; ++row) {
    sst.Entry(entries[row % kTexts]).AddRef();
    cells.AddRecord(TCell::CreateSST(0, 0, entries[row % kTexts]), row);
    for (int32_t col = 1; col < kWidth; ++col) cells.AddRecord(TCell::CreateRK(col, 0, rk(row, col)), row);
  }
  cells.AddRecord(TCell::CreateRK(kWidth, 0, rk(kLate, kWidth)), kLate);
  std::vector<int32_t> held(kTexts, 0);  // references of the rows not released
  for (int32_t row = 0; row < kRows; ++row) ++held[row % kTexts];
  const auto expectRow = [&](int32_t row) {
    const TRowCells& run = cells.Cells(row).Cells;
    ASSERT_EQ(run.size(), static_cast<size_t>(row == kLate ? kWidth + 1 : kWidth)) << row;
    EXPECT_EQ(run[0].SSTIndex(), entries[row % kTexts]) << row;
    for (size_t k = 1; k < run.size(); ++k) ASSERT_EQ(run[k].RKValue(), rk(row, static_cast<int32_t>(k))) << row;
  };
  for (int32_t end = 1; end <= kRows; ++end) {
    cells.ReleaseRowsBefore(end);
    cells.ReleaseRowsBefore(end - 1);  // a step back releases nothing more
    --held[(end - 1) % kTexts];
    if (end < kRows) expectRow(end);
    if (end < kLate) expectRow(kLate);
    // Never below the rows still held, and at most a stretch of rows above them.
    for (int32_t k = 0; k < kTexts; ++k) {
      ASSERT_GE(sst.Entry(entries[k]).RefCount(), held[k]) << end;
      ASSERT_LE(sst.Entry(entries[k]).RefCount(), held[k] + 1024 / kTexts + 1) << end;
    }
    if (end == kRows / 2)
      for (int32_t row = end; row < kRows; ++row) expectRow(row);
  }
  EXPECT_EQ(cells.Get_Count(), kRows);
  for (const uint32_t entry : entries) EXPECT_EQ(sst.Entry(entry).RefCount(), 0);
  cells.Clear();
  for (const uint32_t entry : entries) EXPECT_EQ(sst.Entry(entry).RefCount(), 0);
}

// A block of the arena goes with the release that lets the last row in it go: not while a
// row in it is still to be read, and not a stretch of rows later. The block watched is the
// one holding row 1,000 (the blocks double from a few cells, so it holds some thousand
// rows); each 8 cells the first rows leave out move the rows against its end, so that its
// last row falls at other places against the stretches in which rows go. Whether the block
// went is what AddressSanitizer says of its memory; without it the rows are still read at
// every step.
TEST(CellList, ABlockGoesWithTheReleaseOfItsLastRow) {
  constexpr int32_t kRows = 3000;
  constexpr int32_t kWidth = 8;
  auto rk = [](int32_t row, int32_t col) { return (static_cast<uint32_t>(row * 10 + col) << 2) | 2u; };
  for (const int32_t shortRows : {0, 8, 16}) {
    SCOPED_TRACE(shortRows);
    TSST sst;
    const uint32_t entry = sst.AddString(nullptr, u"row", {});
    sst.Entry(entry).ReleaseRef();
    TCellList cells(&sst, nullptr);
    const auto width = [&](int32_t row) { return row < shortRows ? kWidth - 1 : kWidth; };
    for (int32_t row = 0; row < kRows; ++row) {
      sst.Entry(entry).AddRef();
      cells.AddRecord(TCell::CreateSST(0, 0, entry), row);
      for (int32_t col = 1; col < width(row); ++col)
        cells.AddRecord(TCell::CreateRK(col, 0, rk(row, col)), row);
    }
    const auto run = [&](int32_t row) { return cells.Cells(row).Cells.data(); };
    // The watched block's last row: rows lie side by side in a block, the next block's first
    // one elsewhere.
    int32_t lastRow = 1000;
    while (lastRow + 1 < kRows && run(lastRow) + width(lastRow) == run(lastRow + 1)) ++lastRow;
    ASSERT_LT(lastRow + 1, kRows);
    ASSERT_EQ(run(999) + width(999), run(1000));  // the block holds more than row 1,000
#ifdef MORAVEX_POOL_POISON
    // A cell of the watched block, whose memory the pool poisons once its rows have left.
    const TCell* const inFirstBlock = run(lastRow);
#endif
    const auto expectRow = [&](int32_t row) {
      const TRowCells& cellsOfRow = cells.Cells(row).Cells;
      ASSERT_EQ(cellsOfRow.size(), static_cast<size_t>(width(row))) << row;
      EXPECT_EQ(cellsOfRow[0].SSTIndex(), entry) << row;
      for (size_t k = 1; k < cellsOfRow.size(); ++k)
        ASSERT_EQ(cellsOfRow[k].RKValue(), rk(row, static_cast<int32_t>(k))) << row;
    };
    for (int32_t end = 1; end <= kRows; ++end) {
      cells.ReleaseRowsBefore(end);
      // Each row holds the entry once until its cells leave.
      const int32_t released = kRows - sst.Entry(entry).RefCount();
      ASSERT_LE(released, end);
#ifdef MORAVEX_POOL_POISON
      ASSERT_EQ(__asan_address_is_poisoned(inFirstBlock) != 0, released > lastRow) << "after " << end;
#endif
      if (end < kRows) expectRow(end);
    }
    EXPECT_EQ(sst.Entry(entry).RefCount(), 0);
  }
}

}  // namespace
}  // namespace moravex
