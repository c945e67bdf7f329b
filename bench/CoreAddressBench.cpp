// Reading the column letters and row number of a cell reference, as the XLSX reader does
// for every cell ('r="AB1234"'). Counts heap allocations too: the read must make none.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "spreadsheet/core/CellAddress.h"

// The counting new and delete below replace the library's pair, which g++ cannot see when
// it inlines them, so it takes them for a mismatched pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
std::atomic<long> gAllocations{0};
}  // namespace

void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace moravex;

// References of a sheet with columns A to BZ and rows spread up to the last row.
std::vector<u16> References() {
  std::vector<u16> refs;
  for (int32_t i = 0; i < 4096; ++i) {
    const int32_t col = 1 + (i * 37) % 78;
    const int32_t row = 1 + (i * 7919) % 1048576;
    refs.push_back(TCellAddress::EncodeColumn(col) + Utf8ToUtf16(std::to_string(row)));
  }
  return refs;
}

void BM_ReadSimpleColRow(benchmark::State& state) {
  const std::vector<u16> refs = References();
  size_t i = 0;
  int64_t sum = 0;
  const long before = gAllocations.load();
  for (auto _ : state) {
    const u16& ref = refs[i++ & 4095];
    int32_t col = 0;
    int32_t row = 0;
    const int32_t pos = TCellAddress::ReadSimpleCol(ref, 0, true, col);
    TCellAddress::ReadSimpleRow(ref, pos, row);
    sum += col + row;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["allocations"] = static_cast<double>(gAllocations.load() - before);
}

BENCHMARK(BM_ReadSimpleColRow);

}  // namespace

BENCHMARK_MAIN();
