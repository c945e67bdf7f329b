// The binary road on the two older layouts it opens: a 16,000 x 10 statement sheet
// (bench/OlderStatementWorkbook.h) as an Excel 5 workbook (a "Book" stream in a compound file)
// and as an Excel 2 worksheet (a bare record stream), each opened from memory and saved whole
// as delimited text into memory, as the window runs it. The same files are read by the peer
// reader xlrd 1.2 (bench/xlrd_peer.py: open with formatting information, every value read) in
// the same run, so the times come from one machine and one moment.
//
// BM_Biff5ToText, BM_Biff2ToText: our open and text export. Counters: cells per second, the
//   text's and the file's size.
// BM_XlrdBiff5, BM_XlrdBiff2: the peer's open and read of the same file, timed by the script
//   itself (interpreter start left out); counter times_ours: how many times our time of that
//   file the peer took.
//
// Run from a release build:  ./bench_OlderRoadBench
// Each file is generated once and also written to a temporary file for the peer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "GeneratedStatement.h"
#include "OlderStatementWorkbook.h"
#include "PeerProcess.h"
#include "SheetTextOf.h"
#include "platform/Encoding.h"
#include "platform/FormatSettings.h"
#include "platform/Stream.h"
#include "spreadsheet/api/XlsFile.h"

namespace {

using namespace moravex;
namespace fs = std::filesystem;

constexpr int kRows = 16000;  // below the 16,384 rows of an Excel 5 sheet
constexpr double kCells = static_cast<double>(kRows) * bench::kOlderStatementColumns;

enum TLayout { kBiff5 = 5, kBiff2 = 2 };

const std::string& Workbook(TLayout layout) {
  static const std::string biff5 = bench::Biff5StatementWorkbook(kRows);
  static const std::string biff2 = bench::Biff2StatementWorksheet(kRows);
  return layout == kBiff5 ? biff5 : biff2;
}

// A file for the peer, removed when the program ends.
class TWorkbookFile {
 public:
  explicit TWorkbookFile(TLayout layout)
      : FPath(fs::temp_directory_path() / ("moravex-older-road-" + std::to_string(::getpid()) + "-biff" +
                                           std::to_string(static_cast<int>(layout)) + ".xls")) {
    std::ofstream(FPath, std::ios::binary) << Workbook(layout);
  }
  ~TWorkbookFile() {
    std::error_code ec;
    fs::remove(FPath, ec);
  }
  const fs::path& Path() const { return FPath; }

 private:
  fs::path FPath;
};

const fs::path& WorkbookFile(TLayout layout) {
  static const TWorkbookFile biff5(kBiff5), biff2(kBiff2);
  return layout == kBiff5 ? biff5.Path() : biff2.Path();
}

std::map<TLayout, double> gOursSeconds;  // the last time of each of ours, for the ratio

void BM_ToText(benchmark::State& state, TLayout layout) {
  const TFormatSettingsScope settings(bench::MonthFirstSettings());
  const std::string& bytes = Workbook(layout);
  size_t textBytes = 0;
  for (auto _ : state) textBytes = bench::SheetTextOf(bytes).size();
  // Outside the timing: one line per row, so a file the reader stopped short in fails here.
  const std::string text = bench::SheetTextOf(bytes);
  long long lines = 0;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  if (lines != kRows) state.SkipWithError("the export does not hold one line per row");
  state.counters["cells_per_s"] = benchmark::Counter(kCells, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["text_MB"] = static_cast<double>(textBytes) / 1e6;
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}

void BM_Xlrd(benchmark::State& state, TLayout layout) {
  bench::TimeXlrdPeer(state, WorkbookFile(layout), static_cast<long long>(kCells), gOursSeconds[layout]);
}

// Keeps the time of each of ours for the ratio (its last plain run; benchmark runs ours first).
class TOursTimeReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.iterations == 0 || run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const std::string name = run.benchmark_name();
      if (name.rfind("BM_ToText/biff5", 0) == 0) gOursSeconds[kBiff5] = run.GetAdjustedRealTime() / 1e3;
      if (name.rfind("BM_ToText/biff2", 0) == 0) gOursSeconds[kBiff2] = run.GetAdjustedRealTime() / 1e3;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

BENCHMARK_CAPTURE(BM_ToText, biff5, kBiff5)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(BM_ToText, biff2, kBiff2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Xlrd, biff5, kBiff5)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Xlrd, biff2, kBiff2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TOursTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
