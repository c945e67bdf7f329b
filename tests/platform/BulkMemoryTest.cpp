#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/BulkMemory.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace moravex {
namespace {

constexpr size_t KiB = 1024;
constexpr size_t MiB = 1024 * KiB;

// Every byte of the block is the caller's: written whole and read back (under the address
// sanitizer a heap block shorter than it says fails here).
void ExpectWholeBlockUsable(std::span<std::byte> block) {
  std::memset(block.data(), 0xA5, block.size());
  EXPECT_EQ(block.front(), std::byte{0xA5});
  EXPECT_EQ(block.back(), std::byte{0xA5});
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block.data()) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u);
}

// A store's blocks double from the first size up to the large size and stay there, so a small
// store stays small and a large one reaches the large blocks after a few; a request larger
// than the next size gets its own size; Clear starts the sizes again.
TEST(BulkBlocks, GrowFromTheFirstSizeToTheLargeOne) {
  TBulkBlocks blocks(64 * KiB);
  const struct {
    size_t ask;
    size_t least;  // the size the block must have at least
  } steps[] = {
      {8, 64 * KiB},         {8, 128 * KiB},      {8, 256 * KiB},  {8, 512 * KiB}, {8, 1 * MiB},
      {8, 2 * MiB},          {8, 2 * MiB},        {5 * MiB, 5 * MiB}, {8, 2 * MiB},
  };
  for (const auto& s : steps) {
    const std::span<std::byte> block = blocks.Add(s.ask);
    EXPECT_GE(block.size(), s.least) << "ask " << s.ask;
    // Never more than twice what was due: a small store is not handed large blocks.
    EXPECT_LT(block.size(), 2 * s.least) << "ask " << s.ask;
    ExpectWholeBlockUsable(block);
  }
  blocks.Clear();
  EXPECT_TRUE(blocks.Empty());
  EXPECT_LT(blocks.Add(8).size(), 128 * KiB);
  // An item alone: exactly its room, and the next block still the size that was due.
  ExpectWholeBlockUsable({blocks.AddAlone(3 * MiB), 3 * MiB});
  EXPECT_LT(blocks.Add(8).size(), 256 * KiB);
}

// A store that knows its size ahead (a string table from its record's length) takes it in one
// block, mapped as any large one, and grows on from the large size afterwards; an
// expectation below the size due changes nothing.
// A store whose first size is smaller than every request (a cell store starting with room
// for two cells, filled a row of eight at a time) still reaches large blocks after a few:
// otherwise every request is a block of its own.
TEST(BulkBlocks, RequestsLargerThanTheNextSizeStillDoubleIt) {
  TBulkBlocks blocks(16);
  for (size_t k = 0; k < 24; ++k) {
    const std::span<std::byte> block = blocks.Add(64);
    EXPECT_GE(block.size(), std::min<size_t>(size_t{16} << k, 2 * MiB)) << "block " << k;
    EXPECT_LT(block.size(), std::max<size_t>(size_t{32} << k, 128)) << "block " << k;
  }
}

TEST(BulkBlocks, AnExpectedSizeComesInOneBlockAndTheSizesGoOnAfterIt) {
  TBulkBlocks blocks(64 * KiB);
  blocks.Expect(5 * MiB);
  const std::span<std::byte> first = blocks.Add(8);
  EXPECT_GE(first.size(), 5 * MiB);
  EXPECT_LE(first.size(), 6 * MiB);  // whole huge pages
  EXPECT_TRUE(blocks[0].Mapped());
  ExpectWholeBlockUsable(first);
  const std::span<std::byte> next = blocks.Add(8);
  EXPECT_GE(next.size(), 2 * MiB);
  EXPECT_LT(next.size(), 4 * MiB);

  blocks.Clear();
  blocks.Expect(1 * KiB);
  EXPECT_LT(blocks.Add(8).size(), 128 * KiB);
}

TEST(BulkBlock, LargeBlocksAreMappedOnHugePageBoundaries) {
  const TBulkBlock small(64 * KiB);
  EXPECT_FALSE(small.Mapped());
  TBulkBlock large(3 * MiB);
#if defined(__linux__)
  ASSERT_TRUE(large.Mapped());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(large.Data()) % TBulkBlock::kLargeBlockBytes, 0u);
#endif
  EXPECT_GE(large.Size(), 3 * MiB);
  ExpectWholeBlockUsable({large.Data(), large.Size()});
  // A moved block is freed once, by its new owner.
  TBulkBlock moved(std::move(large));
  EXPECT_EQ(large.Data(), nullptr);
  ExpectWholeBlockUsable({moved.Data(), moved.Size()});
}

