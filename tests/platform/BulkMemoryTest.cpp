#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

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

}  // namespace
}  // namespace moravex
