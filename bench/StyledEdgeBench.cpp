// Exporting workbooks whose formatted blank cells reach the sheet's last cell (XFD1048576 in
// an .xlsx, IV65536 in an .xls; tests/fixtures/display) while their values fill three rows
// and columns: the time and the heap's peak of one open and export, which must stay those of
// a small file, not of the sheet's whole grid.
#include <benchmark/benchmark.h>

#include <exception>
#include <filesystem>
#include <string>

#include "HeapPeak.h"
#include "platform/Encoding.h"
#include "platform/Stream.h"
#include "spreadsheet/api/XlsFile.h"

namespace {

using namespace moravex;
namespace fs = std::filesystem;

const fs::path kFolder = fs::path(MORAVEX_FIXTURES) / "display";

// Opens and exports file; the lines of the text.
long long ExportLines(const fs::path& file) {
  TFileStream input(file, TFileStream::TMode::fmOpenRead);
  TXlsFile workbook;
  workbook.Open(input);
  TMemoryStream text;
  workbook.Save(text, TFileFormats::Text, u',', CP_UTF8);
  heap_peak::Hold(heap_peak::MemoryStreamBlock(text.Bytes().size()));
  long long lines = 0;
  for (char c : text.Bytes()) lines += c == '\n' ? 1 : 0;
  return lines;
}

void BM_StyledEdgeExport(benchmark::State& state, const char* name) {
  const fs::path file = kFolder / name;
  long long peak = 0, lines = 0;
  try {
    peak = heap_peak::PeakOf([&] { lines = ExportLines(file); });
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("the open and export failed: ") + e.what()).c_str());
    return;
  }
  if (lines != 3) state.SkipWithError("the export does not hold the three lines of values");
  for (auto _ : state) benchmark::DoNotOptimize(ExportLines(file));
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["file_KB"] = static_cast<double>(fs::file_size(file)) / 1e3;
}

BENCHMARK_CAPTURE(BM_StyledEdgeExport, xlsx_XFD1048576, "styled_edge.xlsx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StyledEdgeExport, xls_IV65536, "styled_edge_biff.xls")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
