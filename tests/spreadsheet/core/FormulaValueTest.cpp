/*
 * Tests TSingleFormulaValue, TFormulaValue, TFormulaSpan and TFormula. A single value carries a
 * kind and one payload; typed reads raise unless the kind matches, and ToString renders each kind
 * under the current settings. A TFormulaValue holds either a direct value or a two-dimensional
 * array of single values. The tests cover shape, element access, replacement by SetItems,
 * conversion with TryToDouble, symmetric equality and deep copies. Array1x1 builds the held form
 * of one value so it can be set against the direct form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "spreadsheet/core/Formula.h"
#include "spreadsheet/core/FormulaValue.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"
#include "TestSettings.h"
#include "ValueTestSupport.h"

namespace moravex {
namespace {

using testing::FakeWorkbook;
using testing::MessageOf;

class FormulaValueTest : public testing::UsValueTest {};

// Wraps one value as a 1 x 1 array, the held form, which compares unequal to the same number given
// directly.
TFormulaValue Array1x1(TSingleFormulaValue v) {
  TFormulaValueArray2 a(1, TSingleFormulaValueArray(1, std::move(v)));
  return TFormulaValue(std::move(a));
}

// Each message names the held kind and the kind asked for; a string that looks numeric is still no
// number.
TEST_F(FormulaValueTest, TypedReadsAcceptOnlyTheirOwnKind) {
  EXPECT_EQ(MessageOf([] { (void)TSingleFormulaValue(2.0).AsString(); }),
            u"Formula value is of type Number and should be of type StringValue");
  EXPECT_EQ(MessageOf([] { (void)TSingleFormulaValue(true).AsNumber(); }),
            u"Formula value is of type Boolean and should be of type Number");
  EXPECT_EQ(MessageOf([] { (void)TSingleFormulaValue::FromDateTime(3).AsNumber(); }),
            u"Formula value is of type DateTime and should be of type Number");
  EXPECT_EQ(MessageOf([] { (void)TSingleFormulaValue::MissingArg().AsCellRange(); }),
            u"Formula value is of type MissingArg and should be of type CellRange");
  EXPECT_THROW((void)TSingleFormulaValue(u"1").AsNumber(), EVevoZedCoreException);

  EXPECT_EQ(TSingleFormulaValue(TVadFormulaErrorValue::ErrNA).AsError(), TVadFormulaErrorValue::ErrNA);
  EXPECT_EQ(TSingleFormulaValue(TXls3DRange::Create(1, 3, 2, 4, 5, 6)).AsRange3D(),
            TXls3DRange::Create(1, 3, 2, 4, 5, 6));
  EXPECT_EQ(TSingleFormulaValue(TAverageValue::Create(3, 2)).AsAverage(), TAverageValue::Create(3, 2));
}

TEST_F(FormulaValueTest, IntegerReadsCheckNaNAndRange) {
  // The conversion truncates toward zero, so -3.9 gives -3 and 2147483647.5 still fits; values
  // past the 32-bit range and NaN raise ERangeError.
  EXPECT_EQ(static_cast<int32_t>(TSingleFormulaValue(-3.9)), -3);
  EXPECT_EQ(static_cast<int32_t>(TSingleFormulaValue(2147483647.5)), 2147483647);
  for (double d : {2147483648.0, -2147483649.0, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_THROW((void)static_cast<int32_t>(TSingleFormulaValue(d)), ERangeError) << d;

  // An error value keeps its code in NumberValue. Overwriting that with NaN or a huge, negative or
  // too large number makes AsError raise, while ToString keeps working.
  TSingleFormulaValue broken(TVadFormulaErrorValue::ErrDiv0);
  for (double d : {std::numeric_limits<double>::quiet_NaN(), 1E10, -1.0, 300.0}) {
    broken.NumberValue = d;
    EXPECT_THROW((void)broken.AsError(), ERangeError) << d;
    EXPECT_NO_THROW((void)broken.ToString()) << d;  // text never raises
  }
}

// Numbers print with 15 significant digits, so 0.1 + 0.2 (0.30000000000000004) prints as 0.3 and
// 123456789012345678 rounds to 1.23456789012346E17. Create(1, 3, 2, 1, 4, 28) reads sheets 1 to 3,
// from row 2 column 1 to row 4 column 28, hence A2:AB4. With the flag true, addresses pair up as
// start:end ranges; with false, they are listed one by one.
TEST_F(FormulaValueTest, SingleValueTexts) {
  FakeWorkbook book({u"Sheet1", u"My Sheet"});
  const TAddress a1 = TAddress::Create(&book, 1, 1, 1);
  const TAddress b2 = TAddress::Create(&book, 2, 2, 2);
  const TAddress e5 = TAddress::Create(&book, 1, 5, 5);
  struct Case {
    TSingleFormulaValue value;
    const char16_t* text;
  } cases[] = {
      {TSingleFormulaValue(), u""},
      {TSingleFormulaValue::MissingArg(), u""},
      {TSingleFormulaValue(1.5), u"1.5"},
      {TSingleFormulaValue(-0.25), u"-0.25"},
      {TSingleFormulaValue(1E20), u"1E20"},  // no "+" and no exponent padding
      {TSingleFormulaValue(1.5E-7), u"1.5E-7"},
      {TSingleFormulaValue(123456789012345678.0), u"1.23456789012346E17"},
      {TSingleFormulaValue(0.1 + 0.2), u"0.3"},  // 15 significant digits
      {TSingleFormulaValue::FromDateTime(45000.5), u"3/15/2023 12:00:00 PM"},
      {TSingleFormulaValue::FromDateTime(45000), u"3/15/2023"},  // midnight: the date only
      {TSingleFormulaValue(u"Abc"), u"Abc"},
      {TSingleFormulaValue(true), u"TRUE"},
      {TSingleFormulaValue(false), u"FALSE"},
      {TSingleFormulaValue(TVadFormulaErrorValue::ErrDiv0), u"#DIV/0!"},
      {TSingleFormulaValue(TAverageValue::Create(3, 2)), u"1.5"},
      {TSingleFormulaValue(TAverageValue::Create(3, 0)), u"#DIV/0!"},
      {TSingleFormulaValue(TXls3DRange::Create(1, 3, 2, 1, 4, 28)), u"[1:3!A2:AB4"},
      {TSingleFormulaValue(a1), u"Sheet1!A1"},
      {TSingleFormulaValue(a1, b2, false), u"Sheet1!A1, 'My Sheet'!B2"},
      {TSingleFormulaValue(std::vector<TAddress>{a1, b2, b2, e5}, true),
       u"Sheet1!A1:'My Sheet'!B2, 'My Sheet'!B2:Sheet1!E5"},
      // Without a workbook there is no sheet name to give.
      {TSingleFormulaValue(TAddress::Create(nullptr, 1, 3, 2), TAddress::Create(nullptr, 1, 4, 3), true),
       u"B3:C4"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.ToString(), c.text) << Utf16ToUtf8(c.text);

  // Kind 11 matches no known kind, so its text is "ERROR" and it is not even equal to itself.
  TSingleFormulaValue unknown;
  unknown.Kind = static_cast<TFormulaValueKind>(11);
  EXPECT_EQ(unknown.ToString(), u"ERROR");
  EXPECT_FALSE(unknown == unknown);
}

// ToString follows the current German settings, with a comma and day.month.year. ToStringInvariant
// writes a point and month/day/year with two-digit day and month.
TEST_F(FormulaValueTest, InvariantTextIgnoresTheUsersSeparators) {
  TVevoZedFormatSettings german(u"de_DE", testing::GermanSettings());
  TCurrentSettingsScope scope(german);
  EXPECT_EQ(TSingleFormulaValue(1.5).ToString(), u"1,5");
  EXPECT_EQ(TSingleFormulaValue(1.5).ToStringInvariant(), u"1.5");
  EXPECT_EQ(TSingleFormulaValue::FromDateTime(45000).ToString(), u"15.03.2023");
  EXPECT_EQ(TSingleFormulaValue::FromDateTime(45000).ToStringInvariant(), u"03/15/2023");
  EXPECT_EQ(TSingleFormulaValue(TAverageValue::Create(1, 4)).ToStringInvariant(), u"0.25");
}

// Equality needs the same kind and payload. A number and a date-time of equal value differ,
// strings compare with case, addresses compare their workbook by identity and the pair flag
// counts. Averages compare sum and count, not the quotient (2/1 against 4/2). Each pair is checked
// both ways round.
TEST_F(FormulaValueTest, SingleValueEquality) {
  FakeWorkbook book({u"Sheet1"}), other({u"Sheet1"});
  const TAddress a = TAddress::Create(&book, 1, 2, 3);
  struct Case {
    TSingleFormulaValue x, y;
    bool equal;
  } cases[] = {
      {TSingleFormulaValue(), TSingleFormulaValue(), true},
      {TSingleFormulaValue(), TSingleFormulaValue::MissingArg(), false},
      {TSingleFormulaValue(1.0), TSingleFormulaValue::FromDateTime(1.0), false},
      {TSingleFormulaValue(u"abc"), TSingleFormulaValue(u"ABC"), false},
      {TSingleFormulaValue(true), TSingleFormulaValue(1.0), false},
      {TSingleFormulaValue(a), TSingleFormulaValue(a), true},
      {TSingleFormulaValue(a), TSingleFormulaValue(a, a, false), false},
      {TSingleFormulaValue(a), TSingleFormulaValue(TAddress::Create(&other, 1, 2, 3)), false},
      {TSingleFormulaValue(a, a, false), TSingleFormulaValue(a, a, true), false},
      {TSingleFormulaValue(TXls3DRange::Create(1, 2, 3, 4, 5, 6)),
       TSingleFormulaValue(TXls3DRange::Create(1, 2, 3, 4, 5, 6)), true},
      {TSingleFormulaValue(TXls3DRange::Create(1, 2, 3, 4, 5, 6)),
       TSingleFormulaValue(TXls3DRange::Create(1, 1, 3, 4, 5, 6)), false},
      {TSingleFormulaValue(TAverageValue::Create(2, 1)), TSingleFormulaValue(TAverageValue::Create(4, 2)), false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].x == cases[i].y, cases[i].equal) << i;
    EXPECT_EQ(cases[i].y == cases[i].x, cases[i].equal) << i;
  }
}

TEST_F(FormulaValueTest, HeldText) {
  const TFormulaValue v(u"abc");
  // Text is held as a direct single value, which reports a 1 x 1 shape.
  EXPECT_EQ(v.StorageKind(), TFormulaValue::StorageSingle);
  EXPECT_TRUE(v.IsString());
  EXPECT_FALSE(v.IsArray());
  EXPECT_EQ(v.AsString(), u"abc");
  // A direct value read as the wrong kind raises with this short message, while AsCellAddress
  // below gives the longer one naming both kinds.
  EXPECT_EQ(MessageOf([&] { (void)v.AsNumber(); }), u"Wrong formula type.");
  EXPECT_EQ(v.GetLength(0), 1);
  EXPECT_EQ(v.GetLength(1), 1);
  EXPECT_EQ(v.ToString(), u"abc");
  double d = 7;
  // A failed conversion still overwrites the output with 0.
  EXPECT_FALSE(v.TryToDouble(d, true));
  EXPECT_EQ(d, 0);

  // Element reads see the text at (0, 0) only, as for any 1 x 1 value.
  EXPECT_EQ(v.GetItems(0, 0), TSingleFormulaValue(u"abc"));
  EXPECT_THROW((void)v.GetItems(0, 1), ERangeError);
  EXPECT_EQ(v.AsSingleValue(), TSingleFormulaValue(u"abc"));
  const TFormulaValueArray2 one(1, TSingleFormulaValueArray(1, TSingleFormulaValue(u"abc")));
  EXPECT_EQ(v.AsArray(), one);
  EXPECT_EQ(TFormulaValue(v).AsArray(), one);  // moved out of a temporary
  EXPECT_EQ(MessageOf([&] { (void)v.AsCellAddress(); }),
            u"Formula value is of type StringValue and should be of type CellAddress");

  // Replacing the text by another held kind leaves no trace of it.
  TFormulaValue w(u"abc");
  // SetItems at (0, 0) swaps the whole direct value, so the text is gone and AsString raises.
  w.SetItems(0, 0, TSingleFormulaValue(TAddress::Create(nullptr, 1, 2, 2)));
  EXPECT_TRUE(w.IsCellAddress());
  EXPECT_FALSE(w.IsString());
  EXPECT_THROW((void)w.AsString(), EVevoZedCoreException);
  // An empty text is still a value of kind string, not an empty value.
  w.SetSingleValue(TSingleFormulaValue(u""));
  EXPECT_TRUE(w.IsString());
  EXPECT_TRUE(w.HasValue());
  EXPECT_EQ(w.AsString(), u"");
}

TEST_F(FormulaValueTest, ArraysAndTheirShape) {
  // Create(2, 3) gives two rows of three elements, each empty until set.
  TFormulaValue v = TFormulaValue::Create(2, 3);
  EXPECT_EQ(v.GetLength(0), 2);
  EXPECT_EQ(v.GetLength(1), 3);
  EXPECT_TRUE(v.GetItems(1, 2).IsEmpty());
  // Asking a simple type of an array, or a dimension other than 0 or 1, raises with these texts.
  EXPECT_EQ(MessageOf([&] { (void)v.GetValueType(); }), u"Formula value is an array. Expecting simple type.");
  EXPECT_EQ(MessageOf([&] { (void)v.GetLength(2); }), u"Dimension must be 0 or 1");
  // Each row is written in parentheses with elements joined by ", ", and the rows are enclosed in
  // braces; empty elements print as nothing.
  EXPECT_EQ(v.ToString(), u"{(, , ), (, , )}");
  EXPECT_THROW((void)v.GetItems(2, 0), ERangeError);
  EXPECT_THROW(v.SetItems(0, 3, 1.0), ERangeError);

  TFormulaValue m = TFormulaValue::Create(2, 2);
  m.SetItems(0, 0, 1.0);
  m.SetItems(0, 1, 2.0);
  m.SetItems(1, 0, 3.0);
  m.SetItems(1, 1, 4.0);
  EXPECT_EQ(m.ToString(), u"{(1, 2), (3, 4)}");

  // An array with no rows prints as "{}", yet it reports a 1 x 1 shape and counts as empty rather
  // than as an array.
  const TFormulaValue none{TFormulaValueArray2()};
  EXPECT_EQ(none.ToString(), u"{}");
  EXPECT_EQ(none.GetLength(0), 1);
  EXPECT_EQ(none.GetLength(1), 1);
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_FALSE(none.IsArray());
  EXPECT_TRUE(none.AsSingleValue().IsEmpty());

  EXPECT_EQ(GetArrayLength(TFormulaValueArray2(), 0), 1);
  EXPECT_EQ(GetArrayLength(TFormulaValueArray2(), 1), 0);
  EXPECT_THROW((void)GetArrayLength(TFormulaValueArray2(), -1), EVevoZedException);
  // The clone prints the same text as the array it came from.
  const TFormulaValueArray2 clone = FormulaValueArrayClone(m.Items());
  EXPECT_EQ(TFormulaValue(clone).ToString(), u"{(1, 2), (3, 4)}");
}

TEST_F(FormulaValueTest, DirectValuesAndSetItems) {
  TFormulaValue v(5.0);
  // A direct value answers for any index pair, shown here with (7, 9).
  EXPECT_EQ(v.GetItems(7, 9), TSingleFormulaValue(5.0));  // any index for a direct value
  EXPECT_EQ(v.AsArray(), TFormulaValueArray2(1, TSingleFormulaValueArray(1, TSingleFormulaValue(5.0))));
  // An empty value has no array form, and TryAsArray gives nothing for a direct number.
  EXPECT_TRUE(TFormulaValue().AsArray().empty());
  EXPECT_TRUE(static_cast<TSingleFormulaValue>(TFormulaValue()).IsEmpty());
  EXPECT_TRUE(TFormulaValue(5.0).TryAsArray().empty());

  v.SetItems(0, 0, u"x");  // outside an array (0, 0) replaces the whole value
  EXPECT_EQ(v.StorageKind(), TFormulaValue::StorageSingle);
  EXPECT_EQ(v.AsString(), u"x");
  v.SetItems(0, 0, true);
  EXPECT_EQ(v.StorageKind(), 4);
  EXPECT_TRUE(v.AsBoolean());
  // A direct value has only the element (0, 0), so (0, 1) raises ERangeError.
  EXPECT_THROW(v.SetItems(0, 1, 1.0), ERangeError);

  // A held non-direct value is no direct kind; a 1 x 1 array answers with its element.
  EXPECT_EQ(Array1x1(TSingleFormulaValue(4.5)).AsNumber(), 4.5);
  EXPECT_EQ(Array1x1(TSingleFormulaValue(TVadFormulaErrorValue::ErrRef)).AsError(), TVadFormulaErrorValue::ErrRef);
  EXPECT_TRUE(Array1x1(TSingleFormulaValue(4.5)).IsNumber());
  EXPECT_THROW((void)Array1x1(TSingleFormulaValue(u"a")).AsNumber(), EVevoZedCoreException);
  // An average is no number for AsNumber, even with a count of 1.
  EXPECT_EQ(MessageOf([] { (void)TFormulaValue(TAverageValue::Create(1, 1)).AsNumber(); }),
            u"Wrong formula type.");
}

// Empty and missing values count as 0, true counts as 1, and text parses with the current
// settings. Date-times and errors fail, and a 1 x 1 array converts only when allowArray is set.
// Every failure writes 0 over the starting -1.
TEST_F(FormulaValueTest, TryToDouble) {
  struct Case {
    TFormulaValue value;
    bool allowArray, ok;
    double result;
  } cases[] = {
      {TFormulaValue(), false, true, 0},
      {TFormulaValue::MissingArg(), false, true, 0},
      {TFormulaValue(2.5), false, true, 2.5},
      {TFormulaValue(true), false, true, 1},
      {TFormulaValue(u"1.5"), false, true, 1.5},
      {TFormulaValue(u"1,5"), false, false, 0},
      {TFormulaValue::FromDateTime(3), false, false, 0},
      {TFormulaValue(TVadFormulaErrorValue::ErrNum), false, false, 0},
      {Array1x1(TSingleFormulaValue(8.0)), false, false, 0},
      {Array1x1(TSingleFormulaValue(8.0)), true, true, 8},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    double d = -1;
    EXPECT_EQ(cases[i].value.TryToDouble(d, cases[i].allowArray), cases[i].ok) << i;
    EXPECT_EQ(d, cases[i].result) << i;
  }
  double d = 0;
  // An array larger than 1 x 1 raises even with allowArray set.
  EXPECT_THROW((void)TFormulaValue::Create(2, 1).TryToDouble(d, true), EVevoZedException);

  // Under German settings, the comma text that failed above now converts to 1.5.
  TVevoZedFormatSettings german(u"de_DE", testing::GermanSettings());
  TCurrentSettingsScope scope(german);
  EXPECT_TRUE(TFormulaValue(u"1,5").TryToDouble(d, false));
  EXPECT_EQ(d, 1.5);
}

// A direct and a held value are equal only when the direct one is Empty and the other
// holds nothing or one Empty, whichever side each stands on.
TEST_F(FormulaValueTest, EqualityIsSymmetric) {
  // An array with no rows, which equals an Empty direct value but neither a missing argument nor
  // an empty text.
  const TFormulaValue emptyArray{TFormulaValueArray2()};
  struct Case {
    TFormulaValue x, y;
    bool equal;
  } cases[] = {
      {TFormulaValue(7.0), TFormulaValue(7.0), true},
      {TFormulaValue(7.0), TFormulaValue::FromDateTime(7.0), false},
      {TFormulaValue(7.0), Array1x1(TSingleFormulaValue(7.0)), false},
      {TFormulaValue(), Array1x1(TSingleFormulaValue()), true},
      {TFormulaValue(), emptyArray, true},
      {TFormulaValue(5.0), emptyArray, false},
      {TFormulaValue(5.0), Array1x1(TSingleFormulaValue()), false},
      {TFormulaValue::MissingArg(), emptyArray, false},
      {TFormulaValue(), TFormulaValue::Create(1, 2), false},
      {TFormulaValue(u"a"), Array1x1(TSingleFormulaValue(u"a")), true},
      {TFormulaValue(u"a"), TFormulaValue(u"A"), false},
      {TFormulaValue(u"a"), TFormulaValue(u"a"), true},
      {TFormulaValue(u""), TFormulaValue(), false},
      {TFormulaValue(u""), emptyArray, false},
      {TFormulaValue(u""), Array1x1(TSingleFormulaValue()), false},
      {TFormulaValue(u"a"), TFormulaValue::Create(1, 2), false},
      {TFormulaValue::Create(2, 2), TFormulaValue::Create(2, 2), true},
      {TFormulaValue::Create(2, 2), TFormulaValue::Create(2, 3), false},
      {TFormulaValue::Create(2, 2), TFormulaValue::Create(3, 2), false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].x == cases[i].y, cases[i].equal) << i;
    EXPECT_EQ(cases[i].y == cases[i].x, cases[i].equal) << i;
  }
}

// A copy owns its own array: setting an element in b and editing the vector returned by AsArray
// both leave a untouched.
TEST_F(FormulaValueTest, CopiesShareNoArray) {
  TFormulaValue a = TFormulaValue::Create(1, 2);
  TFormulaValue b = a;
  b.SetItems(0, 1, 9.0);
  TFormulaValueArray2 items = a.AsArray();
  items[0][0] = TSingleFormulaValue(3.0);
  EXPECT_TRUE(a.GetItems(0, 0).IsEmpty());
  EXPECT_TRUE(a.GetItems(0, 1).IsEmpty());
  EXPECT_EQ(b.GetItems(0, 1), TSingleFormulaValue(9.0));
}

// A default span and Create() are both one top-left cell, while Create(3, 2, false) gives a 3 x 2
// span that is not top-left. Equality also compares the top-left flag, so Create() differs from
// Create(1, 1, false).
TEST(FormulaSpanTest, StoredLessOneAndNegated) {
  struct Case {
    TFormulaSpan span;
    int32_t rows, cols;
    bool topLeft, oneCell;
  } cases[] = {
      {TFormulaSpan{}, 1, 1, true, true},
      {TFormulaSpan::Create(), 1, 1, true, true},
      {TFormulaSpan::Create(3, 2, false), 3, 2, false, false},
      {TFormulaSpan::Create(0, 1, true), 0, 1, true, true},
      {TFormulaSpan::Create(1, 2, true), 1, 2, true, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].span.RowSpan(), cases[i].rows) << i;
    EXPECT_EQ(cases[i].span.ColSpan(), cases[i].cols) << i;
    EXPECT_EQ(cases[i].span.IsTopLeft(), cases[i].topLeft) << i;
    EXPECT_EQ(cases[i].span.Get_IsOneCell(), cases[i].oneCell) << i;
  }
  EXPECT_EQ(TFormulaSpan{}, TFormulaSpan::Create());
  EXPECT_FALSE(TFormulaSpan::Create() == TFormulaSpan::Create(1, 1, false));
}

// The stored result takes no part in equality, but the text compares with case and the span must
// match. Create without a result leaves Result empty.
TEST(FormulaTest, EqualityLooksAtTextAndSpanOnly) {
  const TFormula f = TFormula::Create(u"=A1+1", TSingleFormulaValue(3.0));
  EXPECT_EQ(f, TFormula::Create(u"=A1+1", TSingleFormulaValue(4.0)));
  EXPECT_FALSE(f == TFormula::Create(u"=a1+1", TSingleFormulaValue(3.0)));
  EXPECT_FALSE(f == TFormula::Create(u"=A1+1", TSingleFormulaValue(3.0), TFormulaSpan::Create(2, 1, true)));
  EXPECT_EQ(TFormula{}, TFormula::Create());
  EXPECT_TRUE(TFormula::Create(u"=1").Result.IsEmpty());
}

}  // namespace
}  // namespace moravex
