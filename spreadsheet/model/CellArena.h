// Where a cell store keeps its rows' cells: runs of large blocks owned by the store, one run
// per row. A sheet has a row array for nearly every row; one heap block each would be made
// and freed one at a time, where the arena makes and frees a few hundred.
//
// Rows are filled one after the other, so the row being filled is nearly always the last
// run of the arena and grows in place. A row that grows once a later run was handed out
// (cells out of row order) moves to the end with twice its room; the run it leaves stays
// unused until the store goes. Growth by doubling bounds what is left behind by the room
// in use, so the arena stays within a small multiple of the cells it holds.
//
// The store's records of varying size (formulas) are built in a pool of the same kind,
// TRecordPool, below.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/BulkMemory.h"
#include "spreadsheet/model/CellRecord.h"

namespace moravex {

class TCellArena;

// One row's cells in column order: a run of the store's arena, read like a vector.
class TRowCells {
 public:
  const TCell* begin() const { return FData; }
  const TCell* end() const { return FData + FSize; }
  const TCell* data() const { return FData; }
  size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  const TCell& operator[](size_t index) const { return FData[index]; }
  TCell& operator[](size_t index) { return FData[index]; }
  const TCell& back() const { return FData[FSize - 1]; }

  // Puts cell at position index (0 .. size), the cells from there on one place further.
  inline void Insert(TCellArena& arena, size_t index, TCell cell);
  // Puts count cells after the last one, growing the run once for all of them. The row
  // must stay within 16384 cells (one a column).
  void Append(TCellArena& arena, const TCell* cells, size_t count);
  // The row becomes cells (sorted by column, none of them in this run): in place where the
  // run has the room, else in a new run of just that size.
  void Assign(TCellArena& arena, const TCell* cells, size_t count);

 private:
  // Room for size cells: the run grows in place where it is the arena's last, else the
  // cells move to a new run. A new row takes room for its first cells only (it then grows
  // in place); a row that has to move, because another row was filled after it, takes
  // twice its room, so that it moves seldom.
  inline void Grow(TCellArena& arena, size_t size);

  // A row holds at most one cell a column (14 bits of column), and its room at most twice
  // that: both fit 16 bits, which leaves the run's last 4 bytes to the row that holds it.
  TCell* FData = nullptr;
  uint16_t FSize = 0;
  uint16_t FCapacity = 0;
};
static_assert(2 * (0x3FFF + 1) <= UINT16_MAX, "a row's room fits 16 bits");

class TCellArena {
 public:
  TCellArena() = default;
  // The blocks move with the store; the source is left empty.
  TCellArena(TCellArena&& source) noexcept;
  TCellArena& operator=(TCellArena&& source) noexcept;
  TCellArena(const TCellArena&) = delete;
  TCellArena& operator=(const TCellArena&) = delete;

  // count more cells at the end of the run that starts at data, in place: only for the run
  // handed out last (it ends where the free room begins) while its block has room.
  bool ExtendInPlace(const TCell* data, size_t count = 1) {
    if (data == nullptr || data != FLastRun || FFree < count) return false;
    FNext += count;
    FFree -= count;
    return true;
  }
  // A new run of capacity cells, in a new block when the last one lacks the room.
  TCell* NewRun(size_t capacity);
  // Every block goes; every run handed out is invalid afterwards.
  void Clear();
  // The free room of the last block goes back to the system until cells fill it (the
  // store's loading has ended).
  void ReleaseSpare() noexcept { FBlocks.ReleaseAfter(reinterpret_cast<const std::byte*>(FNext)); }

  // For a store read once in row order and then cleared: its blocks, the one holding a
  // run, and a block's memory given back once no run in it is read again (the arena is fit
  // only for Clear from then on).
  size_t BlockCount() const { return FBlocks.Count(); }
  // The block run lies in, tried first at hint (the block of the row before, as a rule);
  // BlockCount for none.
  size_t BlockOf(const TCell* run, size_t hint) const;
  void ReleaseBlock(size_t index) noexcept { FBlocks.Release(index); }

 private:
  // The first block holds two cells, within the heap's smallest block: a workbook may hold
  // thousands of sheets of a row each, and a fixed block per sheet would make it cost far
  // more than its cells. The blocks double from there, so a large sheet reaches the large
  // blocks after a few small ones and fills at the same speed; a power of two, so that the
  // doubling lands on the mapped size rather than leaving a block of nearly that size on the
  // heap.
  static constexpr size_t FirstBlockBytes = 2 * sizeof(TCell);
  TBulkBlocks FBlocks{FirstBlockBytes};
  TCell* FNext = nullptr;  // the free room of the last block
  size_t FFree = 0;
  // The run handed out last: the one run that ends where the free room begins.
  TCell* FLastRun = nullptr;
};

// Where a cell store builds records of varying size in place (a formula record and its
// tokens): room cut from large blocks owned by the store. A sheet holds a record per
// formula cell, and a heap block each was made and freed one at a time; here they are made
// side by side and go with a few blocks. The pool runs the destructor of every record handed
// to it (Adopt) when it is cleared; a record the store drops earlier stays until then, so
// the pool holds no more than the records read.
class TRecordPool {
 public:
  TRecordPool() = default;
  ~TRecordPool() { Clear(); }
  // The blocks and records move with the store; the source is left empty.
  TRecordPool(TRecordPool&& source) noexcept;
  TRecordPool& operator=(TRecordPool&& source) noexcept;
  TRecordPool(const TRecordPool&) = delete;
  TRecordPool& operator=(const TRecordPool&) = delete;

  // Room for bytes, aligned as operator new aligns, valid until Clear. The place of one
  // more record in the pool's list is made here too, so that Adopt cannot fail.
  void* Room(size_t bytes);
  // A record built in room from Room, from now on the pool's: destroyed (never freed on its
  // own) by Clear. At most one Adopt per Room.
  void Adopt(TBaseRecord* record) noexcept { FRecords.push_back(record); }
  // Destroys the adopted records and frees every block.
  void Clear();
  // The free room of the current block goes back to the system until records fill it.
  void ReleaseSpare() noexcept { FBlocks.ReleaseAfter(FNext); }

 private:
  static constexpr size_t Alignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
  // The first block holds a few formula records, as a small sheet holds a few formulas;
  // later ones double (see TCellArena).
  static constexpr size_t FirstBlockBytes = 1024;
  // A record larger than this gets a block of its own, so that it leaves no large room
  // unused in the block being filled.
  static constexpr size_t AloneBytes = 16 * 1024;
  TBulkBlocks FBlocks{FirstBlockBytes};
  std::byte* FNext = nullptr;  // the free room of the current block
  size_t FFree = 0;
  std::vector<TBaseRecord*> FRecords;
};

void TRowCells::Grow(TCellArena& arena, size_t size) {
  if (size <= FCapacity) return;
  // The row being filled is the arena's last run and nearly always grows in place.
  if (arena.ExtendInPlace(FData, size - FCapacity)) {
    FCapacity = static_cast<uint16_t>(size);
    return;
  }
  const size_t capacity = std::max(size, 2 * static_cast<size_t>(FCapacity));
  TCell* run = arena.NewRun(capacity);
  std::copy(FData, FData + FSize, run);
  FData = run;
  FCapacity = static_cast<uint16_t>(capacity);
}

void TRowCells::Insert(TCellArena& arena, size_t index, TCell cell) {
  Grow(arena, FSize + size_t{1});
  std::copy_backward(FData + index, FData + FSize, FData + FSize + 1);
  FData[index] = cell;
  ++FSize;
}

}  // namespace moravex
