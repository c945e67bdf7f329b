// Cost of one whole conversion as the main window runs it: the statement file read and
// decoded, its lines prepared, the layout detected, the rows scanned, payees and memos
// filled, and the QFX file built, encoded and written. The statements are generated
// checking-account exports (date, description, check number, amount, running balance)
// written once to a temporary folder as UTF-8.
//
// BM_ConversionRoad times load and save together; BM_SaveQFX times the save alone on a
// statement loaded beforehand, so the load is the difference.
//
// Counters: rows per second, and the process's peak resident set so far (MB); within each
// benchmark the runs go from small to large, so a reading is the peak of the largest
// statement yet. For the peak of one size alone, run one size in its own process, e.g.
//   /usr/bin/time -v ./bench_ConversionBench --benchmark_filter='ConversionRoad/1000000'
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>

#include "GeneratedStatement.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/File.h"
#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"
#include "statement/DateHelper.h"
#include "statement/OFXParser.h"
#include "statement/ParsedTransaction.h"
#include "statement/StatementConverter.h"
#include "tests/TestFolders.h"

namespace {

using namespace moravex;
namespace fs = std::filesystem;

// The folder of the generated statements and outputs, removed when the program ends.
const fs::path& Folder() {
  static const moravex::testing::TTempFolder folder("moravex-conversion-bench");
  return folder.Path();
}

// The statement file of `rows` lines, written on first use.
u16 StatementFile(int rows) {
  static std::map<int, u16> files;
  auto it = files.find(rows);
  if (it == files.end()) {
    const fs::path path = Folder() / ("statement-" + std::to_string(rows) + ".csv");
    WriteFileAtomic(path, bench::MakeStatement(rows, true, "\r\n"));
    it = files.emplace(rows, U(path.string())).first;
  }
  return it->second;
}

// A user with month-first dates and a decimal point; the clock is fixed so every run writes
// the same file.
class TBenchEnvironment {
 public:
  TBenchEnvironment() : FScope(bench::MonthFirstSettings()) {
    SetFixedClock(TFixedClock{EncodeDate(2026, 3, 15) + 0.4, -300});
    TDateHelper::Reset();
    TOFXParser::ResetSettings();
  }
  ~TBenchEnvironment() {
    TParsedAccount::ClearRegistry();
    SetFixedClock(std::nullopt);
    TDateHelper::Reset();
  }

 private:
  TFormatSettingsScope FScope;
};

TQFXSaveOptions SaveOptions() {
  TQFXSaveOptions options;
  options.Encoding = u"Western (ANSI)";
  options.INTUBID = u"3000";
  options.DeterministicReferences = true;
  return options;
}

// Frees what one run loaded. The accounts go first: they detach their transactions at
// once, so freeing the list afterwards does not remove each one from its account.
void Unload(TStatementConverter& converter) {
  TParsedAccount::ClearRegistry();
  converter.ClearTransactions();
}

void BM_ConversionRoad(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const TBenchEnvironment environment;
  const u16 input = StatementFile(rows);
  const u16 output = U((Folder() / "out.QFX").string());
  const TQFXSaveOptions options = SaveOptions();

  int loaded = 0;
  bool saved = true;
  for (auto _ : state) {
    TStatementConverter converter;
    loaded = converter.ShowCSVFile(input, TLoadOptions{});
    saved = converter.SaveOFXFile(output, options).Saved && saved;
    state.PauseTiming();
    Unload(converter);
    state.ResumeTiming();
  }
  if (loaded != rows) state.SkipWithError("not every generated row became a transaction");
  if (!saved) state.SkipWithError("the QFX file could not be written");
  state.counters["rows_per_s"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_rss_MB"] = bench::PeakRssMB();
  state.counters["qfx_MB"] = static_cast<double>(fs::file_size(Folder() / "out.QFX")) / 1e6;
}

void BM_SaveQFX(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const TBenchEnvironment environment;
  const u16 output = U((Folder() / "save.QFX").string());
  const TQFXSaveOptions options = SaveOptions();
  TStatementConverter converter;
  if (converter.ShowCSVFile(StatementFile(rows), TLoadOptions{}) != rows) {
    state.SkipWithError("not every generated row became a transaction");
    return;
  }
  bool saved = true;
  for (auto _ : state) saved = converter.SaveOFXFile(output, options).Saved && saved;
  if (!saved) state.SkipWithError("the QFX file could not be written");
  state.counters["rows_per_s"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_rss_MB"] = bench::PeakRssMB();
  Unload(converter);
}

BENCHMARK(BM_ConversionRoad)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveQFX)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
