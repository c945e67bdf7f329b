// Finds which merged areas of a sheet a range overlaps without looking at every area, so
// that a sheet's areas can be taken in one after another in time that grows with their
// number, not with its square.
//
// The areas it holds never overlap one another (the merged-cell list keeps them so). Each is
// filed once, under the tile of a grid whose tiles are the smallest powers of two at least
// as tall and as wide as the area: one grid for every pair of such sizes. An area then lies
// in its own tile and the tiles below and to the right of it, and a tile holds only a few
// areas, since disjoint areas of at least half its height and width cannot crowd it. A
// search asks each grid in use for the tiles the range touches, or walks the grid's tiles
// when they are fewer than that.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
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
  using TGrid = std::unordered_map<TTile, std::vector<TEntry>, TTileHash>;
  // The grid's tile sizes as powers of two: rows << 8 | columns.
  using TGridKey = int32_t;

  static TGridKey GridOf(const TXlsCellRange& area);
  static TTile TileOf(const TXlsCellRange& area, TGridKey grid);
  static void Collect(const std::vector<TEntry>& entries, const TXlsCellRange& range, std::vector<uint32_t>& ids);

  std::map<TGridKey, TGrid> FGrids;  // only the grids that hold an area
};

}  // namespace moravex
