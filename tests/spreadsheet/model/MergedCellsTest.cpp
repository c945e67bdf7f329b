#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ReferenceMergedCells.h"
#include "spreadsheet/model/SheetSettings.h"

namespace moravex {
namespace {

using reference::TReferenceMerged;
using reference::Text;
using reference::Texts;

TXlsCellRange Area(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  return TXlsCellRange::Create(top, left, bottom, right);
}

TEST(MergedCellsTest, KeepsTheOrderAndTheUnionsOfOverlappingTouchingAndRepeatedAreas) {
  struct Case {
    const char* name;
    std::vector<TXlsCellRange> added;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"touching areas stay apart", {Area(0, 0, 1, 1), Area(0, 2, 1, 3), Area(2, 0, 3, 1)},
       {"0,0:1,1", "0,2:1,3", "2,0:3,1"}},
      {"a repeated area moves to the end", {Area(0, 0, 1, 1), Area(5, 5, 6, 6), Area(0, 0, 1, 1)},
       {"5,5:6,6", "0,0:1,1"}},
      {"an overlap stands as the union, last", {Area(0, 0, 2, 2), Area(9, 9, 9, 10), Area(2, 2, 4, 3)},
       {"9,9:9,10", "0,0:4,3"}},
      {"a union that reaches a third area takes it in", {Area(0, 0, 3, 0), Area(3, 2, 3, 3), Area(0, 0, 0, 2)},
       {"0,0:3,3"}},
      {"an area inside a stored one gives the stored bounds", {Area(0, 0, 9, 9), Area(1, 1, 8, 8), Area(20, 0, 20, 1)},
       {"0,0:9,9", "20,0:20,1"}},
      {"reversed corners are put in order", {Area(3, 4, 1, 2)}, {"1,2:3,4"}},
      {"a one-cell area is no merge", {Area(2, 2, 2, 2), Area(0, 0, 0, 1), Area(0, 0, 0, 0)}, {"0,0:0,1"}},
  };
  for (const Case& c : cases) {
    TMergedCells merged;
    for (const TXlsCellRange& a : c.added) merged.Merge(a);
    EXPECT_EQ(Texts(merged), c.expected) << c.name;
  }
}

// Many random edits on a small grid, so that areas overlap, touch and repeat often; after
// each one the list answers exactly what the reference does.
TEST(MergedCellsTest, AnswersAsTheOneByOneCheckOnRandomEdits) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    const int32_t side = 4 + static_cast<int32_t>(seed % 20);
    const auto coord = [&] { return static_cast<int32_t>(random() % static_cast<uint32_t>(side)); };
    const auto span = [&] { return static_cast<int32_t>(random() % 4 == 0 ? random() % 8 : random() % 3); };
    TMergedCells merged;
    TReferenceMerged reference;
    for (int step = 0; step < 400; ++step) {
      const uint32_t what = random() % 100;
      if (what < 80) {
        const int32_t t = coord(), l = coord();
        TXlsCellRange a = Area(t, l, t + span(), l + span());
        if (random() % 8 == 0) std::swap(a.Top, a.Bottom);
        merged.Merge(a);
        reference.Merge(a);
      } else if (what < 90 && !reference.Areas().empty()) {
        // Mostly an area that is there, sometimes one that is not.
        TXlsCellRange a = reference.Areas()[random() % reference.Areas().size()];
        if (random() % 3 == 0) ++a.Bottom;
        ASSERT_EQ(merged.UnMerge(a), reference.UnMerge(a)) << "seed " << seed << " step " << step;
      } else if (what < 99) {
        const int32_t t = coord(), l = coord();
        const TXlsCellRange r = Area(t, l, t + coord() / 2, l + coord() / 2);
        merged.UnMergeAllInRange(r);
        reference.UnMergeAllInRange(r);
      } else {
        merged.Clear();
        reference = TReferenceMerged();
      }
      ASSERT_EQ(Texts(merged), reference.Texts()) << "seed " << seed << " step " << step;
      const int32_t row = coord(), col = coord();
      const auto ours = merged.AreaOf(row, col);
      const TXlsCellRange* theirs = reference.AreaOf(row, col);
      ASSERT_EQ(ours.has_value(), theirs != nullptr) << "seed " << seed << " step " << step;
      if (theirs != nullptr) {
        EXPECT_EQ(Text(*ours), Text(*theirs));
      }
    }
  }
}

// Areas of every size over the whole grid, the way a large sheet gives them: wide and tall
// ones among small ones, at both ends of the coordinates.
TEST(MergedCellsTest, AnswersAsTheOneByOneCheckOnAreasOfEverySize) {
  std::mt19937 random(7);
  const auto extent = [&](int32_t limit) {
    const int32_t bits = static_cast<int32_t>(random() % 21);
    return std::min(limit, static_cast<int32_t>(random() % (1u << bits)));
  };
  TMergedCells merged;
  TReferenceMerged reference;
  for (int step = 0; step < 3000; ++step) {
    const int32_t t = extent(1048575), l = extent(16383);
    const TXlsCellRange a = Area(t, l, std::min(1048575, t + extent(1 << 20)), std::min(16383, l + extent(1 << 14)));
    merged.Merge(a);
    reference.Merge(a);
  }
  ASSERT_EQ(Texts(merged), reference.Texts());
}

// Long thin areas across a field crowded with small ones: the search reads the small areas'
// tiles by the band of rows or columns the long area spans, both ways and at the band's edges.
TEST(MergedCellsTest, AnswersAsTheOneByOneCheckOnLongAreasAcrossManySmallOnes) {
  std::mt19937 random(11);
  const auto pick = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
  TMergedCells merged;
  TReferenceMerged reference;
  const auto both = [&](const TXlsCellRange& a) {
    merged.Merge(a);
    reference.Merge(a);
  };
  for (int k = 0; k < 1500; ++k) {
    const int32_t t = pick(400), l = pick(400);
    both(Area(t, l, t + pick(2), l + 1));
  }
  for (int step = 0; step < 400; ++step) {
    const int32_t at = pick(420), from = pick(300), length = 50 + pick(2000), thick = pick(2);
    if (step % 2 == 0)
      both(Area(from, at, from + length, at + thick));
    else
      both(Area(at, from, at + thick, from + length));
    const int32_t t = pick(400), l = pick(400);
    both(Area(t, l, t + 1, l + pick(2)));
    ASSERT_EQ(Texts(merged), reference.Texts()) << "step " << step;
  }
}

}  // namespace
}  // namespace moravex
