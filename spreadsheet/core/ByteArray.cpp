/*
 * Converts between little-endian bytes and numbers, copies and compares byte arrays under range
 * checks, and unquotes strings. The BitConverter readers check the whole value's range before
 * reading any byte. The copy functions check both ranges before moving anything, and
 * VadUtils::CompareMem answers false instead of raising.
 */
#include "spreadsheet/core/ByteArray.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "spreadsheet/core/VadMath.h"

namespace moravex {

// MakeDynArray raises this for a negative count, or for a null buffer with a positive count.
void RaiseByteRange() { throw ERangeError("Range check error"); }

namespace {

// The value is assembled in the unsigned type from the lowest address up, then converted to T. For
// int16, bytes FE FF give 0xFFFE, which is -2.
template <class T>
T ReadLE(std::span<const uint8_t> bytes, int64_t index) {
  CheckByteRange(index, sizeof(T), static_cast<int64_t>(bytes.size()));
  std::make_unsigned_t<T> v = 0;
  for (size_t k = 0; k < sizeof(T); ++k)
    v = static_cast<decltype(v)>(v | (static_cast<decltype(v)>(bytes[index + k]) << (8 * k)));
  return static_cast<T>(v);
}

// The least significant byte comes first.
template <class T>
TBytes WriteLE(T value) {
  using U = std::make_unsigned_t<T>;
  const U v = static_cast<U>(value);
  TBytes r(sizeof(T));
  for (size_t k = 0; k < sizeof(T); ++k) r[k] = static_cast<uint8_t>(v >> (8 * k));
  return r;
}

}  // namespace

namespace BitConverter {

uint16_t ToUInt16(std::span<const uint8_t> bytes, int64_t index) { return ReadLE<uint16_t>(bytes, index); }
int16_t ToInt16(std::span<const uint8_t> bytes, int64_t index) { return ReadLE<int16_t>(bytes, index); }
uint32_t ToUInt32(std::span<const uint8_t> bytes, int64_t index) { return ReadLE<uint32_t>(bytes, index); }
int32_t ToInt32(std::span<const uint8_t> bytes, int64_t index) { return ReadLE<int32_t>(bytes, index); }
int64_t ToInt64(std::span<const uint8_t> bytes, int64_t index) { return ReadLE<int64_t>(bytes, index); }
// The bit pattern is reinterpreted, not converted numerically.
float ToSingle(std::span<const uint8_t> bytes, int64_t index) {
  return std::bit_cast<float>(ReadLE<uint32_t>(bytes, index));
}
double ToDouble(std::span<const uint8_t> bytes, int64_t index) {
  return std::bit_cast<double>(ReadLE<uint64_t>(bytes, index));
}

TBytes GetBytes(int16_t v) { return WriteLE(v); }
TBytes GetBytes(uint16_t v) { return WriteLE(v); }
TBytes GetBytes(int32_t v) { return WriteLE(v); }
TBytes GetBytes(uint32_t v) { return WriteLE(v); }
TBytes GetBytes(int64_t v) { return WriteLE(v); }
// Writes the IEEE bits: 1.0 gives 00 00 00 00 00 00 F0 3F.
TBytes GetBytes(double v) { return WriteLE(std::bit_cast<uint64_t>(v)); }

}  // namespace BitConverter

void ValueArray_Copy(std::span<const uint8_t> src, int64_t srcIndex, std::span<uint8_t> dst, int64_t dstIndex,
                     int64_t count) {
  // Both ranges are checked before any byte moves, so a failing copy leaves dst untouched.
  CheckByteRange(srcIndex, count, static_cast<int64_t>(src.size()));
  CheckByteRange(dstIndex, count, static_cast<int64_t>(dst.size()));
  // memmove lets src and dst overlap within one buffer.
  if (count > 0) std::memmove(dst.data() + dstIndex, src.data() + srcIndex, static_cast<size_t>(count));
}

void ValueArray_Copy(std::span<const uint8_t> src, std::span<uint8_t> dst, int64_t dstIndex, int64_t count) {
  ValueArray_Copy(src, 0, dst, dstIndex, count);
}

void ValueArray_Copy(std::span<const uint8_t> src, std::span<uint8_t> dst, int64_t count) {
  ValueArray_Copy(src, 0, dst, 0, count);
}

void ValueArray_Copy(std::span<uint8_t> dst, int64_t dstIndex, double value) {
  const TBytes b = BitConverter::GetBytes(value);
  ValueArray_Copy(b, 0, dst, dstIndex, 8);
}

TBytes MakeDynArray(std::span<const uint8_t> bytes) { return TBytes(bytes.begin(), bytes.end()); }

TBytes MakeDynArray(const uint8_t* buffer, int64_t count) {
  // A null buffer with count 0 gives an empty array.
  if (count < 0 || (count > 0 && buffer == nullptr)) RaiseByteRange();
  return TBytes(buffer, buffer + count);
}

bool SameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

namespace VadUtils {

bool CompareMem(std::span<const uint8_t> a, std::span<const uint8_t> b) { return SameBytes(a, b); }

bool CompareMem(std::span<const uint8_t> a, int64_t aIndex, std::span<const uint8_t> b, int64_t bIndex,
                int64_t count) {
  // Written as n <= size - i rather than i + n <= size, so large values cannot overflow.
  const auto inside = [](int64_t i, int64_t n, size_t size) {
    return i >= 0 && n >= 0 && i <= static_cast<int64_t>(size) && n <= static_cast<int64_t>(size) - i;
  };
  // Out-of-range indexes give false rather than raising; a zero count inside both arrays gives
  // true.
  if (!inside(aIndex, count, a.size()) || !inside(bIndex, count, b.size())) return false;
  return std::equal(a.begin() + aIndex, a.begin() + aIndex + count, b.begin() + bIndex);
}

int CompareArray(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  // Length decides first, then bytes unsigned: {9} against {1, 2} gives -1.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k] != b[k]) return a[k] < b[k] ? -1 : 1;
  return 0;
}

// Count decides first, then each string's compare result, reduced to -1, 0 or 1.
int CompareArray(const std::vector<u16>& a, const std::vector<u16>& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t k = 0; k < a.size(); ++k) {
    const int c = a[k].compare(b[k]);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  return 0;
}

double RoundForCompare(double d) { return VadMath::Round(8, d); }

double MathMod(double a, double b) { return VadMath::Modulus(VadMath::Modulus(a, b) + b, b); }

u16 UnQuote(u16v s, char16_t quote) {
  // Text shorter than two characters, or not starting with quote, is returned unchanged.
  if (s.size() < 2 || s[0] != quote) return u16(s);
  u16 r;
  r.reserve(s.size());
  const size_t last = s.size() - 1;  // never copied by the loop: the closing quote's place
  for (size_t i = 1; i < last; ++i) {
    if (s[i] != quote) {
      r.push_back(s[i]);
    } else if (s[i + 1] == quote) {
      r.push_back(quote);
      ++i;
    } else {
      // A single quote inside ends the quoted part, and the rest is kept as it stands: 'a'x' gives
      // ax'.
      r.append(s.substr(i + 1));
      break;
    }
  }
  return r;
}

}  // namespace VadUtils

// Two nulls are equal, and a null never equals an object; otherwise a's Equals decides.
bool EqualsObj(const TVevoZedObject* a, const TVevoZedObject* b) {
  if (a == nullptr) return b == nullptr;
  return b != nullptr && a->Equals(*b);
}

}  // namespace moravex
