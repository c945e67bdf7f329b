/*
 * Tests for STYLE and STYLEEX decoding and for TStyleRecordList. The helpers build STYLE bodies:
 * built-in styles carry 0x80 in the second byte, user-defined styles carry a name. The records are
 * decoded with and without an XF map and a code page. Decoded STYLEEX records are applied to list
 * entries, missing outline styles are added, and names and XF numbers are looked up in both
 * directions.
 */
#include <gtest/gtest.h>

#include "SpreadsheetErrorCodes.h"
#include "spreadsheet/core/VadEncoding.h"
#include "spreadsheet/model/StyleRecord.h"
#include "spreadsheet/model/XFRecord.h"

namespace moravex {
namespace {

using testing::CoreErrorCode;
using testing::ReaderErrorCode;

// The XF number's high byte gets 0x80 to mark a built-in style; BuiltIn(5, 1, 2) gives {5, 0x80,
// 1, 2}.
TBytes BuiltIn(uint16_t xf, uint8_t id, uint8_t level) {
  return {static_cast<uint8_t>(xf), static_cast<uint8_t>((xf >> 8) | 0x80), id, level};
}

// The name length goes in byte 2 and two zero bytes follow it before the 8-bit characters, so
// "Mine" takes nine bytes.
TBytes UserDefined(uint16_t xf, const std::string& name) {
  TBytes b = {static_cast<uint8_t>(xf), static_cast<uint8_t>(xf >> 8), static_cast<uint8_t>(name.size()), 0, 0};
  b.insert(b.end(), name.begin(), name.end());
  return b;
}

TEST(StyleRecordTest, DecodesBuiltInAndUserStyles) {
  // Built-in id 1 at level 2 is named RowLevel_3, one above the stored level.
  const TStyleRecord row(0x293, BuiltIn(5, 1, 2), nullptr, nullptr);
  EXPECT_EQ(row.Name, u"RowLevel_3");
  EXPECT_EQ(row.BuiltInId, 1);
  EXPECT_EQ(row.Level, 2);
  EXPECT_EQ(row.XF, 5);
  const TStyleRecord normal(0x293, BuiltIn(0, 0, 255), nullptr, nullptr);
  EXPECT_EQ(normal.Name, u"Normal");
  // A stored level of 255 reads back as -1.
  EXPECT_EQ(normal.Level, -1);
  const TStyleRecord mine(0x293, UserDefined(0x812, "Mine"), nullptr, nullptr);
  EXPECT_EQ(mine.Name, u"Mine");
  EXPECT_EQ(mine.BuiltInId, -1);
  EXPECT_EQ(mine.XF, 0x812);  // 12 bits of XF number

  // Here the length byte is followed directly by the characters, and byte 0xE9 decodes through
  // code page 1252 as é.
  TBytes older = {3, 0, 4, 'C', 'a', 'f', 0xE9};
  const TVadEncoding cp1252{1252};
  EXPECT_EQ(TStyleRecord(0x293, older, nullptr, &cp1252).Name, u"Caf\u00E9");
}

TEST(StyleRecordTest, XlsxStylesTakeBuiltInNamesFromTheTable) {
  // With 16 as the third argument the table's name replaces the given one; with -1 the given name
  // is kept, and an empty name raises core error 154.
  const auto heading = TStyleRecord::CreateFromXlsx(u"Überschrift 1", 4, 16, -1, false, true);
  EXPECT_EQ(heading->Name, u"Heading 1");
  EXPECT_EQ(heading->Category, 3);
  EXPECT_TRUE(heading->CustomBuiltIn);
  EXPECT_EQ(TStyleRecord::CreateFromXlsx(u"Mine", 4, -1, -1, false, false)->Name, u"Mine");
  EXPECT_EQ(CoreErrorCode([] { TStyleRecord::CreateFromXlsx(u"", 4, -1, -1, false, false); }), 154);
}

TEST(StyleRecordTest, TheXFNumberIsTranslatedToAStyleXF) {
  TXFRecordList styleXFs, cellXFs;
  TBiff8XFMap map(styleXFs, cellXFs);
  TBorderList borders;
  TPatternList fills;
  // Bodies 0 and 2 have 0x04 in byte 4, body 1 has 0x00, so XF 2 translates to 1 while XF 1, a
  // cell XF, gives 0.
  for (const uint8_t w4 : {0x04, 0x00, 0x04}) {
    TBytes body(20, 0);
    body[4] = w4;
    map.Add(TXFRecord::CreateFromBiff8(body, borders, fills, &map));
  }
  EXPECT_EQ(TStyleRecord(0x293, BuiltIn(2, 3, 255), &map, nullptr).XF, 1);
  EXPECT_EQ(TStyleRecord(0x293, BuiltIn(1, 3, 255), &map, nullptr).XF, 0);  // a cell XF names no style
}

TEST(StyleRecordTest, ShortBodiesAreDamagedRecords) {
  // Each body ends before a field it needs: the built-in one lacks its level byte, and the
  // user-defined one promises four characters but has none.
  const TBytes cases[] = {{}, {0}, {0, 0x80, 3}, {0, 0, 4}};
  for (const TBytes& body : cases)
    EXPECT_EQ(ReaderErrorCode([&] { TStyleRecord(0x293, body, nullptr, nullptr); }), 14) << body.size();
}

// After twelve zero bytes come the flags (bit 0 marks a built-in style), the category 2, the id,
// level 255, the name length and a zero byte, then UTF-16LE characters and propsSize bytes of
// 0x11.
TBytes StyleEx(bool builtIn, uint8_t id, const std::u16string& name, size_t propsSize, uint8_t flags = 0) {
  TBytes b(12, 0);
  // Room first: GCC 12 at -O3 misreads a range insert that grows a small vector.
  b.reserve(18 + 2 * name.size() + propsSize);
  b.insert(b.end(), {static_cast<uint8_t>((builtIn ? 1 : 0) | flags), 2, id, 255,
                     static_cast<uint8_t>(name.size()), 0});
  for (char16_t c : name) b.insert(b.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)});
  b.resize(b.size() + propsSize, 0x11);
  return b;
}

