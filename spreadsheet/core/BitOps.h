// Little-endian fields of record bytes, bit packing and byte comparison (BitOps), and the
// row, column and cell-format limits of BIFF8 (Biff8Utils).
//
// Every read and write checks the whole value against the array and raises ERangeError:
// record lengths come from the file, so no caller can promise its offsets are inside.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "spreadsheet/core/ByteArray.h"

namespace moravex {

class BitOps {
 public:
  BitOps() = delete;

  static int32_t GetWord(std::span<const uint8_t> data, int64_t pos);
  static void SetWord(std::span<uint8_t> data, int64_t pos, int32_t value);  // low 16 bits
  static int64_t GetCardinal(std::span<const uint8_t> data, int64_t pos);    // unsigned 32 bits
  static int32_t GetInt32(std::span<const uint8_t> data, int64_t pos);
  static void SetCardinal(std::span<uint8_t> data, int64_t pos, int64_t value);  // low 32 bits
  // Adds delta to the 32-bit value at pos; a 64-bit sum that overflows raises EIntOverflow.
  static void IncCardinal(std::span<uint8_t> data, int64_t pos, int64_t delta);
  // value + delta clamped to max, else to min.
  static int64_t GetIncMaxMin(int64_t value, int64_t delta, int64_t max, int64_t min);
  static int32_t BoolToBit(bool flag, int bit) { return flag ? 1 << bit : 0; }
  // Bit i set when flags[i] is true.
  static int32_t GetBool(std::initializer_list<bool> flags);

  // Equal length and content.
  static bool CompareMem(std::span<const uint8_t> a, std::span<const uint8_t> b);
  // Whether the a.size() bytes of b from offset equal a; false when b is too short.
  static bool CompareMem(std::span<const uint8_t> a, std::span<const uint8_t> b, int64_t offset);
  static bool CompareMem(const uint8_t* p1, int64_t len1, const uint8_t* p2, int64_t len2);
  // The order of shared strings: an absent array (null) below a present one unless the
  // other is empty, then the shorter first, then byte by byte unsigned.
  static int CompareMemOrdinal(const uint8_t* a, int64_t aLen, const uint8_t* b, int64_t bLen);
};

class Biff8Utils {
 public:
  Biff8Utils() = delete;

  // Program-wide and never set in this program: with it off, a BIFF8 reference to the last
  // row or column widens to the last one of the current grid, so a whole column stays whole.
  static inline bool KeepBiff8Range = false;

  static int32_t ExpandBiff8Row(int32_t row);
  static int32_t ExpandBiff8Col(int32_t col);
  // Reader message 0x31 (row + 1, 65536) / 0x32 (col + 1, 256) / 0x4A outside the limits.
  static void CheckRow(int64_t row);
  static void CheckCol(int64_t col);
  static void CheckXF(int64_t xf);
  static int32_t CheckAndContractBiff8Row(int64_t row);
  static int32_t CheckAndContractBiff8Col(int64_t col);
  // Offsets of relative references: -32768..32766 and -128..126; the low 16 / 8 bits.
  static int32_t CheckAndContractRelativeBiff8Row(int64_t offset);
  static int32_t CheckAndContractRelativeBiff8Col(int64_t offset);
  static void CheckChart(int32_t& a, int32_t& b);
};

}  // namespace moravex
