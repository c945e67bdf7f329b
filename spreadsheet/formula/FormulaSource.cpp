/*
 * Decides whether a formula's tokens may be dropped and rebuilt later from what they were read
 * from, keeps shared formulas' tokens alive in the function cache, and parses cell formula text
 * into tokens. CanBuildLater checks each token with SelfContainedToken; a thread-local count of
 * open TKeepFormulaTokens scopes overrides it, so that every formula keeps its tokens.
 */
#include "spreadsheet/formula/FormulaSource.h"

#include "spreadsheet/formula/FormulaTextConverter.h"
#include "spreadsheet/formula/FormulaTokens.h"
#include "spreadsheet/formula/FunctionCache.h"
#include "spreadsheet/formula/FunctionTable.h"
#include "spreadsheet/formula/ParsedTokenList.h"
#include "spreadsheet/formula/RefTokens.h"

namespace moravex {

namespace {

constexpr int32_t FunctionUserDefined = 255;

// While above zero on this thread, CanBuildLater answers false for every formula.
thread_local int32_t KeepTokensScopes = 0;

// False for tokens whose rebuilt form could differ or fail: arrays, names, 3D references and table
// references.
bool SelfContainedToken(const TBaseParsedToken* token) {
  const int32_t base = token->GetBaseId();
  switch (base) {
    case -1:  // a table reference, or a token of no stored kind
    case ptg::Array:
    case ptg::Name:
    case ptg::NameX:
    case ptg::Ref3d:
    case ptg::Area3d:
    case ptg::RefErr3d:
    case ptg::AreaErr3d:
      return false;
    case ptg::RefN:
      // Only these two answer UnShare; anything else of the kind could fail when made absolute.
      return dynamic_cast<const TRefNToken*>(token) != nullptr;
    case ptg::AreaN:
      return dynamic_cast<const TAreaNToken*>(token) != nullptr;
    default:
      break;
  }
  if (!MayBeFunctionToken(base)) return true;
  const auto* function = dynamic_cast<const TBaseFunctionToken*>(token);
  if (function == nullptr) return true;
  const TCellFunctionData* data = function->FunctionData;
  // A function token without data, a future function or the user-defined index 255 makes the
  // formula keep its tokens.
  return data != nullptr && !data->IsFuture && data->Index != FunctionUserDefined;
}

}  // namespace

bool MayBeFunctionToken(int32_t baseId) {
  // Operators, constants and references can never be function tokens; every other id may be one.
  const bool operatorOrConstant = (baseId >= 0x03 && baseId <= ptg::Str) || (baseId >= ptg::Err && baseId <= 0x1F);
  const bool reference = baseId >= ptg::Ref && baseId <= ptg::MemNoMemN;
  return !operatorOrConstant && !reference;
}

TKeepFormulaTokens::TKeepFormulaTokens() { ++KeepTokensScopes; }
TKeepFormulaTokens::~TKeepFormulaTokens() { --KeepTokensScopes; }
bool TKeepFormulaTokens::Active() { return KeepTokensScopes > 0; }

bool CanBuildLater(const TParsedTokenList& tokens) {
  // Array formulas always keep their tokens, as do formulas read inside a keep scope.
  if (TKeepFormulaTokens::Active() || tokens.IsArrayFormula()) return false;
  for (int32_t i = 0; i < tokens.Count(); ++i)
    if (!SelfContainedToken(tokens.GetToken(i))) return false;
  return true;
}

const TParsedTokenList& KeepSharedFormula(TFunctionCache& cache, std::unique_ptr<TParsedTokenList> tokens) {
  // The cache holds the only owner, so the returned reference stays valid as long as the cache
  // does.
  std::shared_ptr<const TParsedTokenList> kept(std::move(tokens));
  const TParsedTokenList& result = *kept;
  cache.Keep(std::move(kept));
  return result;
}

std::unique_ptr<TParsedTokenList> ParseCellFormulaText(IFormulaWorkbook& workbook, int32_t sheet, u16v text,
                                                       int32_t row, int32_t col, bool relative, bool macroSheet,
                                                       TPendingStructRefList* pendingStructRefs) {
  TFormulaConvertTextToInternal parser(&workbook, sheet, text, true, relative);
  parser.SetReadingXlsx(pendingStructRefs);
  if (macroSheet) parser.SetInMacroSheet();
  // Relative references in the text are resolved from this cell.
  parser.SetStartForRelativeRefs(row, col);
  parser.Parse();
  return parser.GetTokens();
}

}  // namespace moravex
