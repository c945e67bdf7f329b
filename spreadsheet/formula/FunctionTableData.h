// The built-in function lists as compiled-in data, read once when the program-wide function
// table is built. Only FunctionTable.cpp and the two data files include this.
#pragma once

#include <cstdint>
#include <span>

#include "spreadsheet/formula/FmReturnType.h"

namespace moravex::function_table_data {

// Which constructor form an entry needs (its flags beyond Volatile).
enum class TFunctionForm : uint8_t {
  Plain,        // no further flags
  KeepArrays,   // KeepArrayArgs
  FutureBiff,   // IsFuture; SpreadsheetML writes the name without "_xlfn."
  Future,       // IsFuture and FutureInXlsx
};

struct TWorksheetFunctionRow {
  int16_t Index;
  const char16_t* Name;
  uint8_t MinArgCount;
  uint8_t MaxArgCount;  // 255: any number
  bool Volatile;
  TFmReturnType ReturnType;
  const char16_t* ParamTypes;
  TFunctionForm Form;
};

// Every macro command takes 0 to 255 value arguments; only the slot and the name vary.
struct TMacroFunctionRow {
  int16_t Slot;  // id 0x8000 + Slot
  const char16_t* Name;
};

std::span<const TWorksheetFunctionRow> WorksheetFunctionRows();
std::span<const TMacroFunctionRow> MacroFunctionRows();

}  // namespace moravex::function_table_data
