// The one string hash of the spreadsheet reader and the combiner of field hashes.
//
// The string hash is MurmurHash3 x86 32-bit with seed 0 over the UTF-16LE bytes of the
// text. Values are signed 32-bit integers carrying the unsigned algorithm's bit pattern.
// Hash codes are only ever compared within one run, but the values are fixed so that
// name switches (which branch on precomputed hashes of element and keyword names) work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/TextUtils.h"
#include "spreadsheet/core/HashMix.h"

namespace moravex {

class TVevoZedObject;

// MurmurHash3 x86 32-bit over length bytes at data with the given seed.
int32_t VevoZedHash(const void* data, size_t length, uint32_t seed);
// MurmurHash3 over the text's code units as little-endian bytes (2 per unit), seed 0,
// read in place.
int32_t VevoZedHash(u16v s);
// The same hash for text whose characters are U+0000-U+00FF, given one byte each (ASCII
// read from a part, or a narrow shared string): what VevoZedHash gives the text widened,
// so a string hashes alike however it was read.
int32_t VevoZedHashNarrow(std::string_view chars);
// The same function under the name the hashed name switches use.
inline int32_t SwitchHash(u16v s) { return VevoZedHash(s); }

// One element of a heterogeneous field list (a record hashes its fields in one call).
// char and std::string are single-byte (ANSI, code page 1252) text. Kinds not listed here
// would hash to 0 and so need no alternative.
using THashArg = std::variant<int32_t, bool, char, double, std::string, const TVevoZedObject*,
                              int64_t, u16>;

// Hash of one tagged element: an integer is itself, a Boolean 1 or 0, a single-byte
// character or string the hash of its UTF-16 form, a double HashCoder::Hash, an empty
// object reference 0, else the object's GetHashCode.
int32_t GetHashCode(const THashArg& value);

struct HashCoder {
  // 0 for the empty string, else VevoZedHash(s).
  static int32_t Hash(u16v s);
  // A literal would otherwise convert to bool and pick Hash(bool).
  static int32_t Hash(const char16_t* s) { return Hash(u16v(s)); }
  // 0 for the empty string, else VevoZedHash of s lower-cased by the root locale's simple
  // mapping (the same lower-casing the case-insensitive comparers use, so equal keys hash
  // alike on every machine).
  static int32_t HashCaseInsensitive(u16v s);
  static int32_t Hash(bool b) { return b ? 1 : 0; }
  // MurmurHash3 over the 8 little-endian bytes of v.
  static int32_t Hash(int64_t v);
  // 0 for an empty array, else MurmurHash3 over the bytes.
  static int32_t Hash(std::span<const uint8_t> bytes);
  // Hash of the mantissa (as a double in [0.5, 1), +0.0 for both zeros) chained with the
  // binary exponent; NaN and infinities hash through their own bit patterns.
  static int32_t Hash(double d);
  // 17, then one MurmurHash3 step per value with the running hash as seed; order matters.
  static int32_t GetHash(std::span<const int32_t> values);
  static int32_t GetHash(std::initializer_list<int32_t> values) {
    return GetHash(std::span<const int32_t>(values.begin(), values.size()));
  }
  // One step of GetHash: MurmurHash3 over the 4 little-endian bytes of v, seed h.
  static int32_t GetHashIncremental(int32_t h, int32_t v);
  static int32_t IncrementalHash(int32_t h, int32_t v) { return GetHashIncremental(h, v); }
  // GetHash of GetHashCode of each value, in order.
  static int32_t GetHashObj(std::initializer_list<THashArg> values);
};

}  // namespace moravex
