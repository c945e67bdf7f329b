/*
 * Adds and replaces fills in the pattern table, first rejecting a gradient fill that has no
 * gradient, and puts in the two leading fills the table needs.
 */
#include "spreadsheet/model/BorderList.h"

#include "spreadsheet/core/XlsMessages.h"

namespace moravex {

namespace {

void CheckGradient(const TVadFillPattern& value) {
  if (value.Pattern == TVadPatternStyle::Gradient && value.Get_Gradient() == nullptr)
    XlsMessages::ThrowException(TXlsErr::GradientNull);
}

}  // namespace

int32_t TPatternList::Add(const TVadFillPattern& value) {
  CheckGradient(value);
  return TValueTable::Add(value);
}

int32_t TPatternList::AddOrReplacePattern(int32_t index, const TVadFillPattern& value) {
  CheckGradient(value);
  // Only indexes from 2 on are replaced in place, so fills 0 and 1 go through Add instead, and the
  // new value is always mapped to its index.
  return Replace(index, value, index > 1, true);
}

void TPatternList::EnsureRequiredFills() {
  if (Get_Count() == 0) AddForced(TVadFillPattern::Create());
  // This also runs after the first step, so an empty table ends with both fills, while a table of
  // two or more is left as it is.
  if (Get_Count() <= 1) {
    TVadFillPattern gray = TVadFillPattern::Create();
    gray.Pattern = static_cast<TVadPatternStyle>(18);
    AddForced(gray);
  }
}

}  // namespace moravex
