/*
 * Builds BIFF8 FONT record bodies byte by byte and checks what TFontRecord decodes from them,
 * which short bodies fail with reader error 14, and how TFontRecordList hands out fonts. The font
 * table is filled through Add, and each test then reads it by index through GetFont, AddFont, a
 * TFontSourceQueries wrapper used by TRichString, or a Pocket Excel merge. The index tests rest on
 * one rule: index 4 is never a stored font, so the fifth font added answers at index 5.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SpreadsheetErrorCodes.h"
#include "spreadsheet/core/RichString.h"
#include "spreadsheet/core/VadEncoding.h"
#include "spreadsheet/model/FontRecord.h"
#include "spreadsheet/model/FontSource.h"

namespace moravex {
namespace {

using testing::ReaderErrorCode;

// Defaults give a 10-point (200 twips), non-bold Arial body with the automatic colour index, so
// each case changes only the fields it tests.
struct FontBody {
  uint16_t height = 200, options = 0, color = 0x7FFF, weight = 400, escapement = 0;
  uint8_t underline = 0, family = 0, charSet = 0;
  std::string name = "Arial";
  bool wide = false;

  // Layout: five little-endian 16-bit words (10 bytes), underline, family, charset, a zero byte,
  // the 8-bit name length, then the option byte at offset 15. For "Arial" that is 16 + 5 = 21
  // bytes; with wide set, each character is followed by a zero high byte.
  TBytes Bytes() const {
    TBytes b;
    for (uint16_t w : {height, options, color, weight, escapement}) {
      b.push_back(static_cast<uint8_t>(w));
      b.push_back(static_cast<uint8_t>(w >> 8));
    }
    b.insert(b.end(), {underline, family, charSet, 0, static_cast<uint8_t>(name.size()), wide ? uint8_t{1} : uint8_t{0}});
    for (char c : name) {
      b.push_back(static_cast<uint8_t>(c));
      if (wide) b.push_back(0);
    }
    return b;
  }
};

// 0x31 is the FONT record id; a null encoding is enough for BIFF8 names.
TVadFont Decode(const FontBody& body) { return TFontRecord(0x31, body.Bytes(), nullptr).VadFont(); }

TEST(FontRecordTest, DecodesTheBodyFields) {
  struct Case {
    uint16_t options, weight, escapement;
    uint8_t underline;
    uint16_t style;
    TVadUnderline expectedUnderline;
  };
  // Options 0x02 gives italic and 0x08 strike-out; escapement 1 gives superscript, 2 subscript and
  // 3 no style; underline 0x21 and 0x22 give the accounting underlines, while 0x07 gives none.
  // Only weight 700 counts as bold.
  const Case cases[] = {
      {0, 700, 0, 0, TVadFontStyles::Bold, TVadUnderline::None},
      // Heavier weights are not bold.
      {0, 800, 0, 0, 0, TVadUnderline::None},
      {0x02 | 0x08, 400, 1, 0x22, TVadFontStyles::Italic | TVadFontStyles::StrikeOut | TVadFontStyles::Superscript,
       TVadUnderline::DoubleAccounting},
      {0x01, 400, 2, 0x21, TVadFontStyles::Subscript, TVadUnderline::SingleAccounting},
      {0, 400, 3, 0x07, 0, TVadUnderline::None},
  };
  for (const Case& c : cases) {
    FontBody body;
    body.options = c.options;
    body.weight = c.weight;
    body.escapement = c.escapement;
    body.underline = c.underline;
    const TVadFont f = Decode(body);
    EXPECT_EQ(f.Style, c.style) << c.weight << " " << c.options;
    EXPECT_EQ(f.Underline, c.expectedUnderline);
  }
  FontBody body;
  body.name = "Tahoma";
  body.wide = true;
  body.height = 260;
  body.color = 10;
  body.family = 2;
  body.charSet = 161;
  const TFontRecord record(0x31, body.Bytes(), nullptr);
  EXPECT_EQ(record.VadFont().Name, u"Tahoma");
  EXPECT_EQ(record.VadFont().Size, 260);
  EXPECT_EQ(record.VadFont().Color, TExcelColor::FromBiff8ColorIndex(10));
  EXPECT_EQ(record.VadFont().Family, 2);
  EXPECT_EQ(record.VadFont().CharSet, 161);
  EXPECT_FALSE(record.Reserved1);
}

TEST(FontRecordTest, OlderReadersPassTheNameInTheirCodePage) {
  FontBody body;
  body.name = "Caf\xE9";
  TBytes bytes = body.Bytes();
  // Removing offset 15 turns the body into the older layout, and the 0x231 reader decodes the byte
  // 0xE9 through code page 1252.
  bytes.erase(bytes.begin() + 15);  // no option byte: an 8-bit length and the bytes
  const TVadEncoding cp1252{1252};
  EXPECT_EQ(TFontRecord(0x231, bytes, &cp1252).VadFont().Name, u"Caf\u00E9");
}

TEST(FontRecordTest, ShortBodiesAreDamagedRecords) {
  const TBytes full = FontBody{}.Bytes();
  // Every cut ends before the name's length byte, which sits at offset 14.
  for (size_t size : {size_t{0}, size_t{6}, size_t{14}}) {
    const TBytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_EQ(ReaderErrorCode([&] { TFontRecord(0x31, cut, nullptr); }), 14) << size;
  }
  // A name that stops after its count is the empty name, as with every BIFF8 string.
  const TBytes countOnly(full.begin(), full.begin() + 15);
  // 15 bytes end just after the length byte, so the name is empty.
  EXPECT_EQ(TFontRecord(0x31, countOnly, nullptr).VadFont().Name, u"");
}

TVadFont Named(const char16_t* name) {
  TVadFont f = TVadFont::Create();
  f.Name = name;
  return f;
}

TEST(FontRecordListTest, IndexFourNamesNoFont) {
  TFontRecordList table;
  EXPECT_EQ(table.GetFont(0), TVadFont::Create());  // an empty table answers the default font
  // Five fonts fill slots 0 to 3 and 5. Index 4, indexes past the end and negative indexes all
  // fall back to font 0.
  for (const char16_t* n : {u"F0", u"F1", u"F2", u"F3", u"F5"}) table.Add(std::make_unique<TFontRecord>(Named(n)));
  EXPECT_EQ(table.GetFont(3).Name, u"F3");
  EXPECT_EQ(table.GetFont(4).Name, u"F0");
  EXPECT_EQ(table.GetFont(5).Name, u"F5");
  EXPECT_EQ(table.GetFont(6).Name, u"F0");
  EXPECT_EQ(table.GetFont(-1).Name, u"F0");
}

TEST(FontRecordListTest, AddFontFindsEqualFontsAndSkipsIndexFour) {
  TFontRecordList table;
  for (const char16_t* n : {u"F0", u"F1", u"F2", u"F0"}) table.Add(std::make_unique<TFontRecord>(Named(n)));
  // Count stays 4 because an equal font is found, not added again. The next new font lands at 5,
  // not 4.
  EXPECT_EQ(table.AddFont(Named(u"F0")), 0);  // the lowest of equal fonts
  EXPECT_EQ(table.Count(), 4);
  EXPECT_EQ(table.AddFont(Named(u"New")), 5);
  EXPECT_EQ(table.AddFont(Named(u"New")), 5);
  EXPECT_EQ(table.AddFont(Named(u"Next")), 6);
  EXPECT_EQ(table.GetFont(6).Name, u"Next");

  // A changed font is no longer found under its old value.
  table.GetFontRecord(1)->SetColor(TExcelColor::FromRgb(0xFF0000), table);
  // After SetColor, font 1 no longer equals a plain "F1", so a new slot (7) is taken.
  EXPECT_EQ(table.AddFont(Named(u"F1")), 7);
  // Fonts added as not reusable are never handed out.
  table.Add(std::make_unique<TFontRecord>(Named(u"Chart"), false));
  // The not-reusable "Chart" font takes slot 8, so AddFont adds a fresh copy at 9.
  EXPECT_EQ(table.AddFont(Named(u"Chart")), 9);
}

TEST(FontRecordListTest, RichStringRunsReadFontsThroughTheFontSource) {
  TFontRecordList table;
  for (const char16_t* n : {u"F0", u"F1", u"F2", u"F3", u"F5"}) table.Add(std::make_unique<TFontRecord>(Named(n)));
  TFontSourceQueries fonts(table);
  // Two 4-byte runs, each a character position and a font index: characters from 0 use font 5
  // (F5), and from 3 use font 1.
  const TBytes runs = {0, 0, 5, 0, 3, 0, 1, 0};
  const TRichString s = TRichString::CreateFromBiff8(u"abcdef", runs, &fonts);
  ASSERT_EQ(s.Get_RTFRunCount(), 2);
  EXPECT_EQ(s.GetRuns()[0].Font.Name, u"F5");
  EXPECT_EQ(s.GetRuns()[1].Font.Name, u"F1");
  EXPECT_EQ(fonts.GetSheetIndex(u"Sheet1", false), -1);
}

TEST(FontRecordListTest, PocketExcelFontsReplaceFontZeroAndFollow) {
  TFontRecordList target, source;
  target.Add(std::make_unique<TFontRecord>(Named(u"T0")));
  target.Add(std::make_unique<TFontRecord>(Named(u"T1")));
  source.Add(std::make_unique<TFontRecord>(Named(u"S0")));
  source.Add(std::make_unique<TFontRecord>(Named(u"S1")));
  // The source's fonts replace target font 0 and are appended after the target's own, and the
  // source's first slot is left empty.
  target.MergeFromPxlFont(source);
  ASSERT_EQ(target.Count(), 3);
  EXPECT_EQ(target.GetFont(0).Name, u"S0");
  EXPECT_EQ(target.GetFont(2).Name, u"S1");
  EXPECT_EQ(source.Count(), 2);
  EXPECT_EQ(source[0], nullptr);
}

}  // namespace
}  // namespace moravex
