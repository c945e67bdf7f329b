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

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace moravex {

// One block: mapped (kLargeBlockBytes and more) or from the heap, its bytes uninitialized
// either way as far as the caller may assume. Move-only; freed when destroyed.
class TBulkBlock {
 public:
  static constexpr size_t kLargeBlockBytes = size_t{2} << 20;

  explicit TBulkBlock(size_t bytes);
  // No block: Data nullptr, Size 0.
  TBulkBlock() = default;
  ~TBulkBlock();
  TBulkBlock(TBulkBlock&& source) noexcept;
  TBulkBlock& operator=(TBulkBlock&& source) noexcept;
  TBulkBlock(const TBulkBlock&) = delete;
  TBulkBlock& operator=(const TBulkBlock&) = delete;

  // At least the bytes asked for, aligned as operator new aligns.
  std::byte* Data() const { return FData; }
  size_t Size() const { return FBits & ~MappedBit; }
  // Whether the block was mapped apart from the heap (for tests and measurements).
  bool Mapped() const { return (FBits & MappedBit) != 0; }
  // Gives the system back the whole pages of a mapped block from offset on, which must be
  // room never handed out: a huge page is backed whole once any byte of it is written, so
  // the unused end of a store's last block takes memory until it is given back. Those bytes
  // read as zeros afterwards and take memory again only when written. A heap block keeps
  // its room.
  void ReleaseFrom(size_t offset) noexcept;
  // The block's memory goes now, before the block itself: for a store that is done with
  // it. Data is nullptr and Size 0 afterwards.
  void Release() noexcept;

 private:
  void Free() noexcept;

  // The size, with MappedBit set for a mapped block (whose mapping is the size, whole huge
  // pages): a store may keep a block laid in itself, and a small sheet's store is most of
  // its memory, so the block is these 16 bytes. No block is half the address space.
  static constexpr size_t MappedBit = size_t{1} << (sizeof(size_t) * 8 - 1);
  std::byte* FData = nullptr;
  size_t FBits = 0;
};

// The blocks of one store, each new one twice the size of the one before, from firstBytes up
// to kLargeBlockBytes, then that size on: a small sheet keeps a small store, a large one
// reaches the mapped blocks after a few. A request larger than the next size gets a block of
// its own size, and the size after it is still doubled.
//
// The first block is held here and the list of the others is made with the second: a
// workbook may hold thousands of sheets whose stores each fill one small block, and a list
// beside each was an allocation more per store.
class TBulkBlocks {
 public:
  // firstBytes is a store's first block size, a small constant.
  explicit TBulkBlocks(size_t firstBytes)
      : FFirstBytes(static_cast<uint32_t>(std::min<size_t>(firstBytes, UINT32_MAX))), FNextBytes(FFirstBytes) {}
  // The blocks move; the source is left without any, its sizes starting again.
  TBulkBlocks(TBulkBlocks&& source) noexcept;
  TBulkBlocks& operator=(TBulkBlocks&& source) noexcept;
  TBulkBlocks(const TBulkBlocks&) = delete;
  TBulkBlocks& operator=(const TBulkBlocks&) = delete;

  // A new block of at least bytes, valid until Clear or destruction.
  std::span<std::byte> Add(size_t bytes);
  // The items to come take about bytes in all: the next block is made at least that large, so
  // that a store whose size is known ahead (a string table from its record's length) fills
  // one block, mapped when large, rather than growing through small heap blocks first. The
  // sizes go on from the largest usual one afterwards.
  void Expect(size_t bytes) { FNextBytes = std::max(FNextBytes, bytes); }
  // A block of bytes for one large item alone, outside the growth of the others.
  std::byte* AddAlone(size_t bytes);
  // Every block goes; the sizes start again from firstBytes.
  void Clear();
  bool Empty() const { return FCount == 0; }
  // The room of the block holding next, from next to its end, is never handed out yet: its
  // pages go back to the system (TBulkBlock::ReleaseFrom). For a store whose filling ends.
  void ReleaseAfter(const std::byte* next) noexcept;
  // The blocks in the order they were added; a released one keeps its place, empty.
  size_t Count() const { return FCount; }
  const TBulkBlock& operator[](size_t index) const { return index == 0 ? FFirst : FMore[index - 1]; }
  // The memory of block index goes now (TBulkBlock::Release): nothing in it is read again.
  void Release(size_t index) noexcept { Block(index).Release(); }

 private:
  TBulkBlock& Block(size_t index) { return index == 0 ? FFirst : FMore[index - 1]; }
  // A new block of bytes, last in the list.
  TBulkBlock& Append(size_t bytes);

  uint32_t FFirstBytes;
  uint32_t FCount = 0;  // the blocks added, released ones too
  size_t FNextBytes;
  TBulkBlock FFirst;
  std::vector<TBulkBlock> FMore;  // blocks 1 ..
};

// Slots of SlotBytes bytes (rounded up to SlotAlign, by default the alignment of any object),
// carved from blocks of BlockBytes (at least one slot). A pool of one type aligns its slots as
// that type needs: a record of 104 bytes then takes 104, not 112. A freed slot is reused by the next Allocate; when the last slot in use is
// freed every block is released, so the pool holds memory only while its objects live.
// Not thread-safe: one owner, one thread.
class TSlotPool {
 public:
  explicit TSlotPool(size_t SlotBytes, size_t BlockBytes = TBulkBlock::kLargeBlockBytes,
                     size_t SlotAlign = alignof(std::max_align_t));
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

// A slot pool for the objects a program makes by the million and frees anywhere (a
// statement's transactions and their side records), with blocks of
// TBulkBlock::kLargeBlockBytes: a million of them cost one fault for each 2 MiB, not one for
// each 4 KiB of a heap grown page by page. Meant to be made at first use and never
// destroyed (a function's static): an object kept by a static may be freed after the
// statics of its pool's file are gone. The lock keeps a stray thread from corrupting the
// pool.
class TSharedSlotPool {
 public:
  TSharedSlotPool(size_t SlotBytes, size_t SlotAlign)
      : FSlots(SlotBytes, TBulkBlock::kLargeBlockBytes, SlotAlign) {}
  ~TSharedSlotPool() {}  // deliberately leaves the slots alone: see above
  TSharedSlotPool(const TSharedSlotPool&) = delete;
  TSharedSlotPool& operator=(const TSharedSlotPool&) = delete;

  void* Allocate() {
    const std::lock_guard<std::mutex> hold(FLock);
    return FSlots.Allocate();
  }
  // P must come from this pool's Allocate and not be freed yet.
  void Free(void* P) noexcept {
    const std::lock_guard<std::mutex> hold(FLock);
    FSlots.Free(P);
  }

 private:
  std::mutex FLock;
  union {
    TSlotPool FSlots;
  };
};

// Storage for a standard container whose one buffer can grow large (a sheet's row table, a
// string table's hash slots and stored order): a buffer of TBulkBlock::kLargeBlockBytes and
// more is mapped and advised as the blocks above are, a smaller one comes from the heap.
// FreeBulk must be given the size AllocateBulk was, which is what tells the two kinds apart.
// A mapping the system refuses raises std::bad_alloc, as the heap does when it runs out.
void* AllocateBulk(size_t bytes);
void FreeBulk(void* data, size_t bytes) noexcept;
// A buffer from AllocateBulk of bytes made one of newBytes (more), its first used bytes kept;
// returns where it now lies (the old address is no longer valid). A mapped buffer grows by
// remapping its pages, neither copied nor held twice, and the new room is advised as the
// rest; a heap one is moved. Raises std::bad_alloc, the buffer left as it was, when there is
// no room.
void* ReallocateBulk(void* data, size_t bytes, size_t used, size_t newBytes);
// The pages of a buffer from AllocateBulk (of bytes) past its first used bytes go back to the
// system as TBulkBlock::ReleaseFrom gives them; the buffer stays valid.
void ReleaseBulkTail(void* data, size_t bytes, size_t used) noexcept;
// The whole pages of such a buffer between its bytes from and to go back to the system:
// for the part of a buffer never read again (it reads as zeros afterwards).
void ReleaseBulkRange(void* data, size_t bytes, size_t from, size_t to) noexcept;

// The free pages of the heap go back to the system wherever they lie: the allocator gives
// back only a free end of its own accord, and what a large load used on the way and freed
// (its buffers, the vectors it outgrew) stays resident beside the data kept. For the end
// of such a load; a hint only, nothing kept moves.
void ReleaseFreeHeap() noexcept;

// The spare capacity of a bulk vector, never written, given back (see ReleaseBulkTail).
template <class T, class A>
void ReleaseSpareCapacity(std::vector<T, A>& items) noexcept {
  ReleaseBulkTail(items.data(), items.capacity() * sizeof(T), items.size() * sizeof(T));
}

template <class T>
struct TBulkAllocator {
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned types need an aligned heap path");
  using value_type = T;

  TBulkAllocator() = default;
  template <class U>
  TBulkAllocator(const TBulkAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateBulk(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { FreeBulk(p, n * sizeof(T)); }

  template <class U>
  bool operator==(const TBulkAllocator<U>&) const noexcept {
    return true;
  }
};

// A vector whose buffer, once large, is a huge-page mapping of its own.
template <class T>
using TBulkVector = std::vector<T, TBulkAllocator<T>>;

// A sequence that grows at its end and never moves what it holds (a string table's entries,
// which cells and lookups name by index). Chunk k holds First << k elements, so an index
// is found with a division by a power of two and a bit count, a large table is a few dozen
// allocations rather than one per few elements, and its large chunks are bulk mappings.
//
// The first chunk is held here and the table of the others is made with the second: a
// workbook may hold thousands of sheets whose pools each hold a record or two, and a table
// beside every first chunk was an allocation more per pool for nothing.
template <class T, size_t First = 64>
class TStableVector {
  static_assert(std::has_single_bit(First), "the first chunk's size must be a power of two");

 public:
  TStableVector() = default;
  ~TStableVector() { clear(); }
  TStableVector(TStableVector&& source) noexcept
      : FFirst(std::exchange(source.FFirst, nullptr)), FMore(std::exchange(source.FMore, nullptr)) {
    TakeCounts(source);
  }
  TStableVector& operator=(TStableVector&& source) noexcept {
    if (this != &source) {
      clear();
      FFirst = std::exchange(source.FFirst, nullptr);
      FMore = std::exchange(source.FMore, nullptr);
      TakeCounts(source);
    }
    return *this;
  }
  TStableVector(const TStableVector&) = delete;
  TStableVector& operator=(const TStableVector&) = delete;

  size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  T& operator[](size_t index) { return *Address(index); }
  const T& operator[](size_t index) const { return *Address(index); }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    const auto [chunk, offset] = Locate(FSize);
    // A new chunk starts where the last one is full, and holds the element about to come.
    if (chunk == FChunks) AddChunk(chunk);
    T* const item = ::new (static_cast<void*>(Chunk(chunk) + offset)) T(std::forward<Args>(args)...);
    ++FSize;
    return *item;
  }

  T& back() { return *Address(FSize - 1); }
  // The room of the last chunk past the elements is given back (ReleaseBulkTail): for a
  // sequence whose filling ends; it still grows as before.
  void ReleaseSpare() noexcept {
    if (FChunks == 0) return;
    const size_t last = FChunks - 1;
    const size_t first = First * ((size_t{1} << last) - 1);
    ReleaseBulkTail(Chunk(last), ChunkBytes(last), FSize > first ? (FSize - first) * sizeof(T) : 0);
  }
  // Destroys the last element; its chunk stays for the next.
  void pop_back() noexcept {
    Address(FSize - 1)->~T();
    --FSize;
  }

  // Every element is destroyed and every chunk freed.
  void clear() noexcept {
    for (size_t i = FSize; i > 0; --i) Address(i - 1)->~T();
    for (size_t k = 0; k < FChunks; ++k) FreeBulk(Chunk(k), ChunkBytes(k));
    FreeBulk(FMore, TableCapacity(FChunks) * sizeof(T*));
    FFirst = nullptr;
    FMore = nullptr;
    FSize = 0;
    FChunks = 0;
  }

 private:
  static size_t ChunkBytes(size_t chunk) { return (First << chunk) * sizeof(T); }
  // Chunk k starts at element First * (2^k - 1).
  static std::pair<size_t, size_t> Locate(size_t index) {
    const size_t chunk = static_cast<size_t>(std::bit_width(index / First + 1)) - 1;
    return {chunk, index - First * ((size_t{1} << chunk) - 1)};
  }
  void TakeCounts(TStableVector& source) noexcept {
    FSize = source.FSize;
    FChunks = source.FChunks;
    source.FSize = 0;
    source.FChunks = 0;
  }
  // The room of the table of chunks 1 .. for chunks in all: doubling from four.
  static size_t TableCapacity(size_t chunks) {
    return chunks <= 1 ? 0 : std::max<size_t>(4, std::bit_ceil(chunks - 1));
  }
  T* Chunk(size_t chunk) const { return chunk == 0 ? FFirst : FMore[chunk - 1]; }
  T* Address(size_t index) const {
    const auto [chunk, offset] = Locate(index);
    return Chunk(chunk) + offset;
  }
  // Makes chunk (the next one), growing the table first: a failure leaves the sequence as it was.
  void AddChunk(size_t chunk) {
    if (chunk == 0) {
      FFirst = static_cast<T*>(AllocateBulk(ChunkBytes(0)));
      FChunks = 1;
      return;
    }
    T* const made = static_cast<T*>(AllocateBulk(ChunkBytes(chunk)));
    const size_t had = TableCapacity(chunk);
    const size_t needs = TableCapacity(chunk + 1);
    if (needs != had) {
      T** table = nullptr;
      try {
        table = static_cast<T**>(AllocateBulk(needs * sizeof(T*)));
      } catch (...) {
        FreeBulk(made, ChunkBytes(chunk));
        throw;
      }
      if (chunk > 1) std::copy(FMore, FMore + (chunk - 1), table);
      FreeBulk(FMore, had * sizeof(T*));
      FMore = table;
    }
    FMore[chunk - 1] = made;
    ++FChunks;
  }

  T* FFirst = nullptr;
  T** FMore = nullptr;  // chunks 1 .., made with the second chunk
  // The chunks made, counted apart from the elements: a popped element leaves its chunk for
  // the next one. Both fit one word beside the two pointers (64 chunks hold any size).
  size_t FSize : 57 = 0;
  size_t FChunks : 7 = 0;
};

}  // namespace moravex
