#include "spreadsheet/model/CellArena.h"

#include <algorithm>
#include <memory>
#include <span>
#include <utility>

namespace moravex {

void TRowCells::Append(TCellArena& arena, const TCell* cells, size_t count) {
  Grow(arena, FSize + count);
  std::copy(cells, cells + count, FData + FSize);
  FSize = static_cast<uint16_t>(FSize + count);
}

void TRowCells::Assign(TCellArena& arena, const TCell* cells, size_t count) {
  if (count > FCapacity) {
    FData = arena.NewRun(count);
    FCapacity = static_cast<uint16_t>(count);
  }
  std::copy(cells, cells + count, FData);
  FSize = static_cast<uint16_t>(count);
}

TCellArena::TCellArena(TCellArena&& source) noexcept { *this = std::move(source); }

TCellArena& TCellArena::operator=(TCellArena&& source) noexcept {
  if (this == &source) return *this;
  FBlocks = std::move(source.FBlocks);
  FNext = std::exchange(source.FNext, nullptr);
  FFree = std::exchange(source.FFree, 0);
  FLastRun = std::exchange(source.FLastRun, nullptr);
  source.FBlocks.Clear();
  return *this;
}

TCell* TCellArena::NewRun(size_t capacity) {
  if (capacity > FFree) {
    const std::span<std::byte> block = FBlocks.Add(capacity * sizeof(TCell));
    const size_t cells = block.size() / sizeof(TCell);
    FNext = reinterpret_cast<TCell*>(block.data());
    std::uninitialized_default_construct_n(FNext, cells);
    FFree = cells;
  }
  FLastRun = FNext;
  FNext += capacity;
  FFree -= capacity;
  return FLastRun;
}

size_t TCellArena::BlockOf(const TCell* run, size_t hint) const {
  const auto* at = reinterpret_cast<const std::byte*>(run);
  const auto holds = [&](size_t index) {
    const TBulkBlock& block = FBlocks[index];
    return at >= block.Data() && at < block.Data() + block.Size();
  };
  if (hint < FBlocks.Count() && holds(hint)) return hint;
  for (size_t index = 0; index < FBlocks.Count(); ++index)
    if (holds(index)) return index;
  return FBlocks.Count();
}

TRecordPool::TRecordPool(TRecordPool&& source) noexcept { *this = std::move(source); }

TRecordPool& TRecordPool::operator=(TRecordPool&& source) noexcept {
  if (this == &source) return *this;
  Clear();
  FBlocks = std::move(source.FBlocks);
  FNext = std::exchange(source.FNext, nullptr);
  FFree = std::exchange(source.FFree, 0);
  FRecords = std::move(source.FRecords);
  source.FBlocks.Clear();
  source.FRecords.clear();
  return *this;
}

void* TRecordPool::Room(size_t bytes) {
  // Doubling keeps the list's growth amortized; reserving one more each time would copy it
  // on every record.
  if (FRecords.size() == FRecords.capacity()) FRecords.reserve(std::max<size_t>(64, 2 * FRecords.capacity()));
  const size_t size = std::max<size_t>(Alignment, (bytes + Alignment - 1) / Alignment * Alignment);
  if (size > AloneBytes) {
    // A large record gets a block of its own; the current block keeps its free room.
    return FBlocks.AddAlone(size);
  }
  if (size > FFree) {
    const std::span<std::byte> block = FBlocks.Add(size);
    FNext = block.data();
    FFree = block.size();
  }
  std::byte* room = FNext;
  FNext += size;
  FFree -= size;
  return room;
}

void TRecordPool::Clear() {
  // The records are read here for their destructors; those a few places on are asked for
  // ahead, as they lie beyond the cache in a large sheet (a hint only).
  constexpr size_t Ahead = 8;
  for (size_t i = 0; i < FRecords.size(); ++i) {
    if (i + Ahead < FRecords.size()) __builtin_prefetch(FRecords[i + Ahead]);
    FRecords[i]->~TBaseRecord();
  }
  FRecords.clear();
  FBlocks.Clear();
  FNext = nullptr;
  FFree = 0;
}

void TCellArena::Clear() {
  FBlocks.Clear();
  FNext = nullptr;
  FFree = 0;
  FLastRun = nullptr;
}

}  // namespace moravex
