#include "platform/BulkMemory.h"

#include <sys/mman.h>

#include <new>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define MORAVEX_POOL_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORAVEX_POOL_POISON 1
#endif
#endif

#ifdef MORAVEX_POOL_POISON
#include <sanitizer/asan_interface.h>
#define MORAVEX_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define MORAVEX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define MORAVEX_POISON(p, n) ((void)(p), (void)(n))
#define MORAVEX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace moravex {

// ---- TBulkBlock ----------------------------------------------------------------------------

TBulkBlock::TBulkBlock(size_t Bytes) : FSize(Bytes) {
  if (Bytes >= kHugeBlockBytes) {
    void* p = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
#ifdef MADV_HUGEPAGE
      // Only advice: where the kernel grants no huge pages the block works page by page.
      madvise(p, Bytes, MADV_HUGEPAGE);
#endif
      FData = static_cast<std::byte*>(p);
      FMapped = true;
      return;
    }
  }
  FData = static_cast<std::byte*>(::operator new(Bytes == 0 ? 1 : Bytes, std::align_val_t{alignof(std::max_align_t)}));
}

TBulkBlock::~TBulkBlock() { Release(); }

TBulkBlock::TBulkBlock(TBulkBlock&& Other) noexcept
    : FData(std::exchange(Other.FData, nullptr)),
      FSize(std::exchange(Other.FSize, 0)),
      FMapped(std::exchange(Other.FMapped, false)) {}

TBulkBlock& TBulkBlock::operator=(TBulkBlock&& Other) noexcept {
  if (this != &Other) {
    Release();
    FData = std::exchange(Other.FData, nullptr);
    FSize = std::exchange(Other.FSize, 0);
    FMapped = std::exchange(Other.FMapped, false);
  }
  return *this;
}

void TBulkBlock::Release() noexcept {
  if (!FData) return;
  if (FMapped)
    munmap(FData, FSize);
  else
    ::operator delete(FData, std::align_val_t{alignof(std::max_align_t)});
  FData = nullptr;
  FSize = 0;
  FMapped = false;
}

// ---- TSlotPool -----------------------------------------------------------------------------

namespace {

size_t SlotSize(size_t Bytes) {
  constexpr size_t align = alignof(std::max_align_t);
  const size_t least = Bytes < sizeof(void*) ? sizeof(void*) : Bytes;
  return (least + align - 1) / align * align;
}

}  // namespace

TSlotPool::TSlotPool(size_t SlotBytes, size_t BlockBytes)
    : FSlotBytes(SlotSize(SlotBytes)), FBlockBytes(BlockBytes > FSlotBytes ? BlockBytes : FSlotBytes) {}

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
