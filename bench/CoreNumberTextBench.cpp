// Number text of the spreadsheet core: reading cell values (Convert::ToDouble with the
// invariant settings, as the XLSX cell reader does) and writing numbers in the general form
// (Convert::ToString).
#include <benchmark/benchmark.h>

#include <array>

#include "spreadsheet/core/NumberConvert.h"

namespace {

using moravex::u16;

// A mix of what cell values look like: integers, money, long fractions, exponents.
const std::array<u16, 8> kTexts = {u"42", u"1234.56", u"0.1", u"-98765.4321", u"3.14159265358979",
                                   u"1.5E-7", u"45352", u"123456789012.75"};
const std::array<double, 8> kValues = {42, 1234.56, 0.1, -98765.4321, 3.14159265358979, 1.5E-7, 45352.25,
                                       1.23456789012345E20};

void BM_ConvertToDouble(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(moravex::Convert::ToDouble(kTexts[i++ & 7], false));
  }
}
BENCHMARK(BM_ConvertToDouble);

void BM_ConvertToString(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(moravex::Convert::ToString(false, kValues[i++ & 7]));
  }
}
BENCHMARK(BM_ConvertToString);

}  // namespace

BENCHMARK_MAIN();
