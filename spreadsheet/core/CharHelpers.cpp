// Character classes and simple case mapping by ICU's character database.
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "platform/Errors.h"
#include "spreadsheet/core/StringHelpers.h"

namespace moravex {

namespace {

// The code point at index: a surrogate pair counts as its character, a lone surrogate as
// itself. An index outside the text raises "Index out of bounds".
UChar32 CodePointAt(u16v s, int index) {
  CheckIndex(index, static_cast<long long>(s.size()));
  const size_t i = static_cast<size_t>(index);
  if (U16_IS_LEAD(s[i]) && i + 1 < s.size() && U16_IS_TRAIL(s[i + 1])) return U16_GET_SUPPLEMENTARY(s[i], s[i + 1]);
  return s[i];
}

bool IsLetter(UChar32 c) { return u_isalpha(c) != 0; }
bool IsDigit_(UChar32 c) { return u_charType(c) == U_DECIMAL_DIGIT_NUMBER; }

// Separators of every kind plus the control characters that act as white space.
bool IsWhite(UChar32 c) {
  if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
  int8_t t = u_charType(c);
  return t == U_SPACE_SEPARATOR || t == U_LINE_SEPARATOR || t == U_PARAGRAPH_SEPARATOR;
}

char16_t MapUnit(char16_t c, UChar32 m) {
  // A mapping that leaves the BMP (or lands on a surrogate) would change the length.
  return (m >= 0 && m < 0x10000 && !U_IS_SURROGATE(m)) ? static_cast<char16_t>(m) : c;
}

}  // namespace

bool Char_IsLetterOrDigit(char16_t c) { return IsLetter(c) || IsDigit_(c); }
bool Char_IsLetterOrDigit(u16v s, int index) {
  UChar32 c = CodePointAt(s, index);
  return IsLetter(c) || IsDigit_(c);
}
bool Char_IsDigit(char16_t c) { return IsDigit_(c); }
bool Char_IsDigit(u16v s, int index) { return IsDigit_(CodePointAt(s, index)); }
bool Char_IsLetter(char16_t c) { return IsLetter(c); }
bool Char_IsLetter(u16v s, int index) { return IsLetter(CodePointAt(s, index)); }
bool Char_IsWhitespace(char16_t c) { return IsWhite(c); }
bool Char_IsWhitespace(u16v s, int index) { return IsWhite(CodePointAt(s, index)); }

bool Char_IsSurrogatePair0(u16v s, int index) {
  if (index < 0 || static_cast<size_t>(index) + 1 >= s.size()) return false;
  return U16_IS_LEAD(s[static_cast<size_t>(index)]) && U16_IS_TRAIL(s[static_cast<size_t>(index) + 1]);
}

char32_t Char_ConvertToUtf32(u16v s, int index) { return static_cast<char32_t>(CodePointAt(s, index)); }

u16 Char_ConvertFromUtf32(char32_t codePoint) {
  if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    throw ERangeError("Not a valid Unicode code point");
  if (codePoint < 0x10000) return u16(1, static_cast<char16_t>(codePoint));
  return {static_cast<char16_t>(U16_LEAD(codePoint)), static_cast<char16_t>(U16_TRAIL(codePoint))};
}

char16_t Char_ToLower(char16_t c) { return MapUnit(c, u_tolower(c)); }
char16_t Char_ToUpper(char16_t c) { return MapUnit(c, u_toupper(c)); }

}  // namespace moravex
