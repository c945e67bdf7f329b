// The binary workbook road as the window runs it, on a sheet as long as the format allows:
// 65,536 rows x 16 statement columns (a million cells), opened from memory and saved whole
// as delimited text into memory. The same file is read by the peer reader xlrd 1.2
// (bench/xlrd_peer.py: open with formatting information, every value read) in the same
// run, so the two times come from one machine and one moment.
//
// BM_XlsToText: our open and text export. Counters: cells per second, the heap's
//   high-water mark above what was held before the open (MB), the text's size.
// BM_XlsSaveText: the text export alone, of a workbook opened once.
// BM_XlsToTextRc4: BM_XlsToText on the same sheet encrypted with RC4 under the default
//   password (bench/Rc4StatementWorkbook.h).
// BM_Rc4Floor: the decryption's own work over a stream of that size: re-keying every 1024
//   bytes (one MD5 block and RC4 key scheduling) and RC4 over every byte, nothing else.
// BM_XlrdPeer: the peer's open and read, timed by the script itself (interpreter start
//   left out); counter times_ours: how many times our time the peer took.
//
// Run from a release build:  ./bench_XlsRoadBench
// The workbook is generated once (bench/XlsStatementWorkbook.h) and also written to a
// temporary file for the peer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GeneratedStatement.h"
#include "HeapPeak.h"
#include "PeerProcess.h"
#include "Rc4StatementWorkbook.h"
#include "XlsStatementWorkbook.h"
#include "platform/Encoding.h"
#include "platform/FormatSettings.h"
#include "platform/Stream.h"
#include "spreadsheet/api/XlsFile.h"

namespace {

using namespace moravex;
namespace fs = std::filesystem;

constexpr int kRows = 65536;  // every row a binary workbook sheet has

const std::string& Workbook() {
  static const std::string bytes = bench::StatementWorkbook(kRows);
  return bytes;
}

// The workbook as a file for the peer, removed when the program ends.
class TWorkbookFile {
 public:
  TWorkbookFile()
      : FPath(fs::temp_directory_path() / ("moravex-xls-road-" + std::to_string(::getpid()) + ".xls")) {
    std::ofstream(FPath, std::ios::binary) << Workbook();
  }
  ~TWorkbookFile() {
    std::error_code ec;
    fs::remove(FPath, ec);
  }
  const fs::path& Path() const { return FPath; }

 private:
  fs::path FPath;
};

const fs::path& WorkbookFile() {
  static const TWorkbookFile file;
  return file.Path();
}

double gOursSeconds = 0;  // the last time of BM_XlsToText, for the ratio

// The number of lines of the export (a line feed ends each row; the statement's texts hold
// none).
long long Lines(std::string_view text) {
  long long n = 0;
  for (char c : text) n += c == '\n' ? 1 : 0;
  return n;
}

// One conversion as the window runs it: the workbook opened from memory, its active sheet
// saved as delimited text, everything freed again. Returns the text's size; lines, when
// given, counts its lines (outside the timed passes: the check is not the conversion's work).
size_t ConvertOnce(const std::string& bytes, long long* lines) {
  TMemoryStream input(bytes);
  // The input's block is live throughout: counted as live from the start.
  const long long inputBlock = heap_peak::counting.load() ? heap_peak::MemoryStreamBlock(bytes.size()) : 0;
  heap_peak::Add(inputBlock);
  TXlsFile workbook;
  workbook.Open(input);
  TMemoryStream text;
  workbook.Save(text, TFileFormats::Text, u',', CP_UTF8);
  heap_peak::Hold(heap_peak::MemoryStreamBlock(text.Bytes().size()));
  heap_peak::Add(-inputBlock);
  if (lines != nullptr) *lines = Lines(text.Bytes());
  return text.Bytes().size();
}

void BM_XlsToText(benchmark::State& state) {
  const TFormatSettingsScope settings(bench::MonthFirstSettings());
  const std::string& bytes = Workbook();
  size_t textBytes = 0;
  long long lines = 0;
  for (auto _ : state) textBytes = ConvertOnce(bytes, nullptr);
  // The peak, from one more pass with the counting on. The input's copy in memory is
  // counted; the window reads a file stream instead, so its peak is lower by about the
  // file's size.
  const long long peak = heap_peak::PeakOf([&] { ConvertOnce(bytes, &lines); });
  if (lines != kRows) state.SkipWithError("the export does not hold one line per row");
  state.counters["cells_per_s"] = benchmark::Counter(static_cast<double>(kRows) * bench::kStatementColumns,
                                                      benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["text_MB"] = static_cast<double>(textBytes) / 1e6;
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}

// The text export alone: the workbook opened once, outside the timing, and its active
// sheet saved as delimited text into memory at every pass.
void BM_XlsSaveText(benchmark::State& state) {
  const TFormatSettingsScope settings(bench::MonthFirstSettings());
  TMemoryStream input(Workbook());
  TXlsFile workbook;
  workbook.Open(input);
  size_t textBytes = 0;
  for (auto _ : state) {
    TMemoryStream text;
    workbook.Save(text, TFileFormats::Text, u',', CP_UTF8);
    textBytes = text.Bytes().size();
  }
  state.counters["cells_per_s"] = benchmark::Counter(static_cast<double>(kRows) * bench::kStatementColumns,
                                                      benchmark::Counter::kIsIterationInvariantRate);
  state.counters["text_MB"] = static_cast<double>(textBytes) / 1e6;
}

const std::string& Rc4Workbook() {
  static const std::string bytes = bench::Rc4StatementWorkbook(kRows);
  return bytes;
}

void BM_XlsToTextRc4(benchmark::State& state) {
  const TFormatSettingsScope settings(bench::MonthFirstSettings());
  const std::string& bytes = Rc4Workbook();
  long long lines = 0;
  for (auto _ : state) ConvertOnce(bytes, nullptr);
  ConvertOnce(bytes, &lines);
  if (lines != kRows) state.SkipWithError("the encrypted workbook does not export one line per row");
  state.counters["cells_per_s"] = benchmark::Counter(static_cast<double>(kRows) * bench::kStatementColumns,
                                                      benchmark::Counter::kIsIterationInvariantRate);
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}

void BM_Rc4Floor(benchmark::State& state) {
  const size_t size = Rc4Workbook().size();
  std::string stream(size, '\0');
  const TMd5Digest digest = TStandardEncryption::CalcDigest(u"", bench::Rc4Salt());
  for (auto _ : state) {
    bench::Rc4Apply(digest, reinterpret_cast<uint8_t*>(stream.data()), 0, stream.size());
    benchmark::DoNotOptimize(stream.data());
  }
  state.counters["MB_per_s"] =
      benchmark::Counter(static_cast<double>(size) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// xlrd on the same file.
void BM_XlrdPeer(benchmark::State& state) {
  bench::TimeXlrdPeer(state, WorkbookFile(), static_cast<long long>(kRows) * bench::kStatementColumns, gOursSeconds);
}

// Keeps the time of BM_XlsToText for the ratio (its last repetition; the aggregates of
// repeated runs, a spread among them, are no time); benchmark runs BM_XlsToText first.
class TOursTimeReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.benchmark_name().rfind("BM_XlsToText", 0) == 0 && run.iterations > 0 && !run.error_occurred &&
          run.run_type == Run::RT_Iteration)
        gOursSeconds = run.GetAdjustedRealTime() / 1e3;  // reported in milliseconds
    ConsoleReporter::ReportRuns(runs);
  }
};

BENCHMARK(BM_XlsToText)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_XlsSaveText)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_XlsToTextRc4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Rc4Floor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_XlrdPeer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TOursTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
