/*
 * Implements the list growth rule and the bulk appends; the byte appends decode each group of 4
 * bytes as a little-endian value and reserve room once before adding.
 */
#include "spreadsheet/core/UList.h"

namespace moravex {

int32_t GetNextCapacity(int32_t c) {
  if (c < 0) RaiseArgEx();
  if (c == 0) return 4;
  if (c < 1000) return 2 * c;
  // A fixed step of 1000 would make a million appends copy about 5·10^8 items; a quarter
  // keeps growth geometric while the listed capacities (1024, 2024, 3024) stay.
  const int64_t step = c / 4 < 1000 ? 1000 : c / 4;
  // For example, c = 3024 gives a step of 1000 and so 4024, while c = 8000 gives a step of 2000
  // and so 10000.
  const int64_t next = int64_t(c) + step;
  // Near the top, the capacity is clamped to INT32_MAX once; only a list already at INT32_MAX
  // raises.
  if (next > INT32_MAX) {
    if (c < INT32_MAX) return INT32_MAX;
    RaiseIntOverflow();
  }
  return static_cast<int32_t>(next);
}

namespace {

template <class V>
void AppendLittleEndian(TuList<V>& list, std::span<const uint8_t> bytes, int32_t n) {
  if (n <= 0) return;
  // Multiplied in 64 bits so a large n cannot wrap past the length check.
  if (static_cast<uint64_t>(n) * 4 > bytes.size()) RaiseArgEx();
  for (int32_t k = 0; k < n; ++k) {
    const uint8_t* p = bytes.data() + 4 * size_t(k);
    const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    // Growing once to GetNextCapacity(Count + n) keeps the n Adds below from reallocating.
    if (k == 0 && list.GetCapacity() < list.Count() + n) {
      if (n > INT32_MAX - list.Count()) RaiseIntOverflow();
      list.SetCapacity(GetNextCapacity(list.Count() + n));
    }
    list.Add(static_cast<V>(v));
  }
}

}  // namespace

void ListHelper::AddManyInts(TuList<int32_t>& list, int32_t v, int32_t n) {
  if (n <= 0) return;
  list.EnsureRoomFor(n);
  // Writes straight into the spare slots that EnsureRoomFor guaranteed, bypassing Add.
  std::fill(list.FItems.get() + list.FCount, list.FItems.get() + list.FCount + n, v);
  list.FCount += n;
}

void ListHelper::AddArrayByte(TuList<int32_t>& list, std::span<const uint8_t> bytes, int32_t n) {
  AppendLittleEndian(list, bytes, n);
}

void ListHelper::AddArrayByte(TuList<uint32_t>& list, std::span<const uint8_t> bytes, int32_t n) {
  AppendLittleEndian(list, bytes, n);
}

}  // namespace moravex
