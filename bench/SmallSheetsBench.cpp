// Opening a package of many one-row sheets, beside one sheet holding as many rows: a sheet's
// memory should follow its cells, so that ten thousand sheets of a row each cost about what
// ten thousand rows cost in one sheet, and not a fixed block each.
//
// BM_OneRowSheets/n: n sheets, sheet k holding a row of three cells (a number, a text, a
// date serial). BM_OneSheetControl/n: one sheet of n such rows. Each open saves the active
// sheet's text and reads the first cell of every row. BM_OneCellXlsSheets/n and
// BM_OneXlsSheetControl/n: the same in a binary (BIFF8) workbook, n sheets of one number
// each (its directory entry, BOF, NUMBER, WINDOW2, EOF) beside one sheet of n numbers.
// Counters: rows_per_s,
// peak_heap_MB (the heap's high-water mark above what was held before the open, from one
// pass of its own), sheets.
//
// Run from a release build:  ./bench_SmallSheetsBench
#include <benchmark/benchmark.h>

#include <exception>
#include <string>
#include <vector>

#include "HeapPeak.h"
#include "OpenAndExport.h"
#include "XlsStatementWorkbook.h"
#include "XlsxBookPackage.h"
#include "platform/Encoding.h"
#include "platform/Stream.h"
#include "spreadsheet/api/XlsFile.h"

namespace {

using namespace moravex;

std::string Row(int row, int value) {
  const std::string r = std::to_string(row);
  return "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + std::to_string(value) + "</v></c><c r=\"B" + r +
         "\" t=\"inlineStr\"><is><t>line " + std::to_string(value) + "</t></is></c><c r=\"C" + r + "\"><v>" +
         std::to_string(45000 + value % 400) + "</v></c></row>";
}

std::string OneRowSheets(int n) {
  std::vector<std::string> sheets;
  sheets.reserve(static_cast<size_t>(n));
  for (int k = 1; k <= n; ++k) sheets.push_back(Row(1, k));
  return bench::BookPackage(sheets);
}

std::string OneSheet(int n) {
  std::string rows;
  for (int k = 1; k <= n; ++k) rows += Row(k, k);
  return bench::BookPackage({rows});
}

// A binary workbook whose sheets hold numbers[k] numbers each, down column A from 1 up.
std::string XlsBook(const std::vector<int>& numbers) {
  using bench::Record;
  using bench::TBytesOut;
  std::vector<std::string> sheets;
  int value = 0;
  for (const int count : numbers) {
    std::string sheet;
    Record(sheet, 0x0809, bench::BofBody(0x0010));
    for (int row = 0; row < count; ++row) {
      TBytesOut b;
      b.U16(static_cast<uint32_t>(row));
      b.U16(0);
      b.U16(bench::kXFGeneral);
      b.F64(++value);
      Record(sheet, 0x0203, b.Bytes);
    }
    TBytesOut window;
    for (const uint32_t word : {0x06B6u, 0u, 0u, 0x40u, 0u, 0u, 0u, 0u, 0u}) window.U16(word);
    Record(sheet, 0x023E, window.Bytes);
    Record(sheet, 0x000A, {});
    sheets.push_back(std::move(sheet));
  }
  std::string s = bench::GlobalsBeforeSheets();
  std::vector<size_t> entries;
  for (size_t k = 0; k < sheets.size(); ++k) {
    std::string name(1, 'S');
    name += std::to_string(k + 1);
    TBytesOut b;  // BOUNDSHEET: a visible worksheet; its offset is set below
    b.U32(0);
    b.U16(0);
    b.U8(static_cast<uint32_t>(name.size()));
    b.U8(0);
    b.Text(name);
    entries.push_back(s.size());
    Record(s, 0x0085, b.Bytes);
  }
  Record(s, 0x000A, {});
  for (size_t k = 0; k < sheets.size(); ++k) {
    TBytesOut::Patch32(s, entries[k] + 4, static_cast<uint32_t>(s.size()));
    s += sheets[k];
  }
  return bench::CompoundFileWithWorkbook(s);
}

// One open, the active sheet saved as text and every row's first cell read (each sheet's
// in the workbook of many, each row's in the control); how many held the number of their
// place. Cells are read by sheet, not through the active sheet, so that only the holding
// of the sheets is weighed.
int OpenOnce(const std::string& bytes, bool manySheets) {
  TXlsFile workbook;
  bench::OpenAndExport(bytes, workbook);
  const int32_t count = manySheets ? workbook.Get_SheetCount() : workbook.GetRowCount(1);
  int right = 0;
  int32_t xf = 0;
  for (int32_t k = 1; k <= count; ++k) {
    const TCellValue value = manySheets ? workbook.GetCellValue(k, 1, 1, xf) : workbook.GetCellValue(1, k, 1, xf);
    right += value.IsNumber() && value.NumberValue() == k ? 1 : 0;
  }
  return right;
}

void Run(benchmark::State& state, const std::string& bytes, int sheets) {
  const int n = static_cast<int>(state.range(0));
  int right = 0;
  long long peak = 0;
  try {
    peak = heap_peak::PeakOf([&] { right = OpenOnce(bytes, sheets > 1); });
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("the open failed: ") + e.what()).c_str());
    return;
  }
  if (right != n) state.SkipWithError("not every row's first cell holds the number of its place");
  for (auto _ : state) benchmark::DoNotOptimize(OpenOnce(bytes, sheets > 1));
  state.counters["rows_per_s"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["sheets"] = sheets;
}

void BM_OneRowSheets(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Run(state, OneRowSheets(n), n);
}

void BM_OneSheetControl(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Run(state, OneSheet(n), 1);
}

void BM_OneCellXlsSheets(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Run(state, XlsBook(std::vector<int>(static_cast<size_t>(n), 1)), n);
}

void BM_OneXlsSheetControl(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Run(state, XlsBook({n}), 1);
}

BENCHMARK(BM_OneRowSheets)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneSheetControl)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneCellXlsSheets)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneXlsSheetControl)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
