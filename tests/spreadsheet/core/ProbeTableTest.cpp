#include <gtest/gtest.h>

#include <map>
#include <random>

#include "spreadsheet/core/ProbeTable.h"

namespace moravex {
namespace {

// An entry is a key; the test chooses its hash, so that keys may share hashes and home
// slots as much as it likes.
struct TKeySlot {
  size_t Hash = 0;
  int32_t Key = -1;
  bool Free() const { return Key < 0; }
};

struct TSameKey {
  int32_t Key;
  bool operator()(const TKeySlot& s) const { return s.Key == Key; }
};

class TKeyTable {
 public:
  explicit TKeyTable(size_t (*hashOf)(int32_t)) : FHashOf(hashOf) {}

  bool Add(int32_t key) {
    const size_t hash = FHashOf(key);
    const auto [slot, added] = FTable.Emplace(hash, TSameKey{key});
    if (added) *slot = TKeySlot{hash, key};
    return added;
  }
  bool Has(int32_t key) { return FTable.Find(FHashOf(key), TSameKey{key}) != nullptr; }
  bool Remove(int32_t key) {
    TKeySlot* slot = FTable.Find(FHashOf(key), TSameKey{key});
    if (slot == nullptr) return false;
    FTable.Erase(slot);
    return true;
  }
  TProbeTable<TKeySlot>& Table() { return FTable; }

 private:
  size_t (*FHashOf)(int32_t);
  TProbeTable<TKeySlot> FTable;
};

// Random adds and removes against a map: after every step each key of the range is found
// exactly when the map holds it. With few distinct hashes the probe groups run long, wrap
// past the end of the array and a remove in their middle must move the rest back; with
// spread hashes the table grows many times.
TEST(ProbeTableTest, FindsExactlyWhatItHoldsThroughAddsRemovesAndGrowth) {
  struct Case {
    const char* what;
    size_t (*hashOf)(int32_t);
    int32_t keys;
  };
  const Case cases[] = {
      {"one hash for all", [](int32_t) -> size_t { return 7; }, 40},
      {"five hashes", [](int32_t k) -> size_t { return static_cast<size_t>(k % 5) * 0x1234567ull; }, 200},
      {"spread", [](int32_t k) -> size_t { return static_cast<size_t>(k) * 0x9E3779B97F4A7C15ull + 1; }, 1500},
  };
  for (const Case& c : cases) {
    TKeyTable table(c.hashOf);
    std::map<int32_t, bool> held;
    std::mt19937 random(12345);
    for (int step = 0; step < 6 * c.keys; ++step) {
      const int32_t key = static_cast<int32_t>(random() % static_cast<uint32_t>(c.keys));
      // Adds outweigh removes early, so the table fills and grows; later they balance.
      const bool add = random() % 3 != 0 || step < c.keys;
      if (add)
        ASSERT_EQ(table.Add(key), !held[key]) << c.what << " add " << key;
      else
        ASSERT_EQ(table.Remove(key), held[key]) << c.what << " remove " << key;
      held[key] = add;
      if (step % (c.keys / 20 + 1) != 0) continue;
      size_t count = 0;
      for (int32_t k = 0; k < c.keys; ++k) {
        ASSERT_EQ(table.Has(k), held[k]) << c.what << " key " << k << " after step " << step;
        count += held[k] ? 1 : 0;
      }
      ASSERT_EQ(table.Table().Count(), count) << c.what;
    }
  }
}

// A group of one hash that runs past the end of the array and back to its start: removing
// its first entries must move those after the wrap back, or they are lost.
TEST(ProbeTableTest, RemoveMovesBackAGroupThatWrapsPastTheEnd) {
  // The first table has 16 slots, the home slot being the top 4 bits of the product: a hash
  // whose home is the last slot.
  size_t lastHome = 0;
  for (size_t h = 1; h < 100000; ++h)
    if (((uint64_t{h} * 0x9E3779B97F4A7C15ull) >> 60) == 15) {
      lastHome = h;
      break;
    }
  ASSERT_NE(lastHome, 0u);
  static size_t shared;
  shared = lastHome;
  TKeyTable table([](int32_t) { return shared; });
  for (int32_t k = 0; k < 5; ++k) ASSERT_TRUE(table.Add(k));
  EXPECT_EQ(table.Table().Slots().size(), 16u);
  EXPECT_EQ(table.Table().Slots()[15].Key, 0);
  EXPECT_EQ(table.Table().Slots()[0].Key, 1);
  ASSERT_TRUE(table.Remove(0));
  ASSERT_TRUE(table.Remove(2));
  for (int32_t k : {1, 3, 4}) EXPECT_TRUE(table.Has(k)) << k;
  EXPECT_FALSE(table.Has(0));
  EXPECT_FALSE(table.Has(2));
  EXPECT_EQ(table.Table().Slots()[15].Key, 1);
  table.Table().Clear();
  EXPECT_EQ(table.Table().Count(), 0u);
  EXPECT_FALSE(table.Has(1));
  EXPECT_TRUE(table.Add(1));
}

}  // namespace
}  // namespace moravex
