/*
 * Builds and serves the program-wide table of function entries, built once on first use. The first
 * call to State() fills a name map from the worksheet data rows, then an id array pointing into
 * that map, then the macro slots. Entries for ids no table holds are added later, under a lock.
 * The GetData overloads send an id with bit 15 set to the macro slots and every other id to the id
 * array; names are looked up only in the name map. Each TCellFunctionData constructor forwards to
 * the private one that sets every field.
 */
#include "spreadsheet/formula/FunctionTable.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/formula/FunctionTableData.h"

namespace moravex {

namespace data = function_table_data;

// ---------------------------------------------------------------------------------------------
// TCellFunctionData

TCellFunctionData::TCellFunctionData(int32_t index, u16 name, int32_t minArgCount, int32_t maxArgCount,
                                     bool isVolatile, TFmReturnType returnType, u16 paramTypes)
    : TCellFunctionData(index, std::move(name), minArgCount, maxArgCount, isVolatile, returnType,
                        std::move(paramTypes), false, false, false) {}

TCellFunctionData::TCellFunctionData(int32_t index, u16 name, int32_t minArgCount, int32_t maxArgCount,
                                     bool isVolatile, TFmReturnType returnType, u16 paramTypes,
                                     bool keepArrayArgs)
    : TCellFunctionData(index, std::move(name), minArgCount, maxArgCount, isVolatile, returnType,
                        std::move(paramTypes), keepArrayArgs, false, false) {}

// Told apart from the keepArrayArgs form only by the number of trailing bools, so a future
// function is always built with KeepArrayArgs false.
TCellFunctionData::TCellFunctionData(int32_t index, u16 name, int32_t minArgCount, int32_t maxArgCount,
                                     bool isVolatile, TFmReturnType returnType, u16 paramTypes,
                                     bool isFuture, bool futureInXlsx)
    : TCellFunctionData(index, std::move(name), minArgCount, maxArgCount, isVolatile, returnType,
                        std::move(paramTypes), false, isFuture, futureInXlsx) {}

// FMaxArgCount stays private so that readers go through MaxArgCount, which applies the 97-2003
// limit of 30.
TCellFunctionData::TCellFunctionData(int32_t index, u16 name, int32_t minArgCount, int32_t maxArgCount,
                                     bool isVolatile, TFmReturnType returnType, u16 paramTypes,
                                     bool keepArrayArgs, bool isFuture, bool futureInXlsx)
    : Index(index),
      Name(std::move(name)),
      MinArgCount(minArgCount),
      Volatile(isVolatile),
      ReturnType(returnType),
      ParamTypes(std::move(paramTypes)),
      KeepArrayArgs(keepArrayArgs),
      IsFuture(isFuture),
      FutureInXlsx(futureInXlsx),
      FMaxArgCount(maxArgCount) {}

// Worked example with "RRV(RV)": n = 7, the group starts at p = 3 and the group length is 2, so
// positions 0 to 2 read R, R, V directly; position 5 reads s[4 + (5 - 3) % 2] = R and position 6
// reads s[5] = V. With "VRR" and no group, position 10 is clamped to the last letter, R.
TFmReturnType TCellFunctionData::ParamType(int32_t position) const {
  const u16v s = ParamTypes;
  const auto n = static_cast<int64_t>(s.size());
  // A malformed string (empty, an empty or unclosed group) would otherwise index outside it
  // or divide by zero; the built-in tables hold none, so it is an internal error.
  if (position < 0 || n == 0) TVadMessages::ThrowException(TVadErr::InternalError);
  const size_t open = s.find(u'(');
  char16_t letter;
  if (open == u16v::npos) {
    letter = s[static_cast<size_t>(std::min<int64_t>(position, n - 1))];
  } else {
    const auto p = static_cast<int64_t>(open);
    // The length of the group leaves out both parentheses and assumes that ')' is the last
    // character, which the next line checks. "V()" gives 0 and is rejected before the modulo below
    // could divide by zero.
    const int64_t groupLength = n - p - 2;
    if (groupLength <= 0 || s[static_cast<size_t>(n - 1)] != u')')
      TVadMessages::ThrowException(TVadErr::InternalError);
    letter = position < p ? s[static_cast<size_t>(position)]
                          : s[static_cast<size_t>(p + 1 + (position - p) % groupLength)];
  }
  switch (letter) {
    // A "-" (no particular class) is read the same as V.
    case u'-':
    case u'V':
      return TFmReturnType::Value;
    case u'R':
      return TFmReturnType::Ref;
    case u'A':
      return TFmReturnType::Array;
    default:
      TVadMessages::ThrowException(TVadErr::InternalError);
  }
}

int32_t TCellFunctionData::MaxArgCount() const {
  // The 97-2003 file format takes at most 30 arguments per call.
  if (TVadConsts::Grid() == TExcelGrid::Excel97_2003 && FMaxArgCount > 30) return 30;
  return FMaxArgCount;
}

u16 TCellFunctionData::FutureName() const { return IsFuture ? u"_xlfn." + Name : u16(); }

// ---------------------------------------------------------------------------------------------
// The program-wide state

namespace {

// Owns the macro entries; frees them from the last slot to the first.
class TMacroFuncContainer {
 public:
  TMacroFuncContainer() { TXlsFunction::CreateMacroFunc(FMacroFunc); }
  TMacroFuncContainer(const TMacroFuncContainer&) = delete;
  TMacroFuncContainer& operator=(const TMacroFuncContainer&) = delete;
  // Frees the entries in reverse slot order, as the class comment states, instead of leaving the
  // order to the vector's destructor.
  ~TMacroFuncContainer() {
    for (auto it = FMacroFunc.rbegin(); it != FMacroFunc.rend(); ++it) it->reset();
  }
  // No range check here: GetDataMacro checks the slot against MacroFuncLength before it calls
  // this.
  const TCellFunctionData* Slot(size_t slot) const { return FMacroFunc[slot].get(); }

