// Large blocks of memory for bulk storage that one owner fills and frees as a whole, and a pool
// of equal slots carved from such blocks.
//
// A statement of a million rows asks the kernel for hundreds of megabytes; handed out one
// 4 KiB page at a time, the page faults alone cost about as much as the conversion. A block
// of 2 MiB or more is therefore mapped on its own and advised to the kernel as a candidate
// for huge pages (one fault per 2 MiB where the system grants them). This is the owner's own
// memory, not a policy for the process's allocator: every other allocation is untouched.
#pragma once

#include <cstddef>
#include <vector>

namespace moravex {

// One block of Bytes bytes, aligned for any object, released by the destructor; its content
// is unspecified until written.
// From kHugeBlockBytes up it is a private anonymous mapping with the huge-page advice; below
// that, or where the mapping fails, plain heap memory. Throws std::bad_alloc when neither
// gives the memory.
class TBulkBlock {
 public:
  static constexpr size_t kHugeBlockBytes = size_t(2) << 20;

  explicit TBulkBlock(size_t Bytes);
  ~TBulkBlock();
  TBulkBlock(TBulkBlock&& Other) noexcept;
  TBulkBlock& operator=(TBulkBlock&& Other) noexcept;
  TBulkBlock(const TBulkBlock&) = delete;
  TBulkBlock& operator=(const TBulkBlock&) = delete;

  std::byte* Data() const { return FData; }
  size_t Size() const { return FSize; }
  // Whether the block is a mapping of its own (false: heap memory).
  bool Mapped() const { return FMapped; }

 private:
  void Release() noexcept;

  std::byte* FData = nullptr;
  size_t FSize = 0;
  bool FMapped = false;
};

// Slots of SlotBytes bytes (rounded up to the alignment of any object), carved from blocks of
// BlockBytes (at least one slot). A freed slot is reused by the next Allocate; when the last slot in use is
// freed every block is released, so the pool holds memory only while its objects live.
// Not thread-safe: one owner, one thread.
class TSlotPool {
 public:
  explicit TSlotPool(size_t SlotBytes, size_t BlockBytes = TBulkBlock::kHugeBlockBytes);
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
