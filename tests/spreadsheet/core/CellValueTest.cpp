/*
 * Tests TCellValue: accessors that raise for another kind, texts by kind under US and German
 * settings, rich text, equality and hashing, values built from formula results, clearing, and the
 * order CompareCellValues gives across kinds. A replaced global operator new counts every
 * allocation in the program, so one test can show that values without text allocate nothing.
 * FakeWorkbook supplies the sheet name an address result is written with.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "spreadsheet/core/CellValue.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"
#include "TestSettings.h"
#include "ValueTestSupport.h"

// Counts every allocation of the program, so a test can show that a piece of code makes
// none. Aligned and array forms fall back to these.
namespace {
// Atomic so an allocation on any thread is counted without a data race.
std::atomic<long> gAllocations{0};
}
// Out of line, as the library's own are: where one of the pair is inlined and the other is not,
// GCC takes the malloc or free it sees for a mismatched pair (-Wmismatched-new-delete).
[[gnu::noinline]] void* operator new(std::size_t n) {
  ++gAllocations;
  // Asking malloc for at least one byte keeps a zero-size new from getting null, and a null result
  // is turned into bad_alloc, as operator new must do.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Both forms release with free, to match the malloc above; the sized form ignores its size.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace moravex {
namespace {

using testing::FakeWorkbook;
using testing::MessageOf;

class CellValueTest : public testing::UsValueTest {};

// Builds a rich string with a single run that is bold from index from on.
TRichString BoldTail(u16 text, int32_t from) {
  TVadFont bold = TVadFont::Create();
  bold.Style = TVadFontStyles::Bold;
  const TRTFRun runs[] = {TRTFRun::Create(from, bold)};
  return TRichString(std::move(text), runs);
}

// Each wrong-kind accessor raises with a message naming the kind held and the kind asked for; the
// casts to u16 and bool follow the same rule.
TEST_F(CellValueTest, AccessorsRaiseForAnotherKind) {
  EXPECT_EQ(MessageOf([] { (void)TCellValue::FromDateTime(1).AsNumber(); }),
            u"The TCellValue contains a DateTime and it can't be automatically converted to Number");
  EXPECT_EQ(MessageOf([] { (void)TCellValue(1.0).AsDateTime(); }),
            u"The TCellValue contains a Number and it can't be automatically converted to DateTime");
  EXPECT_EQ(MessageOf([] { (void)static_cast<u16>(TCellValue()); }),
            u"The TCellValue contains a Empty and it can't be automatically converted to StringValue");
  EXPECT_EQ(MessageOf([] { (void)TCellValue(u"=1").AsFormula(); }),
            u"The TCellValue contains a StringValue and it can't be automatically converted to Formula");
  EXPECT_THROW((void)static_cast<bool>(TCellValue(1)), EVevoZedCoreException);

  EXPECT_EQ(TCellValue(TVadFormulaErrorValue::ErrNA).AsError(), TVadFormulaErrorValue::ErrNA);
  // 2 to the 40th fits a double exactly: 1099511627776.
  EXPECT_EQ(TCellValue(int64_t{1} << 40).AsNumber(), 1099511627776.0);
  EXPECT_TRUE(TCellValue(true).AsBoolean());
}

TEST_F(CellValueTest, TextsByKind) {
  struct Case {
    TCellValue value;
    const char16_t* text;
  } cases[] = {
      {TCellValue(), u""},
      {TCellValue(2.5), u"2.5"},
      {TCellValue(1E21), u"1E21"},
      {TCellValue::FromDateTime(45000.75), u"3/15/2023 6:00:00 PM"},
      {TCellValue::FromDateTime(1), u"12/31/1899"},
      {TCellValue(true), u"TRUE"},
      {TCellValue(TVadFormulaErrorValue::ErrDiv0), u"#DIV/0!"},
      {TCellValue(TFormula::Create(u"=A1", TSingleFormulaValue(3.0))), u"3"},
      {TCellValue(BoldTail(u"abc", 1)), u"abc"},
  };
  // ToSimpleString and ToString agree in every case: a formula shows its cached result, "3", not
  // its text, and rich text shows only its characters.
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.ToSimpleString(), c.text) << Utf16ToUtf8(c.text);
    EXPECT_EQ(c.value.ToString().ToString(), c.text) << Utf16ToUtf8(c.text);
  }

  TVevoZedFormatSettings german(u"de_DE", testing::GermanSettings());
  // Under German settings ToSimpleString uses a decimal comma, while ToStringInvariant keeps the
  // dot and writes dates as month/day/year with two-digit fields.
  TCurrentSettingsScope scope(german);
  const TCellValue formula(TFormula::Create(u"=A1/4", TSingleFormulaValue(0.25)));
  EXPECT_EQ(formula.ToSimpleString(), u"0,25");
  EXPECT_EQ(formula.ToStringInvariant().ToString(), u"0.25");
  EXPECT_EQ(TCellValue::FromDateTime(45000).ToStringInvariant().ToString(), u"03/15/2023");
}

TEST_F(CellValueTest, RichTextKeepsItsRunsExceptInPlainForms) {
  const TRichString rich = BoldTail(u"abc", 1);
  const TCellValue v(rich);
  // AsString and ToString keep the runs, while ToSimpleString and the formula value drop them. The
  // hash ignores runs, so rich and plain text hash alike but are unequal, and two rich texts are
  // equal only when their runs start at the same index.
  EXPECT_EQ(v.AsString(), rich);
  EXPECT_EQ(v.ToString(), rich);
  EXPECT_EQ(v.ToSimpleString(), u"abc");
  EXPECT_EQ(v.ToSingleFormulaValue(), TSingleFormulaValue(u"abc"));
  EXPECT_EQ(v.GetHashCode(), TCellValue(u"abc").GetHashCode());
  EXPECT_FALSE(v == TCellValue(u"abc"));
  EXPECT_FALSE(v == TCellValue(BoldTail(u"abc", 2)));
  EXPECT_EQ(v, TCellValue(BoldTail(u"abc", 1)));
}

TEST_F(CellValueTest, EqualityAndHash) {
  // A number and a date-time of the same value are unequal but hash alike, which equality allows.
  EXPECT_FALSE(TCellValue(1.0) == TCellValue::FromDateTime(1.0));
  EXPECT_EQ(TCellValue(1.0).GetHashCode(), TCellValue::FromDateTime(1.0).GetHashCode());
  EXPECT_FALSE(TCellValue(1.0) == TCellValue(true));
  EXPECT_EQ(TCellValue(), TCellValue());
  // The empty value hashes to 17.
  EXPECT_EQ(TCellValue().GetHashCode(), 17);

  // Formulas compare by text and span, whatever their cached results.
  const TCellValue f3(TFormula::Create(u"=A1", TSingleFormulaValue(3.0)));
  const TCellValue f4(TFormula::Create(u"=A1", TSingleFormulaValue(4.0)));
  EXPECT_EQ(f3, f4);
  EXPECT_EQ(f3.GetHashCode(), f4.GetHashCode());
  // A different span makes the formula unequal although its text and result match f3.
  EXPECT_FALSE(f3 == TCellValue(TFormula::Create(u"=A1", TSingleFormulaValue(3.0), TFormulaSpan::Create(2, 2, true))));
  EXPECT_TRUE(f3.IsFormula());
  const TFormula back = f3.AsFormula();
  EXPECT_EQ(back.Text, u"=A1");
  EXPECT_EQ(back.Result, TSingleFormulaValue(3.0));
  EXPECT_EQ(f3.ToSingleFormulaValue(), TSingleFormulaValue(3.0));
}

// From the cases: missing arguments become empty; an address becomes its text with the sheet name
// from the workbook (sheet 1, row 2, column 3 gives "Data!C2"); ranges and averages become empty.
TEST_F(CellValueTest, FromFormulaResults) {
  FakeWorkbook book({u"Data"});
  struct Case {
    TSingleFormulaValue from;
    TCellValue to;
  } cases[] = {
      {TSingleFormulaValue(), TCellValue()},
      {TSingleFormulaValue::MissingArg(), TCellValue()},
      {TSingleFormulaValue(2.0), TCellValue(2.0)},
      {TSingleFormulaValue::FromDateTime(2.0), TCellValue::FromDateTime(2.0)},
      {TSingleFormulaValue(u"t"), TCellValue(u"t")},
      {TSingleFormulaValue(false), TCellValue(false)},
      {TSingleFormulaValue(TVadFormulaErrorValue::ErrRef), TCellValue(TVadFormulaErrorValue::ErrRef)},
      {TSingleFormulaValue(TAddress::Create(&book, 1, 2, 3)), TCellValue(u"Data!C2")},
      {TSingleFormulaValue(TXls3DRange::Create(1, 2, 1, 1, 2, 2)), TCellValue()},
      {TSingleFormulaValue(TAverageValue::Create(1, 1)), TCellValue()},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(TCellValue(cases[i].from), cases[i].to) << i;

  EXPECT_EQ(TCellValue(TFormulaValue(u"x")), TCellValue(u"x"));
  EXPECT_EQ(TCellValue(7.0).ToFormulaValue(), TFormulaValue(7.0));
  // A 2 × 2 formula array raises instead of becoming one cell value.
  EXPECT_THROW((void)TCellValue(TFormulaValue::Create(2, 2)), EVevoZedException);
}

TEST_F(CellValueTest, ClearValue) {
  // ClearValue drops even a formula, leaving a value equal to the default one.
  TCellValue v(TFormula::Create(u"=1", TSingleFormulaValue(1.0)));
  v.ClearValue();
  EXPECT_TRUE(v.IsEmpty());
  EXPECT_FALSE(v.HasValue());
  EXPECT_EQ(v, TCellValue());
  EXPECT_EQ(v.ToSimpleString(), u"");
}

// Numbers and date-times (by their numbers) first, then texts, Booleans, errors, empty
// values; every pair in both orders, so no kind sorts differently as the second argument.
TEST_F(CellValueTest, CompareOrdersKindsSymmetrically) {
  // Formulas sort by their cached result: -1, date-time 0.5, 1, the formula's 1.5, then date-time
  // 2.
  const std::vector<TCellValue> sorted = {
      TCellValue(-1.0),
      TCellValue::FromDateTime(0.5),
      TCellValue(1.0),
      TCellValue(TFormula::Create(u"=1+1", TSingleFormulaValue(1.5))),
      TCellValue::FromDateTime(2.0),
      TCellValue(u"a"),
      TCellValue(u"B"),  // ignoring case: a, B, c
      TCellValue(u"c"),
      TCellValue(false),
      TCellValue(true),
      TCellValue(TVadFormulaErrorValue::ErrNull),
      TCellValue(TVadFormulaErrorValue::ErrDiv0),
      TCellValue(),
  };
  for (size_t i = 0; i < sorted.size(); ++i) {
    EXPECT_EQ(CompareCellValues(sorted[i], sorted[i]), 0) << i;
    for (size_t j = i + 1; j < sorted.size(); ++j) {
      // Every earlier value must sort below every later one and the reversed pair above, so a kind
      // sorts the same on either side.
      EXPECT_LT(CompareCellValues(sorted[i], sorted[j]), 0) << i << " " << j;
      EXPECT_GT(CompareCellValues(sorted[j], sorted[i]), 0) << j << " " << i;
    }
  }
}

// Results are checked exactly, not just by sign: texts compare ignoring case, numbers 1E-13 apart
// count as equal, and a formula compares by its cached value (5 against 7 gives -1).
TEST_F(CellValueTest, CompareTies) {
  struct Case {
    TCellValue a, b;
    int result;  // exact
  } cases[] = {
      {TCellValue(u"abc"), TCellValue(u"ABC"), 0},
      {TCellValue(1.0), TCellValue::FromDateTime(1.0), 0},
      {TCellValue(1.0), TCellValue(1.0 + 1E-13), 0},
      {TCellValue(TFormula::Create(u"=2+3", TSingleFormulaValue(5.0))), TCellValue(7.0), -1},
      {TCellValue(TFormula::Create(u"=2+3", TSingleFormulaValue(5.0))), TCellValue(5.0), 0},
      // A text of one control character compares by its code, on either side.
      {TCellValue(u"\x01"), TCellValue(u"\x03"), -2},
      {TCellValue(u"\x03"), TCellValue(u"\x01"), 2},
      {TCellValue(u"a"), TCellValue(u"\x01"), 0x60},
      {TCellValue(u"\x01"), TCellValue(u"a"), -0x60},
  };
  // For texts of one control character the result is the difference of codes: 1 - 3 = -2, and "a"
  // (0x61) against 1 gives 0x60.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(CompareCellValues(cases[i].a, cases[i].b), cases[i].result) << i;
  // The collator ignores control characters; by code they stay apart from the empty text.
  EXPECT_GT(CompareCellValues(TCellValue(u"\x01"), TCellValue(u"")), 0);
  EXPECT_LT(CompareCellValues(TCellValue(u""), TCellValue(u"\x01")), 0);
}

TEST_F(CellValueTest, ValuesWithoutTextAllocateNothing) {
  // Everything up to the next load must run without one allocation: copies, moves, comparisons,
  // equality, accessors, hashing and ToSingleFormulaValue on numbers, date-times, Booleans and
  // errors.
  const long before = gAllocations.load();
  TCellValue n(1.5);
  TCellValue copy = n;
  TCellValue d = TCellValue::FromDateTime(2.0);
  TCellValue b(true);
  TCellValue e(TVadFormulaErrorValue::ErrNA);
  TCellValue moved = std::move(copy);
  const int order[] = {CompareCellValues(n, d), CompareCellValues(b, e), CompareCellValues(moved, TCellValue())};
  const bool same = n == moved;
  const double x = n.AsNumber() + d.AsDateTime() + (b.AsBoolean() ? 1 : 0);
  (void)n.GetHashCode();
  (void)n.ToSingleFormulaValue();
  EXPECT_EQ(gAllocations.load(), before);
  // The counter does see allocations: a text too long for the string's own buffer.
  const TCellValue text(u"a text longer than any small-string buffer");
  EXPECT_GT(gAllocations.load(), before);
  // Each pair's first value sorts lower, so each result is negative, and a sum of -3 means each is
  // exactly -1; x is 1.5 + 2 + 1 = 4.5.
  EXPECT_EQ(order[0] + order[1] + order[2], -3);
  EXPECT_TRUE(same);
  EXPECT_EQ(x, 4.5);
}

// The second argument picks the dimension: 0 counts rows, 1 the items of the first row, and any
// other gives 0; an empty grid gives 0 for both.
TEST(CellValueArrayTest, GetArrayLength) {
  const std::vector<std::vector<TCellValue>> none;
  EXPECT_EQ(GetArrayLength(none, 0), 0);
  EXPECT_EQ(GetArrayLength(none, 1), 0);
  const std::vector<std::vector<TCellValue>> grid(2, std::vector<TCellValue>(3));
  EXPECT_EQ(GetArrayLength(grid, 0), 2);
  EXPECT_EQ(GetArrayLength(grid, 1), 3);
  EXPECT_EQ(GetArrayLength(grid, 2), 0);
}

}  // namespace
}  // namespace moravex
