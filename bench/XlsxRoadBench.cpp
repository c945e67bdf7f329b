// The XLSX road as the window runs it, on a statement sheet of 100,000 rows x 10 columns
// (a million cells: shared strings, numbers, dates), opened from a file and saved whole as
// delimited text into memory. Two peers read the same file in the same run, so the times
// come from one machine and one moment: npm xlsx 0.18.5 (bench/npm_xlsx_peer.js:
// readFile and sheet_to_csv) and openpyxl read-only (bench/openpyxl_peer.py: every value
// read). A floor shows how near the least possible work we are: the sheet part inflated
// with zlib and its XML scanned once.
//
// The file is the one a user would bring: written by LibreOffice headless from a CSV of
// the statement, cached in the temporary folder (moravex-xlsx-road-100000-libreoffice.xlsx)
// since the conversion takes a while. Where LibreOffice is missing, the bench writes an
// equivalent package itself (moravex-xlsx-road-100000-own.xlsx: same cells, shared
// strings and date style). Which one ran is printed at the start, in the context lines
// ("workbook"), and in each benchmark's label.
//
// BM_InflateAndScanFloor: zlib inflate of the sheet part in 256 KiB chunks, '<' counted.
// BM_XlsxToText: our open and text export. Counters: cells per second, the heap's
//   high-water mark above what was held before the open (MB, from one pass of its own;
//   operator new, and the text's memory-stream block at its largest; zlib's own state
//   of some 40 KB is not in it),
//   the uncompressed sheet XML's size beside it and their ratio, times_floor, and
//   matches_csv (1 when the text equals the CSV the statement was made from).
// BM_NpmXlsxPeer, BM_OpenpyxlPeer: the peers' times as they measure them (interpreter
//   start and module load left out); counter times_ours: how many times our time the
//   peer took. A peer that is not installed is skipped with a message saying so; npm
//   xlsx is looked for in $MORAVEX_NPM_XLSX/node_modules, by default in the folder npm-xlsx
//   beside this program in the build (npm install --prefix BUILD/npm-xlsx xlsx@0.18.5).
//
// Run from a release build:  ./bench_XlsxRoadBench
// (MORAVEX_SOFFICE names the LibreOffice program; set empty, the run takes the bench's
// own package even when a LibreOffice-written one is cached.)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "HeapPeak.h"
#include "PeerProcess.h"
#include "XlsxSheetPart.h"
#include "XlsxStatementWorkbook.h"
#include "platform/Encoding.h"
#include "platform/FormatSettings.h"
#include "platform/Stream.h"
#include "spreadsheet/api/XlsFile.h"

