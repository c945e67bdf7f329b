#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "SpreadsheetErrorCodes.h"
#include "spreadsheet/formula/NameRecordList.h"

namespace moravex {
namespace {

using testing::ReaderErrorCode;

std::unique_ptr<TNameRecord> Name(u16v text, int32_t sheetIndex = -1, int32_t options = 0, u16v comment = u"") {
  return std::make_unique<TNameRecord>(TNameRecord::NameRecordId, nullptr, options, text, u"", sheetIndex, u"", u"",
                                       u"", u"", comment);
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

// A binary file's names as its loader appends them, many and in no order: texts from a
// scrambled key (some beyond ASCII), local twins in another case, and names the file repeats
// with the same text and scope, which the loader keeps (formulas count positions in file
// order). Every position must hold its own record; a lookup by text must find the first of a
// text and scope, and a walk over a text every position holding it.
TEST(NameRecordListTest, ManyNamesInNoOrderKeepFileOrderAndResolveToTheFirstOfEachScope) {
  constexpr int Count = 20000;
  const std::u16string prefixes[] = {u"rate", u"Total_", u"\u00C4cct", u"q", u"Budget.Line", u"_x", u"Fee", u"n"};
  std::vector<std::pair<std::u16string, int32_t>> file;  // text and scope, in file order
  for (int k = 0; k < Count; ++k) {
    const int key = static_cast<int>((static_cast<long long>(k) * 7919 + 13) % Count);
    std::pair<std::u16string, int32_t> name{prefixes[key % 8] + Utf8ToUtf16(std::to_string(key)), -1};
    if (k % 7 == 6) name = {UpperCase(file.back().first), k % 3};
    if (k % 13 == 12 && k > 300) name = file[static_cast<size_t>(k - 300)];
    file.push_back(name);
  }
  TNameRecordList names;
  for (size_t k = 0; k < file.size(); ++k)
    names.Add(Name(file[k].first, file[k].second, 0, Utf8ToUtf16(std::to_string(k))));
  ASSERT_EQ(names.Count(), Count);

  std::map<std::pair<std::u16string, int32_t>, int32_t> first;  // by upper-case text and scope
  std::map<std::u16string, std::set<int32_t>> byText;
  for (size_t k = 0; k < file.size(); ++k) {
    const std::u16string upper = UpperCase(file[k].first);
    first.try_emplace({upper, file[k].second}, static_cast<int32_t>(k));
    byText[upper].insert(static_cast<int32_t>(k));
  }
  int32_t wrong = 0;
  const auto expect = [&wrong](bool ok, const std::string& what) {
    if (!ok && ++wrong <= 5) ADD_FAILURE() << what;
  };
  for (int32_t k = 0; k < Count; ++k)
    expect(names[k]->Comment() == Utf8ToUtf16(std::to_string(k)), "record at " + std::to_string(k));
  for (const auto& [key, pos] : first) {
    const std::u16string lower = LowerCase(key.first);
    const std::string what = Utf16ToUtf8(key.first) + " of scope " + std::to_string(key.second);
    expect(names.GetNamePos(key.second, lower) == pos, what + ": position " +
                                                          std::to_string(names.GetNamePos(key.second, lower)) +
                                                          ", want " + std::to_string(pos));
    expect(names.GetName(key.second, lower) == names[pos], what + ": record");
    const int32_t workbook = first.contains({key.first, -1}) ? first.at({key.first, -1}) : -1;
    expect(names.GetNamedRangeIndex(lower, key.second + 1, true) == (key.second >= 0 ? pos : workbook),
           what + ": seen from its sheet");
  }
  for (const auto& [text, positions] : byText) {
    std::set<int32_t> seen;
    names.Process(text, [&seen](int32_t pos) {
      seen.insert(pos);
      return false;
    });
    expect(seen == positions, Utf16ToUtf8(text) + ": walk");
    expect(names.HasName(LowerCase(text)), Utf16ToUtf8(text) + ": HasName");
  }
  EXPECT_EQ(wrong, 0);

  // Add-in functions called by many formulas: one name each, the first one found again.
  for (int k = 0; k < 3000; ++k) {
    const std::u16string function = u"_xll.F" + Utf8ToUtf16(std::to_string(k % 1000));
    const int32_t pos = names.AddAddin(k % 2 == 0 ? function : UpperCase(function));
    expect(pos == Count + k % 1000, "add-in " + std::to_string(k));
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(names.Count(), Count + 1000);
}

// Names deleted from a large list, in an order unrelated to their texts: each one left is
// still found, each deleted one no longer, and a name added after finds its place.
TEST(NameRecordListTest, DeletingManyNamesKeepsTheOthersFound) {
  constexpr int Count = 5000;
  TNameRecordList names;
  for (int k = 0; k < Count; ++k) names.Add(Name(u"n" + Utf8ToUtf16(std::to_string(k))));
  std::set<int> deleted;
  for (int step = 0; step < Count / 2; ++step) {
    const int32_t at = static_cast<int32_t>((static_cast<long long>(step) * 7919) % names.Count());
    deleted.insert(std::stoi(Utf16ToUtf8(names[at]->Get_Name()).substr(1)));
    names.Delete(at);
  }
  names.Add(Name(u"N0"));
  int32_t wrong = 0;
  for (int k = 0; k < Count; ++k) {
    const std::u16string text = u"N" + Utf8ToUtf16(std::to_string(k));
    const bool gone = deleted.contains(k) && k != 0;
    const int32_t pos = names.GetNamePos(-1, text);
    if ((pos < 0) != gone || (pos >= 0 && !SameText(names[pos]->Get_Name(), text))) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(names.Count(), Count - Count / 2 + 1);
}

}  // namespace
}  // namespace moravex
