// The font of a cell format or of a rich-string run, as a value.
//
// TVadFont{} is the all-zero font (empty name, size 0): the font slot of an all-zero cell
// format. Create() is the default font and Null() the font meaning "none".
#pragma once

#include <cstdint>

#include "platform/TextUtils.h"
#include "spreadsheet/core/ExcelColor.h"
#include "spreadsheet/core/VadConsts.h"

namespace moravex {

// A set of 16 bits.
namespace TVadFontStyles {
constexpr uint16_t Bold = 0x0001;
constexpr uint16_t Italic = 0x0002;
constexpr uint16_t StrikeOut = 0x0004;
constexpr uint16_t Superscript = 0x0008;
constexpr uint16_t Subscript = 0x0010;
constexpr uint16_t Outline = 0x0020;
constexpr uint16_t Shadow = 0x0040;
constexpr uint16_t Condense = 0x0080;
constexpr uint16_t Extend = 0x0100;
}  // namespace TVadFontStyles

enum class TFontScheme : int32_t { None = 0, Minor = 1, Major = 2 };

struct TVadFont {
  u16 Name;          // empty: the null font
  int32_t Size = 0;  // twentieths of a point (200 = 10 points)
  TExcelColor Color;
  uint16_t Style = 0;  // TVadFontStyles bits
  TVadUnderline Underline = TVadUnderline::None;
  uint8_t Family = 0;   // 0 = not given, 2 = Swiss
  uint8_t CharSet = 0;  // 0 = ANSI
  TFontScheme Scheme = TFontScheme::None;

  // "Arial", 10 points, the automatic colour of kind 1, everything else 0.
  static TVadFont Create() { return {u"Arial", 200, TExcelColor::FromAutomatic(1)}; }
  static TVadFont Create(u16 name, int32_t size, TExcelColor color, uint16_t style, TVadUnderline underline,
                         uint8_t family, uint8_t charSet, TFontScheme scheme) {
    return {std::move(name), size, color, style, underline, family, charSet, scheme};
  }
  static TVadFont Null() { return {u"", -1, TExcelColor::Get_Automatic()}; }

  bool IsNull() const { return Name.empty(); }
  bool HasValue() const { return !IsNull(); }
  bool HasStyle(uint16_t s) const { return (Style & s) != 0; }
  void CopyTo(TVadFont& target) const { target = *this; }

  // Every field equal; names exactly, colours with the ordinary colour equality.
  friend bool operator==(const TVadFont&, const TVadFont&) = default;
  int32_t GetHashCode() const;
};

}  // namespace moravex