 private:
  std::vector<std::unique_ptr<TCellFunctionData>> FMacroFunc;
};

struct TFunctionTableState {
  // FuncsByName is declared before IndexFunc, so it is built first. It is also destroyed last, so
  // the raw pointers in IndexFunc never outlive their owner.
  TFunctionTableState() : FuncsByName(TXlsFunction::CreateFuncsByName()) {
    TXlsFunction::CreateIndexFunc(*FuncsByName, IndexFunc);
  }

  std::unique_ptr<TCellFunctionDataDictionary> FuncsByName;  // owns the worksheet entries
  std::vector<const TCellFunctionData*> IndexFunc;           // refers only
  TFVDictionary<int32_t, TCellFunctionData> UnknownFuncs;    // owns; guarded by the lock
  std::mutex UnknownFuncsLock;
  TMacroFuncContainer MacroFuncContainer;
};

// Built on first use (the language makes that thread-safe), destroyed at program exit.
TFunctionTableState& State() {
  static TFunctionTableState state;
  return state;
}

// KeepArrays sets only KeepArrayArgs. FutureBiff sets IsFuture, and Future sets both IsFuture and
// FutureInXlsx. Plain, and any form not listed, leaves all three flags false.
std::unique_ptr<TCellFunctionData> MakeEntry(const data::TWorksheetFunctionRow& row) {
  switch (row.Form) {
    case data::TFunctionForm::KeepArrays:
      return std::make_unique<TCellFunctionData>(row.Index, row.Name, row.MinArgCount, row.MaxArgCount,
                                                 row.Volatile, row.ReturnType, row.ParamTypes, true);
    case data::TFunctionForm::FutureBiff:
    case data::TFunctionForm::Future:
      return std::make_unique<TCellFunctionData>(row.Index, row.Name, row.MinArgCount, row.MaxArgCount,
                                                 row.Volatile, row.ReturnType, row.ParamTypes, true,
                                                 row.Form == data::TFunctionForm::Future);
    case data::TFunctionForm::Plain:
      break;
  }
  return std::make_unique<TCellFunctionData>(row.Index, row.Name, row.MinArgCount, row.MaxArgCount,
                                             row.Volatile, row.ReturnType, row.ParamTypes);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TXlsFunction

std::unique_ptr<TCellFunctionDataDictionary> TXlsFunction::CreateFuncsByName() {
  auto result = std::make_unique<TCellFunctionDataDictionary>();
  for (const data::TWorksheetFunctionRow& row : data::WorksheetFunctionRows()) Add(*result, MakeEntry(row));
  // The check for empty names runs only after the map is full. If two entries have an empty name,
  // the second Add raises the duplicate-key error first.
  for (const TCellFunctionData* entry : result->ValuesToArray())
    if (entry->Name.empty()) TVadMessages::ThrowException(TVadErr::FunctionIndexUndefined, entry->Index);
  return result;
}

void TXlsFunction::Add(TCellFunctionDataDictionary& map, std::unique_ptr<TCellFunctionData> entry) {
  // The key is copied before the call because the order in which arguments are evaluated is
  // unspecified. Reading entry->Name inside the call could happen after the pointer has been moved
  // out.
  const u16 key = entry->Name;
  map.Add(key, std::move(entry));
}

void TXlsFunction::CreateIndexFunc(const TCellFunctionDataDictionary& funcsByName,
                                   std::vector<const TCellFunctionData*>& indexFunc) {
  // Resets the array to 624 null slots. Ids with no entry stay null, and GetData reports them as
  // not found.
  indexFunc.assign(static_cast<size_t>(IndexFuncLength), nullptr);
  for (const TCellFunctionData* entry : funcsByName.ValuesToArray()) {
    // An id outside the array or given twice would lose an entry or write out of bounds.
    if (entry->Index < 0 || entry->Index >= IndexFuncLength || indexFunc[static_cast<size_t>(entry->Index)])
      TVadMessages::ThrowException(TVadErr::InternalError);
    indexFunc[static_cast<size_t>(entry->Index)] = entry;
  }
}

void TXlsFunction::CreateMacroFunc(std::vector<std::unique_ptr<TCellFunctionData>>& macroFunc) {
  macroFunc.clear();
  macroFunc.resize(static_cast<size_t>(MacroFuncLength));
  for (const data::TMacroFunctionRow& row : data::MacroFunctionRows()) {
    // at() raises std::out_of_range for a slot above 808 instead of writing past the vector. A
    // slot with no row stays null.
    auto& slot = macroFunc.at(static_cast<size_t>(row.Slot));
    // Every macro entry has the same shape: 0 to 255 value arguments and id 0x8000 + slot. For
    // example, slot 5 becomes id 0x8005.
    slot = std::make_unique<TCellFunctionData>(0x8000 + row.Slot, row.Name, 0, 255, false, TFmReturnType::Value,
                                               u"V");
  }
}

const TCellFunctionData* TXlsFunction::GetData(u16v name) {
  TCellFunctionData* entry = nullptr;
  // The view is copied into a u16 because the map's keys are u16 strings.
  return State().FuncsByName->TryGetValue(u16(name), entry) ? entry : nullptr;
}

const TCellFunctionData* TXlsFunction::GetData(int32_t id, bool& found) {
  // Clears bit 15 to get the macro slot: 0x8005 looks up slot 5.
  if ((id & 0x8000) != 0) return GetDataMacro(id & ~0x8000, found);
  found = false;
  if (id < 0 || id >= IndexFuncLength) return nullptr;
  const TCellFunctionData* entry = State().IndexFunc[static_cast<size_t>(id)];
  found = entry != nullptr;
  return entry;
}

const TCellFunctionData* TXlsFunction::GetData(int32_t id) {
  bool found = false;
  const TCellFunctionData* entry = GetData(id, found);
  // A macro id that is not found also raises this error, but the range reported is still 0 to 623.
  if (!found) TVadMessages::ThrowException(TVadErr::ParameterOutOfRange, u"Function id", id, 0, IndexFuncLength - 1);
  return entry;
}

const TCellFunctionData* TXlsFunction::GetDataMacro(int32_t slot, bool& found) {
  found = false;
  if (slot < 0 || slot >= MacroFuncLength) return nullptr;
  const TCellFunctionData* entry = State().MacroFuncContainer.Slot(static_cast<size_t>(slot));
  found = entry != nullptr;
  return entry;
}

const TCellFunctionData* TXlsFunction::GetUnknownFunction(int32_t id) {
  TFunctionTableState& state = State();
  // The lock covers both the lookup and the insert, so two threads asking for the same id get one
  // shared entry. Nothing here removes entries, so the pointer returned stays valid after the lock
  // is released.
  const std::lock_guard<std::mutex> lock(state.UnknownFuncsLock);
  TCellFunctionData* entry = nullptr;
  if (state.UnknownFuncs.TryGetValue(id, entry)) return entry;
  // Id 700, for example, is named "Unknown700".
  auto made = std::make_unique<TCellFunctionData>(id, u"Unknown" + IntToStr(id), 0, 255, false,
                                                  TFmReturnType::Value, u"V");
  entry = made.get();
  state.UnknownFuncs.Add(id, std::move(made));
  return entry;
}

}  // namespace moravex
