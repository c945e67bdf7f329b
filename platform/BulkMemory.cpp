#include "platform/BulkMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>
#endif

#include "platform/AsanPoison.h"

namespace moravex {

namespace {

constexpr size_t kHugePage = TBulkBlock::kLargeBlockBytes;

#if defined(__linux__)
// A mapping of bytes (a multiple of kHugePage) that starts on a huge-page boundary, so that
// the whole of it can be backed by huge pages; null when the system refuses. mapped is the
// length to unmap from the result.
std::byte* MapAligned(size_t bytes, size_t& mapped) {
  // One huge page more than needed, the unaligned ends given back at once.
  const size_t padded = bytes + kHugePage;
  void* raw = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  auto* const start = static_cast<std::byte*>(raw);
  const size_t head = (kHugePage - reinterpret_cast<uintptr_t>(start) % kHugePage) % kHugePage;
  if (head > 0) munmap(start, head);
  const size_t tail = padded - head - bytes;
  if (tail > 0) munmap(start + head + bytes, tail);
  // Advice only: where huge pages are off the block still works with ordinary pages.
  madvise(start + head, bytes, MADV_HUGEPAGE);
  mapped = bytes;
  return start + head;
}
#endif

}  // namespace

TBulkBlock::TBulkBlock(size_t bytes) {
  // Half the address space and more is out of reach anyway; the flag needs the size's top bit.
  if (bytes >= MappedBit) throw std::bad_alloc();
#if defined(__linux__)
  if (bytes >= kHugePage && bytes <= SIZE_MAX - 2 * kHugePage) {
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    size_t mapped = 0;
    if (std::byte* data = MapAligned(rounded, mapped)) {
      FData = data;
      FBits = mapped | MappedBit;
      return;
    }
  }
#endif
  FData = static_cast<std::byte*>(::operator new(std::max<size_t>(bytes, 1)));
  FBits = bytes;
}

TBulkBlock::~TBulkBlock() { Free(); }

TBulkBlock::TBulkBlock(TBulkBlock&& source) noexcept { *this = std::move(source); }

TBulkBlock& TBulkBlock::operator=(TBulkBlock&& source) noexcept {
  if (this == &source) return *this;
  Free();
  FData = std::exchange(source.FData, nullptr);
  FBits = std::exchange(source.FBits, 0);
  return *this;
}

void TBulkBlock::Free() noexcept {
  if (FData == nullptr) return;
#if defined(__linux__)
  if (Mapped()) {
    munmap(FData, Size());
    FData = nullptr;
    return;
  }
#endif
  ::operator delete(FData);
  FData = nullptr;
}

void TBulkBlock::Release() noexcept {
  Free();
  FBits = 0;
}

void TBulkBlock::ReleaseFrom(size_t offset) noexcept {
  if (Mapped() && offset < Size()) ReleaseBulkTail(FData, Size(), offset);
}

TBulkBlocks::TBulkBlocks(TBulkBlocks&& source) noexcept
    : FFirstBytes(source.FFirstBytes), FNextBytes(source.FFirstBytes) {
  *this = std::move(source);
}

TBulkBlocks& TBulkBlocks::operator=(TBulkBlocks&& source) noexcept {
  if (this == &source) return *this;
  FFirstBytes = source.FFirstBytes;
  FCount = std::exchange(source.FCount, 0);
  FNextBytes = std::exchange(source.FNextBytes, source.FFirstBytes);
  FFirst = std::move(source.FFirst);
  FMore = std::move(source.FMore);
  source.FMore.clear();
  return *this;
}

TBulkBlock& TBulkBlocks::Append(size_t bytes) {
  if (FCount == UINT32_MAX) throw std::bad_alloc();
  TBulkBlock& block = FCount == 0 ? (FFirst = TBulkBlock(bytes)) : FMore.emplace_back(bytes);
  ++FCount;
  return block;
}

std::span<std::byte> TBulkBlocks::Add(size_t bytes) {
  const size_t size = std::max(bytes, FNextBytes);
  const TBulkBlock& block = Append(size);
  // The sizes double after a larger request too: a store whose every request passes its first
  // size (rows of cells coming several at a time into a store that starts with room for two)
  // would otherwise get a block of its own for each.
  FNextBytes = std::min(FNextBytes * 2, std::max<size_t>(FFirstBytes, kHugePage));
  return {block.Data(), block.Size()};
}

std::byte* TBulkBlocks::AddAlone(size_t bytes) { return Append(bytes).Data(); }

void TBulkBlocks::ReleaseAfter(const std::byte* next) noexcept {
  // The block being filled is the last but for blocks of one item each, which are full.
  for (size_t index = Count(); index > 0 && next != nullptr; --index) {
    TBulkBlock& block = Block(index - 1);
    if (next >= block.Data() && next <= block.Data() + block.Size()) {
      block.ReleaseFrom(static_cast<size_t>(next - block.Data()));
      return;
    }
  }
}

void TBulkBlocks::Clear() {
  FFirst.Release();
  FMore.clear();
  FCount = 0;
  FNextBytes = FFirstBytes;
}


// ---- AllocateBulk --------------------------------------------------------------------------

#if defined(__linux__)
namespace {

bool MappedSize(size_t bytes) { return bytes >= kHugePage && bytes <= SIZE_MAX - 2 * kHugePage; }
size_t RoundToHugePages(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace
#endif

void* AllocateBulk(size_t bytes) {
#if defined(__linux__)
  if (MappedSize(bytes)) {
    size_t mapped = 0;
    if (std::byte* data = MapAligned(RoundToHugePages(bytes), mapped)) return data;
    throw std::bad_alloc();
  }
#endif
  return ::operator new(bytes);
}

void FreeBulk(void* data, size_t bytes) noexcept {
  if (data == nullptr) return;
#if defined(__linux__)
  if (MappedSize(bytes)) {
    munmap(data, RoundToHugePages(bytes));
    return;
  }
#endif
  ::operator delete(data);
}

void* ReallocateBulk(void* data, size_t bytes, size_t used, size_t newBytes) {
  if (data == nullptr) return AllocateBulk(newBytes);
#if defined(__linux__)
  if (MappedSize(bytes) && MappedSize(newBytes)) {
    const size_t from = RoundToHugePages(bytes);
    const size_t to = RoundToHugePages(newBytes);
    if (to <= from) return data;
    void* moved = mremap(data, from, to, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) throw std::bad_alloc();
    // The advice goes with the pages remapped; the room added is advised as they were.
    madvise(moved, to, MADV_HUGEPAGE);
    return moved;
  }
#endif
  void* grown = AllocateBulk(newBytes);
  if (used > 0) std::memcpy(grown, data, std::min(used, bytes));
  FreeBulk(data, bytes);
  return grown;
}

void ReleaseBulkTail(void* data, size_t bytes, size_t used) noexcept {
  ReleaseBulkRange(data, bytes, used, SIZE_MAX);
}

void ReleaseBulkRange([[maybe_unused]] void* data, [[maybe_unused]] size_t bytes, [[maybe_unused]] size_t from,
                      [[maybe_unused]] size_t to) noexcept {
#if defined(__linux__)
  // Only a mapping of its own: heap pages may hold other blocks.
  if (data == nullptr || !MappedSize(bytes)) return;
  static const auto kPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t first = (from + kPage - 1) / kPage * kPage;
  const size_t end = std::min(to, RoundToHugePages(bytes)) / kPage * kPage;
  if (first < end) madvise(static_cast<std::byte*>(data) + first, end - first, MADV_DONTNEED);
#endif
}

void ReleaseFreeHeap() noexcept {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// ---- TSlotPool -----------------------------------------------------------------------------

namespace {

// A free slot holds the link to the next, so a slot is at least a pointer wide and aligned.
size_t SlotSize(size_t Bytes, size_t Align) {
  const size_t align = Align < alignof(void*) ? alignof(void*) : Align;
  const size_t least = Bytes < sizeof(void*) ? sizeof(void*) : Bytes;
  return (least + align - 1) / align * align;
}

}  // namespace

TSlotPool::TSlotPool(size_t SlotBytes, size_t BlockBytes, size_t SlotAlign)
    : FSlotBytes(SlotSize(SlotBytes, SlotAlign)), FBlockBytes(BlockBytes > FSlotBytes ? BlockBytes : FSlotBytes) {}

void* TSlotPool::Allocate() {
  std::byte* slot = nullptr;
  if (FFree) {
    slot = reinterpret_cast<std::byte*>(FFree);
    MORAVEX_UNPOISON(slot, FSlotBytes);
    FFree = FFree->Next;
  } else {
    if (FNext == nullptr || FEnd - FNext < static_cast<std::ptrdiff_t>(FSlotBytes)) {
      const size_t bytes = FBlockBytes;
      FBlocks.emplace_back(bytes);
      FNext = FBlocks.back().Data();
      FEnd = FNext + FBlocks.back().Size();
      // Slots not yet handed out are out of bounds for the sanitizer as heap memory would be.
      MORAVEX_POISON(FNext, bytes);
    }
    slot = FNext;
    FNext += FSlotBytes;
    MORAVEX_UNPOISON(slot, FSlotBytes);
  }
  ++FInUse;
  return slot;
}

void TSlotPool::Free(void* P) noexcept {
  if (!P) return;
  if (--FInUse == 0) {
    // Nothing lives in the pool any more: its memory goes back to the system at once.
    FFree = nullptr;
    FNext = FEnd = nullptr;
    for (TBulkBlock& block : FBlocks) MORAVEX_UNPOISON(block.Data(), block.Size());
    FBlocks.clear();
    return;
  }
  auto* slot = static_cast<TFreeSlot*>(P);
  slot->Next = FFree;
  FFree = slot;
  // Past the link, a freed slot reads as freed memory to the sanitizer.
  MORAVEX_POISON(reinterpret_cast<std::byte*>(P) + sizeof(TFreeSlot), FSlotBytes - sizeof(TFreeSlot));
}

}  // namespace moravex
