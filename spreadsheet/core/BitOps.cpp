/*
 * Reads, writes and compares little-endian fields in byte spans, and checks or converts row,
 * column and cell-format numbers against the BIFF8 limits. GetWord and the setters check the range
 * themselves, while GetCardinal and GetInt32 leave that to the BitConverter readers. While
 * KeepBiff8Range is off, each Biff8Utils conversion widens or contracts one exact value and raises
 * a reader message for anything else outside the limits.
 */
#include "spreadsheet/core/BitOps.h"

#include <algorithm>
#include <cstring>

#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/core/XlsMessages.h"

namespace moravex {

namespace {

int64_t Size(std::span<const uint8_t> data) { return static_cast<int64_t>(data.size()); }

}  // namespace

// Low byte first: bytes 0x34, 0x12 give 0x1234, so the result is never negative.
int32_t BitOps::GetWord(std::span<const uint8_t> data, int64_t pos) {
  CheckByteRange(pos, 2, Size(data));
  return data[pos] | (data[pos + 1] << 8);
}

void BitOps::SetWord(std::span<uint8_t> data, int64_t pos, int32_t value) {
  CheckByteRange(pos, 2, static_cast<int64_t>(data.size()));
  data[pos] = static_cast<uint8_t>(value);
  data[pos + 1] = static_cast<uint8_t>(value >> 8);
}

int64_t BitOps::GetCardinal(std::span<const uint8_t> data, int64_t pos) {
  return static_cast<int64_t>(BitConverter::ToUInt32(data, pos));
}

int32_t BitOps::GetInt32(std::span<const uint8_t> data, int64_t pos) { return BitConverter::ToInt32(data, pos); }

void BitOps::SetCardinal(std::span<uint8_t> data, int64_t pos, int64_t value) {
  CheckByteRange(pos, 4, static_cast<int64_t>(data.size()));
  for (int k = 0; k < 4; ++k) data[pos + k] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * k));
}

// The sum is taken in 64 bits, so only an int64 overflow raises, and it goes back through
// SetCardinal's range check.
void BitOps::IncCardinal(std::span<uint8_t> data, int64_t pos, int64_t delta) {
  int64_t sum = 0;
  if (__builtin_add_overflow(GetCardinal(data, pos), delta, &sum)) RaiseIntOverflow();
  SetCardinal(data, pos, sum);
}

// An overflowing sum lies beyond the bound on delta's side, so that bound is returned. With max
// 100 and min 0, value 90 and delta 20 give 100.
int64_t BitOps::GetIncMaxMin(int64_t value, int64_t delta, int64_t max, int64_t min) {
  int64_t sum = 0;
  if (__builtin_add_overflow(value, delta, &sum)) return delta > 0 ? max : min;
  if (sum > max) return max;
  if (sum < min) return min;
  return sum;
}

// Flags fill bit 0 upward and from the 32nd flag on are dropped, so bit 31 is never set. For
// example, {true, false, true} gives 5.
int32_t BitOps::GetBool(std::initializer_list<bool> flags) {
  int32_t r = 0;
  int bit = 0;
  for (bool f : flags) {
    if (bit >= 31) break;
    r |= BoolToBit(f, bit++);
  }
  return r;
}

bool BitOps::CompareMem(std::span<const uint8_t> a, std::span<const uint8_t> b) { return SameBytes(a, b); }

bool BitOps::CompareMem(std::span<const uint8_t> a, std::span<const uint8_t> b, int64_t offset) {
  return VadUtils::CompareMem(a, 0, b, offset, Size(a));
}

// Negative or differing lengths are unequal, and two zero lengths are equal whatever the pointers.
bool BitOps::CompareMem(const uint8_t* p1, int64_t len1, const uint8_t* p2, int64_t len2) {
  if (len1 != len2 || len1 < 0) return false;
  if (len1 == 0) return true;
  if (p1 == nullptr || p2 == nullptr) return p1 == p2;
  return std::memcmp(p1, p2, static_cast<size_t>(len1)) == 0;
}

int BitOps::CompareMemOrdinal(const uint8_t* a, int64_t aLen, const uint8_t* b, int64_t bLen) {
  // When a is null, aLen is not looked at. Lengths 2 and 3 give -1 whatever the bytes.
  if (a == nullptr) return b == nullptr || bLen == 0 ? 0 : -1;
  if (b == nullptr) return aLen == 0 ? 0 : 1;
  if (aLen != bLen) return aLen < bLen ? -1 : 1;
  const int c = aLen > 0 ? std::memcmp(a, b, static_cast<size_t>(aLen)) : 0;
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int32_t Biff8Utils::ExpandBiff8Row(int32_t row) {
  return row == 0xFFFF && !KeepBiff8Range ? TVadConsts::Get_Max_Rows() : row;
}

int32_t Biff8Utils::ExpandBiff8Col(int32_t col) {
  return col == 0xFF && !KeepBiff8Range ? TVadConsts::Get_Max_Columns() : col;
}

void Biff8Utils::CheckRow(int64_t row) {
  if (row < 0 || row > 0xFFFF) XlsMessages::ThrowException(TXlsErr::TooManyRows, row + 1, 65536);
}

void Biff8Utils::CheckCol(int64_t col) {
  if (col < 0 || col > 0xFF) XlsMessages::ThrowException(TXlsErr::TooManyColumns, col + 1, 256);
}

void Biff8Utils::CheckXF(int64_t xf) {
  if (xf < 0 || xf > 4000) XlsMessages::ThrowException(TXlsErr::TooManyCellFormats);
}

int32_t Biff8Utils::CheckAndContractBiff8Row(int64_t row) {
  // Only 0xFFFFF contracts, unchecked. Any other value must be 0..0xFFFF, so 70000 raises message
  // 0x31 with 70001 and 65536.
  if (row == 0xFFFFF && !KeepBiff8Range) return 0xFFFF;
  CheckRow(row);
  return static_cast<int32_t>(row);
}

int32_t Biff8Utils::CheckAndContractBiff8Col(int64_t col) {
  if (col == 0x3FFF && !KeepBiff8Range) return 0xFF;
  CheckCol(col);
  return static_cast<int32_t>(col);
}

int32_t Biff8Utils::CheckAndContractRelativeBiff8Row(int64_t offset) {
  // The low 16 bits keep a negative offset in two's complement: -1 gives 0xFFFF.
  if (offset < -32768 || offset > 32766) XlsMessages::ThrowException(TXlsErr::TooManyRows, offset, 65536);
  return static_cast<int32_t>(offset & 0xFFFF);
}

int32_t Biff8Utils::CheckAndContractRelativeBiff8Col(int64_t offset) {
  if (offset < -128 || offset > 126) XlsMessages::ThrowException(TXlsErr::TooManyColumns, offset, 256);
  return static_cast<int32_t>(offset & 0xFF);
}

// Clamps a into 0..4000 and zeroes b whenever a moved: a = 5000, b = 7 leave 4000 and 0.
void Biff8Utils::CheckChart(int32_t& a, int32_t& b) {
  if (a < 0) {
    a = 0;
    b = 0;
  }
  if (a > 4000) {
    a = 4000;
    b = 0;
  }
}

}  // namespace moravex
