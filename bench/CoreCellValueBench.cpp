// Ordering cell values, as sorting a column of text cells does: the collator of the
// current locale, ignoring case, for every pair of texts.
#include <benchmark/benchmark.h>

#include <vector>

#include "spreadsheet/core/CellValue.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"

namespace {

using namespace moravex;

void BM_CompareCellValues_Texts(benchmark::State& state) {
  TVevoZedFormatSettings us(u"en_US", TFormatSettings::Invariant());
  TCurrentSettingsScope scope(us);
  // Typical cell texts: shared prefixes, case differences, a few accented letters.
  const std::vector<TCellValue> texts = {
      TCellValue(u"Invoice 2024-0117 Groceries"), TCellValue(u"invoice 2024-0117 groceries"),
      TCellValue(u"Invoice 2024-0118 Rent"),      TCellValue(u"M\u00FCller & Co. transfer"),
      TCellValue(u"Mueller and Co transfer"),     TCellValue(u"ATM withdrawal"),
  };
  size_t i = 0;
  int sum = 0;
  for (auto _ : state) {
    sum += CompareCellValues(texts[i % texts.size()], texts[(i + 1) % texts.size()]);
    ++i;
  }
  benchmark::DoNotOptimize(sum);
}

void BM_CompareCellValues_Numbers(benchmark::State& state) {
  const TCellValue a(1.5), b = TCellValue::FromDateTime(2.5);
  for (auto _ : state) benchmark::DoNotOptimize(CompareCellValues(a, b));
}

BENCHMARK(BM_CompareCellValues_Texts);
BENCHMARK(BM_CompareCellValues_Numbers);

}  // namespace

BENCHMARK_MAIN();
