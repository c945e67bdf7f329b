#include "spreadsheet/core/RichString.h"

#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "tests/spreadsheet/core/FontTableWorkbook.h"
#include "tests/spreadsheet/core/RichStringPrinter.h"

namespace moravex {
namespace {

using testing_support::FontTableWorkbook;

TVadFont Font(const char16_t* name) {
  TVadFont f = TVadFont::Create();
  f.Name = name;
  return f;
}
const TVadFont A = Font(u"A"), B = Font(u"B"), C = Font(u"C");

TRichString Rich(const char16_t* text, std::vector<TRTFRun> runs) {
  return TRichString::CreateWithoutCopy(text, std::move(runs));
}

std::string Show(const TRichString& r) {
  std::string s = Utf16ToUtf8(r.ToString());
  for (const TRTFRun& run : r.GetRuns())
    s += " (" + std::to_string(run.FirstChar) + "," + Utf16ToUtf8(run.Font.Name) + ")";
  return s;
}

TEST(RichStringTest, Biff8RunBytes) {
  FontTableWorkbook wb;
  wb.Fonts = {A, B, C};
  // Seven bytes make one run; the stray bytes are no run. File order is kept.
  const uint8_t bytes[] = {3, 1, 2, 0, 1, 0, 1};
  EXPECT_EQ(Show(TRichString::CreateFromBiff8(u"x", bytes, &wb)), "x (259,C)");
  const uint8_t two[] = {5, 0, 1, 0, 2, 0, 0, 0};
  EXPECT_EQ(Show(TRichString::CreateFromBiff8(u"abcdef", two, &wb)), "abcdef (5,B) (2,A)");
  EXPECT_EQ(TRichString::CreateFromBiff8(u"x", {}, &wb).Get_RTFRunCount(), 0);
  // Without a workbook the fonts are unknown, the positions are still read.
  EXPECT_TRUE(TRichString::CreateFromBiff8(u"x", two, nullptr).RTFRun(0).Font.IsNull());

  // Writing sorts, keeps one run per character and adds the fonts to the workbook.
  FontTableWorkbook out;
  out.Fonts = {C};
  const TRTFRun runs[] = {{7, A}, {5, B}, {5, C}, {0x10002, A}};
  const std::vector<uint8_t> raw = TRTFRun::ToRawByteArray(&out, runs);
  // Of the two runs at 5 the one given last stays; positions keep their low 16 bits.
  EXPECT_EQ(raw, (std::vector<uint8_t>{5, 0, 0, 0, 7, 0, 1, 0, 2, 0, 1, 0}));
  EXPECT_EQ(out.Fonts.size(), 2u);
  EXPECT_TRUE(TRTFRun::ToRawByteArray(&out, {}).empty());
}

TEST(RichStringTest, Substring) {
  const TRichString src = Rich(u"abcdef", {{0, A}, {2, B}, {4, C}});
  const struct {
    const char16_t* Sub;
    int32_t Start;
    const char* Expected;
  } cases[] = {
      {u"cde", 2, "cde (0,B) (2,C)"},  // a run at the start is copied, not carried
      {u"de", 3, "de (0,B) (1,C)"},    // the run in force at the start carries over
      {u"f", 5, "f (0,C)"},           {u"ab", 0, "ab (0,A)"}, {u"", 6, " (0,C)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Show(TRichString::CreateSubstring(c.Sub, src, c.Start)), c.Expected);
  EXPECT_EQ(Show(TRichString::CreateSubstring(u"bc", Rich(u"abcd", {{3, A}}), 1)), "bc");
}

TEST(RichStringTest, Replace) {
  const struct {
    TRichString Source;
    const char16_t *Old, *New;
    bool IgnoreCase;
    const char* Expected;
  } cases[] = {
      {Rich(u"abc", {{1, A}, {2, B}}), u"b", u"XY", false, "aXYc (1,A) (3,B)"},
      // The run at 2 began inside the occurrence; the run at 3 lands on 1 and replaces (1,A).
      {Rich(u"abcd", {{1, A}, {2, B}, {3, C}}), u"bc", u"", false, "ad (1,C)"},
      {Rich(u"xabcx", {}), u"ABC", u"-", true, "x-x"},
      {Rich(u"xAbCx", {{1, A}}), u"abc", u"yy", true, "xyyx (1,A)"},
      {Rich(u"xabcx", {}), u"ABC", u"-", false, "xabcx"},
      {Rich(u"aaaa", {{2, A}}), u"a", u"bb", false, "bbbbbbbb (4,A)"},
      {Rich(u"abab", {{0, A}, {3, B}}), u"ab", u"c", false, "cc (0,A)"},
      {Rich(u"abab", {{0, A}, {2, B}}), u"ab", u"c", false, "cc (0,A) (1,B)"},
      {Rich(u"", {{0, A}}), u"a", u"b", false, ""},
      // An empty search text finds nothing: the value comes back as it was.
      {Rich(u"abc", {{1, A}}), u"", u"X", false, "abc (1,A)"},
      {Rich(u"abc", {{1, A}}), u"", u"X", true, "abc (1,A)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Show(c.Source.Replace(c.Old, c.New, c.IgnoreCase)), c.Expected)
        << Show(c.Source) << " / " << Utf16ToUtf8(c.Old);
}

TEST(RichStringTest, Concatenation) {
  const struct {
    TRichString A, B;
    const char* Expected;
  } cases[] = {
      {Rich(u"", {{0, A}}), Rich(u"b", {{0, B}}), "b (0,B)"},  // the empty side's runs go
      {Rich(u"a", {{0, A}}), Rich(u"", {{0, B}}), "a (0,A)"},
      {Rich(u"ab", {{0, A}}), Rich(u"cd", {{1, B}}), "abcd (0,A) (3,B)"},
      {TRichString(u"ab"), Rich(u"cd", {{0, B}}), "abcd (2,B)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Show(c.A + c.B), c.Expected);
}

TEST(RichStringTest, ValueBehaviour) {
  const TRichString ab = Rich(u"abc", {{0, A}, {1, B}});
  EXPECT_EQ(ab, Rich(u"abc", {{0, A}, {1, B}}));
  EXPECT_NE(ab, Rich(u"abc", {{1, B}, {0, A}}));  // order counts
  EXPECT_NE(ab, Rich(u"ABC", {{0, A}, {1, B}}));
  EXPECT_EQ(TRichString(u"abc"), TRichString(u"abc", {}));
  const u16& plain = ab;
  EXPECT_EQ(plain, u"abc");
  EXPECT_EQ(ab.RTFRun(1).Font, B);
  EXPECT_THROW(ab.RTFRun(2), EArgumentOutOfRangeException);
  EXPECT_THROW(ab.RTFRun(-1), EArgumentOutOfRangeException);
  TRichString copy = ab;
  copy.Clear();
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_EQ(ab.Get_RTFRunCount(), 2);  // a copy owns its runs
  EXPECT_FALSE(Rich(u"", {{0, A}}).IsEmpty());
}

}  // namespace
}  // namespace moravex
