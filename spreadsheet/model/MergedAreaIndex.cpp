#include "spreadsheet/model/MergedAreaIndex.h"

#include <algorithm>
#include <bit>

namespace moravex {

namespace {

// The power of two a tile needs to be at least extent cells long.
int32_t SizeBits(int32_t first, int32_t last) {
  const auto extent = static_cast<uint64_t>(static_cast<int64_t>(last) - first + 1);
  return static_cast<int32_t>(std::bit_width(extent - 1));
}

int32_t RowBits(int32_t grid) { return grid >> 8; }
int32_t ColBits(int32_t grid) { return grid & 0xFF; }

}  // namespace

TMergedAreaIndex::TGridKey TMergedAreaIndex::GridOf(const TXlsCellRange& area) {
  return SizeBits(area.Top, area.Bottom) << 8 | SizeBits(area.Left, area.Right);
}

TMergedAreaIndex::TTile TMergedAreaIndex::TileOf(const TXlsCellRange& area, TGridKey grid) {
  // Shifts of negative values round down, so a tile is found the same way on both sides of 0.
  return TTile{int64_t{area.Top} >> RowBits(grid), int64_t{area.Left} >> ColBits(grid)};
}

void TMergedAreaIndex::Add(const TXlsCellRange& area, uint32_t id) {
  const TGridKey grid = GridOf(area);
  FGrids[grid][TileOf(area, grid)].push_back(TEntry{area.Top, area.Left, area.Bottom, area.Right, id});
}

void TMergedAreaIndex::Remove(const TXlsCellRange& area, uint32_t id) {
  const TGridKey key = GridOf(area);
  const auto grid = FGrids.find(key);
  if (grid == FGrids.end()) return;
  const auto tile = grid->second.find(TileOf(area, key));
  if (tile == grid->second.end()) return;
  std::vector<TEntry>& entries = tile->second;
  const auto it = std::find_if(entries.begin(), entries.end(), [id](const TEntry& e) { return e.Id == id; });
  if (it == entries.end()) return;
  *it = entries.back();
  entries.pop_back();
  if (!entries.empty()) return;
  grid->second.erase(tile);
  if (grid->second.empty()) FGrids.erase(grid);
}

void TMergedAreaIndex::Collect(const std::vector<TEntry>& entries, const TXlsCellRange& range,
                               std::vector<uint32_t>& ids) {
  for (const TEntry& e : entries)
    if (e.Left <= range.Right && range.Left <= e.Right && e.Top <= range.Bottom && range.Top <= e.Bottom)
      ids.push_back(e.Id);
}

void TMergedAreaIndex::Overlapping(const TXlsCellRange& range, std::vector<uint32_t>& ids) const {
  if (range.Top > range.Bottom || range.Left > range.Right) return;
  for (const auto& [key, grid] : FGrids) {
    // An area starts at most one tile above and left of the range's first tile, since a
    // tile is at least as tall and wide as the areas filed in it.
    const int64_t row0 = (int64_t{range.Top} >> RowBits(key)) - 1, row1 = int64_t{range.Bottom} >> RowBits(key);
    const int64_t col0 = (int64_t{range.Left} >> ColBits(key)) - 1, col1 = int64_t{range.Right} >> ColBits(key);
    const double probes = static_cast<double>(row1 - row0 + 1) * static_cast<double>(col1 - col0 + 1);
    if (probes > static_cast<double>(grid.size())) {
      for (const auto& [tile, entries] : grid)
        if (row0 <= tile.Row && tile.Row <= row1 && col0 <= tile.Col && tile.Col <= col1)
          Collect(entries, range, ids);
      continue;
    }
    for (int64_t row = row0; row <= row1; ++row)
      for (int64_t col = col0; col <= col1; ++col) {
        const auto tile = grid.find(TTile{row, col});
        if (tile != grid.end()) Collect(tile->second, range, ids);
      }
  }
}

}  // namespace moravex
