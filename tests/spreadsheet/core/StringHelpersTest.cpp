/*
 * Checks the string helpers of the spreadsheet core by calling them directly and comparing with
 * literal expected values: searching under the comparison modes, comparing under a fixed German
 * locale, building and padding texts, case conversion, splitting, switch keys, placeholder
 * formatting, resource strings and per-character classification. The comparison fixture makes
 * German settings current for its lifetime, so collation does not depend on the machine's locale.
 * The float formatting test does the same through a settings scope. Mode values such as 6 and 9,
 * which none of the named constants are given as, pin down what the helpers do with a mode they do
 * not handle.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "TestSettings.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "spreadsheet/core/StringHelpers.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"

namespace moravex {
namespace {

using namespace StringComparison;

// An empty value is found at index 0. The ignore-case modes differ only for non-ASCII letters, as
// the accented pair below shows.
TEST(StringSearch, ModesAndEmptyValue) {
  EXPECT_EQ(IndexOf0(u"abc", u"", Ordinal), 0);
  EXPECT_EQ(IndexOf0(u"abc", u"C", OrdinalIgnoreCase), 2);
  EXPECT_EQ(IndexOf0(u"abc", u"C", Ordinal), -1);
  EXPECT_EQ(IndexOf0(u"abc", u"C", CurrentCultureIgnoreCase), 2);
  // The invariant culture folds é to É, so the accented prefix matches at 0, unlike the ordinal
  // fold on the next line.
  EXPECT_EQ(IndexOf0(u"\u00E9t\u00E9", u"\u00C9T", InvariantCultureIgnoreCase), 0);
  EXPECT_EQ(IndexOf0(u"\u00E9t\u00E9", u"\u00C9T", OrdinalIgnoreCase), -1);  // ASCII letters only
  EXPECT_EQ(IndexOf0(u"abc", u"c", 6), 2);                                 // unknown mode: ordinal
  // IndexOf0Invariant takes no mode; "ca" first occurs across the join of the two copies, at index
  // 2.
  EXPECT_EQ(IndexOf0Invariant(u"abcabc", u"ca"), 2);
}

TEST(StringSearch, StartAndCount) {
  // The start-and-count overloads search only the window from start to start + count - 1: here
  // that is indices 2 to 4, so the x at 4 is found.
  EXPECT_EQ(IndexOf0(u"abcdxf", u"x", 2, 3, Ordinal), 4);
  EXPECT_EQ(IndexOf0(u"abcdefx", u"x", 2, 3, Ordinal), -1);  // 6 is not below 2 + 3
  // With a start but no count the search runs to the end: from index 1 the next "a" is at 3.
  EXPECT_EQ(IndexOf0(u"abcabc", u"a", 1, Ordinal), 3);
  EXPECT_EQ(IndexOf0(u"abc", u"", 3, Ordinal), 3);  // the length is a valid start
  // A start past the length, or a negative start or count, gives -1 rather than an exception.
  EXPECT_EQ(IndexOf0(u"abc", u"", 4, Ordinal), -1);
  EXPECT_EQ(IndexOf0(u"abc", u"a", -1, Ordinal), -1);
  EXPECT_EQ(IndexOf0(u"abc", u"a", 0, -1, Ordinal), -1);
}

TEST(StringSearch, Backwards) {
  // LastIndexOf0 returns the start of the rightmost match.
  EXPECT_EQ(LastIndexOf0(u"abcabc", u"bc", Ordinal), 4);
  EXPECT_EQ(LastIndexOf0(u"abcabc", u"BC", OrdinalIgnoreCase), 4);
  EXPECT_EQ(LastIndexOf0(u"abcabc", u"bc", 3, Ordinal), 1);  // a match must end at or before start
  // An empty value is found at the last index (5 for a six-letter text) or at the given start, but
  // an empty text gives -1 even for an empty value.
  EXPECT_EQ(LastIndexOf0(u"abcabc", u"", Ordinal), 5);
  EXPECT_EQ(LastIndexOf0(u"abcabc", u"", 2, Ordinal), 2);
  // A start equal to the length gives -1 here, not a search of the whole text.
  EXPECT_EQ(LastIndexOf0(u"abc", u"a", 3, Ordinal), -1);
  EXPECT_EQ(LastIndexOf0(u"", u"", Ordinal), -1);
}

TEST(StringSearch, AnyOfCharacters) {
  // U+013C shares its low byte with "<": the quick rejection table must not match it.
  EXPECT_EQ(IndexOfAny0(u"\u013Cx<", u"<"), 2);
  // IndexOfAny0 returns the first position holding any listed character; a start skips earlier
  // positions, and a start at or past the length gives -1.
  EXPECT_EQ(IndexOfAny0(u"a<b>", u"<>"), 1);
  EXPECT_EQ(IndexOfAny0(u"a<b>", u"<>", 2), 3);
  EXPECT_EQ(IndexOfAny0(u"a<b>", u"<>", 4), -1);
  EXPECT_EQ(IndexOfAny0(u"a<b>", u"<>", 5), -1);
  EXPECT_EQ(LastIndexOfAny0(u"a<b>", u"<>", -1), 3);  // -1 searches the whole text
  // Searching backwards from 2 finds "<" at 1. A start equal to the length, a start below -1 or an
  // empty text gives -1.
  EXPECT_EQ(LastIndexOfAny0(u"a<b>", u"<>", 2), 1);
  EXPECT_EQ(LastIndexOfAny0(u"a<b>", u"<>", 4), -1);
  EXPECT_EQ(LastIndexOfAny0(u"a<b>", u"<>", -2), -1);
  EXPECT_EQ(LastIndexOfAny0(u"", u"<>", -1), -1);
}

TEST(StringSearch, PrefixAndSuffix) {
  EXPECT_TRUE(StartsWith(u"Hello", u"he", CurrentCultureIgnoreCase));
  // Invariant folding lets the prefix éT match Ét, even though the first characters differ in
  // case.
  EXPECT_TRUE(StartsWith(u"\u00C9t\u00E9", u"\u00E9T", InvariantCultureIgnoreCase));
  EXPECT_FALSE(StartsWith(u"Hello", u"he", Ordinal));
  EXPECT_FALSE(StartsWith(u"Hello", u"he", 9));  // unknown mode: case-sensitive
  EXPECT_TRUE(EndsWith(u"Hello", u"LO", OrdinalIgnoreCase));
  // A suffix longer than the text never matches, even when case is ignored.
  EXPECT_FALSE(EndsWith(u"lo", u"Hello", OrdinalIgnoreCase));
}

// Collation follows the locale of the current settings; these tests pick German rather
// than whatever the machine has.
class StringCompare : public ::testing::Test {
 protected:
  // FGerman pairs a de_DE locale with the German test settings. FScope is declared after it, so it
  // is constructed after the settings it refers to and destroyed before them.
  TVevoZedFormatSettings FGerman{u"de_DE", testing::GermanSettings()};
  TCurrentSettingsScope FScope{FGerman};
};

TEST_F(StringCompare, Modes) {
  EXPECT_TRUE(String_Equals(u"a", u"A", CurrentCultureIgnoreCase));
  // Under the German current culture é and É stay unequal ignoring case, while the invariant
  // culture folds them; without ignore-case even the invariant culture keeps them apart.
  EXPECT_FALSE(String_Equals(u"\u00E9", u"\u00C9", CurrentCultureIgnoreCase));
  EXPECT_TRUE(String_Equals(u"\u00E9", u"\u00C9", InvariantCultureIgnoreCase));
  EXPECT_FALSE(String_Equals(u"\u00E9", u"\u00C9", InvariantCulture));
  // Mode 6 makes String_Equals false even for identical texts and String_Compare report 0 for
  // different ones.
  EXPECT_FALSE(String_Equals(u"a", u"a", 6));
  EXPECT_EQ(String_Compare(u"a", u"b", 6), 0);
  // Ordinal order puts "B" (66) before "a" (97).
  EXPECT_LT(String_Compare(u"B", u"a", Ordinal), 0);
  EXPECT_GT(String_Compare(u"B", u"a", InvariantCulture), 0);  // linguistic: a before B
  EXPECT_EQ(String_Compare(u"ABC", u"abc", OrdinalIgnoreCase), 0);
  // A text that is a prefix of the other sorts first.
  EXPECT_LT(String_Compare(u"ab", u"abc", OrdinalIgnoreCase), 0);
  // The six-argument form compares the given number of characters from each offset: "abc" taken
  // from offset 2 is less than "abd" and equal to the first three of "abcd".
  EXPECT_LT(String_Compare(u"xxabc", 2, u"abd", 0, 3, Ordinal), 0);
  EXPECT_EQ(String_Compare(u"xxabc", 2, u"abcd", 0, 3, Ordinal), 0);
  EXPECT_EQ(String_Compare(u"abc", 1, u"bc", 0, 10, Ordinal), 0);  // clipped to the texts
}

// The collator ignores control characters; a text of one of them is compared by its code,
// on whichever side it stands, so equality and order do not depend on the argument order.
TEST_F(StringCompare, SingleControlCharacterEitherSide) {
  // Every mode from 0 to 7 is checked. Tab (9) against newline (10) gives exactly -1 and 1, and a
  // lone control character never equals the empty text or a letter.
  for (int mode = 0; mode <= 7; ++mode) {
    EXPECT_EQ(String_Compare(u"\t", u"\n", mode), -1) << mode;
    EXPECT_EQ(String_Compare(u"\n", u"\t", mode), 1) << mode;
    EXPECT_TRUE(String_Equals(u"\t", u"\t", mode)) << mode;
    EXPECT_FALSE(String_Equals(u"\x01", u"", mode)) << mode;
    EXPECT_FALSE(String_Equals(u"", u"\x01", mode)) << mode;
    EXPECT_FALSE(String_Equals(u"a", u"\x01", mode)) << mode;
    EXPECT_FALSE(String_Equals(u"\x01", u"a", mode)) << mode;
  }
  for (int mode : {InvariantCulture, InvariantCultureIgnoreCase}) {
    // Under both invariant-culture modes a lone control character sorts after the empty text,
    // whichever side it is passed on.
    EXPECT_GT(String_Compare(u"\x01", u"", mode), 0);
    EXPECT_LT(String_Compare(u"", u"\x01", mode), 0);
  }
}

TEST(StringBuild, SubstringRemoveInsertReplacePad) {
  // Substring0 clips a length that runs past the end and gives an empty text for a start past it.
  // String_Remove and String_Insert instead throw when the range leaves the text, though inserting
  // at the length appends.
  EXPECT_EQ(Substring0(u"hello", 1, 3), u"ell");
  EXPECT_EQ(Substring0(u"hello", 3, 10), u"lo");
  EXPECT_EQ(Substring0(u"hello", 9), u"");
  EXPECT_EQ(String_Remove(u"hello", 1, 2), u"hlo");
  EXPECT_THROW(String_Remove(u"hello", 4, 2), EArgumentOutOfRangeException);
  EXPECT_THROW(String_Remove(u"hello", -1, 1), EArgumentOutOfRangeException);
  EXPECT_EQ(String_Insert(u"hello", 5, u"!"), u"hello!");
  EXPECT_THROW(String_Insert(u"hello", 6, u"!"), EArgumentOutOfRangeException);
  EXPECT_EQ(String_Replace(u"aaa", u"a", u"aa"), u"aaaaaa");  // inserted text is not rescanned
  EXPECT_EQ(String_Replace(u"abc", u"", u"x"), u"abc");       // an empty old text changes nothing
  EXPECT_EQ(String_Replace(u"aXbXc", u"X", u""), u"abc");
  // PadLeft never truncates: a text already longer than the width comes back unchanged.
  EXPECT_EQ(PadLeft(u"7", 3, u'0'), u"007");
  EXPECT_EQ(PadLeft(u"1234", 3, u'0'), u"1234");
  EXPECT_EQ(IntToString(-42), u"-42");
}

TEST(StringBuild, CaseConversion) {
  // With false only ASCII letters change, so é stays; true maps it as well. The invariant variants
  // behave like false, and ToUpper's 0 and 1 act like false and true.
  EXPECT_EQ(String_ToUpper(u"abc \u00E9", false), u"ABC \u00E9");
  EXPECT_EQ(String_ToUpper(u"abc \u00E9", true), u"ABC \u00C9");
  EXPECT_EQ(String_ToLower(u"ABC \u00C9", false), u"abc \u00C9");
  EXPECT_EQ(String_ToLower(u"ABC \u00C9", true), u"abc \u00E9");
  EXPECT_EQ(String_ToUpperInvariant(u"a\u00E9"), u"A\u00E9");
  EXPECT_EQ(String_ToLowerInvariant(u"A\u00C9"), u"a\u00C9");
  EXPECT_EQ(ToUpper(u"a\u00E9", 0), u"A\u00E9");
  EXPECT_EQ(ToUpper(u"a\u00E9", 1), u"A\u00C9");
  // Booleans are spelled in upper case, as StringFormat also does for true below.
  EXPECT_EQ(VadBoolToStr(true), u"TRUE");
  EXPECT_EQ(VadBoolToStr(false), u"FALSE");
}

TEST(StrSplit, Forms) {
  using V = std::vector<u16>;
  // By default an empty text gives one empty part, each separator character splits on its own, and
  // an empty separator list leaves the text whole.
  EXPECT_EQ(StrSplit(u"", u","), V{u""});
  EXPECT_EQ(StrSplit(u"a,,b", u","), (V{u"a", u"", u"b"}));
  EXPECT_EQ(StrSplit(u"a,b;", u",;"), (V{u"a", u"b", u""}));
  EXPECT_EQ(StrSplit(u"a,b", u""), V{u"a,b"});
  // A false third argument makes an empty text give no parts; repeated separators still give empty
  // parts.
  EXPECT_EQ(StrSplit(u"", u",", false), V{});
  EXPECT_EQ(StrSplit(u"a,,b", u",", false), (V{u"a", u"", u"b"}));
  // With true and no separators the text splits on whitespace runs, including tab and no-break
  // space. A leading run is dropped, while a trailing run leaves one empty part. With ";" repeated
  // separators merge the same way.
  EXPECT_EQ(StrSplit(u"  a  b", u"", true), (V{u"a", u"b"}));
  EXPECT_EQ(StrSplit(u"a b ", u"", true), (V{u"a", u"b", u""}));
  EXPECT_EQ(StrSplit(u" a", u"", true), V{u"a"});
  EXPECT_EQ(StrSplit(u"a\t\u00A0b", u"", true), (V{u"a", u"b"}));
  EXPECT_EQ(StrSplit(u"a;;b;", u";", true), (V{u"a", u"b", u""}));
}

TEST(SwitchString, Keys) {
  // SwitchString is constexpr.
  static_assert(SwitchString(u"A") == 65);
  EXPECT_EQ(SwitchString(u""), 0u);
  // Each character's low byte enters a 32-bit key, so "AB" is 65 * 256 + 66. For "ABCDE" the
  // expected key holds B, C and D in the high three bytes and A plus E in the low one. The ninth
  // and tenth characters of the third key do not change it.
  EXPECT_EQ(SwitchString(u"AB"), 65u * 256 + 66);
  EXPECT_EQ(SwitchString(u"ABCDE"), (66u << 24) + (67u << 16) + (68u << 8) + 65 + 69);
  EXPECT_EQ(SwitchString(u"ABCDEFGHIJ"), SwitchString(u"ABCDEFGH"));
  EXPECT_EQ(SwitchString(u"\u0141"), 0x41u);  // low bytes only
}

TEST(StringFormat, Placeholders) {
  // StringFormat puts argument n in place of {n}; arguments may be ints, strings, booleans,
  // characters or 64-bit ints. After a colon, X and x give upper- and lower-case hex padded to the
  // following width, and -1 prints as 32-bit hex.
  EXPECT_EQ(StringFormat(u"{0} of {1}", {3, u"x"}), u"3 of x");
  EXPECT_EQ(StringFormat(u"{0:X4}", {255}), u"00FF");
  EXPECT_EQ(StringFormat(u"{0:x}", {255}), u"ff");
  EXPECT_EQ(StringFormat(u"{0:X}", {-1}), u"FFFFFFFF");
  EXPECT_EQ(StringFormat(u"{0:Xz}", {10}), u"A");  // unreadable width: 1
  // Malformed placeholders are not errors. An index with no argument, an unclosed brace, or an
  // index too large for any argument loses only its opening brace, and the rest is copied as text.
  EXPECT_EQ(StringFormat(u"{2}", {1}), u"2}");     // the "{" is dropped, the rest copied
  EXPECT_EQ(StringFormat(u"{0", {1}), u"0");
  EXPECT_EQ(StringFormat(u"a{0:X4", {1}), u"a0:X4");
  EXPECT_EQ(StringFormat(u"{{0}}", {7}), u"7}");   // no escape for braces
  EXPECT_EQ(StringFormat(u"{1000000000000}", {1}), u"1000000000000}");
  EXPECT_EQ(StringFormat(u"{0}{1}{2}", {true, u'c', int64_t{1} << 40}), u"TRUEc1099511627776");
  EXPECT_EQ(StringFormat(u"[{0}]", {u16(u"text")}), u"[text]");
  EXPECT_EQ(StringFormat(u"no args {0}", {}), u"no args 0}");
}

// Whole numbers are padded by a "0"-picture whatever their width, "-" before the digits
// (elapsed hours "[hh]" with 5 hours show "05").
TEST(StringFormat, ZeroPicturePadsIntegersAndFloats) {
  EXPECT_EQ(StringFormat(u"{0:00}", {5}), u"05");
  EXPECT_EQ(StringFormat(u"{0:000}", {-5}), u"-005");
  EXPECT_EQ(StringFormat(u"{0:00}", {int64_t{5}}), u"05");
  EXPECT_EQ(StringFormat(u"{0:00}", {INT64_MIN}), u"-9223372036854775808");
  // Floats are rounded to whole numbers before padding: 5.4 gives 05, -0.4 gives 00 with no sign,
  // 2.5 rounds up to 3, and 1E20 prints all 21 digits.
  EXPECT_EQ(StringFormat(u"{0:00}", {5.4}), u"05");
  EXPECT_EQ(StringFormat(u"{0:00}", {-0.4}), u"00");
  EXPECT_EQ(StringFormat(u"{0:0}", {2.5}), u"3");
  EXPECT_EQ(StringFormat(u"{0:00}", {1E20}), u"100000000000000000000");
}

TEST(StringFormat, FloatsFollowTheSettings) {
  // German settings make StringFormat write a decimal comma. StringFormatInvariant keeps the
  // point, switches to exponent form for 1.5E20 and writes NaN as "NAN".
  TFormatSettingsScope scope(testing::GermanSettings());
  EXPECT_EQ(StringFormat(u"{0}", {1.5}), u"1,5");
  EXPECT_EQ(StringFormatInvariant(u"{0}", {1.5}), u"1.5");
  EXPECT_EQ(StringFormatInvariant(u"{0}", {1.5E20}), u"1.5E+20");
  EXPECT_EQ(StringFormat(u"{0:0.00}", {2.5}), u"2,50");
  EXPECT_EQ(StringFormatInvariant(u"{0:0.00}", {2.5}), u"2.50");
  EXPECT_EQ(StringFormatInvariant(u"{0}", {std::numeric_limits<double>::quiet_NaN()}), u"NAN");
  // A picture of 225 zeros throws EConvertError, while 224 "#" characters format normally, and 1.0
  // then prints as 1.
  const u16 longPicture = u"{0:" + u16(225, u'0') + u"}";
  EXPECT_THROW(StringFormat(longPicture, {1.5}), EConvertError);
  EXPECT_EQ(StringFormat(u"{0:" + u16(224, u'#') + u"}", {1.0}), u"1");
}

TEST(LoadResStringTS, TextOfTheResource) {
  static const TResStringRec kRes{u"Some text "};
  // The text comes back as stored, trailing space included; a null record gives an empty text.
  EXPECT_EQ(LoadResStringTS(&kRes), u"Some text ");
  EXPECT_EQ(LoadResStringTS(nullptr), u"");
}

TEST(CharRoutines, ClassesAndSurrogates) {
  // Indices count UTF-16 units. The bold A pair takes 1 and 2, so the space is 3, the Arabic-Indic
  // digit 4, the no-break space 5, and 6 is the length.
  const u16 s = u"a\U0001D400 \u0663\u00A0";  // a, MATHEMATICAL BOLD A (pair), space, Arabic-Indic 3, NBSP
  EXPECT_TRUE(Char_IsLetter(s, 0));
  EXPECT_TRUE(Char_IsLetter(s, 1));  // the pair counts as its letter
  EXPECT_TRUE(Char_IsSurrogatePair0(s, 1));
  // Index 2, the low half of the pair, and index 6, past the end, both just report no pair.
  // Char_IsLetter at 6 throws instead.
  EXPECT_FALSE(Char_IsSurrogatePair0(s, 2));
  EXPECT_FALSE(Char_IsSurrogatePair0(s, 6));
  EXPECT_EQ(Char_ConvertToUtf32(s, 1), U'\U0001D400');
  EXPECT_TRUE(Char_IsWhitespace(s, 3));
  EXPECT_TRUE(Char_IsDigit(s, 4));
  EXPECT_TRUE(Char_IsLetterOrDigit(s, 4));
  EXPECT_TRUE(Char_IsWhitespace(s, 5));
  // Zero-width space is not whitespace, and "_" is neither a letter nor a digit.
  EXPECT_FALSE(Char_IsWhitespace(u'\u200B'));
  EXPECT_FALSE(Char_IsLetterOrDigit(u'_'));
  EXPECT_THROW(Char_IsLetter(s, 6), EArgumentOutOfRangeException);
  EXPECT_EQ(Char_ConvertFromUtf32(U'\U0001D400'), u"\U0001D400");
  EXPECT_EQ(Char_ConvertFromUtf32(U'x'), u"x");
  // A surrogate code point or one past 0x10FFFF raises ERangeError.
  EXPECT_THROW(Char_ConvertFromUtf32(0xD800), ERangeError);
  EXPECT_THROW(Char_ConvertFromUtf32(0x110000), ERangeError);
  // Single-character conversion maps é as well, unlike String_ToUpper with false.
  EXPECT_EQ(Char_ToUpper(u'\u00E9'), u'\u00C9');
  EXPECT_EQ(Char_ToLowerInvariant(u'\u00C9'), u'\u00E9');
  EXPECT_EQ(Char_ToUpper(u'1'), u'1');
}

}  // namespace
}  // namespace moravex
