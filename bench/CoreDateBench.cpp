// Serial numbers to and from date-time values (every date cell the number-format engine
// formats), and reading the ISO 8601 text of an XLSX date cell.
#include <benchmark/benchmark.h>

#include "spreadsheet/core/VadDateTime.h"

namespace {

using namespace moravex;

void BM_FromOADate(benchmark::State& state) {
  double serial = 45352.25, sum = 0;
  for (auto _ : state) {
    sum += TVadDateTime::FromOADate(false, serial);
    serial += 1e-3;
  }
  benchmark::DoNotOptimize(sum);
}

void BM_ToOADate(benchmark::State& state) {
  double dt = 45352.25, sum = 0;
  for (auto _ : state) {
    sum += TVadDateTime::ToOADate(false, dt);
    dt += 1e-3;
  }
  benchmark::DoNotOptimize(sum);
}

void BM_FromISO8601Local_DateTime(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(TVadDateTime::FromISO8601Local(u"2024-03-01T13:45:07", false));
}

void BM_FromISO8601Local_Date(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(TVadDateTime::FromISO8601Local(u"2024-03-01", false));
}

BENCHMARK(BM_FromOADate);
BENCHMARK(BM_ToOADate);
BENCHMARK(BM_FromISO8601Local_DateTime);
BENCHMARK(BM_FromISO8601Local_Date);

}  // namespace

BENCHMARK_MAIN();
