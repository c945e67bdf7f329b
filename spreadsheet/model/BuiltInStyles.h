// The table of the 54 built-in cell styles: the name and category of a built-in id (and
// outline level), the id and level of a name, and the default format of a built-in style.
#pragma once

#include <cstdint>

#include "platform/TextUtils.h"
#include "spreadsheet/core/VadFormat.h"

namespace moravex {

class TBuiltInStyles {
 public:
  TBuiltInStyles() = delete;

  static constexpr int32_t Count = 54;
  // Categories as the extended style record stores them.
  enum Category : int32_t { Custom = 0, GoodBadNeutral = 1, DataModel = 2, TitleHeading = 3, Themed = 4, NumberFormat = 5 };

  // The id taken as 8 bits; ids 1 and 2 (the outline styles) get level + 1 appended; an
  // id of 54 or more names "INTERNAL__" + id.
  static u16 GetName(int32_t id, int32_t level);
  // The id of a name (trimmed, compared ignoring case) and its outline level; 0 for an
  // empty name, -1 for a name that is no built-in style.
  static int32_t GetIdAndLevel(u16v name, int32_t& level);
  static bool IsBuiltInGlobal(int32_t id) { return id >= 0; }
  static int32_t GetCategory(int32_t id);
  // The style's default cell format: the standard format marked as a style, changed for
  // the number-format, title, heading and accent styles; a negative id gives the null format.
  static TVadFormat GetDefaultStyle(int32_t id, int32_t level);
};

}  // namespace moravex
