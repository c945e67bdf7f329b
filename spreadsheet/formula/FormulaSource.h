// What a formula cell can be rebuilt from. A sheet may hold a formula in every row, and the
// export and the statement read only the results the file stored with them: a cell keeps the
// text or the token bytes it was read from and builds its tokens when they are asked for.
// The load still parses or decodes every formula once, so that a damaged one fails the open
// as it always did; it keeps the tokens only where building them later could come out
// differently.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/TextUtils.h"

namespace moravex {

class IFormulaWorkbook;
class TFunctionCache;
class TParsedTokenList;
class TPendingStructRefList;

// True when the tokens may be dropped and built again when asked for: they rest on nothing
// but their source and their cell, so that building them at any later time gives the same
// tokens. So no defined or external name (a future or add-in function is one), no reference
// through the sheet table, no table reference, no array constant (each decoding adds one to
// the workbook's cache), and not a lone pointer to a shared or array master (the loader asks
// such a formula for its master while it loads). The relative references of such tokens can
// always be made absolute, so a shared formula that passes may be left relative until a cell
// of its block asks. Always false while a TKeepFormulaTokens lives on the thread.
bool CanBuildLater(const TParsedTokenList& tokens);

// False for the token kinds (base ids) that are never function calls: operators, constants
// and references, most of any formula, can be passed over without a dynamic_cast.
bool MayBeFunctionToken(int32_t baseId);

// While one lives on a thread, every formula that thread loads keeps the tokens the load
// made, as all of them once did: the reference that tokens built on request are held to.
class TKeepFormulaTokens {
 public:
  TKeepFormulaTokens();
  ~TKeepFormulaTokens();
  TKeepFormulaTokens(const TKeepFormulaTokens&) = delete;
  TKeepFormulaTokens& operator=(const TKeepFormulaTokens&) = delete;

  static bool Active();
};

// Hands a shared formula's tokens to the workbook's function cache, which keeps them as long
// as the workbook: the cells of the block build their own tokens from them when asked, which
// may be long after the sheet that read them has loaded.
const TParsedTokenList& KeepSharedFormula(TFunctionCache& cache, std::unique_ptr<TParsedTokenList> tokens);

// The text of a cell formula, "=" first, parsed as SpreadsheetML text for the 0-based cell
// (row, col) of sheet (counted from 1). relative: references stay offsets from that cell (the
// master of a shared formula). Table references are recorded in pendingStructRefs (may be
// null) to be completed once every table is known. A text that does not parse raises the
// parser's error. The same call serves the load and a cell that builds its tokens later.
std::unique_ptr<TParsedTokenList> ParseCellFormulaText(IFormulaWorkbook& workbook, int32_t sheet, u16v text,
                                                       int32_t row, int32_t col, bool relative, bool macroSheet,
                                                       TPendingStructRefList* pendingStructRefs);

}  // namespace moravex
