/*
 * Checks that TRleList, given runs of column values in any order through Add, ends up holding
 * exactly the runs a plain column-by-column array shows after the same adds. Describe turns the
 * list into text and Oracle builds the expected text the same way, so one string comparison checks
 * every case. TValueRun carries the value that both compare and that the list copies through
 * Clone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "spreadsheet/model/RleList.h"

namespace moravex {
namespace {

// A run carrying one number, as a column's width is carried.
class TValueRun : public TRleItem {
 public:
  TValueRun(int32_t first, int32_t last, int value) : TRleItem(first, last), Value(value) {}
  // Runs are equal when their values match, which is what lets neighbouring runs of one value
  // join.
  bool IsEqual(const TRleItem& other) const override { return static_cast<const TValueRun&>(other).Value == Value; }
  std::unique_ptr<TRleItem> Clone() const override { return std::make_unique<TValueRun>(*this); }
  int Value;
};

// The runs as "first-last:value" pieces.
std::string Describe(const TRleList& list) {
  std::string s;
  for (int32_t i = 0; i < list.Get_Count(); ++i) {
    const auto& r = static_cast<const TValueRun&>(*list.AtPos(i));
    s += std::to_string(r.FirstCol) + "-" + std::to_string(r.LastCol) + ":" + std::to_string(r.Value) + " ";
  }
  return s;
}

// The same adds on a plain column-by-column array (-1: no run), read back as the longest
// runs of equal values: what the list must hold whatever the order the runs came in.
std::string Oracle(const std::vector<TValueRun>& adds, int32_t maxCol) {
  // Test values are 0-3, so -1 can never be mistaken for a run.
  std::vector<int> columns(static_cast<size_t>(maxCol) + 1, -1);
  // Each add is clipped to 0..maxCol: {-5,3} fills columns 0-3 and {38,60} fills 38-40.
  for (const TValueRun& a : adds)
    for (int32_t c = std::max(a.FirstCol, 0); c <= std::min(a.LastCol, maxCol); ++c) columns[static_cast<size_t>(c)] = a.Value;
  std::string s;
  // The scan widens each piece while the next column holds the same value, so columns 0-4 and 5-9
  // both holding 1 give "0-9:1"; unset stretches print nothing.
  for (int32_t c = 0; c <= maxCol;) {
    int32_t end = c;
    while (end < maxCol && columns[static_cast<size_t>(end) + 1] == columns[static_cast<size_t>(c)]) ++end;
    if (columns[static_cast<size_t>(c)] >= 0)
      s += std::to_string(c) + "-" + std::to_string(end) + ":" + std::to_string(columns[static_cast<size_t>(c)]) + " ";
    c = end + 1;
  }
  return s;
}

TEST(RleList, RunsAddedInAnyOrderCoverTheColumnsAsTheLastAddGaveThem) {
  constexpr int32_t kMaxCol = 40;
  struct TCase {
    const char* Name;
    std::vector<TValueRun> Adds;
  };
  std::vector<TCase> cases = {
      {"one column at a time, in order", {}},
      {"inside one run: both ends survive", {{0, 30, 1}, {10, 12, 2}}},
      {"over the end of one and the start of the next", {{0, 9, 1}, {10, 19, 2}, {20, 29, 3}, {5, 24, 4}}},
      {"swallowing several whole runs", {{2, 3, 1}, {5, 6, 2}, {8, 9, 3}, {1, 10, 4}}},
      {"equal neighbours merge", {{0, 4, 1}, {10, 14, 1}, {5, 9, 1}}},
      {"clipped at the last column and below 0", {{-5, 3, 1}, {38, 60, 2}}},
      {"the same column again", {{7, 7, 1}, {7, 7, 2}, {7, 7, 1}}},
      {"a pseudo-random mix", {}},
  };
  // Values c % 3 never repeat in neighbouring columns, so the list must keep 41 one-column runs.
  for (int32_t c = 0; c <= kMaxCol; ++c) cases[0].Adds.push_back({c, c, c % 3});
  uint32_t seed = 7;
  for (int i = 0; i < 300; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // The starting column falls in -2..41, so some runs start below column 0 or end past column
    // 40; widths are 0-8 and values 0-3.
    const auto first = static_cast<int32_t>(seed >> 8) % (kMaxCol + 4) - 2;
    const auto width = static_cast<int32_t>(seed >> 20) % 9;
    cases.back().Adds.push_back({first, first + width, static_cast<int>(seed >> 28) % 4});
  }
  for (const TCase& c : cases) {
    TRleList list(kMaxCol);
    // Each run goes into the list as a fresh copy from Clone.
    for (const TValueRun& a : c.Adds) list.Add(a.Clone());
    EXPECT_EQ(Describe(list), Oracle(c.Adds, kMaxCol)) << c.Name;
  }
}

}  // namespace
}  // namespace moravex
