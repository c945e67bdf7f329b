#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "SpreadsheetErrorCodes.h"
#include "spreadsheet/core/StringComparers.h"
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

// Only a-z and A-Z are the same letter: the folding of TCaseInsensitiveStringComparer, which
// a second sheet is refused by exactly when the comparer calls the names equal.
TEST(BoundSheetListTest, NamesFoldOnlyAsciiLetters) {
  const auto& comparer = TCaseInsensitiveStringComparer::Instance();
  const std::pair<u16, u16> pairs[] = {
      {u"Sheet1", u"SHEET1"}, {u"z[a]", u"Z[A]"},   {u"\u00C9t\u00E9", u"\u00E9T\u00C9"},
      {u"\u00DF", u"SS"},       {u"a", u"a "},          {u"@", u"`"},  // 0x40 and 0x60 differ by 32 too
      {u"{", u"["},            {u"x\U0001F600", u"X\U0001F600"},
  };
  for (const auto& [a, b] : pairs) {
    TBoundSheetList dir;
    dir.AddFromFile(Sheet(a));
    const bool same = comparer.Compare(a, b) == 0;
    EXPECT_EQ(ReaderErrorCode([&] { dir.AddFromFile(Sheet(b)); }), same ? 35 : -1) << Utf16ToUtf8(b);
    EXPECT_EQ(dir.SheetNames().Get_Item(b), same ? 0 : 1) << Utf16ToUtf8(b);
    EXPECT_EQ(dir.SheetNames().Get_Item(a), 0) << Utf16ToUtf8(a);
  }
}

// Every name is found, in any case, at its position and no other after each edit; a refused
// edit changes nothing. The names are many, so probe groups in the index run long, and
// deletions in the middle of them move later entries back.
TEST(BoundSheetListTest, EditsKeepEveryNameFoundAtItsPosition) {
  TBoundSheetList dir;
  std::vector<u16> names;
  std::vector<u16> gone;
  const auto name = [](int k) { return u"Sheet" + IntToStr(k); };
  const auto check = [&](const char* after) {
    ASSERT_EQ(dir.Count(), static_cast<int32_t>(names.size())) << after;
    for (size_t k = 0; k < names.size(); ++k) {
      ASSERT_EQ(dir.Sheets().GetSheetName(static_cast<int32_t>(k)), names[k]) << after;
      ASSERT_EQ(dir.SheetNames().Get_Item(AsciiUpperCase(names[k])), static_cast<int32_t>(k)) << after << " " << k;
    }
    for (const u16& g : gone) ASSERT_EQ(dir.SheetNames().Get_Item(g), -1) << after << " " << Utf16ToUtf8(g);
  };
  for (int k = 0; k < 3000; ++k) {
    names.push_back(name(k));
    dir.AddFromFile(Sheet(names.back()));
  }
  check("load");

  dir.InsertSheet(0, Sheet(u"First"));
  names.insert(names.begin(), u"First");
  dir.InsertSheet(1500, Sheet(u"Middle"));
  names.insert(names.begin() + 1500, u"Middle");
  dir.InsertSheet(dir.Count(), Sheet(u"Last"));
  names.push_back(u"Last");
  check("insertions");

  dir.DeleteSheets(100, 1200);
  gone.insert(gone.end(), names.begin() + 100, names.begin() + 1300);
  names.erase(names.begin() + 100, names.begin() + 1300);
  dir.DeleteSheets(0, 1);
  gone.push_back(names.front());
  names.erase(names.begin());
  check("deletions");

  dir.RenameSheet(5, u"Renamed");
  gone.push_back(names[5]);
  names[5] = u"Renamed";
  dir.RenameSheet(5, u"RENAMED");  // its own name in another case
  names[5] = u"RENAMED";
  dir.RenameSheet(6, gone.front());  // a name a deleted sheet had is free again
  names[6] = gone.front();
  gone.erase(gone.begin());
  check("renames");

  // Refused: the name another sheet holds, in any case, or a name too long for a record.
  EXPECT_EQ(ReaderErrorCode([&] { dir.RenameSheet(7, u"renamed"); }), 35);
  EXPECT_EQ(ReaderErrorCode([&] { dir.InsertSheet(3, Sheet(u"last")); }), 35);
  EXPECT_EQ(ReaderErrorCode([&] { dir.AddFromFile(Sheet(u"sheet2999")); }), 35);
  EXPECT_EQ(ReaderErrorCode([&] { dir.RenameSheet(7, u16(300, u'n')); }), 15);
  check("refused edits");

  dir.DeleteSheets(0, dir.Count());
  gone.insert(gone.end(), names.begin(), names.end());
  names.clear();
  check("all deleted");
  dir.AddFromFile(Sheet(u"RENAMED"));
  names.push_back(u"RENAMED");
  std::erase(gone, u"RENAMED");
  check("added again");
}

TEST(BoundSheetListTest, ARenamedSheetKeepsItsOptionsAndRelationshipId) {
  TBoundSheetList dir;
  dir.AddFromFile(std::make_unique<TBoundSheetRecord>(0x0001, u"Part", u"rId3"));
  dir.AddFromFile(Sheet(u"Binary", 0x0002));
  dir.RenameSheet(0, u"Whole");
  dir.RenameSheet(1, u"Still binary");
  EXPECT_EQ(dir.Sheets()[0]->RelationshipId(), u"rId3");
  EXPECT_EQ(dir.Sheets()[0]->Get_OptionFlags(), 0x0001);
  EXPECT_EQ(dir.Sheets()[1]->RelationshipId(), u"");
  EXPECT_EQ(dir.Sheets()[1]->Get_OptionFlags(), 0x0002);
  EXPECT_EQ(dir.SheetNames().Get_Item(u"still BINARY"), 1);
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
