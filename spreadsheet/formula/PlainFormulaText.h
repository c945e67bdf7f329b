// A quick test for the commonest formula text of a statement sheet ("=G5+F6", "=B2*1.2"):
// references to single cells of the cell's own sheet, short numbers, the four arithmetic
// operators and parentheses. A sheet may hold such a formula in every row, and the full
// parse that checks a formula at load costs a hundred times this scan. Text it accepts is
// text the parser reads without error, without adding a name and into tokens that may be
// built again on request, so a loader may keep the text unparsed. It refuses anything else
// (functions, names, areas, other sheets, spaces, long numbers), which then takes the full
// parse.
#pragma once

#include "platform/TextUtils.h"

namespace moravex {

// text: a cell formula, "=" first, read in A1 style on the current grid.
bool IsPlainArithmetic(u16v text);

}  // namespace moravex
