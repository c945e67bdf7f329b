// Formula cells keep what they were read from and build their tokens when asked. Every
// formula of every committed workbook must read the same whether its tokens were built at
// load (as TKeepFormulaTokens makes the load do) or on request: its text, its tokens, its
// stored result, its span and its SUBTOTAL/AGGREGATE flags; and a workbook that fails to
// open fails with the same message either way.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/TextUtils.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/formula/FormulaRecord.h"
#include "spreadsheet/formula/FormulaSource.h"
#include "spreadsheet/formula/FunctionCache.h"
#include "spreadsheet/formula/ParsedTokenList.h"
#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/workbook/Workbook.h"

namespace moravex {
namespace {

namespace fs = std::filesystem;

// One formula cell as a caller sees it.
struct TFormulaCellView {
  std::string Where;
  u16 Text;
  TSingleFormulaValue Result;
  TFormulaSpan Span;
  bool HasSubtotal = false;
  bool HasAggregate = false;
  uint16_t Options = 0;
  std::unique_ptr<TParsedTokenList> Tokens;
};

struct TOpenedBook {
  // Holds the function tokens of the copies below: the workbook's own go with it.
  std::unique_ptr<TFunctionCache> Cache = std::make_unique<TFunctionCache>();
  std::string Error;  // empty when the open succeeded
  std::vector<TFormulaCellView> Formulas;
  std::vector<u16> Names;
  int32_t BuiltOnRequest = 0;  // formulas whose tokens were not built when the open ended
};

TOpenedBook Open(const fs::path& path) {
  TOpenedBook book;
  TXlsFile file;
  try {
    file.Open(path.u16string());
  } catch (const std::exception& e) {
    book.Error = e.what();
    return book;
  }
  TWorkbook& workbook = file.Workbook();
  const TNameRecordList& names = workbook.Globals().Names();
  for (int32_t i = 0; i < names.Count(); ++i) book.Names.push_back(names[i]->Get_Name());
  for (int32_t s = 0; s < workbook.Sheets().Get_Count(); ++s) {
    const TCellList& cells = workbook.Sheets().Get_Item(s).Cells();
    for (TCellRecord* record : cells.FormulaCache().Items()) {
      const auto* formula = dynamic_cast<const TFormulaRecord*>(record);
      if (formula == nullptr) continue;
      if (!formula->TokensBuilt()) ++book.BuiltOnRequest;
      TFormulaCellView view;
      view.Where = "sheet " + std::to_string(s + 1) + " row " + std::to_string(formula->Row + 1) + " col " +
                   std::to_string(formula->Col + 1);
      // Flags first: they must hold before anything builds the tokens.
      view.HasSubtotal = formula->HasSubtotal;
      view.HasAggregate = formula->HasAggregate;
      view.Options = formula->OptionFlags;
      const TFormula value = formula->GetValue(&cells).AsFormula();
      view.Text = value.Text;
      view.Result = value.Result;
      view.Span = value.Span;
      view.Tokens = formula->GetData().Clone(true, book.Cache.get());
      book.Formulas.push_back(std::move(view));
    }
  }
  return book;
}

std::vector<fs::path> Workbooks() {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(MORAVEX_FIXTURES)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".xls" || extension == ".xlsx" || extension == ".xlsm"))
      found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST(FormulaOnRequest, EveryFixtureFormulaReadsAsWhenBuiltAtLoad) {
  int32_t formulas = 0, builtOnRequest = 0;
  for (const fs::path& path : Workbooks()) {
    SCOPED_TRACE(path.string());
    TOpenedBook atLoad;
    {
      const TKeepFormulaTokens keep;
      atLoad = Open(path);
    }
    const TOpenedBook onRequest = Open(path);
    EXPECT_EQ(onRequest.Error, atLoad.Error);
    EXPECT_EQ(onRequest.Names, atLoad.Names);
    EXPECT_EQ(atLoad.BuiltOnRequest, 0);
    ASSERT_EQ(onRequest.Formulas.size(), atLoad.Formulas.size());
    for (size_t i = 0; i < atLoad.Formulas.size(); ++i) {
      const TFormulaCellView& expected = atLoad.Formulas[i];
      const TFormulaCellView& actual = onRequest.Formulas[i];
      SCOPED_TRACE(expected.Where + " " + Utf16ToUtf8(expected.Text));
      EXPECT_EQ(actual.Where, expected.Where);
      EXPECT_EQ(actual.Text, expected.Text);
      EXPECT_TRUE(actual.Result == expected.Result);
      EXPECT_TRUE(actual.Span == expected.Span);
      EXPECT_EQ(actual.HasSubtotal, expected.HasSubtotal);
      EXPECT_EQ(actual.HasAggregate, expected.HasAggregate);
      EXPECT_EQ(actual.Options, expected.Options);
      EXPECT_TRUE(actual.Tokens->SameTokens(expected.Tokens.get()));
    }
    formulas += static_cast<int32_t>(atLoad.Formulas.size());
    builtOnRequest += onRequest.BuiltOnRequest;
  }
  // The walk must have seen formulas of both kinds: most kept as their source, some kept
  // built because they name something.
  EXPECT_GT(builtOnRequest, formulas / 2);
  EXPECT_LT(builtOnRequest, formulas);
}

}  // namespace
}  // namespace moravex