TEST(StyleRecordTest, StyleExChangesOnlyTheStyleOfExactlyItsName) {
  TStyleRecordList list;
  list.Add(TStyleRecord::CreateUserDefined(u"Mine", 3, false));
  // Found by the list (case ignored) but the record itself wants the exact name.
  list.AddStyleEx(TStyleExRecord(0x892, StyleEx(false, 0, u"MINE", 4, 0x02)));
  TStyleRecord* mine = nullptr;
  ASSERT_TRUE(list.Find(u"mine", mine));
  EXPECT_FALSE(mine->Hidden);
  // With the exact name, flag 0x02 sets Hidden, and the category and the four property bytes are
  // taken over.
  list.AddStyleEx(TStyleExRecord(0x892, StyleEx(false, 0, u"Mine", 4, 0x02)));
  EXPECT_TRUE(mine->Hidden);
  EXPECT_EQ(mine->Category, 2);
  EXPECT_EQ(mine->XFProps.size(), 4u);

  // Built-in id 3 takes the table name Comma even when its own name is empty.
  EXPECT_EQ(TStyleExRecord(0x892, StyleEx(true, 3, u"", 0)).Get_Name(), u"Comma");
  // 7000 property bytes are read as no properties at all.
  EXPECT_TRUE(TStyleExRecord(0x892, StyleEx(false, 0, u"Big", 7000)).Get_XFProps().empty());
  TBytes cut = StyleEx(false, 0, u"Mine", 0);
  cut.pop_back();
  EXPECT_EQ(ReaderErrorCode([&] { TStyleExRecord(0x892, cut).Get_Name(); }), 14);
}

TEST(StyleRecordListTest, OutlineStylesAreAddedWhenMissing) {
  TStyleRecordList list;
  list.Add(std::make_unique<TStyleRecord>(0x293, BuiltIn(0, 0, 255), nullptr, nullptr));
  list.Add(std::make_unique<TStyleRecord>(0x293, BuiltIn(1, 1, 0), nullptr, nullptr));
  list.AddBiff8Outlines();
  // Thirteen styles are added to the two given; the given RowLevel_1 keeps ImplicitOutline false,
  // while the added ones are marked implicit.
  ASSERT_EQ(list.Count(), 2 + 13);
  EXPECT_FALSE(list[1]->ImplicitOutline);
  EXPECT_EQ(list.GetStyle(u"ColLevel_1"), 2);
  EXPECT_EQ(list.GetStyle(u"ColLevel_7"), 14);
  EXPECT_TRUE(list[2]->ImplicitOutline);
}

TEST(StyleRecordListTest, NamesXFsAndPositions) {
  TStyleRecordList list;
  list.SetStyle(u"Zeta", 4);
  list.SetStyle(u"comma", 2);
  list.SetStyle(u"Alpha", 3);
  list.SetStyle(u"ZETA", 5);  // the same style, case ignored
  ASSERT_EQ(list.Count(), 3);
  // The list is kept in name order, not in the order of the SetStyle calls.
  EXPECT_EQ(list.GetStyleName(0), u"Alpha");
  EXPECT_EQ(list.GetStyleName(1), u"Comma");  // a built-in name takes the table's spelling
  EXPECT_EQ(list[1]->BuiltInId, 3);
  // GetStyle by name returns the XF number, so the second SetStyle for Zeta changed it from 4 to
  // 5.
  EXPECT_EQ(list.GetStyle(u"zeta"), 5);
  EXPECT_EQ(list.GetStyle(u""), -1);
  EXPECT_EQ(list.GetStyle(u"Other"), -1);
  EXPECT_EQ(list.GetStyleNameFromXF(2), u"Comma");
  EXPECT_EQ(list.GetStyleNameFromXF(0), u"");  // no "Normal" slot yet
  // With three styles, index 3 is out of range and raises core error 156.
  EXPECT_EQ(CoreErrorCode([&] { list.GetStyle(3); }), 156);
  EXPECT_EQ(CoreErrorCode([&] { list.SetStyle(u"", 1); }), 154);
  EXPECT_EQ(CoreErrorCode([&] { list.SetStyle(std::u16string(256, u'x'), 1); }), 155);

  TXFRecordList::EnsureMinimumStyles(list);
  // EnsureMinimumStyles adds the Normal style, which XF 0 then names.
  EXPECT_EQ(list.GetStyleNameFromXF(0), u"Normal");
}

}  // namespace
}  // namespace moravex
