// Byte arrays of the binary readers: little-endian typed reads and writes, block copies and
// comparisons, plus the few object helpers the record code shares.
//
// Every read and write checks its whole range (index and size together, without overflow)
// and raises ERangeError, so a damaged record can never make a reader step past its bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/Errors.h"
#include "platform/TextUtils.h"
#include "spreadsheet/core/VevoZedObject.h"

namespace moravex {

using TBytes = std::vector<uint8_t>;

// Raises ERangeError ("Range check error"): an index or a block outside a byte array.
[[noreturn]] void RaiseByteRange();

// Whether index..index+count lies within 0..size, overflow-safe.
constexpr bool ByteRangeFits(int64_t index, int64_t count, int64_t size) {
  return index >= 0 && count >= 0 && index <= size && count <= size - index;
}

// Checks that index..index+count lies within 0..size, overflow-safe; raises ERangeError.
inline void CheckByteRange(int64_t index, int64_t count, int64_t size) {
  if (!ByteRangeFits(index, count, size)) RaiseByteRange();
}

namespace BitConverter {

uint16_t ToUInt16(std::span<const uint8_t> bytes, int64_t index);
int16_t ToInt16(std::span<const uint8_t> bytes, int64_t index);
uint32_t ToUInt32(std::span<const uint8_t> bytes, int64_t index);
int32_t ToInt32(std::span<const uint8_t> bytes, int64_t index);
int64_t ToInt64(std::span<const uint8_t> bytes, int64_t index);
float ToSingle(std::span<const uint8_t> bytes, int64_t index);
double ToDouble(std::span<const uint8_t> bytes, int64_t index);

TBytes GetBytes(int16_t v);
TBytes GetBytes(uint16_t v);
TBytes GetBytes(int32_t v);
TBytes GetBytes(uint32_t v);
TBytes GetBytes(int64_t v);
TBytes GetBytes(double v);

}  // namespace BitConverter

// Copies count bytes; both whole ranges are checked before anything is written. A count of
// 0 does nothing (but a start outside its array still raises).
void ValueArray_Copy(std::span<const uint8_t> src, int64_t srcIndex, std::span<uint8_t> dst, int64_t dstIndex,
                     int64_t count);
void ValueArray_Copy(std::span<const uint8_t> src, std::span<uint8_t> dst, int64_t dstIndex, int64_t count);
void ValueArray_Copy(std::span<const uint8_t> src, std::span<uint8_t> dst, int64_t count);
// Writes the 8 bytes of value at dst[dstIndex].
void ValueArray_Copy(std::span<uint8_t> dst, int64_t dstIndex, double value);

TBytes MakeDynArray(std::span<const uint8_t> bytes);
TBytes MakeDynArray(const uint8_t* buffer, int64_t count);

bool SameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b);

namespace VadUtils {

// Same length and the same bytes.
bool CompareMem(std::span<const uint8_t> a, std::span<const uint8_t> b);
// Whether a[aIndex..aIndex+count) equals b[bIndex..bIndex+count); false when either range
// does not lie inside its array (negative indexes included).
bool CompareMem(std::span<const uint8_t> a, int64_t aIndex, std::span<const uint8_t> b, int64_t bIndex,
                int64_t count);
// Three-way: a shorter array (an empty one included) sorts below a longer one, arrays of
// one length byte by byte, unsigned.
int CompareArray(std::span<const uint8_t> a, std::span<const uint8_t> b);
// The same order over arrays of texts, elements compared ordinally.
int CompareArray(const std::vector<u16>& a, const std::vector<u16>& b);
// d rounded to 8 decimals, so nearly equal values compare and hash alike.
double RoundForCompare(double d);
// The remainder of a / b with the sign of b (MathMod(-1, 3) = 2).
double MathMod(double a, double b);
// s without its enclosing quotes; a doubled quote inside counts as one, a lone quote ends
// the quoted part and the rest is kept as it is ("'ab'cd" gives "abcd").
u16 UnQuote(u16v s, char16_t quote);

}  // namespace VadUtils

// Equality of two objects that may be absent: both absent, or a's Equals(b).
bool EqualsObj(const TVevoZedObject* a, const TVevoZedObject* b);

// Destroys a's object, moves b's into a and leaves b empty.
template <class T>
void SwapNil(std::unique_ptr<T>& a, std::unique_ptr<T>& b) {
  a = std::move(b);
  b.reset();
}

}  // namespace moravex
