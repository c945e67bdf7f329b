// Room for the bulk stores a reader fills (a sheet's cells, its records, its strings, a
// statement's lines and transactions): blocks that grow with the store and go with it, and a
// pool of equal slots carved from such blocks.
//
// Filling a large sheet asks the system for tens of megabytes of fresh memory, and on the
// heap each 4 KiB page of it costs a fault of its own when first written: for a process that
// converts one file, and so always writes fresh memory, that was a tenth of its time. Blocks
// of kLargeBlockBytes and more are therefore mapped apart from the heap and the system is
// asked to back them with huge pages, one fault for each 2 MiB. This holds only for the
// blocks these stores own; the heap and its policy stay as they are. Where the mapping or the
// advice is refused, the block comes from the heap: the memory is the same, only dearer to
// fault in.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace moravex {

// One block: mapped (kLargeBlockBytes and more) or from the heap, its bytes uninitialized
// either way as far as the caller may assume. Move-only; freed when destroyed.
class TBulkBlock {
 public:
  static constexpr size_t kLargeBlockBytes = size_t{2} << 20;

  explicit TBulkBlock(size_t bytes);
  ~TBulkBlock();
  TBulkBlock(TBulkBlock&& source) noexcept;
  TBulkBlock& operator=(TBulkBlock&& source) noexcept;
  TBulkBlock(const TBulkBlock&) = delete;
  TBulkBlock& operator=(const TBulkBlock&) = delete;

  // At least the bytes asked for, aligned as operator new aligns.
  std::byte* Data() const { return FData; }
  size_t Size() const { return FSize; }
  // Whether the block was mapped apart from the heap (for tests and measurements).
  bool Mapped() const { return FMapped; }

 private:
  void Free() noexcept;

  std::byte* FData = nullptr;
  size_t FSize = 0;
  size_t FMappedBytes = 0;  // the length of the mapping, when mapped
  bool FMapped = false;
};

// The blocks of one store, each new one twice the size of the one before, from firstBytes up
// to kLargeBlockBytes, then that size on: a small sheet keeps a small store, a large one
// reaches the mapped blocks after a few. A request larger than the next size gets a block of
// its own size.
class TBulkBlocks {
 public:
  explicit TBulkBlocks(size_t firstBytes) : FFirstBytes(firstBytes), FNextBytes(firstBytes) {}

  // A new block of at least bytes, valid until Clear or destruction.
  std::span<std::byte> Add(size_t bytes);
  // A block of bytes for one large item alone, outside the growth of the others.
  std::byte* AddAlone(size_t bytes);
  // Every block goes; the sizes start again from firstBytes.
  void Clear();
  bool Empty() const { return FBlocks.empty(); }

 private:
  size_t FFirstBytes;
  size_t FNextBytes;
  std::vector<TBulkBlock> FBlocks;
};

// Slots of SlotBytes bytes (rounded up to the alignment of any object), carved from blocks of
// BlockBytes (at least one slot). A freed slot is reused by the next Allocate; when the last slot in use is
// freed every block is released, so the pool holds memory only while its objects live.
// Not thread-safe: one owner, one thread.
class TSlotPool {
 public:
  explicit TSlotPool(size_t SlotBytes, size_t BlockBytes = TBulkBlock::kLargeBlockBytes);
  ~TSlotPool() = default;
  TSlotPool(const TSlotPool&) = delete;
  TSlotPool& operator=(const TSlotPool&) = delete;

  void* Allocate();
  // P must come from this pool's Allocate and not be freed yet.
  void Free(void* P) noexcept;

  size_t InUse() const { return FInUse; }
  size_t Blocks() const { return FBlocks.size(); }

 private:
  struct TFreeSlot {
    TFreeSlot* Next;
  };
  size_t FSlotBytes;
  size_t FBlockBytes;
  std::vector<TBulkBlock> FBlocks;
  TFreeSlot* FFree = nullptr;
  std::byte* FNext = nullptr;  // the first never-used slot of the last block
  std::byte* FEnd = nullptr;
  size_t FInUse = 0;
};

}  // namespace moravex
