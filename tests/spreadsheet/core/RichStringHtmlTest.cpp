#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

#include "spreadsheet/core/HtmlColors.h"
#include "spreadsheet/core/HtmlEntities.h"
#include "spreadsheet/core/RichString.h"
#include "spreadsheet/core/VadFormat.h"
#include "tests/spreadsheet/core/FontTableWorkbook.h"
#include "tests/spreadsheet/core/RichStringPrinter.h"

namespace moravex {
namespace {

using testing_support::FontTableWorkbook;
using namespace TVadFontStyles;

TVadFormat CellFormat() {
  TVadFormat f = TVadFormat::Create();
  f.Font = TVadFont::Create();  // Arial, 10 points, not bold
  return f;
}

TVadFont Cell() { return CellFormat().Font; }
TVadFont With(TVadFont f, uint16_t style) {
  f.Style |= style;
  return f;
}

TRichString Read(u16v html, bool sizeInTwentieths = false) {
  TRichString r;
  r.SetFromHtml(html, CellFormat(), nullptr, sizeInTwentieths);
  return r;
}

TEST(RichStringHtmlTest, TextOfHtml) {
  const struct {
    const char16_t *Html, *Text;
  } cases[] = {
      {u"a&amp;b&#65;&#x42;&bogus;", u"a&bAB&bogus;"},
      {u"a &lt; b", u"a < b"},
      {u"a < b", u"a < b"},    // no ">" follows: text
      {u"a <> b", u"a <> b"},  // nothing between the brackets: text
      {u"x&eacute;&Eacute;&thetasym;&EACUTE;", u"x\u00E9\u00C9\u03D1&EACUTE;"},
      {u"&#x1F600;", u"\U0001F600"},
      // Beyond Unicode or a surrogate: no reference, the "&" stays.
      {u"&#1114112;&#x110000;&#xD800;&#55296;", u"&#1114112;&#x110000;&#xD800;&#55296;"},
      {u"&#1114111;", u"\U0010FFFF"},
      {u"&#65", u"&#65"},  // no ";"
      {u"&#x;&#;&;", u"&#x;&#;&;"},
      {u"&#000000065;", u"&#000000065;"},  // the ";" lies too far
      {u"one\t   two", u"one two"},
      {u"  \r\n lead", u"lead"},
      {u"a<pre> x\t\r\ny </pre> b", u"a x\t\ny b"},
      {u"a<br>b<BR/>c", u"a\nb\nc"},
      {u"x <br> y <p> z", u"x\ny\nz"},
      {u"<p>a</p><p>b</p>", u"a\nb\n"},
      {u"a<div>b</div>c", u"a\nb\nc"},
      {u"a<h1>b</h1>", u"a\nb"},
      {u"a&nbsp;b\u00A0c", u"a b c"},
      {u"x <b>y</b> z", u"x y z"},
      {u"a\u200Bb", u"a b"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.Html).ToString(), c.Text) << Utf16ToUtf8(c.Html);
}

// Every named entity of HTML 4.01 and nothing else (tests/fixtures/html/make_entities.py).
TEST(RichStringHtmlTest, NamedEntitiesAreThoseOfHtml401) {
  std::ifstream in(std::string(MORAVEX_FIXTURES) + "/html/entities.txt");
  ASSERT_TRUE(in);
  std::string name;
  uint32_t cp = 0;
  size_t count = 0;
  while (in >> name >> cp) {
    ++count;
    EXPECT_EQ(THtmlEntities::FindEntity(Utf8ToUtf16(name)), std::optional<char32_t>(cp)) << name;
    EXPECT_EQ(html_detail::kEntities[count - 1].Name, Utf8ToUtf16(name));
  }
  EXPECT_EQ(count, html_detail::kEntityCount);
}

TEST(RichStringHtmlTest, FontRuns) {
  TVadFont h2 = Cell();
  h2.Size = 360;
  h2.Style |= Bold;
  TVadFont underlined = Cell();
  underlined.Underline = TVadUnderline::Single;
  TVadFont courier = Cell();
  courier.Name = u"Courier New";
  const struct {
    const char16_t* Html;
    std::vector<TRTFRun> Runs;
  } cases[] = {
      {u"<b>bold</b> plain", {{0, With(Cell(), Bold)}, {4, Cell()}}},
      {u"plain<b></b>", {}},
      {u"<b>x</b>", {{0, With(Cell(), Bold)}}},  // the closing tag stands at the end
      {u"<B>x</B>y", {{0, With(Cell(), Bold)}, {1, Cell()}}},
      {u"a<b></b>b", {}},  // tags that leave the font as it was emit nothing
      {u"<i><strong>a</strong></i>", {{0, With(Cell(), Bold | Italic)}}},
      {u"<s>a</strike>b", {{0, With(Cell(), StrikeOut)}, {1, Cell()}}},
      {u"<sup>2</sup><sub>x</sub>", {{0, With(Cell(), Superscript)}, {1, With(Cell(), Subscript)}}},
      {u"a<u>b", {{1, underlined}}},
      {u"<tt>a</tt>b", {{0, courier}, {1, Cell()}}},
      // The closing tag stands before the line feed it asks for.
      {u"<h2>T</h2>x", {{0, h2}, {1, Cell()}}},
      // Closing tags of the pushing family pop whatever was pushed last.
      {u"<tt><b>a</tt>b", {{0, With(courier, Bold)}, {1, With(Cell(), 0)}}},
      {u"</font></b>a", {}},  // nothing to pop, nothing to remove
  };
  for (const auto& c : cases)
    EXPECT_EQ(Read(c.Html), TRichString(Read(c.Html).ToString(), c.Runs)) << Utf16ToUtf8(c.Html);
}

int32_t SizeOf(u16v html, bool sizeInTwentieths = false) {
  const TRichString r = Read(html, sizeInTwentieths);
  return r.Get_RTFRunCount() > 0 ? r.RTFRun(0).Font.Size : Cell().Size;
}

TEST(RichStringHtmlTest, FontSizes) {
  const struct {
    const char16_t* Html;
    int32_t Size;
  } cases[] = {
      {u"<font size=+1>x", 240},     // 10 points is class 2: one up is 12 points
      {u"<font size=\"9\">x", 680},  // clamped to the last class
      {u"<font size='0'>x", 160},
      {u"<font size=3>x", 240},
      {u"<font size=-5>x", 160},
      {u"<font size=2.5>x", 180},    // halves go to the even neighbour
      {u"<font size=1e300>x", 200},  // no integer: the tag stops
      {u"<big>x", 240},
      {u"<small>x", 160},
      {u"<font point-size=13.5>x", 270},
      {u"<font point-size=abc size=1>x", 160},  // an unreadable point size is skipped
      {u"<font point-size=1e300>x", 200},
      {u"<font size=>x", 200},
      {u"<font size=\"+1>x", 200},  // unterminated quote
      {u"<font size = '' >x", 200},
  };
  for (const auto& c : cases) EXPECT_EQ(SizeOf(c.Html), c.Size) << Utf16ToUtf8(c.Html);
  EXPECT_EQ(SizeOf(u"<font size=300>x", true), 300);
  EXPECT_EQ(SizeOf(u"<font size=abc face=Z>x", true), 200);
  EXPECT_EQ(SizeOf(u"<big>x", true), 240);  // big still steps the size class
}

TEST(RichStringHtmlTest, FontColoursAndFaces) {
  FontTableWorkbook wb;
  wb.Palette[2] = 0x010203;
  const auto first = [&](u16v html) {
    TRichString r;
    r.SetFromHtml(html, CellFormat(), &wb);
    return r.Get_RTFRunCount() > 0 ? r.RTFRun(0).Font : Cell();
  };
  EXPECT_EQ(first(u"<font color=#FF8000>x").Color, TExcelColor::FromRgb(0xFF8000));
  EXPECT_EQ(first(u"<font color='#f80'>x").Color, TExcelColor::FromRgb(0xFF8800));
  EXPECT_EQ(first(u"<font color=Teal>x").Color, TExcelColor::FromRgb(0x008080));
  EXPECT_EQ(first(u"<font color=10>x").Color, TExcelColor::FromRgb(0x010203));  // palette
  // Indexes from 56 on (the number minus 7) are system colours.
  EXPECT_EQ(first(u"<font color=71>x").Color, TExcelColor::FromRgb(0x000000));
  EXPECT_EQ(first(u"<font color=72>x").Color, TExcelColor::FromRgb(0xFFFFFF));
  // A colour that resolves to nothing ends the tag: a face before it applies, one after not.
  EXPECT_EQ(first(u"<font face=\"Verdana, sans\" color=bogus>x").Name, u"Verdana");
  EXPECT_EQ(first(u"<font color=#12345 face=Verdana>x").Name, u"Arial");
  EXPECT_EQ(first(u"<font color=32774 face=Verdana>x").Name, u"Arial");  // transparent
  TVadFormat themed = CellFormat();
  themed.Font.Scheme = TFontScheme::Minor;
  TRichString r;
  r.SetFromHtml(u"<font face=Z>x", themed, nullptr);
  EXPECT_EQ(r.RTFRun(0).Font.Scheme, TFontScheme::None);

  const struct {
    const char16_t* Text;
    std::optional<uint32_t> Rgb;
  } colours[] = {{u"", std::nullopt},        {u"#abcdef", 0xABCDEF},   {u"#ABC", 0xAABBCC},
                 {u"#abcdeg", std::nullopt}, {u"#abcd", std::nullopt}, {u"YELLOW", 0xFFFF00},
                 {u"orange", std::nullopt}};
  for (const auto& c : colours) EXPECT_EQ(THtmlColors::GetColor(c.Text), c.Rgb) << Utf16ToUtf8(c.Text);
}

TEST(RichStringHtmlTest, WritesHtml) {
  const TVadFormat fmt = CellFormat();
  EXPECT_EQ(TRichString().ToHtml(nullptr, fmt), u"");
  EXPECT_EQ(TRichString(u"a<b> & \"c\"\nd").ToHtml(nullptr, fmt), u"a&lt;b&gt; &amp; &quot;c&quot;<br>d");
  THtmlWriteOptions ascii;
  ascii.AsciiOnly = true;
  EXPECT_EQ(TRichString(u"\u00E9\U0001F600").ToHtml(nullptr, fmt, ascii), u"&#233;&#128512;");
  const TRichString rich(u"ab cd", std::vector<TRTFRun>{{1, With(Cell(), Bold)}, {3, Cell()}});
  EXPECT_EQ(rich.ToHtml(nullptr, fmt), u"a<b>b </b>cd");
  THtmlWriteOptions css;
  css.StyleMode = 1;
  EXPECT_EQ(rich.ToHtml(nullptr, fmt, css), u"a<span style='font-weight: bold;'>b </span>cd");
  TVadFormat sub = fmt;
  sub.Font.Style |= Subscript;
  EXPECT_EQ(rich.ToHtml(nullptr, sub), u"<sub>a<b>b </b>cd</sub>");
}

// What the writer makes, the reader reads back to the same rich string.
TEST(RichStringHtmlTest, HtmlRoundTrip) {
  TVadFont big = Cell();
  big.Size = 360;
  big.Name = u"Verdana";
  big.Color = TExcelColor::FromRgb(0x336699);
  TVadFont deco = With(Cell(), Italic | StrikeOut | Superscript);
  deco.Underline = TVadUnderline::Single;
  const TRichString cases[] = {
      TRichString(u"  two  spaces & <tags>\nline"),
      TRichString(u"xyz", std::vector<TRTFRun>{{0, With(Cell(), Bold)}, {1, big}, {2, deco}}),
      TRichString(u"a b", std::vector<TRTFRun>{{1, With(Cell(), Bold)}}),
  };
  for (const TRichString& c : cases) {
    const u16 html = c.ToHtml(nullptr, CellFormat());
    EXPECT_EQ(TRichString::FromHtml(html, CellFormat(), nullptr), c) << Utf16ToUtf8(html);
  }
}

// Runs from a damaged file may point past the text or come out of order: the writer
// clips every cut to the text and writes each character once.
TEST(RichStringHtmlTest, DamagedRunsAreClipped) {
  const TRichString r(u"abcd",
                      std::vector<TRTFRun>{
                          {2, With(Cell(), Bold)}, {1, With(Cell(), Italic)}, {70000, Cell()}, {-3, Cell()}});
  EXPECT_EQ(r.ToHtml(nullptr, CellFormat()), u"ab<b>cd</b>");
  EXPECT_EQ(TRichString::FromHtml(r.ToHtml(nullptr, CellFormat()), CellFormat(), nullptr).ToString(),
            u"abcd");
}

// Random HTML: the reader never fails and always gives runs inside the text, in order.
TEST(RichStringHtmlTest, RandomHtmlIsRead) {
  static const char16_t* const kPieces[] = {
      u"<",  u">",  u"&", u";",  u"#",    u"x",    u"1",      u"9",      u" ",          u"\t",  u"=",
      u"\"", u"'",  u"/", u"b",  u"font", u"size", u"color",  u"face",   u"+",          u"-",   u"pre",
      u"h1", u"br", u"p", u"tt", u"big",  u"amp",  u"#xD800", u"\u00A0", u"\U0001F600", u"red", u"#12"};
  std::mt19937 rng(13);
  for (int n = 0; n < 3000; ++n) {
    u16 html;
    const int parts = static_cast<int>(rng() % 60);
    for (int i = 0; i < parts; ++i) html += kPieces[rng() % std::size(kPieces)];
    for (bool twentieths : {false, true}) {
      const TRichString r = Read(html, twentieths);
      int32_t last = -1;
      for (const TRTFRun& run : r.GetRuns()) {
        EXPECT_GT(run.FirstChar, last) << Utf16ToUtf8(html);
        EXPECT_LT(run.FirstChar, r.Get_Length());
        last = run.FirstChar;
      }
      (void)r.ToHtml(nullptr, CellFormat());
    }
  }
  // A long text of "<" with no ">" is read in linear time.
  EXPECT_EQ(Read(u16(200000, u'<')).Get_Length(), 200000);
}

}  // namespace
}  // namespace moravex
