// Formula text read into tokens and written back: what a user typed (or an XLSX file stored)
// must come back as the same text, or as the one form the writer always uses.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "spreadsheet/formula/FormulaTextConverter.h"
#include "spreadsheet/formula/FormulaTextWriter.h"
#include "spreadsheet/formula/StructRef.h"
#include "FormulaTestWorkbook.h"

namespace moravex {
namespace {

using testing::TFormulaTestWorkbook;

enum class TMode { A1, R1C1, Xlsx };

struct TRoundTrip {
  TMode Mode;
  const char* Text;
  const char* Expected;  // null: the text itself
};

// The formula's cell is E5 (row 4, column 4), so that relative R1C1 parts have room on
// every side.
constexpr int32_t BaseRow = 4;
constexpr int32_t BaseCol = 4;

u16 RoundTrip(TFormulaTestWorkbook& wb, TMode mode, u16v text) {
  wb.Settings().FormulaReferenceStyle = mode == TMode::R1C1 ? 1 : 0;
  TPendingStructRefList pending;
  TFormulaConvertTextToInternal converter(&wb.Workbook(), 1, text, true);
  if (mode == TMode::Xlsx) converter.SetReadingXlsx(&pending);
  converter.SetStartForRelativeRefs(BaseRow, BaseCol);
  converter.Parse();
  const std::unique_ptr<TParsedTokenList> tokens = converter.GetTokens();
  // Structured references read from XLSX are completed before any text is written.
  pending.FixAll(wb.Workbook());
  if (mode != TMode::Xlsx)
    return TFormulaConvertInternalToText::AsString(*tokens, BaseRow, BaseCol, nullptr, wb.Workbook());
  TFormulaTextOptions options;
  options.SpreadsheetML = true;
  // SpreadsheetML stores no "="; the reader puts it back before parsing.
  return u"=" + TFormulaConvertInternalToText::AsString(*tokens, BaseRow, BaseCol, nullptr, wb.Workbook(), options);
}

class FormulaRoundTripTest : public ::testing::TestWithParam<TRoundTrip> {};

TEST_P(FormulaRoundTripTest, TextComesBack) {
  const TRoundTrip& c = GetParam();
  TFormulaTestWorkbook wb({u"Sheet1", u"Sheet2", u"Sheet3", u"My Sheet", u"O'Hara"});
  wb.AddName(u"Total");
  wb.AddName(u"Local", 1);
  const u16 text = U(c.Text);
  const u16 expected = c.Expected != nullptr ? U(c.Expected) : text;
  EXPECT_EQ(Utf16ToUtf8(RoundTrip(wb, c.Mode, text)), Utf16ToUtf8(expected)) << c.Text;
}

constexpr TMode A1 = TMode::A1, R1C1 = TMode::R1C1, Xlsx = TMode::Xlsx;

INSTANTIATE_TEST_SUITE_P(
    Cases, FormulaRoundTripTest,
    ::testing::Values(
        // Precedence: signs bind tighter than "^", and "^" associates to the left.
        TRoundTrip{A1, "=-2^2", nullptr}, TRoundTrip{A1, "=2^3^2", nullptr},
        TRoundTrip{A1, "=1+2*3^2", nullptr}, TRoundTrip{A1, "=(1+2)*3", nullptr},
        TRoundTrip{A1, "=2^(3^2)", nullptr}, TRoundTrip{A1, "=1-(2-3)", nullptr},
        TRoundTrip{A1, "=A1%", nullptr}, TRoundTrip{A1, "=-A1%", nullptr}, TRoundTrip{A1, "=--A1", nullptr},
        TRoundTrip{A1, "=A1&\"x\"=\"yx\"", nullptr}, TRoundTrip{A1, "=A1<>B1", nullptr},
        TRoundTrip{A1, "=A1<=B1", nullptr}, TRoundTrip{A1, "=A1>=B1", nullptr},
        // Constants.
        TRoundTrip{A1, "=\"say \"\"hi\"\"\"", nullptr}, TRoundTrip{A1, "=\"\"", nullptr},
        TRoundTrip{A1, "=TRUE", nullptr}, TRoundTrip{A1, "=false", "=FALSE"},
        TRoundTrip{A1, "=1.5", nullptr}, TRoundTrip{A1, "=65536", nullptr}, TRoundTrip{A1, "=1E+20", nullptr},
        TRoundTrip{A1, "=#NULL!", nullptr}, TRoundTrip{A1, "=#DIV/0!", nullptr}, TRoundTrip{A1, "=#VALUE!", nullptr},
        TRoundTrip{A1, "=#REF!", nullptr}, TRoundTrip{A1, "=#NAME?", nullptr}, TRoundTrip{A1, "=#NUM!", nullptr},
        TRoundTrip{A1, "=#n/a", "=#N/A"}, TRoundTrip{A1, "=#GETTING_DATA", nullptr},
        // References: whole rows and columns, absolute marks.
        TRoundTrip{A1, "=A:A", nullptr}, TRoundTrip{A1, "=$2:$2", nullptr}, TRoundTrip{A1, "=1:3", nullptr},
        TRoundTrip{A1, "=$A:$C", nullptr}, TRoundTrip{A1, "=a1", "=A1"},
        TRoundTrip{A1, "=$A1+A$1+$A$1", nullptr}, TRoundTrip{A1, "=B2:A1", nullptr},
        TRoundTrip{A1, "=XFD1048576", nullptr}, TRoundTrip{A1, "=A1:Total", nullptr},
        // Sheet prefixes; a sheet range is quoted as one sheet text.
        TRoundTrip{A1, "=Sheet2!A1", nullptr}, TRoundTrip{A1, "=sheet1!A1", "=Sheet1!A1"},
        TRoundTrip{A1, "='My Sheet'!A1:B2", nullptr}, TRoundTrip{A1, "='O''Hara'!$A$1", nullptr},
        TRoundTrip{A1, "=Sheet1:Sheet3!A1", "='Sheet1:Sheet3'!A1"},
        TRoundTrip{A1, "='Sheet1:Sheet3'!A1", nullptr}, TRoundTrip{A1, "=Nowhere!A1", "='#REF!'!A1"},
        TRoundTrip{A1, "=Sheet2!A:A", nullptr}, TRoundTrip{A1, "=Sheet2!#REF!", nullptr},
        // Names of the workbook and of a sheet.
        TRoundTrip{A1, "=Total*2", nullptr}, TRoundTrip{A1, "=total", "=Total"},
        TRoundTrip{A1, "=Sheet2!Local", nullptr}, TRoundTrip{A1, "=Sheet2!Local:B2", nullptr},
        // Functions.
        TRoundTrip{A1, "=IF(A1,,2)", nullptr}, TRoundTrip{A1, "=PI()", nullptr}, TRoundTrip{A1, "=SUM(1,)", nullptr},
        TRoundTrip{A1, "=SUM(A1,B1)", nullptr}, TRoundTrip{A1, "=ROUND(SUM(A1:A3)/COUNT(B1:B3),2)", nullptr},
        TRoundTrip{A1, "=IF(A1>0,IF(B1>0,1,2),SUM((A1,B1)))", nullptr},
        TRoundTrip{A1, "=CONCAT(A1,B1)", nullptr}, TRoundTrip{Xlsx, "=_xlfn.CONCAT(A1,B1)", nullptr},
        TRoundTrip{Xlsx, "=IFERROR(A1,0)", nullptr},
        // Array constants.
        TRoundTrip{A1, "={1,2;3,4}", nullptr}, TRoundTrip{A1, "={\"a\",TRUE;#N/A,-1.5}", nullptr},
        // Reference operators: union in parentheses, intersection.
        TRoundTrip{A1, "=(A1,B1)", nullptr}, TRoundTrip{A1, "=A1:B2 B1:B3", nullptr},
        TRoundTrip{A1, "=SUM(A1:B2 B1:B3)", nullptr}, TRoundTrip{A1, "=A1:B2:C3", nullptr},
        // Whitespace after the intersection's space belongs to the operand after it.
        TRoundTrip{A1, "=A1 \nB1", nullptr}, TRoundTrip{A1, "=A1   B1", nullptr},
        TRoundTrip{A1, "=1\n+A1 B1", nullptr}, TRoundTrip{A1, "=1 +A1 \nB1", nullptr},
        // Whitespace of every kind is kept where it was.
        TRoundTrip{A1, "= A1 + B1", nullptr}, TRoundTrip{A1, "=SUM( A1 )", nullptr},
        TRoundTrip{A1, "=A1\n+B1", nullptr}, TRoundTrip{A1, "=A1\r\n+B1", "=A1\n+B1"},
        TRoundTrip{A1, "=( A1 )*2", nullptr}, TRoundTrip{A1, "= (A1)", nullptr},
        TRoundTrip{A1, "=\n\n  A1", nullptr}, TRoundTrip{A1, "=IF( A1 , 1 , 2 )", "=IF( A1, 1, 2 )"},
        // An array formula: its text has no braces of its own.
        TRoundTrip{A1, "{=SUM(A1:A3*B1:B3)}", "=SUM(A1:A3*B1:B3)"},
        // R1C1, seen from E5.
        TRoundTrip{R1C1, "=R2", nullptr}, TRoundTrip{R1C1, "=C[-1]:C[1]", nullptr},
        TRoundTrip{R1C1, "=R1C1", nullptr}, TRoundTrip{R1C1, "=R[1]C[-1]", nullptr}, TRoundTrip{R1C1, "=RC", nullptr},
        TRoundTrip{R1C1, "=SUM(R1C1:R2C2)", nullptr}, TRoundTrip{R1C1, "=Sheet2!R[-4]C", nullptr},
        TRoundTrip{R1C1, "=r1c1+rc[1]", "=R1C1+RC[1]"}, TRoundTrip{R1C1, "=R2:R4", nullptr},
        // Structured references (XLSX): kept by name, written in the long form.
        TRoundTrip{Xlsx, "=Table1[Col]", nullptr}, TRoundTrip{Xlsx, "=Table1[[#This Row],[Col]]", nullptr},
        TRoundTrip{Xlsx, "=Table1[@Col]", "=Table1[[#This Row],[Col]]"},
        TRoundTrip{Xlsx, "=Table1[[#Headers],[A]:[B]]", nullptr}, TRoundTrip{Xlsx, "=Table1[]", nullptr},
        TRoundTrip{Xlsx, "=Table1[ Col ]", nullptr}, TRoundTrip{Xlsx, "=Table1[[#Headers], [A]]", nullptr},
        TRoundTrip{Xlsx, "=SUM(Table1[Col'[1']])", nullptr}, TRoundTrip{Xlsx, "=Table1[[:a]]", nullptr}, TRoundTrip{Xlsx, "=x:[0]!Total", nullptr},
        TRoundTrip{Xlsx, "=[@Price]*[@Qty]", "=[[#This Row],[Price]]*[[#This Row],[Qty]]"}));

}  // namespace
}  // namespace moravex
