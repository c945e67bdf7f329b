#include "platform/TextUtils.h"

#include "platform/TextSearch.h"

#include <gtest/gtest.h>

#include <ios>
#include <string>
#include <string_view>
#include <vector>

namespace moravex {
namespace {

TEST(TextUtilsTest, TrimRemovesControlsAndSpacesButKeepsNoBreakSpace) {
  struct Case {
    u16 in, both, left, right;
  } cases[] = {
      {u"  a b \t\r\n", u"a b", u"a b \t\r\n", u"  a b"},
      {u"\u00A0x\u00A0", u"\u00A0x\u00A0", u"\u00A0x\u00A0", u"\u00A0x\u00A0"},
      {u" \x01\x1F ", u"", u"", u""},
      {u"", u"", u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trim(c.in), c.both);
    EXPECT_EQ(TrimLeft(c.in), c.left);
    EXPECT_EQ(TrimRight(c.in), c.right);
  }
}

TEST(TextUtilsTest, CaseMappingKeepsLengthAndPairs) {
  struct Case {
    u16 in, upper, lower;
  } cases[] = {
      {u"straße", u"STRAßE", u"straße"},  // full mapping would give 7 units
      {u"é école", u"É ÉCOLE", u"é école"},
      {u"\U00010428x", u"\U00010400X", u"\U00010428x"},  // Deseret: a surrogate pair each way
      {u16{u'a', 0xD800, u'b'}, u16{u'A', 0xD800, u'B'}, u16{u'a', 0xD800, u'b'}},
      {u"İ", u"İ", u"i"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UpperCase(c.in), c.upper);
    EXPECT_EQ(LowerCase(c.in), c.lower);
    EXPECT_EQ(UpperCase(c.in).size(), c.in.size());
    EXPECT_EQ(LowerCase(c.in).size(), c.in.size());
  }
  EXPECT_EQ(AsciiUpperCase(u"abz é"), u"ABZ é");
  EXPECT_EQ(AsciiLowerCase(u"ABZ É"), u"abz É");
}

// ASCII text is case-mapped and compared without ICU; it must come out as through ICU,
// which a trailing non-ASCII letter forces.
TEST(TextUtilsTest, AsciiShortcutsAgreeWithTheFullMapping) {
  int mismatches = 0;
  for (char16_t c = 0; c < 0x80; ++c) {
    const u16 plain{c}, forced{c, u'\u00E9'};
    mismatches += UpperCase(plain)[0] != UpperCase(forced)[0];
    mismatches += LowerCase(plain)[0] != LowerCase(forced)[0];
    for (char16_t d = 0; d < 0x80; ++d) {
      mismatches += SameText(plain, u16{d}) != SameText(forced, u16{d, u'\u00E9'});
      mismatches += CompareText(plain, u16{d}) != CompareText(forced, u16{d, u'\u00E9'});
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Latin-1 text (umlauts, accented letters) is upper-cased from a table; it must come out as
// through ICU, which a trailing letter past U+00FF forces, in place or not.
TEST(TextUtilsTest, Latin1ShortcutAgreesWithTheFullMapping) {
  int mismatches = 0;
  for (char16_t c = 0; c < 0x100; ++c) {
    const u16 plain{u'a', c}, forced{u'a', c, u'\u0101'};
    u16 inPlace = plain;
    UpperCaseIn(inPlace);
    mismatches += UpperCase(plain) != UpperCase(forced).substr(0, 2);
    mismatches += inPlace != UpperCase(forced).substr(0, 2);
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(UpperCase(u"\u00FFb\u00B5\u00DF\u00E9"), u"\u0178B\u039C\u00DF\u00C9");
}

// The recognisers map single units with UpperCaseChar and search upper-cased text for
// upper-cased words without mapping it again; both rest on these properties.
TEST(TextUtilsTest, UnitMappingAgreesAndUpperCaseIsIdempotent) {
  int mismatches = 0;
  char32_t first = 0;
  for (char32_t c = 0; c <= 0xFFFF; ++c) {
    const u16 upper = UpperCase(u16(1, static_cast<char16_t>(c)));
    const bool ok =
        UpperCaseChar(static_cast<char16_t>(c)) == upper[0] && UpperCase(upper) == upper;
    if (!ok && mismatches++ == 0) first = c;
  }
  // Scripts with cased letters beyond the first plane, written as pairs.
  for (char32_t from : {0x10400u, 0x104B0u, 0x10C80u, 0x118A0u, 0x16E40u, 0x1E900u}) {
    for (char32_t c = from; c < from + 0x80; ++c) {
      const char32_t v = c - 0x10000;
      const u16 pair{static_cast<char16_t>(0xD800 + (v >> 10)),
                     static_cast<char16_t>(0xDC00 + (v & 0x3FF))};
      const u16 upper = UpperCase(pair);
      if (UpperCase(upper) != upper && mismatches++ == 0) first = c;
    }
  }
  EXPECT_EQ(mismatches, 0) << "first at U+" << std::hex << static_cast<uint32_t>(first);
}

TEST(TextUtilsTest, CaseInsensitiveComparison) {
  EXPECT_TRUE(SameText(u"École", u"éCOLE"));
  EXPECT_TRUE(SameText(u"", u""));
  EXPECT_FALSE(SameText(u"Straße", u"STRASSE"));  // simple folding only
  EXPECT_FALSE(SameText(u"abc", u"abcd"));
  EXPECT_EQ(CompareText(u"apple", u"BANANA"), -1);
  EXPECT_EQ(CompareText(u"Zebra", u"apple"), 1);
  EXPECT_EQ(CompareText(u"ÉTÉ", u"été"), 0);
}

// CaseFold is the key of hash lookups that stand for SameText: two texts must fold alike
// exactly when SameText calls them equal, whether either side is ASCII or not.
TEST(TextUtilsTest, CaseFoldAgreesWithSameText) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    bool same;
  };
  const Case cases[] = {
      {u"Acme Corp", u"ACME CORP", true},
      {u"\u00C9cole", u"\u00E9COLE", true},
      {u"\u212Aelvin", u"kELVIN", true},  // Kelvin sign against plain ASCII
      {u"Stra\u00DFe", u"STRASSE", false},
      {u"abc", u"abcd", false},
      {u"a\xD800", u"A\xD800", true},  // an unpaired surrogate stays as it is
      {u"", u"", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameText(c.a, c.b), c.same) << Utf16ToUtf8(c.a);
    EXPECT_EQ(CaseFold(c.a) == CaseFold(c.b), c.same) << Utf16ToUtf8(c.a);
  }
}

TEST(TextUtilsTest, SearchPositionsAreValidInTheOriginal) {
  EXPECT_EQ(PosText(u"BANK", u"Straße Bank"), 7u);
  EXPECT_EQ(Pos(u"a", u"banana", 2), 3u);
  EXPECT_EQ(Pos(u"", u"abc"), u16::npos);
  EXPECT_EQ(Pos(u"a", u"abc", 10), u16::npos);
  EXPECT_TRUE(ContainsText(u"Posting Date", u"date"));
  EXPECT_FALSE(Contains(u"Posting Date", u"date"));
  EXPECT_TRUE(StartsText(u"Débit card", u"DÉBIT"));
  EXPECT_TRUE(EndsText(u"Amount USD", u"usd"));
  EXPECT_FALSE(StartsWith(u"ab", u"abc"));
  EXPECT_TRUE(EndsWith(u"abc", u"bc"));
}

// Pos looks at many places at once; it must find what a search place by place finds, for
// every text, word and start: words at the very end, words as long as what is left of the
// text, candidates whose first and last units match but whose middle does not, and units
// above U+7FFF (a signed comparison would part them from the rest). The same for the search
// over bytes, with bytes above 0x7F, on the same texts a byte a unit.
TEST(TextUtilsTest, PosFindsWhatASearchPlaceByPlaceFinds) {
  const char16_t alphabet[] = {u'a', u'b', u'\xFFFF'};
  std::vector<u16> words;
  for (size_t size = 1; size <= 4; ++size)
    for (size_t code = 0, count = size == 1 ? 3 : size == 2 ? 9 : size == 3 ? 27 : 81; code < count; ++code) {
      u16 w;
      for (size_t k = 0, c = code; k < size; ++k, c /= 3) w += alphabet[c % 3];
      words.push_back(w);
    }
  uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
  for (int round = 0; round < 300; ++round) {
    u16 text;
    for (size_t n = next() % 41; text.size() < n;) text += alphabet[next() % 3 == 0 ? next() % 3 : 0];
    std::vector<u16> subs = words;
    // Pieces of the text itself, long ones included.
    for (int k = 0; k < 8 && !text.empty(); ++k) {
      const size_t at = next() % text.size();
      subs.push_back(text.substr(at, 1 + next() % (text.size() - at)));
    }
    const auto bytesOf = [](const u16& t) {
      std::string b;
      for (char16_t c : t) b += c == u'\xFFFF' ? '\xFF' : static_cast<char>(c);
      return b;
    };
    const std::string bytes = bytesOf(text);
    for (const u16& sub : subs) {
      const std::string subBytes = bytesOf(sub);
      for (size_t from = 0; from <= text.size() + 1; ++from) {
        ASSERT_EQ(Pos(sub, text, from), from >= text.size() ? u16::npos : text.find(sub, from))
            << text.size() << " " << sub.size() << " " << from;
        ASSERT_EQ(Pos(std::string_view(subBytes), std::string_view(bytes), from),
                  from >= bytes.size() ? std::string::npos : bytes.find(subBytes, from))
            << bytes.size() << " " << subBytes.size() << " " << from;
      }
    }
  }
}

TEST(TextUtilsTest, StringReplace) {
  struct Case {
    u16 s, from, to;
    bool all, ignoreCase;
    u16 want;
  } cases[] = {
      {u"a-b-c", u"-", u"+", false, false, u"a+b-c"},
      {u"a-b-c", u"-", u"", true, false, u"abc"},
      {u"aaa", u"a", u"aa", true, false, u"aaaaaa"},  // inserted text is not searched again
      {u"Payment s and PAYMENT S", u"payment s", u"payment_s", true, true,
       u"payment_s and payment_s"},
      {u"Straße STRASSE", u"STRASSE", u"x", true, true, u"Straße x"},
      {u"abc", u"", u"x", true, false, u"abc"},
      {u"abcabc", u"abc", u"", true, false, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(StringReplace(c.s, c.from, c.to, c.all, c.ignoreCase), c.want) << Utf16ToUtf8(c.s);
}

// The in-place forms used on hot paths give what the forms that return a new string give.
TEST(TextUtilsTest, InPlaceFormsMatchTheirCounterparts) {
  struct Case {
    u16 s, from, to;
  } cases[] = {
      {u"a-b-c", u"-", u"/"},     {u"a--b---c", u"--", u"-"}, {u"aaa", u"a", u"aa"},
      {u"abcabc", u"abc", u""},   {u"", u"x", u"y"},          {u"abc", u"", u"x"},
      {u"xyz", u"q", u""},        {u" , a, ,b", u", ", u","}, {u"AKST", u"AKST", u" "},
      {u"aXbXc", u"X", u"YY"},    {u"\xD801-\xDC28", u"-", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.s) + " / " + Utf16ToUtf8(c.from));
    u16 first = c.s;
    ReplaceFirstIn(first, c.from, c.to);
    EXPECT_EQ(first, StringReplace(c.s, c.from, c.to, false));
    u16 all = c.s;
    ReplaceAllIn(all, c.from, c.to);
    EXPECT_EQ(all, ReplaceAll(c.s, c.from, c.to));
    if (c.from.size() == 1) {
      u16 removed = c.s;
      RemoveCharIn(removed, c.from[0]);
      EXPECT_EQ(removed, ReplaceAll(c.s, c.from, u""));
      if (c.to.size() == 1) {
        u16 replaced = c.s;
        ReplaceCharIn(replaced, c.from[0], c.to[0]);
        EXPECT_EQ(replaced, ReplaceAll(c.s, c.from, c.to));
      }
    }
  }
  for (const u16& s : {u16(u"  a b \t"), u16(u"\u00A0x "), u16(u""), u16(u" \x01 ")}) {
    u16 t = s;
    TrimIn(t);
    EXPECT_EQ(t, Trim(s));
  }
  for (const u16& s : {u16(u"abc"), u16(u"stra\u00DFe \u00E9t\u00E9"), u16(u"\U00010428x"),
                       u16{u'a', 0xD800, u'b'}}) {
    u16 t = s;
    UpperCaseIn(t);
    EXPECT_EQ(t, UpperCase(s));
  }
}

TEST(TextUtilsTest, LeftCutNeverSplitsAPair) {
  const u16 s = u"ab\U0001F600c";
  EXPECT_EQ(LeftCut(s, 3), u"ab");
  EXPECT_EQ(LeftCut(s, 4), u"ab\U0001F600");
  EXPECT_EQ(LeftCut(s, 99), s);
  EXPECT_EQ(LeftCut(s, 0), u"");
  // An unpaired high half is one character of its own and may end the cut.
  const u16 lone{u'a', 0xD800, u'b'};
  EXPECT_EQ(LeftCut(lone, 2), lone.substr(0, 2));
  for (size_t n = 0; n <= 6; ++n) EXPECT_EQ(LeftCutView(s, n), LeftCut(s, n)) << n;
}

// The class of each unit at the edges of the ranges, where an off-by-one would hide.
TEST(TextUtilsTest, CodeUnitClasses) {
  const struct {
    char16_t c;
    bool high, low, blank, space;
  } cases[] = {
      {0x0000, false, false, true, false}, {u'\t', false, false, true, false},
      {u' ', false, false, true, true},    {u'!', false, false, false, false},
      {0x00A0, false, false, false, false}, {0xD7FF, false, false, false, false},
      {0xD800, true, false, false, false}, {0xDBFF, true, false, false, false},
      {0xDC00, false, true, false, false}, {0xDFFF, false, true, false, false},
      {0xE000, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    EXPECT_EQ(IsHighSurrogate(c.c), c.high);
    EXPECT_EQ(IsLowSurrogate(c.c), c.low);
    EXPECT_EQ(IsSurrogate(c.c), c.high || c.low);
    EXPECT_EQ(IsBlankUnit(c.c), c.blank);
    EXPECT_EQ(IsAsciiSpace(c.c), c.space);
  }
  EXPECT_TRUE(IsAsciiText(u""));
  EXPECT_TRUE(IsAsciiText(u"\x7F plain"));
  EXPECT_FALSE(IsAsciiText(u"plain \x80"));
  EXPECT_FALSE(IsAsciiText(u16{u'a', 0xDC00}));
}

// The hash of the generated references runs over exactly the bytes Utf16ToUtf8 writes, and
// keeps the published FNV-1a values.
TEST(TextUtilsTest, Fnv1aOverUtf8) {
  const auto reference = [](const std::string& bytes) {
    uint32_t h = 2166136261u;
    for (unsigned char b : bytes) h = (h ^ b) * 16777619u;
    return h;
  };
  EXPECT_EQ(Fnv1aOfUtf8(u""), 2166136261u);
  EXPECT_EQ(Fnv1aOfUtf8(u"a"), 0xE40C292Cu);
  EXPECT_EQ(Fnv1aOfUtf8(u"foobar"), 0xBF9CF968u);
  for (const u16& s : {u16(u"Caf\u00E9 \U0001F600"), u16{u'a', 0xDC00, u'b', 0xD800}, u16(u"\u20AC")})
    EXPECT_EQ(Fnv1aOfUtf8(s), reference(Utf16ToUtf8(s)));
}

TEST(TextUtilsTest, Utf8Conversion) {
  struct Case {
    std::string in;
    u16 want;
  } cases[] = {
      {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", u"Café € \U0001F600"},
      {"a\xC0\xAF" "b", u"a\uFFFD\uFFFDb"},      // overlong form
      {"a\xE2\x82", u"a\uFFFD"},                  // cut short at the end
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},    // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xFF" "x", u"\uFFFDx"},
      {std::string("a\0b", 3), u16(u"a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.in), c.want) << c.in;
    EXPECT_EQ(IsValidUtf8(c.in), c.want.find(u'\uFFFD') == u16::npos) << c.in;
  }
  EXPECT_EQ(Utf16ToUtf8(u"Café \U0001F600"), "Caf\xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(Utf16ToUtf8(u16{u'a', 0xDC00, u'b', 0xD800}), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST(TextUtilsTest, IntToStrAndIsDigit) {
  EXPECT_EQ(IntToStr(0), u"0");
  EXPECT_EQ(IntToStr(-42), u"-42");
  EXPECT_EQ(IntToStr(INT64_MIN), u"-9223372036854775808");
  EXPECT_EQ(IntToStr(INT64_MAX), u"9223372036854775807");
  // Appended after what the text holds.
  u16 text = u"R2024";
  AppendInt(text, 10);
  AppendInt(text, -7);
  EXPECT_EQ(text, u"R202410-7");
  EXPECT_TRUE(IsDigit(u'7'));
  EXPECT_FALSE(IsDigit(u'\u0663'));  // Arabic-Indic three is not a digit here
}

}  // namespace
}  // namespace moravex
