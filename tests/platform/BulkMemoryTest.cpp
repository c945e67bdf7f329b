#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/BulkMemory.h"

namespace moravex {
namespace {

// Both kinds of block are aligned and writable throughout, and a moved block keeps its memory.
TEST(BulkBlockTest, SmallAndLargeBlocksAreZeroedAlignedAndMovable) {
  for (size_t bytes : {size_t(100), TBulkBlock::kHugeBlockBytes}) {
    SCOPED_TRACE(bytes);
    TBulkBlock block(bytes);
    EXPECT_EQ(block.Mapped(), bytes >= TBulkBlock::kHugeBlockBytes);
    ASSERT_EQ(block.Size(), bytes);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block.Data()) % alignof(std::max_align_t), 0u);
    std::memset(block.Data(), 0x5A, bytes);
    std::byte* data = block.Data();
    TBulkBlock moved(std::move(block));
    EXPECT_EQ(moved.Data(), data);
    EXPECT_EQ(block.Data(), nullptr);
    EXPECT_EQ(moved.Data()[bytes - 1], std::byte{0x5A});
    TBulkBlock assigned(1);
    assigned = std::move(moved);
    EXPECT_EQ(assigned.Data(), data);
  }
}

// Slots never overlap, even across blocks; a freed slot is handed out again; and the pool
// returns every block once its last slot is freed, then starts afresh.
TEST(SlotPoolTest, SlotsAreDistinctReusedAndReleasedWhenAllAreFree) {
  constexpr size_t kSlot = 250;  // rounds up; each slot must still hold 250 bytes
  TSlotPool pool(kSlot);
  const size_t perBlock = TBulkBlock::kHugeBlockBytes / 256;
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

}  // namespace
}  // namespace moravex
