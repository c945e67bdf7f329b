// Opening a package that defines many names, beside the same package with its names in
// sorted order and beside a sheet of as many cells as there are names: loading names should
// cost about what loading as many cells costs, whatever the order the writer put them in.
//
// The names come in a scrambled order (as a writer that keeps them in creation order leaves
// them), of varied lengths and prefixes, one in ten local to the sheet beside a workbook-level
// name of the same text; each refers to a cell or a range of the sheet. The sheet holds one
// cell whose formula refers to the last name, so the formula's text shows that lookup by
// name ends at the right definition.
//
// BM_ScrambledNames/n, BM_SortedNames/n: n defined names. BM_CellsControl/n: no names, n
// cells in one column. Counters: items_per_s (names or cells), peak_heap_MB (the heap's
// high-water mark above what was held before the open, from one pass of its own), names
// (the count the workbook holds, checked against n).
//
// Run from a release build:  ./bench_DefinedNamesBench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <string>
#include <vector>

#include "HeapPeak.h"
#include "OpenAndExport.h"
#include "XlsxBookPackage.h"
#include "platform/Encoding.h"
#include "platform/Stream.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/workbook/Workbook.h"

namespace {

using namespace moravex;

const char* const kPrefixes[] = {"Rate", "Total_", "acct", "qq_", "Budget.Line", "_x", "FeeSchedule", "n_"};

struct TName {
  std::string Text;
  bool Local = false;
  std::string Xml;
};

// Name k of n: its text from a scrambled key, so that neither the texts nor their sorted
// order follow k.
std::vector<TName> Names(int n) {
  std::vector<TName> names;
  names.reserve(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    const long long key = (static_cast<long long>(k) * 7919 + 13) % n;
    TName name;
    name.Text = std::string(kPrefixes[key % 8]) + std::to_string(key);
    name.Local = k % 10 == 9;
    if (name.Local) name.Text = names[static_cast<size_t>(k - 1)].Text;  // the same text, the sheet's scope
    const std::string row = std::to_string(key % 1000 + 1);
    const std::string target = key % 3 == 0 ? "S1!$A$" + row + ":$C$" + row : "S1!$B$" + row;
    name.Xml = "<definedName name=\"" + name.Text + "\"" + (name.Local ? " localSheetId=\"0\"" : "") + ">" + target +
               "</definedName>";
    names.push_back(std::move(name));
  }
  return names;
}

std::string NamesPackage(int n, bool sorted) {
  std::vector<TName> names = Names(n);
  const std::string last = names.back().Text;
  // Sorted as a writer that sorts ignoring case keeps them, the order the cache keeps too.
  const auto folded = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  if (sorted)
    std::stable_sort(names.begin(), names.end(),
                     [&](const TName& a, const TName& b) { return folded(a.Text) < folded(b.Text); });
  std::string xml;
  for (const TName& name : names) xml += name.Xml;
  return bench::BookPackage({"<row r=\"1\"><c r=\"A1\"><f>SUM(" + last + ")</f><v>0</v></c></row>"}, xml);
}

std::string CellsPackage(int n) {
  std::string rows;
  for (int r = 1; r <= n; ++r) rows += bench::NumberRow(r, r * 7);
  return bench::BookPackage({rows});
}

// One open and text export; the count of defined names the workbook held.
int32_t OpenOnce(const std::string& bytes) {
  TXlsFile workbook;
  bench::OpenAndExport(bytes, workbook);
  return workbook.Workbook().Globals().Names().Count();
}

void Run(benchmark::State& state, const std::string& bytes, int32_t expectedNames) {
  const auto n = static_cast<double>(state.range(0));
  int32_t names = -1;
  long long peak = 0;
  try {
    peak = heap_peak::PeakOf([&] { names = OpenOnce(bytes); });
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("the open failed: ") + e.what()).c_str());
    return;
  }
  if (names != expectedNames) state.SkipWithError("the workbook does not hold every defined name");
  for (auto _ : state) benchmark::DoNotOptimize(OpenOnce(bytes));
  state.counters["items_per_s"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["names"] = names;
}

void BM_ScrambledNames(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Run(state, NamesPackage(n, false), n);
}

void BM_SortedNames(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Run(state, NamesPackage(n, true), n);
}

void BM_CellsControl(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Run(state, CellsPackage(n), 0);
}

BENCHMARK(BM_ScrambledNames)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedNames)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellsControl)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
