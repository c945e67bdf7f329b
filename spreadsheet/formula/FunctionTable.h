// The program-wide table of built-in functions: the worksheet functions (found by id and by
// name), the macro-sheet command functions (found by id only, ids 0x8000 + n) and the entries
// made on demand for ids that no table holds. Every function token points to one entry; the
// entries never change and live until the program ends, so tokens hold plain pointers and
// never free them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/TextUtils.h"
#include "spreadsheet/core/UDictionary.h"
#include "spreadsheet/core/VevoZedObject.h"
#include "spreadsheet/formula/FmReturnType.h"

namespace moravex {

// One built-in function. Immutable after construction.
class TCellFunctionData : public TVevoZedObject {
 public:
  // Every field but the three flags, which are false.
  TCellFunctionData(int32_t index, u16 name, int32_t minArgCount, int32_t maxArgCount, bool isVolatile,
                    TFmReturnType returnType, u16 paramTypes);
  // ... plus KeepArrayArgs (the macro-style functions that keep array references).
  TCellFunctionData(int32_t index, u16 name, int32_t minArgCount, int32_t maxArgCount, bool isVolatile,
                    TFmReturnType returnType, u16 paramTypes, bool keepArrayArgs);
  // ... plus IsFuture and FutureInXlsx (the functions that BIFF8 has no number for).
  TCellFunctionData(int32_t index, u16 name, int32_t minArgCount, int32_t maxArgCount, bool isVolatile,
                    TFmReturnType returnType, u16 paramTypes, bool isFuture, bool futureInXlsx);

  // The class of the argument at a 0-based position, read from ParamTypes: the letters before
  // a closing "(...)" group are the first arguments and the group repeats for the rest;
  // without a group the last letter repeats. A letter other than "-", V, R or A raises core
  // error 0 (the built-in tables hold none).
  TFmReturnType ParamType(int32_t position) const;

  // Most arguments under the current limits: 30 while the 97-2003 limits are in force and the
  // stored maximum is larger, else the stored maximum (255: any number).
  int32_t MaxArgCount() const;
  // The maximum as stored, whatever the limits.
  int32_t StoredMaxArgCount() const { return FMaxArgCount; }

  // "_xlfn." + Name for a future function (the name BIFF8 and SpreadsheetML store it under),
  // else empty.
  u16 FutureName() const;

  const int32_t Index;  // BIFF8 function number, own id 480-612 for future functions, 0x8000+n macro
  const u16 Name;       // as formula text writes it
  const int32_t MinArgCount;
  const bool Volatile;  // result can change while the arguments stay the same
  const TFmReturnType ReturnType;
  const u16 ParamTypes;      // e.g. "VRR", "RRV(RV)", "-"
  const bool KeepArrayArgs;  // an array-class reference given for a V argument keeps its class
  const bool IsFuture;       // stored in BIFF8 as a call of function 255 named "_xlfn." + Name
  const bool FutureInXlsx;   // SpreadsheetML text writes the "_xlfn." prefix too

 private:
  // Every field; the public forms delegate here.
  TCellFunctionData(int32_t index, u16 name, int32_t minArgCount, int32_t maxArgCount, bool isVolatile,
                    TFmReturnType returnType, u16 paramTypes, bool keepArrayArgs, bool isFuture,
                    bool futureInXlsx);

  int32_t FMaxArgCount;
};

// The key of the function-token cache: one shared token per entry, token code and argument
// count. Hashed by its bytes by the core dictionary's default comparer.
struct TFunctionKey {
  int32_t FunctionIndex = 0;
  int32_t TokenId = 0;
  int32_t ArgCount = 0;

  static TFunctionKey Create(int32_t functionIndex, int32_t tokenId, int32_t argCount) {
    return TFunctionKey{functionIndex, tokenId, argCount};
  }
  bool operator==(const TFunctionKey&) const = default;
};

// Name to entry, owning its entries; exact, case-sensitive comparison of the names.
class TCellFunctionDataDictionary : public TFVDictionary<u16, TCellFunctionData> {
 public:
  TCellFunctionDataDictionary() : TFVDictionary<u16, TCellFunctionData>(0, nullptr) {}
};

// The table itself: class-level operations only. The state is built on first use (thread-safe)
// and freed at program exit.
class TXlsFunction {
 public:
  TXlsFunction() = delete;

  static constexpr int32_t IndexFuncLength = 624;  // worksheet ids 0 to 623
  static constexpr int32_t MacroFuncLength = 809;  // macro slots 0 to 808

  // The worksheet entry with exactly this name (case-sensitive, no "_xlfn." prefix), or null.
  // Macro entries and entries made on demand are never found by name.
  static const TCellFunctionData* GetData(u16v name);
  // The entry for an id (bit 15 set: a macro command), or null with found false.
  static const TCellFunctionData* GetData(int32_t id, bool& found);
  // The entry for an id; core error 5 ("Function id", id, 0, 623) when there is none.
  static const TCellFunctionData* GetData(int32_t id);
  // The macro entry in a slot (the id with bit 15 cleared), or null with found false.
  static const TCellFunctionData* GetDataMacro(int32_t slot, bool& found);
  // An entry for an id that no table holds ("Unknown" + id, 0 to 255 value arguments), made
  // once per id for the whole run; safe to call from several threads.
  static const TCellFunctionData* GetUnknownFunction(int32_t id);

  // A new name map filled with all worksheet entries (what the program-wide table is built
  // from). Raises core error 38 for an entry without a name, the map's duplicate-key error
  // for a name given twice.
  static std::unique_ptr<TCellFunctionDataDictionary> CreateFuncsByName();
  static void Add(TCellFunctionDataDictionary& map, std::unique_ptr<TCellFunctionData> entry);
  // The id array over a name map: slot i refers to the entry with Index i, or is null.
  static void CreateIndexFunc(const TCellFunctionDataDictionary& funcsByName,
                              std::vector<const TCellFunctionData*>& indexFunc);
  // The 809 macro slots with their entries (owned by the caller's array).
  static void CreateMacroFunc(std::vector<std::unique_ptr<TCellFunctionData>>& macroFunc);
};

}  // namespace moravex
