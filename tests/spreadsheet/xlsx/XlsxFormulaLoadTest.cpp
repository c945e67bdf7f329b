// Formula texts that fail, add names, wait for their tables or call SUBTOTAL: the open must
// end the same whether formulas keep the tokens the load made (TKeepFormulaTokens) or keep
// their text and build the tokens when asked. Each case is read both ways; the error, the
// names the parser added, the table references waiting to be completed and every formula
// cell's text, result and flags must agree, and match what the case expects.
#include <gtest/gtest.h>

#include <string>

#include "XlsxSheetTestFixture.h"
#include "spreadsheet/formula/FormulaRecord.h"
#include "spreadsheet/formula/FormulaSource.h"

namespace moravex {
namespace {

using namespace xlsxtest;

// What the open of sheetXml left: the failure, or the names, the pending table references
// (counted before they are completed) and each formula cell ("A1 =text|result S A" with S and
// A for the SUBTOTAL and AGGREGATE flags, "~" where its tokens wait to be built).
std::string Outcome(const std::string& sheetXml) {
  const std::string failure = Failure(sheetXml);
  if (failure != "none") return failure;
  TSheetFixture fx;
  const TSheet& sheet = fx.Load(sheetXml);
  std::string out = "names:";
  const TNameRecordList& names = fx.Globals.Names();
  for (int32_t i = 0; i < names.Count(); ++i) out.append(" ").append(Utf16ToUtf8(names[i]->Get_Name()));
  out += " pending:" + std::to_string(fx.Pending.Count());
  // Completed as the open completes them once every part is read.
  fx.Pending.FixAll(fx.Globals.FormulaServices());
  for (TCellRecord* record : sheet.Cells().FormulaCache().Items()) {
    const auto& formula = dynamic_cast<const TFormulaRecord&>(*record);
    out += " | " + Utf16ToUtf8(TCellAddress::Create(formula.Row + 1, formula.Col + 1).CellRef());
    if (!formula.TokensBuilt()) out += "~";
    if (formula.HasSubtotal) out += " S";
    if (formula.HasAggregate) out += " A";
    out.append(" ").append(Describe(formula.GetValue(&sheet.Cells())));
  }
  return out;
}

struct TLoadCase {
  const char* Name;
  std::string Xml;
  const char* Expected;
};

std::string Row1(const std::string& cells) { return Sheet("<row r=\"1\">" + cells + "</row>"); }

TEST(XlsxFormulaLoad, DamagedAndSpecialFormulasEndTheOpenAlikeEitherWay) {
  const TLoadCase cases[] = {
      {"text that does not parse", Row1("<c r=\"A1\"><f>SUM(</f></c>"), "core 20"},
      {"a bad text after good ones", Row1("<c r=\"A1\"><f>1+1</f></c><c r=\"B1\"><f>A1+)</f></c>"), "core 14"},
      {"plain references wait", Row1("<c r=\"A1\"><v>1</v></c><c r=\"B1\"><f>A1*2+$A$1</f><v>3</v></c>"),
       "names: pending:0 | B1~ f:=A1*2+$A$1|n:3"},
      {"a column past the grid is a name", Row1("<c r=\"A1\"><f>XFE1+1</f></c>"),
       "names: XFE1 pending:0 | A1 f:=XFE1+1|"},
      {"a row past the grid", Row1("<c r=\"A1\"><f>A1048577*2</f></c>"),
       "names: A1048577 pending:0 | A1 f:=A1048577*2|"},
      {"plain arithmetic in lower case", Row1("<c r=\"A1\"><f>b1-(2.5)</f><v>1</v></c>"),
       "names: pending:0 | A1~ f:=B1-(2.5)|n:1"},
      {"plain arithmetic with a stray parenthesis", Row1("<c r=\"A1\"><f>(B1+2))</f></c>"), "core 14"},
      {"SUBTOTAL and AGGREGATE flag their cells at load",
       Row1("<c r=\"A1\"><f>SUBTOTAL(9,B1:B3)</f><v>0</v></c><c r=\"B1\"><f>_xlfn.AGGREGATE(9,4,C1:C3)</f></c>"),
       "names: _xlfn.AGGREGATE pending:0 | A1~ S f:=SUBTOTAL(9,B1:B3)|n:0 | B1 A f:=AGGREGATE(9,4,C1:C3)|"},
      {"a future function adds its name and keeps its tokens", Row1("<c r=\"A1\"><f>_xlfn.CONCAT(\"a\",B1)</f></c>"),
       "names: _xlfn.CONCAT pending:0 | A1 f:=CONCAT(\"a\",B1)|"},
      {"an add-in function adds its name", Row1("<c r=\"A1\"><f>MYADDIN(1)</f><v>2</v></c>"),
       "names: MYADDIN pending:0 | A1 f:=MYADDIN(1)|n:2"},
      {"a table reference waits for the tables", Row1("<c r=\"A1\"><f>SUM(Table1[Amount])</f></c>"),
       "names: pending:1 | A1 f:=SUM(Table1[Amount])|"},
      {"another sheet", Row1("<c r=\"A1\"><f>Sheet1!B2+1</f></c>"), "names: pending:0 | A1 f:=Sheet1!B2+1|"},
      {"shared block with SUBTOTAL",
       Sheet("<row r=\"1\"><c r=\"A1\"><f t=\"shared\" ref=\"A1:A2\" si=\"0\">SUBTOTAL(9,B1:C1)</f><v>1</v></c></row>"
             "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" si=\"0\"/><v>2</v></c></row>"),
       "names: pending:0 | A1~ S f:=SUBTOTAL(9,B1:C1)|n:1 | A2~ S f:=SUBTOTAL(9,B2:C2)|n:2"},
      {"shared block naming a future function",
       Sheet("<row r=\"1\"><c r=\"A1\"><f t=\"shared\" ref=\"A1:A2\" si=\"0\">_xlfn.CONCAT(B1)</f></c></row>"
             "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" si=\"0\"/></c></row>"),
       "names: _xlfn.CONCAT pending:0 | A1 f:=CONCAT(B1)| | A2 f:=CONCAT(B2)|"},
  };
  for (const TLoadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string atLoad;
    {
      const TKeepFormulaTokens keep;
      atLoad = Outcome(c.Xml);
    }
    const std::string onRequest = Outcome(c.Xml);
    // Kept at load, no formula waits: the marks aside, both ways read the same.
    std::string unmarked = onRequest;
    std::erase(unmarked, '~');
    EXPECT_EQ(unmarked, atLoad);
    EXPECT_EQ(onRequest, c.Expected);
  }
}

}  // namespace
}  // namespace moravex
