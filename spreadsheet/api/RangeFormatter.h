// Formatting a range of a sheet without a cell for every position of it.
//
// A position without a cell shows its row's format, else its column's: a range nearly as
// wide as the sheet is carried by row formats, one nearly as tall by column formats, and
// only the positions those would wrongly reach get cells of their own. A cell for every
// position would make height x width of them, which for a range such as B2:XFC1048575 is
// seventeen billion.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace moravex {

class TSheet;

class TRangeFormatter {
 public:
  // The sides of the range a position lies on.
  static constexpr int32_t LeftEdge = 1, RightEdge = 2, TopEdge = 4, BottomEdge = 8, AllEdges = 15;
  // The sides of top..bottom, left..right (1-based) that (row, col) lies on.
  static int32_t EdgesOf(int32_t row, int32_t col, int32_t top, int32_t left, int32_t bottom, int32_t right);

  // The most cells one range may add: 2^24, as many as 16 whole columns or 1024 whole rows
  // hold, 128 MB at 8 bytes a cell before their rows. A converter's statement sheet has a few
  // thousand; a range that needs more is a mistake, not a sheet anyone would read.
  static constexpr int64_t MaxNewCells = int64_t{1} << 24;

  // What a position's new format depends on besides the format it asks for: the sides of
  // the range (edges that count, LeftEdge ...), and whether the format it shows now.
  struct TShape {
    int32_t Edges = 0;
    bool FromShown = false;
  };
  // The format a position is to show, from the format it shows now (0 or more) and the sides
  // of the range it lies on.
  using TNeed = std::function<int32_t(int32_t shown, int32_t edges)>;

  // Plans top..bottom, left..right (1-based, checked, neither every row nor every column)
  // on sheet, reading only: the cheapest of a cell for each position, row formats and column
  // formats, row by row. Core message 28 naming the range when even that adds more than
  // MaxNewCells cells; nothing has changed then.
  TRangeFormatter(TSheet& sheet, int32_t top, int32_t left, int32_t bottom, int32_t right, TShape shape);

  // The cells the plan adds at most.
  int64_t NewCells() const { return FNewCells; }
  // Every position of the range shows need's format afterwards, every position outside
  // what it showed before.
  void Apply(const TNeed& need);

 private:
  // What a row holds that the plan asks: its row format, and its cells in and outside the
  // range's columns.
  struct TRowFacts {
    bool Formatted = false;
    int32_t XF = 0;
    int32_t In = 0, Out = 0;
  };

  TRowFacts Facts(int32_t row) const;
  // The columns of the range whose positions a row format of the row cannot give.
  const std::vector<int32_t>& Exceptions(const TRowFacts& row) const {
    return row.Formatted ? FFormattedExceptions : FUnformattedExceptions;
  }
  int64_t FillCost(const TRowFacts& row) const { return FWidth - row.In; }
  // The row format covers the range; the rest of the row keeps its formats in cells.
  int64_t CarryCost(const TRowFacts& row) const {
    return FMaxCol - FWidth - row.Out + static_cast<int64_t>(Exceptions(row).size());
  }
  bool Carries(const TRowFacts& row) const { return CarryCost(row) < FillCost(row); }
  int64_t RowCost(const TRowFacts& row) const { return Carries(row) ? CarryCost(row) : FillCost(row); }
  // With the columns carrying the range: a row of it that they cannot carry.
  bool NeedsOwnWork(int32_t row, const TRowFacts& facts) const;
  int64_t CostByRows() const;
  // Stops counting once limit is reached.
  int64_t CostByColumns(int64_t limit) const;
  // The format column col (1-based) gives positions of rows without one.
  int32_t ColumnBase(int32_t col) const;
  void ApplyRow(int32_t row, const TRowFacts& facts, const TNeed& need);
  void ApplyColumns(const TNeed& need);

  TSheet& FSheet;
  int32_t FTop, FLeft, FBottom, FRight;
  int64_t FWidth;
  TShape FShape;
  int32_t FMaxRow, FMaxCol;
  // The rows the sheet had when planned.
  int32_t FRowCount;
  // The column formats of the range's columns, 0 for none.
  std::vector<int32_t> FColumnBase;
  // The column format most of the range's columns have.
  int32_t FCommonBase = 0;
  std::vector<int32_t> FFormattedExceptions, FUnformattedExceptions;
  bool FByColumns = false;
  int64_t FNewCells = 0;
};

}  // namespace moravex
