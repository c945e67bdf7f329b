// Finds which merged areas of a sheet a range overlaps without looking at every area, so
// that a sheet's areas can be taken in one after another in time that grows with their
// number, not with its square.
//
// The areas it holds never overlap one another (the merged-cell list keeps them so). Each is
// filed once, under the tile of a grid whose tiles are the smallest powers of two at least
// as tall and as wide as the area: one grid for every pair of such sizes. An area then lies
// in its own tile and the tiles below and to the right of it, and a tile holds only a few
// areas, since disjoint areas of at least half its height and width cannot crowd it. A
// search asks each grid in use for the tiles the range touches; where the range touches
// more tiles than the grid holds, it reads the grid's tiles in the range's band of rows, or
// of columns where it spans fewer of those, in their order: a whole-height column then
// costs the few tiles of its own columns, not every tile of the grid.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "spreadsheet/core/XlsCellRange.h"

namespace moravex {

class TMergedAreaIndex {
 public:
  // Files area (bounds in order, overlapping no area held) under id.
  void Add(const TXlsCellRange& area, uint32_t id);
  // Drops the area filed under id; area must be the bounds it was added with.
  void Remove(const TXlsCellRange& area, uint32_t id);
  // Appends to ids those of the areas that share a cell with range, in no set order;
  // a range whose bounds are out of order shares none.
  void Overlapping(const TXlsCellRange& range, std::vector<uint32_t>& ids) const;
  void Clear() { FGrids.clear(); }

 private:
  struct TEntry {
    int32_t Top, Left, Bottom, Right;
    uint32_t Id;
  };
  struct TTile {
    int64_t Row, Col;
    bool operator==(const TTile&) const = default;
  };
  struct TTileHash {
    size_t operator()(const TTile& t) const noexcept {
      return std::hash<uint64_t>()(static_cast<uint64_t>(t.Row) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(t.Col));
    }
  };
  // A grid's tiles that hold areas, found by tile and, once a search has wanted them in
  // order, by row then column and by column then row. The orders are made only then: most
  // sheets never search a band, and keeping them costs more than the search they spare.
  struct TGrid {
    std::unordered_map<TTile, std::vector<TEntry>, TTileHash> Tiles;
    mutable bool Ordered = false;
    mutable std::set<std::pair<int64_t, int64_t>> ByRow, ByCol;
    void Order() const;
  };
  // The grid's tile sizes as powers of two: rows << 8 | columns.
  using TGridKey = int32_t;

  static TGridKey GridOf(const TXlsCellRange& area);
  static TTile TileOf(const TXlsCellRange& area, TGridKey grid);
  static void Collect(const std::vector<TEntry>& entries, const TXlsCellRange& range, std::vector<uint32_t>& ids);
  // Collects from the tiles of Grid whose (major, minor) key in Order lies in
  // [major0, major1] x [minor0, minor1], skipping from one filled major line to the next.
  static void CollectBand(const TGrid& grid, const std::set<std::pair<int64_t, int64_t>>& order, bool byRow,
                          int64_t major0, int64_t major1, int64_t minor0, int64_t minor1, const TXlsCellRange& range,
                          std::vector<uint32_t>& ids);

  std::map<TGridKey, TGrid> FGrids;  // only the grids that hold an area
};

}  // namespace moravex
