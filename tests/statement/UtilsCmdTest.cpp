/*
 * Tests three helpers: mymaxint returns the larger of two ints, iif returns one of two texts by a
 * flag, and join puts a separator between items only, optionally passing each item through a
 * transform. Table cases run in loops with EXPECT, so every failing case is reported.
 */
#include "statement/utils_cmd.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace moravex {
namespace {

TEST(MyMaxIntTest, GivesTheLargerOfTwo) {
  struct TCase {
    int A, B, Max;
  };
  // Both orders of INT_MIN and INT_MAX check the ends of int's range, where the difference of the
  // two would overflow.
  const TCase cases[] = {
      {3, 5, 5}, {5, 3, 5}, {-2, -2, -2}, {INT_MIN, INT_MAX, INT_MAX}, {INT_MAX, INT_MIN, INT_MAX}};
  for (const TCase& c : cases) EXPECT_EQ(mymaxint(c.A, c.B), c.Max) << c.A << ", " << c.B;
}

TEST(IifTest, ChoosesByTheCondition) {
  EXPECT_EQ(iif(true, u"credit", u"debit"), u"credit");
  EXPECT_EQ(iif(false, u"credit", u"debit"), u"debit");
  // The chosen text is copied whole, embedded characters and all.
  EXPECT_EQ(iif(false, u"", u16(u"a\0b", 3)), u16(u"a\0b", 3));
}

TEST(JoinTest, PutsTheSeparatorBetweenItemsOnly) {
  struct TCase {
    std::vector<u16> Items;
    u16 Joined;
  };
  // Empty items still get separators: two empty items join to just ", ".
  const TCase cases[] = {
      {{u"a", u"b", u"c"}, u"a, b, c"}, {{}, u""}, {{u"a"}, u"a"}, {{u"", u""}, u", "},
      {{u"", u"b", u""}, u", b, "},
  };
  // The expected text is converted to UTF-8 for the failure message.
  for (const TCase& c : cases)
    EXPECT_EQ(join(u", ", TStringList(c.Items)), c.Joined) << Utf16ToUtf8(c.Joined);
}

TEST(JoinTest, PassesEachItemButNotTheSeparatorThroughTheTransform) {
  const TStringList list({u"a", u"b", u"c"});
  const TTextTransform upper = [](u16v s) { return UpperCase(s); };
  EXPECT_EQ(join(u", ", list, upper), u"A, B, C");
  // The separator is left alone even when the transform would change it.
  EXPECT_EQ(join(u"x", list, upper), u"AxBxC");
  // The call counter shows that an empty list never calls the transform.
  int calls = 0;
  const TTextTransform counting = [&calls](u16v s) {
    ++calls;
    return u16(s);
  };
  EXPECT_EQ(join(u"-", TStringList(), counting), u"");
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace moravex
