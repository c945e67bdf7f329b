#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/TextMap.h"

namespace moravex {
namespace {

u16 Key(int i) { return u"memo " + IntToStr(i); }

// Enough entries for the table to grow many times; every one is still found with its own
// value, and texts that only share a beginning, an empty value or an empty key are entries
// of their own.
TEST(TextMapTest, FindsEveryEntryAfterGrowing) {
  TTextMap map;
  u16v value;
  EXPECT_FALSE(map.Find(u"anything", value));
  constexpr int kEntries = 20000;
  for (int i = 0; i < kEntries; ++i) map.Insert(Key(i), i % 7 == 0 ? u16() : u"payee " + IntToStr(i));
  map.Insert(u"memo", u"short");
  map.Insert(u"", u"empty key");
  EXPECT_EQ(map.Count(), size_t{kEntries + 2});
  for (int i = 0; i < kEntries; ++i) {
    ASSERT_TRUE(map.Find(Key(i), value)) << i;
    EXPECT_EQ(u16(value), i % 7 == 0 ? u16() : u"payee " + IntToStr(i)) << i;
  }
  ASSERT_TRUE(map.Find(u"memo", value));
  EXPECT_EQ(u16(value), u"short");
  ASSERT_TRUE(map.Find(u"", value));
  EXPECT_EQ(u16(value), u"empty key");
  EXPECT_FALSE(map.Contains(u"memo 20000"));
  EXPECT_FALSE(map.Contains(u"memo 1 "));
}

TEST(TextMapTest, FirstValueStaysAndClearEmpties) {
  TTextMap map;
  map.Insert(u"a\xD800", u"first");
  map.Insert(u"a\xD800", u"second");
  u16v value;
  ASSERT_TRUE(map.Find(u"a\xD800", value));
  EXPECT_EQ(u16(value), u"first");
  EXPECT_EQ(map.Count(), 1u);
  map.Clear();
  EXPECT_FALSE(map.Contains(u"a\xD800"));
  EXPECT_EQ(map.Count(), 0u);
  map.Insert(u"b");
  EXPECT_TRUE(map.Contains(u"b"));
}

}  // namespace
}  // namespace moravex
