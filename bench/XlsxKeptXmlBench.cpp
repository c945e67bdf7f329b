// A small package whose sheet holds one large element of a namespace of its own after its
// cells: an element no reader knows, which the sheet keeps as raw XML only for saving (within
// the workbook's budget for such elements). The statement sheet has 1,000 rows; the element
// is a run of short children, deflated (a few hundred kilobytes of file) or stored.
//
// BM_KeptElement/<MB>/<stored>: open from memory and the text export. Counters: the heap's
//   high-water mark above what was held before the open (MB, from one pass of its own;
//   operator new only), the element's size, their ratio, the package's size, and
//   matches_plain (1 when the text equals that of the same package without the element).
//   The case with 0 MB is the package without the element, the floor of the others.
//
// Run from a release build:  ./bench_XlsxKeptXmlBench
#include <benchmark/benchmark.h>

#include <string>

#include "HeapPeak.h"
#include "SheetTextOf.h"
#include "XlsxStatementWorkbook.h"
#include "platform/Encoding.h"
#include "platform/FormatSettings.h"
#include "platform/Stream.h"
#include "spreadsheet/api/XlsFile.h"

namespace {

using namespace moravex;

constexpr int kRows = 1000;

// An element of about megabytes MB in a namespace of its own.
std::string KeptElement(int megabytes) {
  if (megabytes == 0) return {};
  const std::string item = "<k:item n=\"0123456789\">abcdefghij</k:item>";
  const size_t count = (static_cast<size_t>(megabytes) << 20) / item.size();
  std::string xml = "<k:kept xmlns:k=\"urn:moravex:bench:kept\">";
  xml.reserve(count * item.size() + 64);
  for (size_t i = 0; i < count; ++i) xml += item;
  return xml + "</k:kept>";
}

void BM_KeptElement(benchmark::State& state) {
  const TFormatSettingsScope settings(bench::MonthFirstSettings());
  const int megabytes = static_cast<int>(state.range(0));
  const bool stored = state.range(1) != 0;
  const std::string element = KeptElement(megabytes);
  const std::string package = bench::OwnStatementPackage(kRows, element, stored);
  const std::string plain = bench::SheetTextOf(bench::OwnStatementPackage(kRows));
  bool matches = false;
  const long long peak = heap_peak::PeakOf([&] { matches = bench::SheetTextOf(package) == plain; });
  for (auto _ : state) benchmark::DoNotOptimize(bench::SheetTextOf(package).size());
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["element_MB"] = static_cast<double>(element.size()) / 1e6;
  if (!element.empty()) state.counters["peak_per_element"] = static_cast<double>(peak) / static_cast<double>(element.size());
  state.counters["file_MB"] = static_cast<double>(package.size()) / 1e6;
  state.counters["matches_plain"] = matches ? 1 : 0;
}

BENCHMARK(BM_KeptElement)
    ->Args({0, 0})
    ->Args({6, 0})
    ->Args({50, 0})
    ->Args({50, 1})
    ->Args({150, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
BENCHMARK_MAIN();
