#include <gtest/gtest.h>

#include "SpreadsheetErrorCodes.h"
#include "spreadsheet/model/SheetDirectory.h"

namespace moravex {
namespace {

using testing::CoreErrorCode;
using testing::ReaderErrorCode;

std::unique_ptr<TBoundSheetRecord> Sheet(u16v name, uint16_t flags = 0) {
  return std::make_unique<TBoundSheetRecord>(flags, name, 0x1234u);
}

TEST(BoundSheetRecordTest, ReadsFileBodiesAndBuildsItsOwn) {
  // As a file stores it: 16-bit characters, option flags hidden, kind chart.
  const TBoundSheetRecord read(0x0085, TBytes{0x10, 0x00, 0x00, 0x00, 0x01, 0x02, 0x02, 0x01, 0x3A, 0x04, 'x', 0x00});
  EXPECT_EQ(read.Get_SheetName(), u"\u043Ax");
  EXPECT_EQ(read.GetOffset(), 0x10u);
  EXPECT_EQ(read.Get_OptionFlags(), 0x0201);
  EXPECT_EQ(read.Get_OptionFlags2(), 2);

  const TBoundSheetRecord built(0x0002, u"Totals", u"rId7");
  EXPECT_EQ(built.Get_SheetName(), u"Totals");
  EXPECT_EQ(built.Get_OptionFlags(), 2);
  EXPECT_EQ(built.RelationshipId(), u"rId7");
  EXPECT_EQ(dynamic_cast<TBoundSheetRecord&>(*TBaseRecord::Clone(&built, nullptr)).RelationshipId(), u"rId7");

  const TBytes damaged[] = {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 3, 0, 'a'}};
  for (const TBytes& body : damaged)
    EXPECT_EQ(ReaderErrorCode([&] { TBoundSheetRecord(0x0085, body).Get_SheetName(); }), 14);
}

TEST(BoundSheetRecordListTest, VisibilityBits) {
  TBoundSheetList dir;
  const uint8_t stored[] = {0, 1, 2, 3, 0xFD};
  const int32_t expected[] = {2, 0, 1, 2, 0};
  for (uint8_t flags : stored)
    dir.AddFromFile(Sheet(u16(u"S").append(1, char16_t(u'a' + flags % 26)), flags));
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(dir.Sheets().GetSheetVisible(i), expected[i]) << i;
  dir.Sheets().SetSheetVisible(4, 1);
  EXPECT_EQ(dir.Sheets().GetSheetVisible(4), 1);
  EXPECT_EQ(dir.Sheets()[4]->Get_OptionFlags1(), 0xFE);  // the kept bits stay
  dir.Sheets().SetSheetVisible(4, 2);
  EXPECT_EQ(dir.Sheets()[4]->Get_OptionFlags1(), 0xFC);
}

TEST(BoundSheetListTest, NamesAreUniqueWithoutRegardToCase) {
  TBoundSheetList dir;
  dir.AddFromFile(Sheet(u"Data"));
  dir.AddFromFile(Sheet(u"Summary"));
  try {
    dir.AddFromFile(Sheet(u"DATA"));
    FAIL() << "a second DATA was accepted";
  } catch (const EVevoZedXlsAdapterException& e) {
    EXPECT_EQ(e.ErrorCode(), TXlsErr::DuplicatedSheetName);
    EXPECT_STREQ(e.what(), "Sheet name already exists: \"DATA\"");
  }
  EXPECT_EQ(dir.Count(), 2);
  EXPECT_EQ(dir.SheetNames().GetSheet(u"summary"), 1);
  EXPECT_EQ(dir.SheetNames().Get_Item(u"dAtA"), 0);
  EXPECT_EQ(dir.SheetNames().Get_Item(u"Other"), -1);
  EXPECT_EQ(CoreErrorCode([&] { dir.SheetNames().GetSheet(u"Other"); }), 9);
}

TEST(BoundSheetListTest, TabIds) {
  struct Case {
    TBytes body;
    int sheets;
    std::vector<int64_t> tabIds;  // GetTabId of each sheet
    uint32_t largest;
  };
  const Case cases[] = {
      {{1, 0, 2, 0, 0, 0, 4, 0}, 2, {1, 2}, 0},   // a 0 id empties the list
      {{7, 0, 3, 0}, 2, {7, 3}, 7},
      {{7, 0, 3, 0}, 3, {1, 2, 3}, 7},           // fewer ids than sheets: none kept
      {{5, 0, 9}, 1, {5}, 5},                    // an odd last byte is no id
      {{}, 1, {1}, 0},
  };
  for (const Case& c : cases) {
    TBoundSheetList dir;
    for (int i = 0; i < c.sheets; ++i) dir.AddFromFile(Sheet(u16(1, char16_t(u'A' + i))));
    dir.AddTabIdFromFile(TxBaseRecord(TBoundSheetList::TabIdRecordId, c.body));
    EXPECT_EQ(dir.LargestTabId(), c.largest);
    for (int i = 0; i < c.sheets; ++i) EXPECT_EQ(dir.GetTabId(i), c.tabIds[static_cast<size_t>(i)]);
  }
}

TEST(SheetNameListTest, MakeValidSheetName) {
  const u16 pair = u"\U0001F600";
  struct Case {
    u16 in, out;
  };
  const Case cases[] = {
      {u"a/b:c", u"a_b.c"},
      {u"x\\y?z[1]*", u"x_y_z_1__"},
      {u16(40, u'n'), u16(31, u'n')},
      {u"Bob's", u"Bob's"},
      {u"Bobs'", u"Bobs_"},
      {u"", u" "},
      // Never cut between the halves of a surrogate pair.
      {u16(30, u'n') + pair, u16(30, u'n')},
      {u16(29, u'n') + pair + u"z", u16(29, u'n') + pair},
  };
  for (const Case& c : cases) EXPECT_EQ(TSheetNameList::MakeValidSheetName(c.in), c.out);
}

}  // namespace
}  // namespace moravex
