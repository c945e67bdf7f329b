// Cost of the per-field recognisers that the scan runs on every field of every row (date
// and amount typing, keyword matching), of the payee clean-up run once per transaction,
// of building and freeing long transaction lists, and of filling the security registry.
//
// Counters: calls (or transactions) per second; for the list benchmarks also the size of
// one transaction object and the process's peak resident set so far (MB).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"
#include "statement/AmountHelper.h"
#include "statement/DateHelper.h"
#include "statement/MatchHelper.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParserCommons.h"

namespace {

using namespace moravex;

// The settings every benchmark runs under: a US machine, month-day-year dates.
struct TBenchSettings {
  TFormatSettings fs = [] {
    TFormatSettings f = TFormatSettings::Invariant();
    f.ListSeparator = u',';
    f.ShortDateFormat = u"M/d/yyyy";
    return f;
  }();
  TFormatSettingsScope scope{fs};
  TBenchSettings() { TDateHelper::Reset(); }
};

double PeakRssMB() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Texts of the kinds a statement's fields hold. The first ones are dates; the rest are
// what the date test sees far more often: amounts, payees and other words.
const char16_t* const kFieldTexts[] = {
    u"12/31/2020",
    u"2020-12-31",
    u"31.12.2020",
    u"15 Jan 2021",
    u"Tuesday, March 5, 2024",
    u"20201231",
    u"-1,234.56",
    u"250000.00",
    u"POS PURCHASE MAPLE STREET GROCERY #1234",
    u"ZELLE FROM MARISOL VEGA",
    u"Description",
};
constexpr int kFieldTextCount = sizeof(kFieldTexts) / sizeof(kFieldTexts[0]);

void BM_ConvertDate(benchmark::State& state) {
  TBenchSettings settings;
  const u16v text = kFieldTexts[state.range(0)];
  state.SetLabel(Utf16ToUtf8(text));
  for (auto _ : state) {
    TDate d = 0;
    benchmark::DoNotOptimize(TDateHelper::ConvertDate(text, d, u"m/d/y", 0));
    benchmark::DoNotOptimize(d);
  }
  state.counters["calls_per_s"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ConvertDate)->DenseRange(0, kFieldTextCount - 1);

void BM_TryConvertAmount(benchmark::State& state) {
  TBenchSettings settings;
  const u16v text = kFieldTexts[state.range(0)];
  state.SetLabel(Utf16ToUtf8(text));
  for (auto _ : state) {
    double x = 0;
    benchmark::DoNotOptimize(TAmountHelper::TryConvertAmount(text, x, false));
    benchmark::DoNotOptimize(x);
  }
  state.counters["calls_per_s"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TryConvertAmount)->Arg(6)->Arg(7)->Arg(0)->Arg(8)->Arg(10);

void BM_IsThisAmount(benchmark::State& state) {
  TBenchSettings settings;
  const u16v text = kFieldTexts[state.range(0)];
  state.SetLabel(Utf16ToUtf8(text));
  for (auto _ : state) benchmark::DoNotOptimize(TAmountHelper::isThisAmount(text));
  state.counters["calls_per_s"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_IsThisAmount)->Arg(6)->Arg(8);

// A phrase table of the size the layout detection uses for its header words.
constexpr char16_t kPhrases[] =
    u"\"DATE\",\"POSTED\",\"TRANSACTION DATE\",\"DESCRIPTION\",\"MEMO\",\"PAYEE\",\"AMOUNT\","
    u"\"DEBIT\",\"CREDIT\",\"BALANCE\",\"CHECK\",\"REFERENCE\",\"CATEGORY\",\"TYPE\","
    u"\"WITHDRAWAL\",\"DEPOSIT\",\"NARRATIVE\",\"DETAILS\",\"VALUE DATE\",\"BOOKING DATE\"";

void BM_Match(benchmark::State& state) {
  TBenchSettings settings;
  const u16v text = kFieldTexts[state.range(0)];
  const u16v phrases = kPhrases;
  const bool startWith = state.range(1) != 0;
  state.SetLabel(Utf16ToUtf8(text) + (startWith ? " (starts with)" : " (contains)"));
  for (auto _ : state)
    benchmark::DoNotOptimize(TMatchHelper::Match(text, phrases, false, startWith));
  state.counters["calls_per_s"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Match)
    ->Args({8, 1})
    ->Args({10, 1})
    ->Args({6, 1})
    ->Args({8, 0})
    ->Args({10, 0});

const char16_t* const kMemos[] = {
    u"POS PURCHASE MAPLE STREET GROCERY #4821",
    u"ACH DEBIT RIVERTON ELECTRIC CO",
    u"DEBIT CARD PURCHASE CORNER HARDWARE",
    u"ONLINE TRANSFER TO SAVINGS XXXX5530",
    u"CARD 7731 LAKESIDE DINER SPRINGFIELD 03/02/2024",
    u"MOBILE DEPOSIT REF 5521",
};

void BM_CleanupPayee(benchmark::State& state) {
  TBenchSettings settings;
  size_t i = 0;
  for (auto _ : state) {
    u16 payee;
    CleanupPayee(kMemos[i], payee);
    benchmark::DoNotOptimize(payee);
    i = (i + 1) % (sizeof(kMemos) / sizeof(kMemos[0]));
  }
  state.counters["calls_per_s"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CleanupPayee);

// A transaction as the scan fills it for a checking-account line.
std::unique_ptr<TParsedTransaction> TypicalTransaction(int i, TParsedAccount* account) {
  auto t = std::make_unique<TParsedTransaction>();
  t->SetRawDate(u"12/31/2020");
  t->SetDate(44196 + (i % 365));
  t->SetAmount(-12.34 - i % 100);
  t->SetRawMemo(u"POS PURCHASE MAPLE STREET GROCERY #4821");
  t->SetMemo(t->RawMemo());
  t->SetPayee(u"MAPLE STREET GROCERY");
  t->SetBalance(1000 + i);
  t->SetRow(i + 1);
  if (account) account->AddTransaction(t.get());
  return t;
}

// Freeing a long list while its account is alive, as the window does when it clears its
// grid. Arg 1 frees from the front (the list's own order), arg 0 from the back.
void BM_FreeTransactions(benchmark::State& state) {
  TBenchSettings settings;
  const int n = static_cast<int>(state.range(0));
  const bool fromFront = state.range(1) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    TParsedAccount* account = TParsedAccount::Create(u"bench.csv");
    TParsedTransactionList list;
    list.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) list.push_back(TypicalTransaction(i, account));
    state.ResumeTiming();
    if (fromFront) {
      list.clear();
    } else {
      while (!list.empty()) list.pop_back();
    }
    benchmark::DoNotOptimize(account->MinDate());
    state.PauseTiming();
    TParsedAccount::ClearRegistry();
    state.ResumeTiming();
  }
  state.counters["transactions_per_s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FreeTransactions)
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// Building a long list of typical transactions: time, object size and peak memory (the
// process's peak so far: run this one alone, --benchmark_filter=Build, for one list's).
void BM_BuildTransactions(benchmark::State& state) {
  TBenchSettings settings;
  const int n = static_cast<int>(state.range(0));
  TParsedAccount* account = TParsedAccount::Create(u"bench.csv");
  for (auto _ : state) {
    TParsedTransactionList list;
    list.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) list.push_back(TypicalTransaction(i, account));
    benchmark::DoNotOptimize(list.data());
    state.counters["peak_rss_MB"] = PeakRssMB();
    state.PauseTiming();
    TParsedAccount::ClearRegistry();  // detaches all at once
    list.clear();
    account = TParsedAccount::Create(u"bench.csv");
    state.ResumeTiming();
  }
  TParsedAccount::ClearRegistry();
  state.counters["transactions_per_s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["object_bytes"] = static_cast<double>(sizeof(TParsedTransaction));
}
BENCHMARK(BM_BuildTransactions)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// Filling the security registry as a security list of N entries in an OFX file does: one
// lookup and one insertion each. The cost per security should stay flat as N grows.
void BM_RegisterSecurities(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<u16> ids;
  for (int i = 0; i < n; ++i) ids.push_back(IntToStr(100000000 + i));
  for (auto _ : state) {
    for (const u16& id : ids) RegisterSecurityLookup(id, u"CUSIP", u"Security", u"T");
    state.PauseTiming();
    ClearSecurities();
    state.ResumeTiming();
  }
  state.counters["securities/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate);
  state.SetComplexityN(n);
}
BENCHMARK(BM_RegisterSecurities)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();

}  // namespace

BENCHMARK_MAIN();
