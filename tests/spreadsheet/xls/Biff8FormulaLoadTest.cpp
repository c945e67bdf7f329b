// Damaged and special FORMULA and SHRFMLA records: the open must end the same whether
// formulas keep the tokens the load made (TKeepFormulaTokens) or keep their bytes and build
// the tokens when asked. Each case is loaded both ways, with the tolerate switch off and on;
// the error, the problems traced and every formula cell's text, result and flags must agree,
// and match what the case expects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spreadsheet/core/VevoZedTrace.h"
#include "spreadsheet/formula/FormulaRecord.h"
#include "spreadsheet/formula/FormulaSource.h"
#include "spreadsheet/xls/DispatcherRig.h"

namespace moravex {
namespace {

using namespace testing;

// The problems traced while it lives.
class TProblems {
 public:
  TProblems() {
    TVevoZedTrace::SetEnabled(true);
    TVevoZedTrace::SetHandler([this](const TVevoZedErrorInfo& info) {
      Seen += " problem " + std::to_string(static_cast<int32_t>(info.Error));
    });
  }
  ~TProblems() { TVevoZedTrace::SetHandler(nullptr); }
  std::string Seen;
};

std::string Describe(const TFormulaRecord& formula, const TCellList& cells) {
  std::string out = " | " + std::to_string(formula.Row) + "," + std::to_string(formula.Col);
  if (!formula.TokensBuilt()) out += "~";
  if (formula.HasSubtotal) out += " S";
  if (formula.HasAggregate) out += " A";
  if (formula.OptionFlags & TFormulaRecord::OptShared) out += " shared";
  const TFormula value = formula.GetValue(&cells).AsFormula();
  return out + " " + Utf16ToUtf8(value.Text) + " " + Utf16ToUtf8(value.Result.ToStringInvariant());
}

// "xls N" for a failed load, else the problems traced and each formula cell.
std::string Outcome(const TBiffBuilder& sheet, bool tolerate) {
  TProblems problems;
  std::string out;
  try {
    TLoadedBook book(SheetOnly(sheet), tolerate);
    out = "loaded";
    const TCellList& cells = book.Sheet().Cells();
    for (TCellRecord* record : cells.FormulaCache().Items())
      out += Describe(dynamic_cast<const TFormulaRecord&>(*record), cells);
  } catch (const EVevoZedXlsAdapterException& e) {
    out = "xls " + std::to_string(static_cast<int32_t>(e.ErrorCode()));
  }
  return out + problems.Seen;
}

const TBytes kUndecodable = {0x21, 0x67, 0x00};                          // a function no table knows
const TBytes kSubtotal = {0x1E, 0x09, 0x00, 0x44, 0x00, 0x00, 0x00, 0xC0, 0x42, 0x02, 0x58, 0x01};  // SUBTOTAL(9,A1)
const TBytes kRelativeA1PlusOne = {0x4C, 0x00, 0x00, 0x00, 0xC0, 0x1E, 0x01, 0x00, 0x03};  // (same cell)+1

TBytes SharedBody(const TBytes& tokens) {
  TBytes body = {1, 0, 2, 0, 0, 0, 0, 2};
  TBiffBuilder::Put16(body, static_cast<uint16_t>(tokens.size()));
  Append(body, tokens);
  return body;
}

struct TBiffCase {
  const char* Name;
  TBiffBuilder Sheet;
  const char* Strict;     // tolerate switch off
  const char* Tolerant;   // tolerate switch on
};

std::vector<TBiffCase> Cases() {
  std::vector<TBiffCase> cases;
  {
    TBiffBuilder s;
    s.Record(biff::Formula, FormulaBody(0, 0, 0, DoubleBytes(5), kUndecodable));
    cases.push_back({"undecodable tokens", s, "xls 8", "loaded | 0,0  5 problem 1537"});
  }
  {
    TBiffBuilder s;
    s.Record(biff::Formula, FormulaBody(0, 0, 0, DoubleBytes(1), {0x1E, 0x01, 0x00}));
    s.Record(biff::ShrFmla, SharedBody(kRelativeA1PlusOne));
    cases.push_back({"SHRFMLA after a formula that is not a lone tExp", s, "xls 4", "xls 4"});
  }
  {
    TBiffBuilder s;
    s.Record(biff::Formula, FormulaBody(1, 1, 0, DoubleBytes(1), ExpToken(1, 1), TFormulaRecord::OptShared));
    s.Record(biff::ShrFmla, SharedBody(kUndecodable));
    cases.push_back({"undecodable shared tokens", s, "xls 8", "loaded | 1,1~  1 problem 1537"});
  }
  {
    TBiffBuilder s;
    s.Record(biff::Formula, FormulaBody(1, 1, 0, DoubleBytes(1), ExpToken(1, 1), TFormulaRecord::OptShared));
    s.Record(biff::ShrFmla, SharedBody(kRelativeA1PlusOne));
    s.Record(biff::Formula, FormulaBody(2, 1, 0, DoubleBytes(2), ExpToken(1, 1), TFormulaRecord::OptShared));
    s.Record(biff::Formula, FormulaBody(3, 1, 0, DoubleBytes(3), ExpToken(7, 7), TFormulaRecord::OptShared));
    const char* expected = "loaded | 1,1~ =B2+1 1 | 2,1~ =B3+1 2 | 3,1~ shared =#N/A 3";
    cases.push_back({"a shared block, and a cell whose master never comes", s, expected, expected});
  }
  {
    TBiffBuilder s;
    s.Record(biff::Formula, FormulaBody(0, 2, 0, DoubleBytes(4), kSubtotal));
    const char* expected = "loaded | 0,2~ S =SUBTOTAL(9,A1) 4";
    cases.push_back({"SUBTOTAL flags its cell at load", s, expected, expected});
  }
  return cases;
}

TEST(Biff8FormulaLoad, DamagedAndSpecialFormulasEndTheOpenAlikeEitherWay) {
  for (const TBiffCase& c : Cases()) {
    for (const bool tolerate : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (tolerate ? ", tolerated" : ""));
      std::string atLoad;
      {
        const TKeepFormulaTokens keep;
        atLoad = Outcome(c.Sheet, tolerate);
      }
      const std::string onRequest = Outcome(c.Sheet, tolerate);
      std::string unmarked = onRequest;
      std::erase(unmarked, '~');
      EXPECT_EQ(unmarked, atLoad);
      EXPECT_EQ(onRequest, tolerate ? c.Tolerant : c.Strict);
    }
  }
}

}  // namespace
}  // namespace moravex