// A buffer grown from the heap into a mapping, and a mapping grown by remapping, keeps its used
// bytes, and all of its new size is the caller's.
TEST(BulkBuffer, GrowsFromTheHeapAndByRemappingKeepingItsBytes) {
  void* data = AllocateBulk(1 * MiB);
  std::memset(data, 0x11, 1 * MiB);
  data = ReallocateBulk(data, 1 * MiB, 1 * MiB, 3 * MiB);
  auto* bytes = static_cast<unsigned char*>(data);
  EXPECT_EQ(bytes[0], 0x11);
  EXPECT_EQ(bytes[1 * MiB - 1], 0x11);
  std::memset(bytes + 1 * MiB, 0x22, 2 * MiB);
  data = ReallocateBulk(data, 3 * MiB, 3 * MiB, 9 * MiB);
  bytes = static_cast<unsigned char*>(data);
  size_t wrong = 0;
  for (size_t i = 0; i < 3 * MiB; ++i) wrong += bytes[i] != (i < 1 * MiB ? 0x11 : 0x22);
  EXPECT_EQ(wrong, 0u);
  ExpectWholeBlockUsable({static_cast<std::byte*>(data), 9 * MiB});
  FreeBulk(data, 9 * MiB);
}

#if defined(__linux__)
// How many of the pages of [data, data + bytes) are in memory, as the system says.
size_t ResidentPages(const std::byte* data, size_t bytes) {
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((bytes + page - 1) / page);
  if (mincore(const_cast<std::byte*>(data), bytes, resident.data()) != 0) return SIZE_MAX;
  size_t count = 0;
  for (unsigned char r : resident) count += r & 1;
  return count;
}

// What a store gives back is exactly its unused end: the pages wholly past the used bytes
// leave memory and read as zeros, written again they work as before, and every used byte
// keeps its value, the page it ends in included. A block from the heap, whose pages may
// hold other blocks, keeps all.
TEST(BulkBlock, ReleasingTheUnusedEndFreesOnlyWholePagesPastTheUsedBytes) {
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  for (const size_t used : {size_t{0}, size_t{1}, page - 1, page, page + 1, 3 * MiB - 5}) {
    SCOPED_TRACE(used);
    TBulkBlock block(3 * MiB);
    ASSERT_TRUE(block.Mapped());
    std::memset(block.Data(), 0x5A, block.Size());
    block.ReleaseFrom(used);
    const size_t kept = (used + page - 1) / page;
    EXPECT_EQ(ResidentPages(block.Data(), kept * page), kept);
    EXPECT_EQ(ResidentPages(block.Data() + kept * page, block.Size() - kept * page), 0u);
    for (size_t i = 0; i < kept * page; i += page / 2) ASSERT_EQ(block.Data()[i], std::byte{0x5A}) << i;
    if (used > 0) {
      EXPECT_EQ(block.Data()[used - 1], std::byte{0x5A});
    }
    EXPECT_EQ(block.Data()[block.Size() - 1], std::byte{0});
    ExpectWholeBlockUsable({block.Data(), block.Size()});
  }
  TBulkBlock heap(64 * KiB);
  std::memset(heap.Data(), 0x5A, heap.Size());
  heap.ReleaseFrom(0);
  EXPECT_EQ(heap.Data()[heap.Size() - 1], std::byte{0x5A});
}

