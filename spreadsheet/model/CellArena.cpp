#include "spreadsheet/model/CellArena.h"

#include <algorithm>
#include <utility>

namespace moravex {

void TRowCells::Move(TCellArena& arena) {
  // A new row takes room for its first cell only (it then grows in place); a row that has
  // to move, because another row was filled after it, takes twice its room.
  const size_t capacity = FCapacity == 0 ? 1 : 2 * static_cast<size_t>(FCapacity);
  TCell* run = arena.NewRun(capacity);
  std::copy(FData, FData + FSize, run);
  FData = run;
  FCapacity = static_cast<uint32_t>(capacity);
}

TCellArena::TCellArena(TCellArena&& source) noexcept { *this = std::move(source); }

TCellArena& TCellArena::operator=(TCellArena&& source) noexcept {
  if (this == &source) return *this;
  FBlocks = std::move(source.FBlocks);
  FNext = std::exchange(source.FNext, nullptr);
  FFree = std::exchange(source.FFree, 0);
  FLastRun = std::exchange(source.FLastRun, nullptr);
  source.FBlocks.clear();
  return *this;
}

TCell* TCellArena::NewRun(size_t capacity) {
  if (capacity > FFree) {
    const size_t cells = std::max(BlockCells, capacity);
    auto block = std::make_unique<TCell[]>(cells);
    FBlocks.push_back(std::move(block));
    FNext = FBlocks.back().get();
    FFree = cells;
  }
  FLastRun = FNext;
  FNext += capacity;
  FFree -= capacity;
  return FLastRun;
}

void TCellArena::Clear() {
  FBlocks.clear();
  FNext = nullptr;
  FFree = 0;
  FLastRun = nullptr;
}

}  // namespace moravex
