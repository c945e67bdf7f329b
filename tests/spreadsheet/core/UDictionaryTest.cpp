/*
 * Exercises the hash containers of the spreadsheet core: TuDictionary's bucket sizing and growth,
 * its slot-ordered enumeration and its errors, a case-insensitive comparer under a Turkish default
 * locale, the owning TFVDictionary, HashSet, and the ordinal and ASCII-folding comparers. Growth
 * is observed from outside by recording BucketCount after each Add. Ownership is observed through
 * a counter that TCounted raises when constructed and lowers when destroyed. The locale test
 * changes the global ICU default and sets it back at its end.
 */
#include <gtest/gtest.h>

#include <memory>

#include <unicode/locid.h>
#include <vector>

#include "spreadsheet/core/StringComparers.h"
#include "spreadsheet/core/UDictionary.h"

namespace moravex {
namespace {

TEST(TuDictionaryTest, BucketCountsAndGrowth) {
  // Below the minimum of 17 the result is raised to 17. Otherwise it is count * 1.5 + 1, with
  // halves rounded to even: 100 gives 151 and 11 gives 17.5, then 18.
  EXPECT_EQ(TuBaseDictionary::CalcPrime(0), 17);
  EXPECT_EQ(TuBaseDictionary::CalcPrime(10), 17);
  EXPECT_EQ(TuBaseDictionary::CalcPrime(11), 18);  // 17.5 rounds to even
  EXPECT_EQ(TuBaseDictionary::CalcPrime(100), 151);
  TuDictionary<int, int> map;
  std::vector<int> counts{map.BucketCount()};
  // BucketCount is recorded at each change. The 17th Add still fits, so growth starts with the
  // 18th.
  for (int k = 0; k < 100; ++k) {
    map.Add(k, k);
    if (map.BucketCount() != counts.back()) counts.push_back(map.BucketCount());
    if (k == 16) {
      EXPECT_EQ(map.BucketCount(), 17);  // 17 entries fit
    }
  }
  // Each step matches CalcPrime of the previous count: 17 * 1.5 + 1 = 26.5 rounds to 26, and 61 *
  // 1.5 + 1 = 92.5 rounds to 92.
  EXPECT_EQ(counts, (std::vector<int>{17, 26, 40, 61, 92, 139}));
  for (int k = 0; k < 100; ++k) ASSERT_EQ(map.GetItem(k), k);
  // A capacity passed to the constructor also goes through CalcPrime.
  EXPECT_EQ((TuDictionary<int, int>(100).BucketCount()), 151);
}

TEST(TuDictionaryTest, EnumerationFollowsSlotsAndReusesTheFreedSlot) {
  TuDictionary<u16, int> map;
  map.Add(u"a", 1);
  map.Add(u"b", 2);
  map.Add(u"c", 3);
  // Removing "b" frees its slot, and removing a missing key does nothing. "d" then takes the freed
  // slot, so keys and values both enumerate as a, d, c.
  map.Remove(u"b");
  map.Remove(u"missing");
  map.Add(u"d", 4);
  EXPECT_EQ(map.KeysToArray(), (std::vector<u16>{u"a", u"d", u"c"}));
  std::vector<int> values;
  for (auto e = map.Values().GetEnumerator(); e.MoveNext();) values.push_back(e.GetCurrent());
  EXPECT_EQ(values, (std::vector<int>{1, 4, 3}));
  EXPECT_EQ(map.ValuesToArray(), (std::vector<int>{1, 4, 3}));
  // Growth keeps slots, so the order survives it.
  for (int k = 0; k < 40; ++k) {
    u16 key = u"k";
    key.push_back(static_cast<char16_t>(u'A' + k));
    map.Add(key, k);
  }
  EXPECT_EQ(map.KeysToArray()[1], u"d");
  EXPECT_EQ(map.Count(), 43);
}

TEST(TuDictionaryTest, ErrorsAndMissingKeys) {
  TuDictionary<u16, int> map;
  map.Add(u"x", 1);
  // A duplicate Add throws and keeps the first value, and GetItem on a missing key throws too.
  try {
    map.Add(u"x", 2);
    FAIL();
  } catch (const ERunTimeError& e) {
    EXPECT_STREQ(e.what(), "Duplicated key in uDictionary");
  }
  EXPECT_EQ(map.GetItem(u"x"), 1);
  try {
    map.GetItem(u"y");
    FAIL();
  } catch (const ERunTimeError& e) {
    EXPECT_STREQ(e.what(), "Key not found in uDictionary");
  }
  int value = 99;
  // TryGetValue returns false and overwrites the out value with the default 0.
  EXPECT_FALSE(map.TryGetValue(u"y", value));
  EXPECT_EQ(value, 0);
  // SetItem overwrites an existing key without adding an entry.
  map.SetItem(u"x", 5);
  EXPECT_EQ(map.GetItem(u"x"), 5);
  EXPECT_EQ(map.Count(), 1);
}

TEST(TuDictionaryTest, CaseInsensitiveMapKeepsTheLatestSpelling) {
  // Under a Turkish default locale a locale-aware lower-casing maps "I" to dotless "ı".
  const icu::Locale saved = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
  // SetItem with "ABC" finds the entry added as "abc", replaces its value and keeps the new
  // spelling as the key.
  TuDictionary<u16, u16> types(&StringComparer::OrdinalIgnoreCase());
  types.Add(u"abc", u"first");
  types.SetItem(u"ABC", u"second");
  ASSERT_EQ(types.Count(), 1);
  EXPECT_EQ(types.KeysToArray()[0], u"ABC");
  // Package part names meet whatever the user's locale: no dotless-i mapping.
  types.Add(u"/xl/BIN/x.bin", u"bin");
  EXPECT_TRUE(types.ContainsKey(u"/xl/bin/X.BIN"));
  EXPECT_EQ(HashCoder::HashCaseInsensitive(u"BIN"), HashCoder::Hash(u"bin"));
  // Restores the saved default so later tests do not run under Turkish.
  icu::Locale::setDefault(saved, status);
}

// Holds a reference to the caller's counter, so live instances can be counted after the dictionary
// is gone.
struct TCounted {
  explicit TCounted(int& alive) : Alive(alive) { ++Alive; }
  ~TCounted() { --Alive; }
  int& Alive;
};

TEST(TFVDictionaryTest, OwnsValuesUntilTheyLeave) {
  int alive = 0;
  {
    TFVDictionary<int, TCounted> map;
    // The dictionary owns its values: Remove and SetItem destroy the value they drop, so 29 remain
    // after removing 3 and replacing 4.
    for (int k = 0; k < 30; ++k) map.Add(k, std::make_unique<TCounted>(alive));
    EXPECT_THROW(map.Add(3, std::make_unique<TCounted>(alive)), ERunTimeError);
    EXPECT_EQ(alive, 30);  // the rejected value went with its unique_ptr
    map.Remove(3);
    map.SetItem(4, std::make_unique<TCounted>(alive));
    EXPECT_EQ(alive, 29);
    TCounted* same = map.GetItem(5);
    map.SetItem(5, std::unique_ptr<TCounted>(same));  // storing the same object keeps it
    EXPECT_EQ(alive, 29);
    // Clear destroys every value and returns to 17 buckets; the value added afterwards goes with
    // the dictionary.
    map.Clear();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(map.BucketCount(), 17);
    map.Add(1, std::make_unique<TCounted>(alive));
  }
  EXPECT_EQ(alive, 0);
}

TEST(HashSetTest, AddTwiceCountsOnce) {
  // A value added twice is stored once, and removing an absent value does nothing.
  HashSet<int> visited;
  visited.Add(7);
  visited.Add(7);
  EXPECT_EQ(visited.Count(), 1);
  visited.Remove(8);
  visited.Remove(7);
  EXPECT_FALSE(visited.Contains(7));
}

TEST(StringComparersTest, OrdinalAndAsciiFolding) {
  const auto& ordinal = TVadStringComparer::Ordinal();
  // The ordinal comparer returns the difference of the first differing units ("a" minus "A" is
  // 32), and -1 when the first text is a prefix of the second.
  EXPECT_EQ(ordinal.Compare(u"a", u"A"), 32);
  EXPECT_EQ(ordinal.Compare(u"ab", u"abc"), -1);
  EXPECT_LT(ordinal.Compare(u"\u0100", u"a"), 0);  // little-endian byte order, not code points
  // TVadIStringComparer folds case for equality and hashing, surrogate pairs included.
  // TCaseInsensitiveStringComparer folds only ASCII, so ä and Ä differ, and it hashes the empty
  // text to 0.
  EXPECT_TRUE(TVadIStringComparer::Ordinal().Equals(u"ABC", u"abc"));
  EXPECT_EQ(TVadIStringComparer::Ordinal().GetHashCode(u"ABC"), TVadIStringComparer::Ordinal().GetHashCode(u"abc"));
  EXPECT_TRUE(TVadIStringComparer::Ordinal().Equals(u"\U00010400", u"\U00010428"));  // Deseret pair
  const auto& ascii = TCaseInsensitiveStringComparer::Instance();
  EXPECT_TRUE(ascii.Equals(u"Sheet1", u"SHEET1"));
  EXPECT_FALSE(ascii.Equals(u"\u00E4", u"\u00C4"));
  EXPECT_LT(ascii.Compare(u"", u"a"), 0);
  TCaseInsensitiveHashtableStrInt sheets;
  sheets.Add(u"Data", 1);
  EXPECT_EQ(sheets.GetItem(u"DATA"), 1);
  EXPECT_EQ(ascii.GetHashCode(u""), 0);
}

}  // namespace
}  // namespace moravex
