// The cost of one cell under a fraction format beside the same cell under "0.00", through
// the number-format engine's entry as the text export calls it (parsed formats cached, a
// rich text result). The values mix whole numbers, simple fractions, long expansions and
// negatives, so that the continued fraction runs its full length on some of them.
#include <benchmark/benchmark.h>

#include <array>

#include "spreadsheet/api/numfmt/VadNumberFormat.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"

namespace {

using namespace moravex;

const std::array<double, 8> kValues = {5.25, 0.3, 3.14159, -1234.567, 42, 0.0625, 2.9999, 98765.4321};

TFormatSettings UsRecord() {
  TFormatSettings s = TFormatSettings::Invariant();
  s.DecimalSeparator = u'.';
  s.ThousandSeparator = u',';
  return s;
}

void RenderCells(benchmark::State& state, const char16_t* format) {
  TVevoZedFormatSettings us(u"en_US", UsRecord());
  TCurrentSettingsScope scope(us);
  std::array<TCellValue, 8> cells;
  for (size_t i = 0; i < cells.size(); ++i) cells[i] = TCellValue(kValues[i]);
  size_t i = 0;
  for (auto _ : state) {
    TUIColor color;
    benchmark::DoNotOptimize(TVadNumberFormat::FormatValue(cells[i++ & 7], format, color, nullptr));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_TwoDecimals(benchmark::State& state) { RenderCells(state, u"0.00"); }
BENCHMARK(BM_TwoDecimals);

// A number section the plain-number shortcut declines, which takes the section walk.
void BM_TwoDecimalsWalked(benchmark::State& state) { RenderCells(state, u"0.00_)"); }
BENCHMARK(BM_TwoDecimalsWalked);

void BM_FractionOneDigit(benchmark::State& state) { RenderCells(state, u"# ?/?"); }
BENCHMARK(BM_FractionOneDigit);

void BM_FractionTwoDigits(benchmark::State& state) { RenderCells(state, u"# ?\?/?\?"); }
BENCHMARK(BM_FractionTwoDigits);

void BM_FractionSixteenths(benchmark::State& state) { RenderCells(state, u"# ?/16"); }
BENCHMARK(BM_FractionSixteenths);

}  // namespace

BENCHMARK_MAIN();
