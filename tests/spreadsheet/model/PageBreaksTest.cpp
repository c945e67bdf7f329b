#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "spreadsheet/model/SheetSettings.h"

namespace moravex {
namespace {

// The breaks as the list answered when each went into its sorted place one at a time: a
// break where there is one replaces it.
std::vector<TPageBreak> Reference(const std::vector<TPageBreak>& added) {
  std::vector<TPageBreak> breaks;
  for (const TPageBreak& brk : added) {
    const auto it = std::lower_bound(breaks.begin(), breaks.end(), brk.At,
                                     [](const TPageBreak& b, int32_t v) { return b.At < v; });
    if (it != breaks.end() && it->At == brk.At)
      *it = brk;
    else
      breaks.insert(it, brk);
  }
  return breaks;
}

std::vector<TPageBreak> OneByOne(const std::vector<TPageBreak>& added) {
  std::vector<TPageBreak> breaks;
  for (const TPageBreak& brk : added) TSheetSettings::InsertBreak(breaks, brk);
  return breaks;
}

// The same breaks as a reader adds them, in batches (one per record or element): the first
// cut of them goes in as one batch, the rest as another.
std::vector<TPageBreak> InTwoBatches(const std::vector<TPageBreak>& added, size_t cut) {
  std::vector<TPageBreak> breaks;
  TSheetSettings::InsertBreaks(breaks, {added.begin(), added.begin() + static_cast<ptrdiff_t>(cut)});
  TSheetSettings::InsertBreaks(breaks, {added.begin() + static_cast<ptrdiff_t>(cut), added.end()});
  return breaks;
}

// Every order of a few breaks, two of them at the same row with different spans, so the
// break that comes later in the file is the one that stands.
TEST(PageBreaksTest, EveryOrderGivesTheSortedBreaksWithTheLastOfEachRow) {
  std::vector<TPageBreak> added{{3, 0, 255}, {7, 1, 9}, {3, 2, 8}, {0, 0, 0}, {12, 4, 4}, {7, 1, 9}};
  std::sort(added.begin(), added.end(), [](const TPageBreak& a, const TPageBreak& b) {
    return std::tie(a.At, a.Min, a.Max) < std::tie(b.At, b.Min, b.Max);
  });
  int orders = 0;
  do {
    ++orders;
    const std::vector<TPageBreak> expected = Reference(added);
    ASSERT_EQ(OneByOne(added), expected);
    for (size_t cut = 0; cut <= added.size(); ++cut) ASSERT_EQ(InTwoBatches(added, cut), expected) << "cut " << cut;
  } while (std::next_permutation(added.begin(), added.end(), [](const TPageBreak& a, const TPageBreak& b) {
    return std::tie(a.At, a.Min, a.Max) < std::tie(b.At, b.Min, b.Max);
  }));
  EXPECT_EQ(orders, 360);  // 6! over the two equal breaks
}

// Long runs in order, reversed and shuffled, with many repeated rows.
TEST(PageBreaksTest, LongRunsInAnyOrderMatchTheOneAtATimeList) {
  std::mt19937 random(11);
  for (int run = 0; run < 30; ++run) {
    std::vector<TPageBreak> added;
    const auto rows = static_cast<uint32_t>(5 + run * 7);
    for (int k = 0; k < 300; ++k)
      added.push_back({static_cast<int32_t>(random() % rows), static_cast<int32_t>(random() % 4), k});
    if (run % 3 == 1) std::sort(added.begin(), added.end(), [](auto& a, auto& b) { return a.At < b.At; });
    if (run % 3 == 2) std::sort(added.begin(), added.end(), [](auto& a, auto& b) { return a.At > b.At; });
    const std::vector<TPageBreak> expected = Reference(added);
    ASSERT_EQ(OneByOne(added), expected) << "run " << run;
    ASSERT_EQ(InTwoBatches(added, added.size()), expected) << "run " << run;
    ASSERT_EQ(InTwoBatches(added, random() % added.size()), expected) << "run " << run;
  }
}

}  // namespace
}  // namespace moravex
