// What the external-reference queries need to know about the workbook's defined names.
//
// The name list itself needs formula types and lives above the workbook model; the model
// reaches it only through this small interface, which the name list's owner implements.
// Positions are the 0-based positions of the names in the list, as formula tokens store them.
#pragma once

#include <cstdint>

#include "platform/TextUtils.h"

namespace moravex {

class INameQueries {
 public:
  virtual ~INameQueries() = default;

  // The number of defined names; positions run from 0 to this count - 1. The queries below
  // are only asked for positions in that range.
  virtual int32_t DefinedNameCount() const = 0;
  // The name's text as the list stores it (a built-in name is its one-character code).
  virtual u16 DefinedNameText(int32_t index) const = 0;
  // The name's text in the form an XLSX workbook stores it.
  virtual u16 DefinedNameXlsxInternalText(int32_t index) const = 0;
  // The 0-based sheet the name is local to; negative (or 0xFFFE and above) for a name of the
  // whole workbook.
  virtual int32_t DefinedNameSheet(int32_t index) const = 0;
};

// Whether a defined name may be created with this text: not empty and at most 254 characters;
// a single character U+0000 to U+000D is a built-in name code (isBuiltInCode set); otherwise
// no character that formula text would read as an operator, separator or quote, a first
// character at or above "A" other than "." "$" or U+061F, and no text that reads as a cell
// reference or a Boolean. Formula text quotes a name that fails this test.
bool IsValidRangeName(u16v name, bool& isBuiltInCode);
bool IsValidRangeName(u16v name);

}  // namespace moravex
