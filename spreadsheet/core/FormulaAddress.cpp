/*
 * Turns an address into sheet-qualified A1 text and an average into number text. Both average
 * texts share one helper and differ only in the format settings they pass.
 */
#include "spreadsheet/core/FormulaAddress.h"

#include "spreadsheet/core/CellAddress.h"
#include "spreadsheet/core/ExcelFileQueries.h"
#include "spreadsheet/core/FormulaMessages.h"
#include "spreadsheet/core/ValueText.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"

namespace moravex {

namespace {

u16 AverageText(const TAverageValue& v, const TVevoZedFormatSettings& settings) {
  // A zero count gives the #DIV/0! text instead of dividing; Sum 6 with Count 0 never reaches the
  // division.
  if (v.Count == 0) return TVadFormulaErrorValueMap(static_cast<uint8_t>(TVadFormulaErrorValue::ErrDiv0));
  return GeneralNumberText(v.Sum / static_cast<double>(v.Count), settings.ActiveRecord());
}

}  // namespace

u16 TAddress::A1Text() const {
  const u16 sheet = Workbook != nullptr ? Workbook->GetSheetName(Sheet) : u16();
  return TCellAddress::Create(sheet, Row, Col, false, false).CellRef();
}

u16 TAverageValue::ToString() const { return AverageText(*this, TVevoZedFormatSettings::Current()); }

u16 TAverageValue::ToStringInvariant() const { return AverageText(*this, TVevoZedFormatSettings::Invariant()); }

}  // namespace moravex
