/*
 * Tests TStringList by setting text into a list and comparing Items() with the expected vector. It
 * covers comma text, delimited text with a chosen delimiter, quote and a flag for whether blanks
 * outside quotes split items, line splitting, editing by index, case-insensitive lookup and cached
 * parsed lists. Written text is read back to check the round trip, and ForEachLineIn over bytes is
 * checked against the same values as char16_t units.
 */
#include "platform/StringList.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace moravex {
namespace {

using Items = std::vector<u16>;

TEST(StringListTest, ReadsCommaText) {
  struct Case {
    u16 text;
    Items want;
  } cases[] = {
      {u"DATE,DATUM,FECHA", {u"DATE", u"DATUM", u"FECHA"}},
      {u"\"TRANS DATE\",\"POSTED\"", {u"TRANS DATE", u"POSTED"}},
      {u"a,,b", {u"a", u"", u"b"}},
      {u"a,", {u"a", u""}},
      {u",a", {u"", u"a"}},
      {u"a b\tc", {u"a", u"b", u"c"}},  // blanks outside quotes separate
      {u"  a , b  ", {u"a", u"b"}},
      {u"\"a,\"\"b\"\"\",c", {u"a,\"b\"", u"c"}},
      {u"\"\"", {u""}},
      {u"\"open", {u"open"}},       // unterminated quote runs to the end
      {u"\"x\"y", {u"x", u"y"}},    // text after the closing quote is the next item
      {u"", {}},
      {u"   ", {}},
  };
  for (const auto& c : cases) {
    TStringList l;
    // The stale item proves SetCommaText replaces the list rather than appending to it.
    l.Add(u"stale");
    l.SetCommaText(c.text);
    EXPECT_EQ(l.Items(), c.want) << Utf16ToUtf8(c.text);
  }
}

TEST(StringListTest, WritesCommaTextThatReadsBack) {
  const Items lists[] = {
      {u"a", u"b c", u"q\"t", u"", u"x,y", u"tab\there"},
      {u""},
      {u"", u""},
      {},
  };
  for (const auto& items : lists) {
    TStringList l(items);
    TStringList back;
    // Whatever CommaText writes must read back as the same items, including empty strings, quotes,
    // commas and tabs.
    back.SetCommaText(l.CommaText());
    EXPECT_EQ(back.Items(), items) << Utf16ToUtf8(l.CommaText());
  }
  EXPECT_EQ(TStringList({u"a", u"b c", u"q\"t", u""}).CommaText(), u"a,\"b c\",\"q\"\"t\",");
  // A lone empty item is quoted, since bare empty text reads back as no items.
  EXPECT_EQ(TStringList({u""}).CommaText(), u"\"\"");
}

TEST(StringListTest, DelimitedText) {
  TStringList l;
  l.SetDelimitedText(u"a b;'c;d';", u';', u'\'', true);
  EXPECT_EQ(l.Items(), (Items{u"a b", u"c;d", u""}));
  l.SetDelimitedText(u"a b;c", u';', u'"', false);
  EXPECT_EQ(l.Items(), (Items{u"a", u"b", u"c"}));
  // A blank delimiter still keeps the empty fields between two delimiters.
  l.SetDelimitedText(u"a\t\tb", u'\t', u'"', false);
  EXPECT_EQ(l.Items(), (Items{u"a", u"", u"b"}));
  // Only the item holding the delimiter is quoted.
  EXPECT_EQ(TStringList({u"a;b", u"c"}).DelimitedText(u';', u'\''), u"'a;b';c");
}

TEST(StringListTest, LinesSplitAtEveryBreakKind) {
  struct Case {
    u16 text;
    Items want;
  } cases[] = {
      {u"a\r\nb\nc\rd\n", {u"a", u"b", u"c", u"d"}},
      {u"a\n\n", {u"a", u""}},
      {u"\r\n", {u""}},
      {u"a\r\r\nb", {u"a", u"", u"b"}},
      {u"", {}},
  };
  for (const auto& c : cases) {
    TStringList l;
    l.SetText(c.text);
    EXPECT_EQ(l.Items(), c.want) << Utf16ToUtf8(c.text);
  }
  // Text ends every item with the break, so two items give a trailing CRLF.
  EXPECT_EQ(TStringList({u"a", u"b"}).Text(), u"a\r\nb\r\n");
  EXPECT_EQ(TStringList({u"a", u"b"}).Text(u"\n"), u"a\nb\n");
}

// Bytes are split several at a time: every short mix of breaks, letters and bytes that differ
// from a break in one bit only, at every place within a word, must split as its units do.
TEST(StringListTest, BytesSplitAsTheirUnitsDo) {
  // 0x8D differs from CR only in the top bit, and 0x0B differs from LF only in the lowest bit.
  const char alphabet[] = {'a', '\r', '\n', '\x8D', '\x0B'};
  auto lines = [](auto text) {
    Items out;
    ForEachLineIn(text, [&](auto line) {
      u16& units = out.emplace_back();
      // Each unit widens through its unsigned type, so byte 0x8D gives U+008D rather than a
      // sign-extended value.
      for (const auto unit : line) units += static_cast<char16_t>(static_cast<std::make_unsigned_t<decltype(unit)>>(unit));
    });
    return out;
  };
  // The leading x bytes, from 0 to 8, shift the mix to every offset within a word.
  for (size_t lead = 0; lead < 9; ++lead) {
    for (int code = 0; code < 5 * 5 * 5 * 5 * 5 * 5; ++code) {
      std::string bytes(lead, 'x');
      // The base-5 digits of code pick the six units: code 7 gives '\n', then '\r', then four 'a'.
      for (int c = code, k = 0; k < 6; ++k, c /= 5) bytes += alphabet[c % 5];
      bytes += "0123456789";
      u16 units;
      for (const char b : bytes) units += static_cast<char16_t>(static_cast<unsigned char>(b));
      TStringList list;
      list.SetText(units);
      ASSERT_EQ(lines(std::string_view(bytes)), list.Items()) << lead << " " << code;
      // Cutting right after the six mixed units makes them end the text, where bytes and units
      // must still split alike.
      ASSERT_EQ(lines(std::string_view(bytes).substr(0, lead + 6)), Items(lines(u16v(units).substr(0, lead + 6))));
    }
  }
}

TEST(StringListTest, EditingAndFinding) {
  TStringList l;
  EXPECT_EQ(l.Add(u"Amount"), 0);
  EXPECT_EQ(l.Add(u"Date"), 1);
  l.Insert(0, u"Payee");
  // An index equal to the count appends, so Memo goes last.
  l.Insert(3, u"Memo");
  EXPECT_EQ(l.Items(), (Items{u"Payee", u"Amount", u"Date", u"Memo"}));
  EXPECT_EQ(l.IndexOf(u"DATE"), 2);
  EXPECT_EQ(l.IndexOf(u"none"), -1);
  l.Delete(0);
  EXPECT_EQ(l[0], u"Amount");
  // Three items remain, so index 3 is one past the end.
  EXPECT_THROW(l.Delete(3), std::out_of_range);
  EXPECT_THROW(l.Insert(-1, u"x"), std::out_of_range);
  EXPECT_THROW(l[5], std::out_of_range);
}

TEST(StringListTest, CachedCommaTextIsSplitOnceAndStable) {
  const TStringList& a = CachedCommaText(u"\"m/d/y\",d/m/y,y/m/d");
  const TStringList& other = CachedCommaText(u"x,y");
  const TStringList& b = CachedCommaText(u"\"m/d/y\",d/m/y,y/m/d");
  // The same text yields the same object, and references stay usable after other texts are cached.
  EXPECT_EQ(&a, &b);
  EXPECT_NE(&a, &other);
  EXPECT_EQ(a.Items(), (Items{u"m/d/y", u"d/m/y", u"y/m/d"}));
  EXPECT_EQ(other.Items(), (Items{u"x", u"y"}));
}

}  // namespace
}  // namespace moravex
