// Numbers to and from text with the platform's rules. Never uses the C locale.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"

namespace moravex {

// The value of a hexadecimal digit (0-9, a-f, A-F); -1 for any other character.
int HexDigitValue(char16_t c);

// Integer parse: optional leading blanks (<= U+0020), optional sign, then decimal digits;
// or "$", "0x"/"0X" (after the sign) followed by hexadecimal digits. The value must fit a
// signed 32-bit integer. Nothing may follow the digits (trailing blanks included).
bool TryStrToInt(u16v s, int32_t& value);
int32_t StrToIntDef(u16v s, int32_t def);
// The same for 64-bit values.
bool TryStrToInt64(u16v s, int64_t& value);

// Floating-point parse with the given settings: optional blanks around, optional sign,
// digits with at most one decimal separator (settings.DecimalSeparator), optional exponent
// (E/e, sign, digits). No thousands separators. Fails on anything else, on an empty text,
// and on values that are not finite.
bool TryStrToFloat(u16v s, double& value, const TFormatSettings& settings);
inline bool TryStrToFloat(u16v s, double& value) { return TryStrToFloat(s, value, FormatSettings()); }

// Formats value with a picture in the platform's format-picture language, the subset the
// program uses: sections split by ';' (positive;negative;zero), digit placeholders '0' and
// '#', one '.' (decimal point, printed as settings.DecimalSeparator), ',' in the integer
// part (thousands grouping with settings.ThousandSeparator), and literal text in quotes or
// any other character. Rounds half away from zero at the shown decimals. A value that
// rounds to zero never prints as "-0". With a negative section the number is printed
// without its sign in that section's picture.
u16 FormatFloat(u16v picture, double value, const TFormatSettings& settings);
inline u16 FormatFloat(u16v picture, double value) { return FormatFloat(picture, value, FormatSettings()); }

// Shortest round-trip text of value with settings.DecimalSeparator (e.g. "12.5", "-3",
// "1E20").
u16 FloatToStr(double value, const TFormatSettings& settings);
inline u16 FloatToStr(double value) { return FloatToStr(value, FormatSettings()); }

// Rounds half away from zero to `decimals` places, robust to binary representation
// (2.675 -> 2.68).
double RoundHalfAway(double value, int decimals);

// Writes v in decimal digits at at (room for v's digits, 20 at most) and returns the end.
// Every amount of a text export and of a statement passes here: the digits are written two at
// a time from the right, straight to their place. Inline, as the loops that call it are short.
inline char* PutUnsigned(char* at, uint64_t v) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  static constexpr auto kPow10 = [] {
    std::array<uint64_t, 20> powers{1};
    for (size_t k = 1; k < powers.size(); ++k) powers[k] = powers[k - 1] * 10;
    return powers;
  }();
  // The count of digits from the bit length (1233 / 4096 is just below log10(2)), one more
  // when v reaches the power of ten guessed: the digits then go straight to their place,
  // with no buffer to copy out of. v | 1 has v's count (an even v is no 99..9) and gives 0
  // its one digit.
  const uint64_t odd = v | 1;
  const auto guess = static_cast<size_t>(std::bit_width(odd) * 1233 >> 12);
  char* const end = at + guess + (odd >= kPow10[guess] ? 1 : 0);
  char* p = end;
  for (; v >= 100; v /= 100) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * (v % 100), 2);
  }
  if (v >= 10)
    std::memcpy(p - 2, kPairs + 2 * v, 2);
  else
    p[-1] = static_cast<char>('0' + v);
  return end;
}

}  // namespace moravex
