// Cost of saving a statement whose bank references are long (250 to 300 characters, as some
// banks write a transfer's whole end-to-end reference) as QFX under "Japanese" output (code
// page 932), beside the same save under "UTF8" output, the control: every FITID is cut to the
// 255 bytes a reader keeps, and the cut must cost the same whichever page measures it.
//
// The statement: 20,000 lines of date, description, reference and amount, loaded once; one
// line in 25 repeats an earlier line's reference (an invoice paid in parts), so that some
// references get suffixes. Two kinds of references: ASCII letters, digits and separators
// (nearly every bank), and Japanese text (kanji, kana, full-width and half-width letters,
// ASCII digits, and now and then a letter the Japanese page cannot write).
//
// BM_SaveLongReferences/<letters>/<page>: letters 0 ASCII, 1 Japanese; page 932 or 65001.
// Timed in CPU time: the file is written to disk at each save, and the disk's wait is the
// same for both pages and varies from run to run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "GeneratedStatement.h"
#include "platform/Clock.h"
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

constexpr int kLines = 20000;

// A next number of a fixed sequence: every run writes the same statement.
uint32_t Next(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

// An ASCII reference of 250 to 300 characters: segments of capitals and digits between the
// separators banks use.
std::string AsciiReference(uint32_t& seed) {
  static const char kLetters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ0123456789";
  static const char kSeparators[] = "/-.:";
  const size_t length = 250 + Next(seed) % 51;
  std::string s;
  while (s.size() < length) {
    const size_t segment = 4 + Next(seed) % 12;
    for (size_t i = 0; i < segment && s.size() < length; ++i) s += kLetters[Next(seed) % (sizeof(kLetters) - 1)];
    if (s.size() < length) s += kSeparators[Next(seed) % (sizeof(kSeparators) - 1)];
  }
  return s;
}

// A Japanese reference of 250 to 300 characters, in UTF-8.
std::string JapaneseReference(uint32_t& seed) {
  // Kanji, hiragana, katakana, full-width digits, half-width katakana; and "é", which the
  // Japanese page writes as "?".
  static const char* const kPieces[] = {
      "\xE6\x9D\xB1\xE4\xBA\xAC",          // 東京
      "\xE6\x8C\xAF\xE8\xBE\xBC",          // 振込
      "\xE3\x81\x8B\xE3\x82\x89",          // から
      "\xE3\x82\xAB\xE3\x83\xBC\xE3\x83\x89",  // カード
      "\xEF\xBC\x91\xEF\xBC\x92",          // １２
      "\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBD\xB2",  // ｶﾞｲ
      "\xE6\x94\xAF\xE5\xBA\x97",          // 支店
      "-",
      "0420",
      "\xC3\xA9",  // é
  };
  constexpr size_t kCount = sizeof(kPieces) / sizeof(kPieces[0]);
  const size_t length = 250 + Next(seed) % 51;
  u16 s;
  while (s.size() < length) {
    // "é" comes once in some forty pieces.
    size_t piece = Next(seed) % (kCount * 4);
    piece = piece < kCount * 4 - 1 ? piece % (kCount - 1) : kCount - 1;
    s += Utf8ToUtf16(kPieces[piece]);
  }
  s.resize(length);
  return Utf16ToUtf8(s);
}

std::string Statement(bool japanese) {
  std::string s = "Date,Description,Reference,Amount\r\n";
  uint32_t seed = japanese ? 932 : 65001;
  std::vector<std::string> references;
  for (int i = 0; i < kLines; ++i) {
    const uint32_t pick = Next(seed);
    if (!references.empty() && pick % 25 == 0)
      references.push_back(references[pick / 25 % references.size()]);
    else
      references.push_back(japanese ? JapaneseReference(seed) : AsciiReference(seed));
    bench::AppendTwoDigits(s, 1 + i / 2000 % 12);
    s += '/';
    bench::AppendTwoDigits(s, 1 + i / 70 % 28);
    s += "/2024,";
    s += bench::kMerchants[pick % (sizeof(bench::kMerchants) / sizeof(bench::kMerchants[0]))];
    s += ',';
    s += references.back();
    s += ',';
    s += bench::Cents(-static_cast<int64_t>(pick % 25000) - 1);
    s += "\r\n";
  }
  return s;
}

void BM_SaveLongReferences(benchmark::State& state) {
  // The run's statements and outputs, removed when the program ends.
  static const moravex::testing::TTempFolder folder("moravex-long-reference-bench");
  const bool japanese = state.range(0) != 0;
  const bool page932 = state.range(1) == 932;
  const TFormatSettingsScope scope(bench::MonthFirstSettings());
  SetFixedClock(TFixedClock{EncodeDate(2026, 3, 15) + 0.4, -300});
  TDateHelper::Reset();
  TOFXParser::ResetSettings();

  const fs::path input = folder.Path() / (japanese ? "japanese.csv" : "ascii.csv");
  WriteFileAtomic(input, Statement(japanese));
  TStatementConverter converter;
  if (converter.ShowCSVFile(U(input.string()), TLoadOptions{}) != kLines) {
    state.SkipWithError("not every generated line became a transaction");
    return;
  }
  TQFXSaveOptions options;
  options.Encoding = page932 ? u"Japanese" : u"UTF8";
  options.INTUBID = u"3000";
  options.DeterministicReferences = true;
  const u16 output = U((folder.Path() / "out.qfx").string());
  bool saved = true;
  for (auto _ : state) saved = converter.SaveOFXFile(output, options).Saved && saved;
  if (!saved) state.SkipWithError("the QFX file could not be written");
  state.counters["lines_per_s"] =
      benchmark::Counter(static_cast<double>(kLines), benchmark::Counter::kIsIterationInvariantRate);
  TParsedAccount::ClearRegistry();
  converter.ClearTransactions();
  SetFixedClock(std::nullopt);
  TDateHelper::Reset();
}

BENCHMARK(BM_SaveLongReferences)
    ->ArgsProduct({{0, 1}, {65001, 932}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
