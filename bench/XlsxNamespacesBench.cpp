// A small package whose sheet root declares many namespace prefixes and holds, after its
// cells, a multitude of small elements no reader knows: each is kept as raw XML for saving
// while the workbook's budget for such elements lasts, and passed over once it is spent. An
// element's cost must not grow with the declarations in scope, so the case (1,000
// declarations on the root) is set beside its control (10 declarations), with the same
// elements: <p0:e><pK:v>N</pK:v></p0:e>, K running over the first ten prefixes, N varying.
//
// BM_KeptUnderDeclarations/<elements>/<declarations>: open from memory and the text export,
//   process CPU time. Counters: the package's size and matches_plain (1 when the text equals
//   that of the same package without the elements and declarations).
//
// Run from a release build:  ./bench_XlsxNamespacesBench
#include <benchmark/benchmark.h>

#include <string>

#include "SheetTextOf.h"
#include "XlsxStatementWorkbook.h"
#include "platform/FormatSettings.h"

namespace {

using namespace moravex;

constexpr int kRows = 10;

std::string Declarations(int count) {
  std::string xml;
  for (int i = 0; i < count; ++i)
    xml += " xmlns:p" + std::to_string(i) + "=\"urn:moravex:bench:p" + std::to_string(i) + "\"";
  return xml;
}

std::string Elements(int count) {
  std::string xml;
  xml.reserve(static_cast<size_t>(count) * 36);
  for (int i = 0; i < count; ++i) {
    const std::string k = std::to_string(i % 10);
    xml += "<p0:e><p" + k + ":v>" + std::to_string(i * 7919 % 100000) + "</p" + k + ":v></p0:e>";
  }
  return xml;
}

void BM_KeptUnderDeclarations(benchmark::State& state) {
  const TFormatSettingsScope settings(bench::MonthFirstSettings());
  const int elements = static_cast<int>(state.range(0));
  const int declarations = static_cast<int>(state.range(1));
  const std::string package =
      bench::OwnStatementPackage(kRows, Elements(elements), false, Declarations(declarations));
  const std::string plain = bench::SheetTextOf(bench::OwnStatementPackage(kRows));
  bool matches = true;
  for (auto _ : state) matches = bench::SheetTextOf(package) == plain && matches;
  state.counters["file_KB"] = static_cast<double>(package.size()) / 1e3;
  state.counters["matches_plain"] = matches ? 1 : 0;
}

BENCHMARK(BM_KeptUnderDeclarations)
    ->Args({100000, 10})
    ->Args({100000, 1000})
    ->Args({1000000, 10})
    ->Args({1000000, 1000})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(1);

}  // namespace
BENCHMARK_MAIN();
