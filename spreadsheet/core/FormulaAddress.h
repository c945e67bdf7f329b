// Two small values of formula calculation that formula results carry: the address of a
// cell (possibly in another or an external workbook) and an average being accumulated.
#pragma once

#include <cstdint>

#include "platform/TextUtils.h"

namespace moravex {

class TExcelFileQueries;

struct TAddress {
  // The workbook the sheet index belongs to, compared by identity; nullptr for none.
  TExcelFileQueries* Workbook = nullptr;
  u16 ExternalName;
  int32_t Sheet = 0;  // 1-based
  int32_t Row = 0;
  int32_t Col = 0;

  static TAddress Create(TExcelFileQueries* workbook, int32_t sheet, int32_t row, int32_t col) {
    return TAddress{workbook, u16(), sheet, row, col};
  }
  static TAddress Create(TExcelFileQueries* workbook, u16v externalName, int32_t sheet, int32_t row, int32_t col) {
    return TAddress{workbook, u16(externalName), sheet, row, col};
  }

  bool operator==(const TAddress& other) const = default;
  // The relative A1 text of the cell behind the name of its sheet in its workbook
  // ("'Sheet 2'!B3"); without a workbook no sheet can be named and the text is "B3". A
  // sheet index the workbook does not have raises the workbook's range error.
  u16 A1Text() const;
};

struct TAverageValue {
  double Sum = 0;
  int64_t Count = 0;

  static TAverageValue Create(double sum, int64_t count) { return TAverageValue{sum, count}; }

  bool operator==(const TAverageValue& other) const = default;
  // "#DIV/0!" for a count of 0, else the general number text of Sum / Count under the
  // current (ToString) or invariant settings.
  u16 ToString() const;
  u16 ToStringInvariant() const;
};

}  // namespace moravex
