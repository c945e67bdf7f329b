#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/BulkMemory.h"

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

}  // namespace
}  // namespace moravex
