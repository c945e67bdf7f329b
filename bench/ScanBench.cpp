// Cost of the text road for statements of growing size: separator guess, line
// normalisation, layout detection and the scan into transactions. The statements are
// generated checking-account exports (date, description, amount, running balance).
//
// Counters: rows per second, and the process's peak resident set so far (MB); the runs go
// from small to large, so each reading is the peak of the largest statement yet.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "GeneratedStatement.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"
#include "platform/TextUtils.h"
#include "statement/CSVDetect.h"
#include "statement/CSVParser.h"
#include "statement/DateHelper.h"
#include "statement/LineBlock.h"
#include "statement/LineRoom.h"
#include "statement/ParsedTransaction.h"

namespace {

using namespace moravex;

const u16& Statement(int rows) {
  static std::map<int, u16> cache;
  auto it = cache.find(rows);
  if (it == cache.end())
    it = cache.emplace(rows, Utf8ToUtf16(bench::MakeStatement(rows, false, "\n"))).first;
  return it->second;
}

void BM_TextRoad(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const TFormatSettings fs = bench::MonthFirstSettings();
  TFormatSettingsScope scope(fs);
  TDateHelper::Reset();
  const u16& text = Statement(rows);

  int64_t kept = 0;
  for (auto _ : state) {
    TStringList lines;
    lines.SetText(text);
    const char16_t separator = GuessSeparator(lines, fs.ListSeparator);
    NormalizeLines(lines, separator);
    TrimStrings(lines);
    TCSVConfig config;
    DetectCSVConfig(lines, u"m/d/y", config);
    TParsedTransactionList transactions;
    const int count = ScanCSV(lines, config, nullptr, &transactions, {}, {}, u"bench.csv");
    benchmark::DoNotOptimize(count);
    kept = count;

    state.PauseTiming();
    // The accounts go first: they detach their transactions at once, so freeing the list
    // afterwards does not remove each transaction from its account one by one.
    TParsedAccount::ClearRegistry();
    transactions.clear();
    lines.Clear();
    state.ResumeTiming();
  }
  if (kept != rows) state.SkipWithError("not every generated row became a transaction");
  state.counters["rows_per_s"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_rss_MB"] = bench::PeakRssMB();
}

BENCHMARK(BM_TextRoad)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A statement of one line that never ends, kept in a block as a loaded file is: detection and
// the scan of a line of letters and blanks without a separator (0), of fields "ab," (1) and
// of fields "1.00," (2), range(1) million units long. Such a file gives no row or one; what
// is measured is how soon, and the peak beside the block.
void BM_EndlessLine(benchmark::State& state) {
  const u16v pieces[] = {u"lorem ipsum dolor sit amet ", u"ab,", u"1.00,"};
  const u16v piece = pieces[state.range(0)];
  const auto units = static_cast<size_t>(state.range(1)) * 1000000;
  const TFormatSettings fs = bench::MonthFirstSettings();
  TFormatSettingsScope scope(fs);
  TDateHelper::Reset();
  u16 line;
  line.reserve(units + piece.size());
  while (line.size() < units) line += piece;
  TStringList lines;
  lines.Add(std::move(line));
  const TLineBlock block(lines);
  lines.Clear();
  for (auto _ : state) {
    // As a load does: the steps decode the line into one room.
    const TLineRoom::TLoad load;
    TCSVConfig config;
    DetectCSVConfig(block, u"m/d/y", config);
    TStringList header;
    TParsedTransactionList transactions;
    benchmark::DoNotOptimize(ScanCSV(block, config, &header, &transactions, {}, {}, u"endless.csv"));
    state.PauseTiming();
    TParsedAccount::ClearRegistry();
    transactions.clear();
    state.ResumeTiming();
  }
  state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(units) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_rss_MB"] = bench::PeakRssMB();
}

BENCHMARK(BM_EndlessLine)
    ->Args({0, 10})
    ->Args({0, 50})
    ->Args({1, 16})
    ->Args({2, 26})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
