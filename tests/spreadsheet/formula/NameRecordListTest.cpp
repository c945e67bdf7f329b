#include <gtest/gtest.h>

#include "SpreadsheetErrorCodes.h"
#include "spreadsheet/formula/NameRecordList.h"

namespace moravex {
namespace {

using testing::ReaderErrorCode;

std::unique_ptr<TNameRecord> Name(u16v text, int32_t sheetIndex = -1, int32_t options = 0) {
  return std::make_unique<TNameRecord>(TNameRecord::NameRecordId, nullptr, options, text, u"", sheetIndex, u"", u"",
                                       u"", u"", u"");
}

TEST(NameRecordListTest, ScopedLookupFallsBackToTheWorkbook) {
  TNameRecordList names;
  names.Add(Name(u"Other"));
  names.Add(Name(u"Total", 1));   // position 1: local to the second sheet
  names.Add(Name(u"Total", -1));  // position 2: the workbook's
  names.Add(Name(u"Only", 2));    // position 3: local to the third sheet, no workbook-level twin

  struct Case {
    const char16_t* name;
    int32_t sheet1Based;
    bool fallBack;
    int32_t expected;
  };
  const Case cases[] = {
      {u"total", 2, true, 1},  {u"TOTAL", 2, false, 1}, {u"total", 3, true, 2}, {u"total", 3, false, -1},
      {u"total", 0, false, 2}, {u"Only", 3, true, 3},   {u"Only", 2, true, -1}, {u"Only", 0, true, -1},
      {u"Missing", 1, true, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(names.GetNamedRangeIndex(c.name, c.sheet1Based, c.fallBack), c.expected)
        << "sheet " << c.sheet1Based << " fallback " << c.fallBack;

  EXPECT_EQ(names.GetNamePos(1, u"tOTAL"), 1);
  EXPECT_EQ(names.GetName(-1, u"total"), names[2]);
  EXPECT_EQ(names.GetName(0, u"total"), nullptr);
  EXPECT_TRUE(names.HasName(u"ONLY"));
  EXPECT_FALSE(names.HasName(u"Onl"));
}

TEST(NameRecordListTest, CaseIsIgnoredBeyondAscii) {
  TNameRecordList names;
  names.Add(Name(u"\u00C4rger"));   // Ärger
  names.Add(Name(u"\u0394elta"));   // Δelta
  EXPECT_EQ(names.GetNamePos(-1, u"\u00E4RGER"), 0);
  EXPECT_EQ(names.GetNamePos(-1, u"\u03B4ELTA"), 1);
  EXPECT_EQ(names.GetNamePos(-1, u"Arger"), -1);
}

TEST(NameRecordListTest, CommentGoesToTheFirstNameWithoutOneInListOrder) {
  TNameRecordList names;
  // List order differs from the cache's order (by scope), which must not decide.
  names.Add(Name(u"Data", 2));
  names.Add(Name(u"Data", -1));
  names.Add(Name(u"Other"));
  names.Add(Name(u"DATA", 0));

  names.AddComment(TNameCmtRecord(u"data", u"first"));
  names.AddComment(TNameCmtRecord(u"Data", u"second"));
  names.AddComment(TNameCmtRecord(u"Data", u"third"));
  names.AddComment(TNameCmtRecord(u"Data", u"fourth"));  // every Data has one: nothing changes
  names.AddComment(TNameCmtRecord(u"Nowhere", u"lost"));

  EXPECT_EQ(names[0]->Comment(), u"first");
  EXPECT_EQ(names[1]->Comment(), u"second");
  EXPECT_EQ(names[2]->Comment(), u"");
  EXPECT_EQ(names[3]->Comment(), u"third");

  TNameRecordList empty;
  empty.AddComment(TNameCmtRecord(u"Data", u"x"));
  EXPECT_EQ(empty.Count(), 0);
}

TEST(NameRecordListTest, AddingAnExistingNameReplacesItInPlace) {
  TNameRecordList names;
  EXPECT_EQ(names.AddName(Name(u"Alpha")), 0);
  EXPECT_EQ(names.AddName(Name(u"Beta")), 1);
  EXPECT_EQ(names.AddName(Name(u"Alpha", 0)), 2);  // another scope: a new name
  EXPECT_EQ(names.AddName(Name(u"ALPHA", -1, 0x0001)), 0);
  ASSERT_EQ(names.Count(), 3);
  EXPECT_EQ(names[0]->Get_Name(), u"ALPHA");
  EXPECT_EQ(names[0]->OptionFlags(), 0x0001);
  EXPECT_EQ(names.GetNamePos(-1, u"alpha"), 0);
  EXPECT_EQ(names.GetNamePos(-1, u"beta"), 1);
  EXPECT_EQ(names.GetNamePos(0, u"alpha"), 2);

  // A built-in code is a valid name and is marked built-in; an invalid text is refused
  // unless it names a procedure.
  EXPECT_EQ(names.AddName(Name(u"\u0006", 0)), 3);
  EXPECT_EQ(names[3]->OptionFlags() & 0x20, 0x20);
  EXPECT_EQ(ReaderErrorCode([&] { names.AddName(Name(u"1abc")); }), 55);
  EXPECT_EQ(ReaderErrorCode([&] { names.AddName(Name(u"A1")); }), 55);
  EXPECT_EQ(names.Count(), 4);
  EXPECT_EQ(names.AddName(Name(u"1abc"), true), 4);
}

TEST(NameRecordListTest, PositionsFollowInsertsAndDeletesInTheMiddle) {
  TNameRecordList names;
  for (const char16_t* text : {u"A", u"B", u"C", u"D"}) names.Add(Name(text));
  EXPECT_TRUE(names.Cache().PositionsValid());  // appends never renumber
  EXPECT_EQ(names.GetNamePos(-1, u"D"), 3);

  names.Insert(1, Name(u"X"));
  EXPECT_FALSE(names.Cache().PositionsValid());
  const std::pair<const char16_t*, int32_t> afterInsert[] = {{u"A", 0}, {u"X", 1}, {u"B", 2}, {u"C", 3}, {u"D", 4}};
  for (const auto& [text, pos] : afterInsert) EXPECT_EQ(names.GetNamePos(-1, text), pos);
  EXPECT_EQ(names[3]->NamePos(), 3);

  names.Delete(0);
  const std::pair<const char16_t*, int32_t> afterDelete[] = {{u"A", -1}, {u"X", 0}, {u"B", 1}, {u"C", 2}, {u"D", 3}};
  for (const auto& [text, pos] : afterDelete) EXPECT_EQ(names.GetNamePos(-1, text), pos);

  // Removing the last name keeps the others' positions.
  names.Delete(names.Count() - 1);
  EXPECT_EQ(names.GetNamePos(-1, u"D"), -1);
  EXPECT_EQ(names.GetNamePos(-1, u"C"), 2);
}

TEST(NameRecordListTest, AddinNamesAreReusedIgnoringCase) {
  TNameRecordList names;
  names.Add(Name(u"MyFunc"));  // a plain name of that text is no add-in name
  const int32_t pos = names.AddAddin(u"MyFunc");
  EXPECT_EQ(pos, 1);
  EXPECT_TRUE(names[pos]->Get_IsAddin());
  EXPECT_FALSE(names[pos]->Get_HasFormulaData());
  EXPECT_EQ(names.AddAddin(u"MYFUNC"), 1);
  EXPECT_EQ(names.AddAddin(u"_xlfn.AGGREGATE"), 2);
  EXPECT_EQ(names.Count(), 3);
}

TEST(NameRecordListTest, AnswersTheExternalReferenceQueries) {
  TNameRecordList names;
  names.Add(Name(u"\u0006", 1));
  names.Add(Name(u"Rates"));
  const INameQueries& queries = names;
  ASSERT_EQ(queries.DefinedNameCount(), 2);
  EXPECT_EQ(queries.DefinedNameText(0), u"\u0006");
  EXPECT_EQ(queries.DefinedNameXlsxInternalText(0), u"_xlnm.Print_Area");
  EXPECT_EQ(queries.DefinedNameXlsxInternalText(1), u"Rates");
  EXPECT_EQ(queries.DefinedNameSheet(0), 1);
  EXPECT_EQ(queries.DefinedNameSheet(1), -1);
}

}  // namespace
}  // namespace moravex
