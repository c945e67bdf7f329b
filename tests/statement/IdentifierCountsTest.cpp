#include "statement/IdentifierCounts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <unordered_map>

namespace moravex {
namespace {

// Each hash's uses are counted on their own, whether it is 0 (the value a free slot holds),
// repeated at once or much later, or lost among many others that make the tables grow or
// that were expected, so the table was sized for them at the start.
TEST(IdentifierCountsTest, CountsEachHashsUsesAsAMapWould) {
  for (size_t expected : {size_t{0}, size_t{300000}}) {
    SCOPED_TRACE(expected);
    TIdentifierCounts counts;
    counts.Expect(expected);
    std::unordered_map<uint32_t, uint32_t> oracle;
    const auto add = [&](uint32_t hash) {
      ASSERT_EQ(counts.Add(hash), ++oracle[hash]) << "hash " << hash;
      ASSERT_EQ(counts.Uses(hash), oracle[hash]) << "hash " << hash;
    };
    for (uint32_t hash : {0u, 0u, 1u, 0xFFFFFFFFu, 1u, 0u, 0xFFFFFFFFu, 1u}) add(hash);
    uint32_t x = 12345;
    for (int i = 0; i < 300000; ++i) {
      x = x * 1664525u + 1013904223u;
      add(i % 7 == 0 ? x % 1000 : x);  // some hashes come back many times, most once
    }
    for (uint32_t hash : {0u, 1u, 0xFFFFFFFFu}) add(hash);

    counts.Clear();
    EXPECT_EQ(counts.Uses(1), 0u);
    EXPECT_EQ(counts.Add(0), 1u);
    EXPECT_EQ(counts.Add(1), 1u);
    EXPECT_EQ(counts.Add(1), 2u);
  }
}

}  // namespace
}  // namespace moravex