// The stores' own releases give back their unused ends and keep every element: the blocks'
// from the free room on, a vector's past its size, a stable sequence's past its last element,
// each still growing afterwards.
TEST(BulkBlocks, StoresReleaseOnlyTheRoomPastWhatTheyHold) {
  TBulkBlocks blocks(64 * KiB);
  const std::span<std::byte> first = blocks.Add(3 * MiB);
  const std::span<std::byte> second = blocks.Add(3 * MiB);
  std::memset(first.data(), 1, first.size());
  std::memset(second.data(), 2, second.size());
  blocks.ReleaseAfter(second.data() + MiB);
  EXPECT_EQ(ResidentPages(first.data(), first.size()), first.size() / 4096);
  EXPECT_EQ(second[MiB - 1], std::byte{2});
  EXPECT_EQ(ResidentPages(second.data() + MiB, second.size() - MiB), 0u);

  TBulkVector<uint32_t> values;
  values.reserve(3 * MiB / sizeof(uint32_t));
  std::memset(values.data(), 0x33, values.capacity() * sizeof(uint32_t));
  values.resize(MiB / sizeof(uint32_t) + 3, 7);
  ReleaseSpareCapacity(values);
  const auto* bytes = reinterpret_cast<const std::byte*>(values.data());
  const size_t usedPages = (values.size() * sizeof(uint32_t) + 4095) / 4096;
  EXPECT_EQ(ResidentPages(bytes + usedPages * 4096, 2 * MiB - usedPages * 4096), 0u);
  for (uint32_t v : values) ASSERT_EQ(v, 7u);
  values.push_back(8);
  EXPECT_EQ(values.back(), 8u);

  TStableVector<uint64_t, 4> items;
  for (uint64_t i = 0; i < 700000; ++i) items.emplace_back(i * 3);
  items.ReleaseSpare();
  for (uint64_t i = 0; i < items.size(); i += 997) ASSERT_EQ(items[i], i * 3) << i;
  EXPECT_EQ(items[699999], 699999u * 3);
  for (uint64_t i = 700000; i < 800000; ++i) items.emplace_back(i * 3);
  EXPECT_EQ(items[799999], 799999u * 3);
}
#endif

// Slots never overlap, even across blocks; a freed slot is handed out again; and the pool
// returns every block once its last slot is freed, then starts afresh.
TEST(SlotPoolTest, SlotsAreDistinctReusedAndReleasedWhenAllAreFree) {
  constexpr size_t kSlot = 250;  // rounds up; each slot must still hold 250 bytes
  TSlotPool pool(kSlot);
  const size_t perBlock = TBulkBlock::kLargeBlockBytes / 256;
  std::vector<std::byte*> slots;
  for (size_t i = 0; i < perBlock + 10; ++i) {
    auto* p = static_cast<std::byte*>(pool.Allocate());
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
    std::memset(p, static_cast<int>(i & 0xFF), kSlot);
    slots.push_back(p);
  }
  EXPECT_EQ(pool.Blocks(), 2u);
  EXPECT_EQ(pool.InUse(), slots.size());
  // Every slot still holds what was written to it: none overlaps another.
  for (size_t i = 0; i < slots.size(); ++i)
    ASSERT_EQ(slots[i][kSlot - 1], std::byte(i & 0xFF)) << i;

  std::byte* freed = slots[5];
  pool.Free(freed);
  EXPECT_EQ(pool.Allocate(), freed);

  for (std::byte* p : slots) pool.Free(p);
  EXPECT_EQ(pool.InUse(), 0u);
  EXPECT_EQ(pool.Blocks(), 0u);
  void* again = pool.Allocate();
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(pool.Blocks(), 1u);
  pool.Free(again);
}

// A pool given the alignment of its one type packs its slots that close and no closer: a
// slot of 104 bytes at 8 takes 104, each slot aligned and whole.
TEST(SlotPoolTest, SlotsTakeTheAlignmentAskedFor) {
  for (const size_t align : {size_t(1), size_t(8), size_t(16)}) {
    SCOPED_TRACE(align);
    TSlotPool pool(104, TBulkBlock::kLargeBlockBytes, align);
    std::vector<std::byte*> slots;
    for (int i = 0; i < 1000; ++i) {
      slots.push_back(static_cast<std::byte*>(pool.Allocate()));
      std::memset(slots.back(), i & 0xFF, 104);
    }
    const size_t step = align <= 8 ? 104 : 112;
    for (size_t i = 0; i < slots.size(); ++i) {
      ASSERT_EQ(reinterpret_cast<uintptr_t>(slots[i]) % (align < 8 ? 8 : align), 0u) << i;
      ASSERT_EQ(slots[i][103], std::byte(i & 0xFF)) << i;
      if (i > 0) {
        ASSERT_EQ(static_cast<size_t>(slots[i] - slots[i - 1]), step) << i;
      }
    }
    for (std::byte* p : slots) pool.Free(p);
  }
}

// A vector on the bulk allocator keeps its content as it grows from heap buffers into mapped
// ones and back down through shrink_to_fit; the large buffer starts on a huge-page boundary.
TEST(BulkVector, GrowsFromTheHeapIntoMappedBuffersAndBack) {
  TBulkVector<uint32_t> values;
  const uint32_t count = 3 * MiB / sizeof(uint32_t);
  for (uint32_t i = 0; i < count; ++i) values.push_back(i * 7);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(values.data()) % TBulkBlock::kLargeBlockBytes, 0u);
  values.resize(100);
  values.shrink_to_fit();
  for (uint32_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], i * 7);
  TBulkVector<uint32_t> moved = std::move(values);
  EXPECT_EQ(moved[99], 99u * 7);
}

