// The open-addressing core under the flat hash tables: every entry found again after many
// doublings, whatever its hashes have in common, and nothing found that was not entered.
#include "platform/OpenTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace moravex {
namespace {

// An entry is its key (never 0, which marks a free slot) and a hash chosen by the test.
struct TKeySlot {
  uint64_t Key = 0;
  uint64_t KeyHash = 0;
  bool Free() const { return Key == 0; }
  uint64_t Hash() const { return KeyHash; }
};

// Enters key under hash; true when it was new.
bool Enter(TOpenTable<TKeySlot>& table, uint64_t key, uint64_t hash) {
  table.ReserveOne();
  TKeySlot& slot = table.Probe(hash, [key](const TKeySlot& s) { return s.Key == key; });
  if (!slot.Free()) return false;
  slot = {key, hash};
  table.Filled();
  return true;
}
bool Has(const TOpenTable<TKeySlot>& table, uint64_t key, uint64_t hash) {
  return table.Find(hash, [key](const TKeySlot& s) { return s.Key == key; }) != nullptr;
}

TEST(OpenTableTest, FindsEveryEntryWhateverItsHashesShare) {
  const struct {
    const char* name;
    std::function<uint64_t(uint64_t)> hash;
    uint64_t entries;
  } cases[] = {
      {"spread hashes", [](uint64_t k) { return k * 0xD6E8FEB86659FD93ull; }, 20000},
      {"only the high bits differ", [](uint64_t k) { return k << 40; }, 5000},
      {"only the low bits differ", [](uint64_t k) { return k; }, 5000},
      {"every hash the same", [](uint64_t) { return uint64_t{42}; }, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOpenTable<TKeySlot> table;
    EXPECT_FALSE(Has(table, 1, c.hash(1)));
    for (uint64_t k = 1; k <= c.entries; ++k) ASSERT_TRUE(Enter(table, k, c.hash(k))) << k;
    EXPECT_FALSE(Enter(table, 7, c.hash(7)));  // entered once only
    EXPECT_EQ(table.Count(), c.entries);
    for (uint64_t k = 1; k <= c.entries; ++k) ASSERT_TRUE(Has(table, k, c.hash(k))) << k;
    EXPECT_FALSE(Has(table, c.entries + 1, c.hash(c.entries + 1)));
    table.Clear();
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_FALSE(Has(table, 1, c.hash(1)));
    EXPECT_TRUE(Enter(table, 1, c.hash(1)));
  }
}

// A reservation sizes the table once for what is to come: the entries already in it are moved
// along, and as many entries as were reserved then go in without the table growing again.
TEST(OpenTableTest, ReserveMakesRoomForTheEntriesToCome) {
  const auto hash = [](uint64_t k) { return k * 0xD6E8FEB86659FD93ull; };
  TOpenTable<TKeySlot> table;
  for (uint64_t k = 1; k <= 100; ++k) ASSERT_TRUE(Enter(table, k, hash(k)));
  table.Reserve(5000);
  const size_t slots = table.SlotCount();
  EXPECT_GE(slots, 10000u);
  EXPECT_LT(slots, 20000u);  // no more than the next power of two
  for (uint64_t k = 1; k <= 100; ++k) ASSERT_TRUE(Has(table, k, hash(k))) << k;
  table.Reserve(10);  // never shrinks
  EXPECT_EQ(table.SlotCount(), slots);
  const uint64_t room = slots / 2;  // at most half full
  for (uint64_t k = 101; k <= room; ++k) ASSERT_TRUE(Enter(table, k, hash(k))) << k;
  EXPECT_EQ(table.SlotCount(), slots);
  EXPECT_TRUE(Enter(table, room + 1, hash(room + 1)));
  EXPECT_GT(table.SlotCount(), slots);  // past its room it grows as before
  for (uint64_t k = 1; k <= room + 1; ++k) ASSERT_TRUE(Has(table, k, hash(k))) << k;
}

// Sized closely for a known count, the table takes a third more slots than entries, not the
// next power of two past twice as many; every entry is found again, whether the hashes spread
// or pile up at the array's end and wrap around to its start, and past the count it grows.
TEST(OpenTableTest, ACloseReservationHoldsItsEntriesInAThirdMoreSlots) {
  const struct {
    const char* name;
    std::function<uint64_t(uint64_t)> hash;
  } cases[] = {
      {"spread hashes", [](uint64_t k) { return k * 0xD6E8FEB86659FD93ull; }},
      // The hash whose product is all ones starts at the last slot, so the run wraps.
      {"every hash the same, placed last", [](uint64_t) { return uint64_t{0x0E217C1E66C88CC3ull}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t entries = 3000;
    TOpenTable<TKeySlot> table;
    table.ReserveClosely(entries);
    const size_t slots = table.SlotCount();
    EXPECT_EQ(slots, entries + (entries + 2) / 3);
    for (uint64_t k = 1; k <= entries; ++k) ASSERT_TRUE(Enter(table, k, c.hash(k))) << k;
    EXPECT_EQ(table.SlotCount(), slots);
    for (uint64_t k = 1; k <= entries; ++k) ASSERT_TRUE(Has(table, k, c.hash(k))) << k;
    EXPECT_FALSE(Has(table, entries + 1, c.hash(entries + 1)));
    EXPECT_TRUE(Enter(table, entries + 1, c.hash(entries + 1)));
    EXPECT_GT(table.SlotCount(), slots);
    for (uint64_t k = 1; k <= entries + 1; ++k) ASSERT_TRUE(Has(table, k, c.hash(k))) << k;
  }
}

}  // namespace
}  // namespace moravex
