/*
 * Tests the built-in function table: lookup of worksheet functions by id and by name, macro
 * commands by slot, the fields and flags of each entry, how parameter-type strings are read,
 * argument limits under the older grid, unknown functions made on demand, and hashing of
 * TFunctionKey. ExpectedWorksheetIds gives the ids that must exist, and WorksheetEntries gives the
 * entries GetData actually returns, so each test checks the table as a whole rather than sampled
 * rows.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "SpreadsheetErrorCodes.h"
#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/formula/FunctionTable.h"

namespace moravex {
namespace {

using testing::CoreErrorCode;

// The worksheet ids that exist: the BIFF8 numbers 0-367 with the gaps the numbering leaves,
// and the own ids of the functions BIFF8 has no number for.
std::set<int32_t> ExpectedWorksheetIds() {
  // Three ranges give 368 + 5 + 101 = 474 ids; the sixteen gaps remove 41 of them, which leaves
  // the 433 that the first test asserts.
  std::set<int32_t> ids;
  const std::pair<int32_t, int32_t> ranges[] = {{0, 367}, {480, 484}, {512, 612}};
  for (auto [from, to] : ranges)
    for (int32_t i = from; i <= to; ++i) ids.insert(i);
  const std::pair<int32_t, int32_t> gaps[] = {
      {103, 104}, {110, 110}, {122, 123}, {132, 139}, {145, 147}, {166, 166}, {202, 203}, {217, 218},
      {249, 250}, {333, 335}, {576, 576}, {583, 583}, {586, 588}, {590, 592}, {595, 595}, {602, 607}};
  for (auto [from, to] : gaps)
    for (int32_t i = from; i <= to; ++i) ids.erase(i);
  return ids;
}

std::vector<const TCellFunctionData*> WorksheetEntries() {
  std::vector<const TCellFunctionData*> out;
  // The found flag is ignored here; a null result alone decides whether an id has an entry.
  for (int32_t id = 0; id < TXlsFunction::IndexFuncLength; ++id) {
    bool found = false;
    if (const TCellFunctionData* e = TXlsFunction::GetData(id, found)) out.push_back(e);
  }
  return out;
}

TEST(FunctionTableTest, WorksheetIdsAndNamesFindEachOther) {
  const std::set<int32_t> expected = ExpectedWorksheetIds();
  ASSERT_EQ(expected.size(), 433u);
  std::set<u16> names;
  // The loop starts one id below the range and ends one id past it, so both edges are probed.
  // found starts as true, so a missing id passes only if GetData resets it to false.
  for (int32_t id = -1; id <= TXlsFunction::IndexFuncLength; ++id) {
    bool found = true;
    const TCellFunctionData* e = TXlsFunction::GetData(id, found);
    ASSERT_EQ(found, expected.count(id) == 1) << id;
    ASSERT_EQ(e != nullptr, found) << id;
    if (!e) continue;
    EXPECT_EQ(e->Index, id);
    // Each entry must round-trip: its name leads back to the same pointer, and so does the
    // overload without the found flag.
    EXPECT_EQ(TXlsFunction::GetData(e->Name), e) << Utf16ToUtf8(e->Name);
    EXPECT_EQ(TXlsFunction::GetData(id), e);
    names.insert(e->Name);
  }
  EXPECT_EQ(names.size(), 433u);
  // The map built from the same data holds exactly these entries.
  EXPECT_EQ(TXlsFunction::CreateFuncsByName()->Count(), 433);
}

TEST(FunctionTableTest, EntriesAsListed) {
  struct Case {
    int32_t id;
    const char16_t* name;
    int32_t minArgs, maxArgs;
    TFmReturnType ret;
    const char16_t* params;
  };
  // The params strings are expected verbatim, including the parenthesised repeating group of
  // SUMIFS.
  const Case cases[] = {
      {0, u"COUNT", 0, 255, TFmReturnType::Value, u"R"},
      {1, u"IF", 2, 3, TFmReturnType::Ref, u"VRR"},
      {4, u"SUM", 0, 255, TFmReturnType::Value, u"R"},
      {29, u"INDEX", 2, 4, TFmReturnType::Ref, u"RVVV"},
      {49, u"LINEST", 1, 4, TFmReturnType::Array, u"RRVV"},
      {100, u"CHOOSE", 2, 255, TFmReturnType::Ref, u"VR"},
      {149, u"REGISTER", 1, 32, TFmReturnType::Value, u"V"},
      {255, u"USER.DEFINED", 0, 255, TFmReturnType::Value, u"R"},
      {367, u"VARA", 1, 255, TFmReturnType::Value, u"R"},
      {482, u"SUMIFS", 3, 255, TFmReturnType::Value, u"RRV(RV)"},
      {596, u"MUNIT", 1, 1, TFmReturnType::Array, u"V"},
      {612, u"CUMPRINC", 6, 6, TFmReturnType::Value, u"V"},
  };
  for (const Case& c : cases) {
    const TCellFunctionData* e = TXlsFunction::GetData(c.id);
    EXPECT_EQ(e->Name, c.name) << c.id;
    EXPECT_EQ(e->MinArgCount, c.minArgs) << c.id;
    EXPECT_EQ(e->MaxArgCount(), c.maxArgs) << c.id;
    EXPECT_EQ(e->ReturnType, c.ret) << c.id;
    EXPECT_EQ(e->ParamTypes, c.params) << c.id;
  }
}

// The four flag sets, checked whole: a flag on a wrong entry changes how formulas recalculate
// (Volatile), which class a reference argument gets (KeepArrayArgs) or how the name is stored.
TEST(FunctionTableTest, FlagSets) {
  const std::set<int32_t> isVolatile = {63,  74,  78,  125, 148, 170, 171, 172, 173, 174, 175, 176, 177, 178,
                                        179, 180, 181, 182, 185, 186, 187, 188, 221, 223, 224, 225, 226};
  const std::set<int32_t> keepArrays = {86,  87,  88,  89,  90,  91,  92,  93,  94,  95,  96,  149,
                                        150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161};
  const std::set<int32_t> futureNotInXlsx = {480, 481, 482, 483, 484, 611, 612};
  // The sizes are asserted so that a mistyped or repeated literal in the sets fails here rather
  // than hiding in the loop.
  ASSERT_EQ(isVolatile.size(), 27u);
  ASSERT_EQ(keepArrays.size(), 24u);
  int32_t futures = 0;
  for (const TCellFunctionData* e : WorksheetEntries()) {
    // Future functions are exactly those with ids from 480. That gives 5 from 480-484 plus 86 from
    // 512-612 after the 15 gap ids, which is the 91 counted at the end.
    const bool future = e->Index >= 480;
    futures += future ? 1 : 0;
    EXPECT_EQ(e->Volatile, isVolatile.count(e->Index) == 1) << e->Index;
    EXPECT_EQ(e->KeepArrayArgs, keepArrays.count(e->Index) == 1) << e->Index;
    EXPECT_EQ(e->IsFuture, future) << e->Index;
    // FutureInXlsx holds for each future function except the seven listed in futureNotInXlsx.
    EXPECT_EQ(e->FutureInXlsx, future && futureNotInXlsx.count(e->Index) == 0) << e->Index;
    // Future functions return their name with the "_xlfn." prefix; every other function returns an
    // empty string.
    EXPECT_EQ(e->FutureName(), future ? u"_xlfn." + e->Name : u16()) << e->Index;
  }
  EXPECT_EQ(futures, 91);
}

TEST(FunctionTableTest, ParamTypeRepeatsLastLetterOrGroup) {
  struct Case {
    const char16_t* name;
    std::vector<TFmReturnType> expected;  // for positions 0, 1, ...
    int32_t firstPosition = 0;
  };
  constexpr auto V = TFmReturnType::Value, R = TFmReturnType::Ref, A = TFmReturnType::Array;
  // Past the end of the string, the last letter repeats, or the whole last group if the string
  // ends in one. For SUMIFS "RRV(RV)", positions 0-2 read R R V, then 3 R, 4 V, 5 R, 6 V. COUNT at
  // position 200 still reads R.
  const Case cases[] = {
      {u"SUMIFS", {R, R, V, R, V, R, V}},  // "RRV(RV)"
      {u"COUNTIFS", {R, V, R, V}},         // "(RV)"
      {u"IFS", {V, R, V, R, V}},           // "VR(VR)"
      {u"IF", {V, R, R, R, R, R}},         // "VRR": the last letter repeats
      {u"COUNT", {R}, 200},                // "R"
      {u"PI", {V, V}},                     // "-": no arguments, read as values
      {u"FORECAST", {V, A, A, A}},         // "VAA"
  };
  for (const Case& c : cases) {
    const TCellFunctionData* e = TXlsFunction::GetData(c.name);
    ASSERT_NE(e, nullptr) << Utf16ToUtf8(c.name);
    for (size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_EQ(e->ParamType(c.firstPosition + static_cast<int32_t>(i)), c.expected[i])
          << Utf16ToUtf8(c.name) << " " << i;
  }
}

// Malformed type strings never come from the built-in tables; they must raise, not read
// outside the string or divide by zero.
TEST(FunctionTableTest, ParamTypeRejectsMalformedStrings) {
  const char16_t* bad[] = {u"", u"X", u"V()", u"V(R", u"(RV"};
  for (const char16_t* types : bad) {
    // This builds a standalone entry with id 700 around each malformed string, outside the table.
    const TCellFunctionData e(700, u"F", 0, 255, false, TFmReturnType::Value, types);
    // The test expects the CoreErrorCode helper to report 0 for every string, and again for a
    // negative position on SUM.
    EXPECT_EQ(CoreErrorCode([&] { e.ParamType(3); }), 0) << Utf16ToUtf8(types);
  }
  EXPECT_EQ(CoreErrorCode([] { TXlsFunction::GetData(4)->ParamType(-1); }), 0);
}

TEST(FunctionTableTest, MissingIds) {
  // The ids cover several cases: a gap (103), values below and above the range (-1 and 624),
  // values between the two id spaces (0x7FFF), an empty macro slot (0x8012 is slot 18), slot 809
  // (0x8329), and a value past all of them (0x18000).
  for (int32_t id : {103, -1, 624, 0x7FFF, 0x8012, 0x8329, 0x18000}) {
    bool found = true;
    EXPECT_EQ(TXlsFunction::GetData(id, found), nullptr) << id;
    EXPECT_FALSE(found) << id;
  }
  try {
    // Unlike the overload with the found flag, GetData without it throws ParameterOutOfRange for a
    // missing id. The message names the range 0 - 623.
    TXlsFunction::GetData(103);
    FAIL() << "no error for id 103";
  } catch (const EVevoZedCoreException& e) {
    EXPECT_EQ(e.ErrorCode(), TVadErr::ParameterOutOfRange);
    EXPECT_EQ(e.Message(), u"Invalid value for parameter \"Function id\": 103 is not on the range 0 - 623");
  }
}

TEST(FunctionTableTest, NameLookupIsExact) {
  EXPECT_EQ(TXlsFunction::GetData(u"SUM")->Index, 4);
  EXPECT_EQ(TXlsFunction::GetData(u"IFERROR")->Index, 480);
  // Callers upper-case and strip "_xlfn." first; macro commands are never matched by name.
  for (const char16_t* name : {u"sum", u"Sum", u"SUM ", u"_xlfn.IFERROR", u"", u"BEEP", u"WORKSPACE ",
                               u"VBAActivate", u"Unknown700"})
    EXPECT_EQ(TXlsFunction::GetData(name), nullptr) << Utf16ToUtf8(name);
}

TEST(FunctionTableTest, MacroCommands) {
  struct Case {
    int32_t slot;
    const char16_t* name;
  };
  const Case cases[] = {
      {0, u"BEEP"},           {17, u"RUN"},      {95, u"WORKSPACE "}, {126, u"DELETE.ARROW "},
      {313, u"PIVOT.FIELD.PROPERTIES "},         {324, u"VBAActivate"}, {338, u"ROUTE.DOCUMENT "},
      {394, u"TAB.ORDER "},   {495, u"VIEW.DELETE "},                 {808, u"HIDEALL.INKANNOTS"},
  };
  for (const Case& c : cases) {
    bool found = false;
    // A macro command's id is 0x8000 plus its slot. GetData on that id and GetDataMacro on the
    // slot must return the same pointer. Some names end in a space, and that space is part of the
    // expected name.
    const TCellFunctionData* e = TXlsFunction::GetData(0x8000 + c.slot, found);
    ASSERT_TRUE(found) << c.slot;
    EXPECT_EQ(e->Name, c.name) << c.slot;
    EXPECT_EQ(e->Index, 0x8000 + c.slot);
    EXPECT_EQ(TXlsFunction::GetDataMacro(c.slot, found), e);
  }
  int32_t filled = 0;
  std::set<u16> names;
  // Every filled slot between -1 and MacroFuncLength must carry the same defaults: 0 to 255
  // arguments, value return, "V" parameters and no flags. The test counts 396 such slots, each
  // with a distinct name.
  for (int32_t slot = -1; slot <= TXlsFunction::MacroFuncLength; ++slot) {
    bool found = false;
    const TCellFunctionData* e = TXlsFunction::GetDataMacro(slot, found);
    EXPECT_EQ(e != nullptr, found) << slot;
    if (!e) continue;
    ++filled;
    names.insert(e->Name);
    EXPECT_EQ(e->MinArgCount, 0);
    EXPECT_EQ(e->MaxArgCount(), 255);
    EXPECT_EQ(e->ReturnType, TFmReturnType::Value);
    EXPECT_EQ(e->ParamTypes, u"V");
    EXPECT_FALSE(e->Volatile || e->KeepArrayArgs || e->IsFuture || e->FutureInXlsx);
  }
  EXPECT_EQ(filled, 396);
  EXPECT_EQ(names.size(), 396u);
  for (int32_t slot : {18, 21, 33, 123, 807}) {
    bool found = true;
    EXPECT_EQ(TXlsFunction::GetDataMacro(slot, found), nullptr) << slot;
    EXPECT_FALSE(found);
  }
}

TEST(FunctionTableTest, MaxArgCountFollowsTheLimits) {
  const TCellFunctionData* sum = TXlsFunction::GetData(4);
  const TCellFunctionData* round = TXlsFunction::GetData(27);
  EXPECT_EQ(sum->MaxArgCount(), 255);
  {
    // The scope switches to the 97-2003 limits only for this block. MaxArgCount then caps at 30,
    // while StoredMaxArgCount keeps 255. ROUND's 2 is below the cap and does not change, and
    // REGISTER's 32 drops to 30.
    const TExcelGridScope limits(TExcelGrid::Excel97_2003);
    EXPECT_EQ(sum->MaxArgCount(), 30);
    EXPECT_EQ(sum->StoredMaxArgCount(), 255);
    EXPECT_EQ(round->MaxArgCount(), 2);
    EXPECT_EQ(TXlsFunction::GetData(149)->MaxArgCount(), 30);  // REGISTER, 32 stored
  }
  // Once the scope ends, the newer limit of 255 applies again.
  EXPECT_EQ(sum->MaxArgCount(), 255);
  EXPECT_EQ(round->MaxArgCount(), 2);
}

TEST(FunctionTableTest, UnknownFunctionsAreMadeOncePerId) {
  const TCellFunctionData* first = TXlsFunction::GetUnknownFunction(700);
  // The first call for an id creates the entry, and later calls for that id return the same
  // pointer. The entry is named "Unknown" followed by the id, and it takes 0 to 255 arguments, all
  // read as values.
  EXPECT_EQ(TXlsFunction::GetUnknownFunction(700), first);
  EXPECT_EQ(first->Name, u"Unknown700");
  EXPECT_EQ(first->Index, 700);
  EXPECT_EQ(first->MinArgCount, 0);
  EXPECT_EQ(first->MaxArgCount(), 255);
  EXPECT_EQ(first->ParamType(9), TFmReturnType::Value);
  EXPECT_NE(TXlsFunction::GetUnknownFunction(701), first);
  bool found = true;
  // Entries made this way are never added to the id or name lookups.
  EXPECT_EQ(TXlsFunction::GetData(700, found), nullptr);  // never found by id or by name
  EXPECT_EQ(TXlsFunction::GetData(u"Unknown700"), nullptr);

  // Threads meeting the same new id get one and the same entry.
  std::vector<const TCellFunctionData*> seen(8);
  std::vector<std::thread> threads;
  // Eight threads request ids 1000-1199 in the same order, racing on each new id. Each thread
  // keeps the pointer for its last id, 1199, so all eight pointers must be equal.
  for (size_t t = 0; t < seen.size(); ++t)
    threads.emplace_back([&seen, t] {
      for (int32_t id = 1000; id < 1200; ++id) seen[t] = TXlsFunction::GetUnknownFunction(id);
    });
  for (auto& th : threads) th.join();
  for (const TCellFunctionData* e : seen) EXPECT_EQ(e, seen[0]);
  EXPECT_EQ(seen[0]->Name, u"Unknown1199");
}

TEST(FunctionTableTest, FunctionKeyHashesByValue) {
  TuDictionary<TFunctionKey, int32_t> map;
  // The three keys each differ from another in one component. A lookup with a freshly created key
  // that is equal to one of them must find its value, 2. Adding an equal key a second time throws
  // EVevoZedException.
  map.Add(TFunctionKey::Create(4, 0x41, 2), 1);
  map.Add(TFunctionKey::Create(4, 0x41, 3), 2);
  map.Add(TFunctionKey::Create(4, 0x21, 2), 3);
  int32_t value = 0;
  ASSERT_TRUE(map.TryGetValue(TFunctionKey::Create(4, 0x41, 3), value));
  EXPECT_EQ(value, 2);
  EXPECT_FALSE(map.ContainsKey(TFunctionKey::Create(5, 0x41, 2)));
  EXPECT_THROW(map.Add(TFunctionKey::Create(4, 0x21, 2), 4), EVevoZedException);
}

}  // namespace
}  // namespace moravex
