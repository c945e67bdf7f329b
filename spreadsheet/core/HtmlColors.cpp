/*
 * Turns an HTML colour text into 0x00RRGGBB: a "#" text of four or seven characters goes to the
 * hexadecimal reader, and any other text is lower-cased, hashed to a label by
 * CoreSwitch::HashGetColor and looked up among the named colours.
 */
#include "spreadsheet/core/HtmlColors.h"

#include "spreadsheet/core/CoreSwitch.h"

namespace moravex::THtmlColors {
namespace {

// For "F0A" each digit is shifted in twice, so v becomes 0xFF, then 0xFF00, then 0xFF00AA; six
// digits shift in once each, so "FF00AA" gives the same value.
std::optional<uint32_t> HexColor(u16v digits) {
  uint32_t v = 0;
  for (char16_t c : digits) {
    uint32_t d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      return std::nullopt;
    // Three digits stand for six: each one twice.
    v = digits.size() == 3 ? v << 8 | d << 4 | d : v << 4 | d;
  }
  return v;
}

// Any label outside these sixteen cases gives nothing.
std::optional<uint32_t> NamedColor(int32_t label) {
  switch (label) {
    case 44:
      return 0x00FFFF;  // aqua
    case 47:
      return 0x000000;  // black
    case 48:
      return 0x0000FF;  // blue
    case 56:
      return 0xFF00FF;  // fuchsia
    case 57:
      return 0x808080;  // gray
    case 58:
      return 0x008000;  // green
    case 66:
      return 0x00FF00;  // lime
    case 67:
      return 0x800000;  // maroon
    case 68:
      return 0x000080;  // navy
    case 70:
      return 0x808000;  // olive
    case 74:
      return 0x800080;  // purple
    case 75:
      return 0xFF0000;  // red
    case 78:
      return 0xC0C0C0;  // silver
    case 85:
      return 0x008080;  // teal
    case 89:
      return 0xFFFFFF;  // white
    case 91:
      return 0xFFFF00;  // yellow
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<uint32_t> GetColor(u16v text) {
  if (text.empty()) return std::nullopt;
  if (text[0] == u'#') {
    // Lengths 4 and 7 leave three or six digits after the "#", and HexColor decides from that
    // count whether to double each digit.
    if (text.size() == 7 || text.size() == 4) return HexColor(text.substr(1));
    return std::nullopt;
  }
  return NamedColor(CoreSwitch::HashGetColor(AsciiLowerCase(text)));
}

}  // namespace moravex::THtmlColors
