#include "spreadsheet/model/NameQueries.h"

#include "spreadsheet/core/CellAddress.h"

namespace moravex {

namespace {

constexpr size_t kMaxNameLength = 254;
constexpr char16_t kLastBuiltInCode = 0x000D;

// Characters formula text reads as operators, separators, quotes or references; a name
// holding one could not be read back bare.
bool IsInvalidNameChar(char16_t c) {
  if (c < 0x20) return true;
  static constexpr u16v kInvalid = u" !\"#$%&'()*+,-/:;<=>@[]^`{|}~";
  return kInvalid.find(c) != u16v::npos;
}

}  // namespace

bool IsValidRangeName(u16v name, bool& isBuiltInCode) {
  isBuiltInCode = false;
  if (name.empty() || name.size() > kMaxNameLength) return false;
  if (name.size() == 1 && name[0] <= kLastBuiltInCode) {
    isBuiltInCode = true;
    return true;
  }
  for (char16_t c : name)
    if (IsInvalidNameChar(c)) return false;
  const char16_t first = name[0];
  if (first < u'A' || first == u'.' || first == u'$' || first == 0x061F) return false;
  return !TCellAddress::NameIsReserved(name);
}

bool IsValidRangeName(u16v name) {
  bool isBuiltInCode = false;
  return IsValidRangeName(name, isBuiltInCode);
}

}  // namespace moravex
