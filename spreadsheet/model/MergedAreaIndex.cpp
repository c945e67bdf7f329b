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
// A grid of no more tiles than this is read whole where a range spans more of its tiles:
// cheaper than keeping its tiles in order.
constexpr size_t kFewTiles = 256;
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
  const TGridKey key = GridOf(area);
  TGrid& grid = FGrids[key];
  const TTile tile = TileOf(area, key);
  std::vector<TEntry>& entries = grid.Tiles[tile];
  if (entries.empty() && grid.Ordered) {
    grid.ByRow.emplace(tile.Row, tile.Col);
    grid.ByCol.emplace(tile.Col, tile.Row);
  }
  entries.push_back(TEntry{area.Top, area.Left, area.Bottom, area.Right, id});
}

void TMergedAreaIndex::Remove(const TXlsCellRange& area, uint32_t id) {
  const TGridKey key = GridOf(area);
  const auto grid = FGrids.find(key);
  if (grid == FGrids.end()) return;
  const auto tile = grid->second.Tiles.find(TileOf(area, key));
  if (tile == grid->second.Tiles.end()) return;
  std::vector<TEntry>& entries = tile->second;
  const auto it = std::find_if(entries.begin(), entries.end(), [id](const TEntry& e) { return e.Id == id; });
  if (it == entries.end()) return;
  *it = entries.back();
  entries.pop_back();
  if (!entries.empty()) return;
  grid->second.ByRow.erase({tile->first.Row, tile->first.Col});
  grid->second.ByCol.erase({tile->first.Col, tile->first.Row});
  grid->second.Tiles.erase(tile);
  if (grid->second.Tiles.empty()) FGrids.erase(grid);
}

void TMergedAreaIndex::Collect(const std::vector<TEntry>& entries, const TXlsCellRange& range,
                               std::vector<uint32_t>& ids) {
  for (const TEntry& e : entries)
    if (e.Left <= range.Right && range.Left <= e.Right && e.Top <= range.Bottom && range.Top <= e.Bottom)
      ids.push_back(e.Id);
}

void TMergedAreaIndex::TGrid::Order() const {
  if (Ordered) return;
  for (const auto& [tile, entries] : Tiles) {
    ByRow.emplace(tile.Row, tile.Col);
    ByCol.emplace(tile.Col, tile.Row);
  }
  Ordered = true;
}

void TMergedAreaIndex::CollectBand(const TGrid& grid, const std::set<std::pair<int64_t, int64_t>>& order, bool byRow,
                                   int64_t major0, int64_t major1, int64_t minor0, int64_t minor1,
                                   const TXlsCellRange& range, std::vector<uint32_t>& ids) {
  auto it = order.lower_bound({major0, minor0});
  while (it != order.end() && it->first <= major1) {
    if (it->second < minor0) {
      it = order.lower_bound({it->first, minor0});
    } else if (it->second > minor1) {
      it = order.lower_bound({it->first + 1, minor0});
    } else {
      const TTile tile = byRow ? TTile{it->first, it->second} : TTile{it->second, it->first};
      Collect(grid.Tiles.at(tile), range, ids);
      ++it;
    }
  }
}

void TMergedAreaIndex::Overlapping(const TXlsCellRange& range, std::vector<uint32_t>& ids) const {
  if (range.Top > range.Bottom || range.Left > range.Right) return;
  for (const auto& [key, grid] : FGrids) {
    // An area starts at most one tile above and left of the range's first tile, since a
    // tile is at least as tall and wide as the areas filed in it.
    const int64_t row0 = (int64_t{range.Top} >> RowBits(key)) - 1, row1 = int64_t{range.Bottom} >> RowBits(key);
    const int64_t col0 = (int64_t{range.Left} >> ColBits(key)) - 1, col1 = int64_t{range.Right} >> ColBits(key);
    const double probes = static_cast<double>(row1 - row0 + 1) * static_cast<double>(col1 - col0 + 1);
    if (probes > static_cast<double>(grid.Tiles.size()) && grid.Tiles.size() <= kFewTiles) {
      for (const auto& [tile, entries] : grid.Tiles)
        if (row0 <= tile.Row && tile.Row <= row1 && col0 <= tile.Col && tile.Col <= col1)
          Collect(entries, range, ids);
      continue;
    }
    if (probes > static_cast<double>(grid.Tiles.size())) {
      // Each filled row (column) of the band costs a look-up or two, so the shorter side of
      // the range decides which order to read.
      grid.Order();
      if (row1 - row0 <= col1 - col0)
        CollectBand(grid, grid.ByRow, true, row0, row1, col0, col1, range, ids);
      else
        CollectBand(grid, grid.ByCol, false, col0, col1, row0, row1, range, ids);
      continue;
    }
    for (int64_t row = row0; row <= row1; ++row)
      for (int64_t col = col0; col <= col1; ++col) {
        const auto tile = grid.Tiles.find(TTile{row, col});
        if (tile != grid.Tiles.end()) Collect(tile->second, range, ids);
      }
  }
}

}  // namespace moravex
