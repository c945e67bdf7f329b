/*
 * Turns cell records into cell values. NUMBER holds a double, RK a packed 32-bit form that
 * EncodeRK builds and DecodeRK reads, and BOOLERR a value byte with an error flag. LABEL and
 * RSTRING keep their raw body and decode the string on each GetValue call. RSTRING reuses LABEL's
 * ReadText, then reads its runs from the offset where the string ended.
 */
#include "spreadsheet/model/CellValueRecords.h"

#include <bit>
#include <cmath>

#include "spreadsheet/core/FormulaMessages.h"
#include "spreadsheet/core/RichString.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/model/ExcelStringReader.h"

namespace moravex {

TNumberRecord::TNumberRecord(const TxBaseRecord& body) : FValue(body.GetDouble(6)) {}

TCellValue TNumberRecord::GetValue([[maybe_unused]] const ICellList* cells) const { return TCellValue(FValue); }

TRKRecord::TRKRecord(const TxBaseRecord& body) : FRK(body.GetCardinal(6)) {}

TRKRecord::TRKRecord(double value) : FRK(0) {
  auto rk = EncodeRK(value);
  // EncodeRK gives none for NaN (its isfinite test catches it), infinities, magnitudes over 1E300
  // and values with neither form.
  if (!rk) TVadMessages::ThrowException(TVadErr::InvalidCellValue, value);
  FRK = *rk;
}

TCellValue TRKRecord::GetValue([[maybe_unused]] const ICellList* cells) const { return TCellValue(DecodeRK(FRK)); }

std::optional<uint32_t> TRKRecord::EncodeRK(double value) {
  if (value > 1E300 || value < -1E300) return std::nullopt;
  if (value == 0) value = 0;  // -0 is stored as +0
  // The float form keeps a double's top 32 bits when its low 34 are zero, which leaves bits 0 and
  // 1 free for the flags: 0.5 gives 0x3FE00000. Otherwise a whole number in the signed 30-bit
  // range is shifted left 2 with flag 2: 123456789 fails the float test and gives 493827158. The
  // second pass retries both forms on value x 100 and adds flag 1.
  for (int factorIndex = 0; factorIndex < 2; ++factorIndex) {
    const double scaled = factorIndex == 0 ? value : value * 100;
    if (!std::isfinite(scaled)) return std::nullopt;
    const uint32_t hundred = factorIndex == 0 ? 0u : 1u;
    const uint64_t bits = std::bit_cast<uint64_t>(scaled);
    if ((bits & 0x3FFFFFFFFull) == 0) return static_cast<uint32_t>(bits >> 32) + hundred;
    if (scaled == std::floor(scaled) && scaled >= -536870912.0 && scaled <= 536870911.0) {
      const auto asInt = static_cast<int32_t>(scaled);
      return (static_cast<uint32_t>(asInt) << 2) + 2 + hundred;
    }
  }
  return std::nullopt;
}

TBoolErrRecord::TBoolErrRecord(const TxBaseRecord& body) : FValue(body.GetByte(6)), FIsError(body.GetByte(7)) {}

TVadFormulaErrorValue TBoolErrRecord::ErrCodeToVadFormulaErrorValue(uint8_t code) {
  return TVadFormulaErrorValueRTTI(code) ? static_cast<TVadFormulaErrorValue>(code) : TVadFormulaErrorValue::ErrNA;
}

TCellValue TBoolErrRecord::GetValue([[maybe_unused]] const ICellList* cells) const {
  // A zero flag means a Boolean, and any nonzero value byte is true.
  if (FIsError == 0) return TCellValue(FValue != 0);
  return TCellValue(ErrCodeToVadFormulaErrorValue(FValue));
}

TBlankRecord& TBlankRecord::Shared() {
  static TBlankRecord blank;
  return blank;
}

u16 TLabelRecord::ReadText(int64_t& end) const {
  TxBaseRecord record(Get_GetId(), FBody);
  TxBaseRecord* current = &record;
  int32_t pos = 6;
  TExcelString text = ReadExcelString(2, current, pos, true);
  end = pos;
  return std::move(text.Text);
}

TCellValue TLabelRecord::GetValue([[maybe_unused]] const ICellList* cells) const {
  int64_t end = 0;
  return TCellValue(ReadText(end));
}

TCellValue TRStringRecord::GetValue(const ICellList* cells) const {
  int64_t end = 0;
  u16 text = ReadText(end);
  TxBaseRecord record(Id, FBody);
  const int32_t runCount = record.GetWord(static_cast<int32_t>(end));
  // Checked against the body before anything is allocated for the runs.
  const TBytes runBytes = record.GetArray(static_cast<int32_t>(end) + 2, runCount * 4);
  // Without a cell list the runs are built with no font source.
  auto runs = TRTFRun::ToRTFRunArray(cells != nullptr ? cells->Get_FontSource() : nullptr, runBytes);
  return TCellValue(TRichString::CreateWithoutCopy(std::move(text), std::move(runs)));
}

}  // namespace moravex