// Elements never move while the store grows (chunks of 4, 8, 16, ... elements, the large ones
// mapped), every index reaches its own element across the chunk edges, and destruction runs
// once for each element whether the store is cleared, moved from or destroyed.
TEST(StableVector, KeepsAddressesAcrossChunksAndDestroysEachElementOnce) {
  TStableVector<std::string, 4> items;
  std::vector<const std::string*> addresses;
  for (int i = 0; i < 20000; ++i) {
    addresses.push_back(&items.emplace_back("item number " + std::to_string(i)));
  }
  ASSERT_EQ(items.size(), 20000u);
  for (size_t i : {size_t{0}, size_t{3}, size_t{4}, size_t{11}, size_t{12}, size_t{19999}}) {
    EXPECT_EQ(&items[i], addresses[i]) << i;
    EXPECT_EQ(items[i], "item number " + std::to_string(i)) << i;
  }
  TStableVector<std::string, 4> moved = std::move(items);
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(&moved[12345], addresses[12345]);
  moved.clear();
  EXPECT_TRUE(moved.empty());
  moved.emplace_back("again");
  EXPECT_EQ(moved[0], "again");
}

// A pool that makes a record, compares it and takes it off again (a sheet's ROW records that
// rows share) does so at every chunk edge: the chunk made for the record stays for the next
// one, at the same place, and no chunk is made twice (the leak check sees one made again).
// Single-element first chunks make edges at 1, 3, 7, ..., and the table of chunks grows past
// its first room on the way.
TEST(StableVector, AnElementTakenOffAtAChunkEdgeLeavesItsChunkForTheNext) {
  TStableVector<std::string, 1> items;
  std::vector<const std::string*> addresses;
  for (size_t i = 0; i < 300; ++i) {
    const std::string* tried = &items.emplace_back("tried " + std::to_string(i));
    items.pop_back();
    addresses.push_back(&items.emplace_back("item " + std::to_string(i)));
    ASSERT_EQ(addresses.back(), tried) << i;
  }
  ASSERT_EQ(items.size(), 300u);
  for (size_t i = 0; i < items.size(); ++i) {
    ASSERT_EQ(&items[i], addresses[i]) << i;
    ASSERT_EQ(items[i], "item " + std::to_string(i)) << i;
  }
  // Emptied by popping, the store keeps its chunks and fills them again in place.
  while (!items.empty()) items.pop_back();
  for (size_t i = 0; i < 300; ++i) ASSERT_EQ(&items.emplace_back("again"), addresses[i]) << i;
  TStableVector<std::string, 1> moved(std::move(items));
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(&moved[299], addresses[299]);
  items.emplace_back("the source grows again from nothing");
  EXPECT_EQ(items[0], "the source grows again from nothing");
}

// The first block is kept in the list itself: it counts, is reached by index and released
// like any other, keeping its place, and a move hands every block over and leaves a list
// that starts again from the first size.
TEST(BulkBlocks, TheFirstBlockIsOneOfTheListLikeTheOthers) {
  TBulkBlocks blocks(64);
  EXPECT_TRUE(blocks.Empty());
  const std::span<std::byte> first = blocks.Add(8);
  ExpectWholeBlockUsable(first);
  EXPECT_EQ(blocks.Count(), 1u);
  EXPECT_EQ(blocks[0].Data(), first.data());
  const std::span<std::byte> second = blocks.Add(8);
  EXPECT_EQ(blocks[1].Data(), second.data());
  EXPECT_GE(second.size(), 128u);

  TBulkBlocks moved(std::move(blocks));
  EXPECT_TRUE(blocks.Empty());
  EXPECT_EQ(blocks.Count(), 0u);
  ASSERT_EQ(moved.Count(), 2u);
  EXPECT_EQ(moved[0].Data(), first.data());
  EXPECT_EQ(moved[1].Data(), second.data());
  EXPECT_LT(blocks.Add(8).size(), 128u);  // the source's sizes start again

  moved.Release(0);
  EXPECT_EQ(moved.Count(), 2u);
  EXPECT_EQ(moved[0].Data(), nullptr);
  EXPECT_EQ(moved[0].Size(), 0u);
  EXPECT_EQ(moved[1].Data(), second.data());
  moved.Clear();
  EXPECT_TRUE(moved.Empty());
  EXPECT_EQ(moved.Add(8).size(), 64u);
}

}  // namespace
}  // namespace moravex
