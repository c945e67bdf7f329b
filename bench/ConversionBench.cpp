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
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"
#include "statement/DateHelper.h"
#include "statement/OFXParser.h"
#include "statement/ParsedTransaction.h"
#include "statement/StatementConverter.h"

namespace {

using namespace moravex;
namespace fs = std::filesystem;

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
std::string MakeStatement(int rows) {
  std::string s = "Date,Description,Check Number,Amount,Balance\r\n";
  s.reserve(static_cast<size_t>(rows) * 75);
  uint32_t seed = 20240101;
  int64_t balance = 250000;
  for (int i = 0; i < rows; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const int month = 1 + (i / 2000) % 12;
    const int day = 1 + (i / 70) % 28;
    const int year = 2015 + (i / 24000) % 10;
    std::string merchant = kMerchants[(seed >> 8) % (sizeof(kMerchants) / sizeof(kMerchants[0]))];
    std::string check;
    const size_t mark = merchant.find('%');
    if (mark != std::string::npos) {
      const std::string number = std::to_string(1000 + (seed >> 12) % 9000);
      merchant.replace(mark, 1, number);
      if (merchant.rfind("CHECK", 0) == 0) check = number;
    }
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
    s += check;
    s += ',';
    s += Cents(cents);
    s += ',';
    s += Cents(balance);
    s += "\r\n";
  }
  return s;
}

// The folder of the generated statements and outputs, removed when the program ends.
class TBenchFolder {
 public:
  TBenchFolder()
      : FPath(fs::temp_directory_path() / ("moravex-conversion-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(FPath);
  }
  ~TBenchFolder() {
    std::error_code ec;
    fs::remove_all(FPath, ec);
  }
  const fs::path& Path() const { return FPath; }

 private:
  fs::path FPath;
};

const fs::path& Folder() {
  static const TBenchFolder folder;
  return folder.Path();
}

// The statement file of `rows` lines, written on first use.
u16 StatementFile(int rows) {
  static std::map<int, u16> files;
  auto it = files.find(rows);
  if (it == files.end()) {
    const fs::path path = Folder() / ("statement-" + std::to_string(rows) + ".csv");
    WriteFileAtomic(path, MakeStatement(rows));
    it = files.emplace(rows, U(path.string())).first;
  }
  return it->second;
}

double PeakRssMB() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in kB on Linux
}

// A user with month-first dates and a decimal point; the clock is fixed so every run writes
// the same file.
class TBenchEnvironment {
 public:
  TBenchEnvironment() : FScope(Settings()) {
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
  static TFormatSettings Settings() {
    TFormatSettings fs = TFormatSettings::Invariant();
    fs.ListSeparator = u',';
    fs.ShortDateFormat = u"M/d/yyyy";
    return fs;
  }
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
  state.counters["peak_rss_MB"] = PeakRssMB();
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
  state.counters["peak_rss_MB"] = PeakRssMB();
  Unload(converter);
}

BENCHMARK(BM_ConversionRoad)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveQFX)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
