// Cost of the text road for statements of growing size: separator guess, line
// normalisation, layout detection and the scan into transactions. The statements are
// generated checking-account exports (date, description, amount, running balance).
//
// Counters: rows per second, and the process's peak resident set so far (MB); the runs go
// from small to large, so each reading is the peak of the largest statement yet.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/FormatSettings.h"
#include "platform/StringList.h"
#include "platform/TextUtils.h"
#include "statement/CSVDetect.h"
#include "statement/CSVParser.h"
#include "statement/DateHelper.h"
#include "statement/ParsedTransaction.h"

namespace {

using namespace moravex;

const char* const kMerchants[] = {
    "POS PURCHASE MAPLE STREET GROCERY #%",
    "ACH DEBIT RIVERTON ELECTRIC CO",
    "PAYROLL DEPOSIT NORTHWIND LOGISTICS",
    "CHECK %",
    "ATM WITHDRAWAL 5TH AVE BRANCH",
    "ONLINE TRANSFER TO SAVINGS XXXX5530",
    "DEBIT CARD PURCHASE CORNER HARDWARE",
    "ZELLE FROM MARISOL VEGA",
    "RECURRING PAYMENT HOLLOWAY GYM",
    "\"BRIGHTWAY BOOKS, INC.\"",
    "INTEREST PAYMENT",
    "MONTHLY SERVICE FEE",
    "CARD 7731 LAKESIDE DINER SPRINGFIELD",
    "MOBILE DEPOSIT REF %",
    "BILL PAY CITY WATER DEPT ACCT %",
    "PURCHASE RETURN CEDAR PHARMACY",
};

void AppendTwoDigits(std::string& s, int v) {
  s += static_cast<char>('0' + v / 10 % 10);
  s += static_cast<char>('0' + v % 10);
}

std::string Cents(int64_t cents) {
  std::string s;
  if (cents < 0) {
    s += '-';
    cents = -cents;
  }
  s += std::to_string(cents / 100);
  s += '.';
  AppendTwoDigits(s, static_cast<int>(cents % 100));
  return s;
}

// A deterministic statement of `rows` lines under a header line.
u16 MakeStatement(int rows) {
  std::string s = "Date,Description,Amount,Balance\n";
  s.reserve(static_cast<size_t>(rows) * 70);
  uint32_t seed = 20240101;
  int64_t balance = 250000;
  for (int i = 0; i < rows; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const int month = 1 + (i / 2000) % 12;
    const int day = 1 + (i / 70) % 28;
    const int year = 2015 + (i / 24000) % 10;
    std::string merchant = kMerchants[(seed >> 8) % (sizeof(kMerchants) / sizeof(kMerchants[0]))];
    const size_t mark = merchant.find('%');
    if (mark != std::string::npos)
      merchant.replace(mark, 1, std::to_string(1000 + (seed >> 12) % 9000));
    int64_t cents = static_cast<int64_t>((seed >> 4) % 25000) + 1;
    if ((seed >> 20) % 5 != 0) cents = -cents;  // most lines are money out
    balance += cents;
    AppendTwoDigits(s, month);
    s += '/';
    AppendTwoDigits(s, day);
    s += '/';
    s += std::to_string(year);
    s += ',';
    s += merchant;
    s += ',';
    s += Cents(cents);
    s += ',';
    s += Cents(balance);
    s += '\n';
  }
  return Utf8ToUtf16(s);
}

const u16& Statement(int rows) {
  static std::map<int, u16> cache;
  auto it = cache.find(rows);
  if (it == cache.end()) it = cache.emplace(rows, MakeStatement(rows)).first;
  return it->second;
}

double PeakRssMB() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in kB on Linux
}

void BM_TextRoad(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  TFormatSettings fs = TFormatSettings::Invariant();
  fs.ListSeparator = u',';
  fs.ShortDateFormat = u"M/d/yyyy";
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
  state.counters["peak_rss_MB"] = PeakRssMB();
}

BENCHMARK(BM_TextRoad)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