namespace {

using namespace moravex;
namespace fs = std::filesystem;

constexpr int kRows = 100000;  // the header line included
constexpr long long kCells = static_cast<long long>(kRows) * bench::kXlsxColumns;

const bench::TStatementPackage& Package() {
  static const bench::TStatementPackage package = [] {
    bench::TStatementPackage p = bench::StatementPackage(kRows);
    std::cerr << "workbook: " << p.Path.string()
              << (p.ByLibreOffice ? " (written by LibreOffice headless)\n" : " (written by the bench: no LibreOffice)\n");
    return p;
  }();
  return package;
}

const char* Writer() { return Package().ByLibreOffice ? "LibreOffice-written" : "bench-written"; }

const std::string& PackageBytes() {
  static const std::string bytes = [] {
    std::ifstream in(Package().Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  return bytes;
}

const bench::TZipPart& SheetPart() {
  static const bench::TZipPart part = bench::FirstSheetPart(PackageBytes());
  return part;
}

double gFloorSeconds = 0, gOursSeconds = 0;  // the last times, for the ratios

void BM_InflateAndScanFloor(benchmark::State& state) {
  const bench::TZipPart& part = SheetPart();
  std::vector<char> chunk(256 * 1024);
  uint64_t tags = 0, inflated = 0;
  for (auto _ : state) {
    tags = 0;
    inflated = bench::InflatePart(part, chunk, [&tags](std::string_view bytes) { tags += bench::CountTags(bytes); });
  }
  // Each cell is at least <c><v></v></c>: fewer tags means the scan missed bytes.
  if (inflated != part.Uncompressed || tags < 4 * static_cast<uint64_t>(kCells))
    state.SkipWithError("the sheet part did not inflate whole");
  state.SetLabel(Writer());
  state.counters["cells_per_s"] =
      benchmark::Counter(static_cast<double>(kCells), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["sheet_xml_MB"] = static_cast<double>(part.Uncompressed) / 1e6;
}

// One conversion as the window runs it: the workbook opened from its file, its active
// sheet saved as delimited text into memory, everything freed again. Returns the text's
// size; inspect, when given, sees the text while it is still held.
size_t ConvertOnce(const fs::path& file, const std::function<void(std::string_view)>& inspect = {}) {
  TFileStream input(file, TFileStream::TMode::fmOpenRead);
  TXlsFile workbook;
  workbook.Open(input);
  TMemoryStream text;
  workbook.Save(text, TFileFormats::Text, u',', CP_UTF8);
  heap_peak::Hold(heap_peak::MemoryStreamBlock(text.Bytes().size()));
  if (inspect) inspect(text.Bytes());
  return text.Bytes().size();
}

// The export against the CSV the statement was made from (the UTF-8 byte-order mark and
// line ends aside): the dates' style is yyyy-mm-dd, the numbers are General, so the two
// should be equal. Prints the first line that differs.
bool MatchesCsv(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string ours;
  ours.reserve(text.size());
  for (char c : text)
    if (c != '\r') ours += c;
  const std::string want = bench::StatementCsv(kRows);
  if (ours == want) return true;
  size_t line = 1, at = 0;
  while (at < ours.size() && at < want.size() && ours[at] == want[at]) line += ours[at++] == '\n' ? 1 : 0;
  const auto lineAt = [at](const std::string& s) {
    const size_t begin = s.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = begin == std::string::npos || at == 0 ? 0 : begin + 1;
    return s.substr(from, s.find('\n', from) - from);
  };
  std::cerr << "export differs from the CSV at line " << line << ":\n  ours: " << lineAt(ours)
            << "\n  CSV:  " << lineAt(want) << "\n";
  return false;
}

void BM_XlsxToText(benchmark::State& state) {
  const TFormatSettingsScope settings(bench::MonthFirstSettings());
  const fs::path& file = Package().Path;
  state.SetLabel(Writer());
  // The peak first, from a pass with the counting on (it also warms the page cache and
  // shows at once whether the file opens at all). The checks of the text stop the
  // counting: they are not the conversion's work.
  long long peak = 0, lines = 0;
  size_t textBytes = 0;
  bool matches = false;
  try {
    peak = heap_peak::PeakOf([&] {
      ConvertOnce(file, [&](std::string_view text) {
        heap_peak::counting.store(false);
        for (char c : text) lines += c == '\n' ? 1 : 0;
        matches = MatchesCsv(text);
        textBytes = text.size();
      });
    });
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("our open and export failed: ") + e.what()).c_str());
    return;
  }
  if (lines != kRows) state.SkipWithError("the export does not hold one line per row");
  for (auto _ : state) benchmark::DoNotOptimize(ConvertOnce(file));
  const double xml = static_cast<double>(SheetPart().Uncompressed);
  state.counters["cells_per_s"] =
      benchmark::Counter(static_cast<double>(kCells), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["sheet_xml_MB"] = xml / 1e6;
  state.counters["peak_per_xml"] = static_cast<double>(peak) / xml;
  state.counters["text_MB"] = static_cast<double>(textBytes) / 1e6;
  state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
  state.counters["matches_csv"] = matches ? 1 : 0;
}

// The shared body of the peer benchmarks: runs command once an iteration, checks that
// every cell was read ("<seconds> <cells> ..."), sets the peer's counters.
void TimePeer(benchmark::State& state, const std::string& command, const std::string& failure) {
  state.SetLabel(Writer());
  std::string report;
  double seconds = -1, total = 0;
  int runs = 0;
  for (auto _ : state) {
    report.clear();
    seconds = bench::RunPeer(command + " 2>&1", report);
    if (seconds < 0) break;
    state.SetIterationTime(seconds);
    total += seconds;
    ++runs;
  }
  if (seconds < 0) {
    state.SkipWithError((failure + report).c_str());
    return;
  }
  const size_t space = report.find(' ');
  const long long cells = space == std::string::npos ? 0 : std::atoll(report.c_str() + space + 1);
  if (cells != kCells) state.SkipWithError(("the peer read another number of cells: " + report).c_str());
  const double mean = total / runs;
  state.counters["cells_per_s"] = static_cast<double>(cells) / mean;
  if (gOursSeconds > 0) state.counters["times_ours"] = mean / gOursSeconds;
}

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Where npm xlsx was installed: $MORAVEX_NPM_XLSX, or the build's own npm-xlsx folder (the
// folder this program runs from).
fs::path NpmXlsxFolder() {
  const char* folder = std::getenv("MORAVEX_NPM_XLSX");
  if (folder != nullptr && *folder != '\0') return folder;
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return (error ? fs::current_path() : self.parent_path()) / "npm-xlsx";
}

void BM_NpmXlsxPeer(benchmark::State& state) {
  const fs::path modules = NpmXlsxFolder();
  if (!fs::exists(modules / "node_modules" / "xlsx" / "package.json")) {
    state.SkipWithError(("npm xlsx not found in " + (modules / "node_modules").string() +
                         ": peer skipped (run `npm install --prefix " + modules.string() +
                         " xlsx@0.18.5`, or set MORAVEX_NPM_XLSX to a folder where it is installed)")
                            .c_str());
    return;
  }
  const fs::path script = fs::path(__FILE__).parent_path() / "npm_xlsx_peer.js";
  TimePeer(state, "node " + Quoted(script) + " " + Quoted(modules) + " " + Quoted(Package().Path),
           "npm xlsx could not read the workbook (node on the PATH?): ");
}

void BM_OpenpyxlPeer(benchmark::State& state) {
  const fs::path script = fs::path(__FILE__).parent_path() / "openpyxl_peer.py";
  // Debian's openpyxl is seen by /usr/bin/python3 only; the first python3 on PATH may be another.
  TimePeer(state, "/usr/bin/python3 " + Quoted(script) + " " + Quoted(Package().Path),
           "openpyxl could not read the workbook (python3-openpyxl installed?): ");
}

// Keeps the times of the floor and of ours for the ratios (their last repetition; the
// aggregates of repeated runs, a spread among them, are no time), and adds times_floor to
// ours. Benchmarks run in the order registered: floor, ours, peers.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  // A reporter of one's own is not told of --benchmark_color: colours only on a terminal,
  // so that a saved run reads as text.
  TRatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown = runs;
    for (Run& run : shown) {
      if (run.iterations == 0 || run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const double seconds = run.GetAdjustedRealTime() / 1e3;  // reported in milliseconds
      if (run.benchmark_name().rfind("BM_InflateAndScanFloor", 0) == 0) gFloorSeconds = seconds;
      if (run.benchmark_name().rfind("BM_XlsxToText", 0) == 0) {
        gOursSeconds = seconds;
        if (gFloorSeconds > 0) run.counters["times_floor"] = seconds / gFloorSeconds;
      }
    }
    ConsoleReporter::ReportRuns(shown);
  }
};

BENCHMARK(BM_InflateAndScanFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_XlsxToText)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_NpmXlsxPeer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_OpenpyxlPeer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  try {
    benchmark::AddCustomContext("workbook", Package().Path.string() + " (" + Writer() + ")");
  } catch (const std::exception& e) {
    std::cerr << "cannot make the workbook: " << e.what() << "\n";
    return 1;
  }
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
