// The plain-arithmetic scan lets the load keep a formula's text without parsing it, so every
// text it accepts must be one the full parse reads without error, without adding a name and
// into tokens that may be built again later. The table pins what it accepts and refuses; the
// sweep holds the promise against the parser over many generated texts near the edges.
#include "spreadsheet/formula/PlainFormulaText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "FormulaTestWorkbook.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/formula/FormulaSource.h"

namespace moravex {
namespace {

using testing::TFormulaTestWorkbook;

TEST(PlainFormulaText, AcceptsCellArithmeticAndRefusesTheRest) {
  const struct {
    const char16_t* Text;
    bool Plain;
  } cases[] = {
      {u"=G5+F6", true},
      {u"=$A$1*2.5-(B2/C3)", true},
      {u"=-A1+-(1)", true},
      {u"=XFD1048576", true},      // the grid's last cell
      {u"=XFE1", false},           // a column past the grid
      {u"=A1048577", false},       // a row past the grid
      {u"=A0", false},
      {u"=A01", false},            // leading zero
      {u"=ABCD1", false},          // four letters: a name
      {u"=a1", false},             // lower case is left to the parser
      {u"=A1:B2", false},          // an area
      {u"=Sheet1!A1", false},      // another sheet
      {u"=SUM(A1)", false},        // a function
      {u"=A1 +B1", false},         // a space
      {u"=A1%", false},
      {u"=A1^2", false},
      {u"=A1&B1", false},
      {u"=A1=B1", false},
      {u"=1.", false},
      {u"=.5", false},
      {u"=1E5", false},
      {u"=1234567890123456", false},  // past the digits a double holds exactly
      {u"=--A1", false},
      {u"=+A1", false},
      {u"=(A1", false},
      {u"=A1)", false},
      {u"=A1+", false},
      {u"=", false},
      {u"A1", false},              // no "=": the reader adds it first
      {u"=((((((((A1))))))))", true},
      {u"=(((((((((A1)))))))))", false},  // nesting past the scan's depth
      {u"=R1C1", false},
      {u"=A$1$", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Text));
    EXPECT_EQ(IsPlainArithmetic(c.Text), c.Plain);
  }
}

// Pieces close to the edges of what the scan accepts, glued at random after "=".
u16 RandomText(std::mt19937& random) {
  static const char16_t* const pieces[] = {
      u"A1",  u"$B$2", u"G5",    u"XFD1048576", u"XFE1", u"A1048577", u"A0", u"A01", u"ZZ9", u"ABCD1", u"1",
      u"1.5", u"1.",   u"007",   u".5",         u"123456789012345",  u"1234567890123456", u"+", u"-", u"*",
      u"/",   u"(",    u")",     u" ",          u":",    u"!",       u"$",  u"a1",  u"E5",  u"1E5", u"R1C1",
      u"TRUE", u"A",   u"9",     u"SUM(",       u"%",    u"^",       u"\"x\"", u"#REF!"};
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> count(1, 7);
  u16 text = u"=";
  for (int n = count(random); n > 0; --n) text += pieces[pick(random)];
  return text;
}

TEST(PlainFormulaText, EveryAcceptedTextParsesCleanlyIntoTokensThatMayWait) {
  TFormulaTestWorkbook book;
  std::mt19937 random(20261213);
  int32_t accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    const u16 text = RandomText(random);
    if (!IsPlainArithmetic(text)) continue;
    ++accepted;
    SCOPED_TRACE(Utf16ToUtf8(text));
    const int32_t names = book.Names().Count();
    try {
      const auto tokens = ParseCellFormulaText(book.Workbook(), 1, text, 4, 2, false, false, nullptr);
      ASSERT_NE(tokens, nullptr);
      EXPECT_FALSE(tokens->IsEmpty());
      EXPECT_TRUE(CanBuildLater(*tokens));
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the parser refused it: " << e.what();
    }
    EXPECT_EQ(book.Names().Count(), names);
  }
  // The generator must reach the accepted side often enough for the sweep to mean something.
  EXPECT_GT(accepted, 500);
}

}  // namespace
}  // namespace moravex
