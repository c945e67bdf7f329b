// A small statement package whose sheet repeats one setting a million times, each damaged or
// each sound: the pieces of a selection's list (sqref), and manual row breaks. A damaged
// piece is left out and a damaged break id reads as no break, so the damaged file does no
// more than the sound one; the two should cost alike. The pieces and ids vary as a real
// file's would: cells and ranges of every width, damaged in every way a writer damages them.
//
// BM_RepeatedSetting/<what>/<damaged>: open from memory and the text export; what is 0 for
//   the selection's pieces, 1 for the row breaks; damaged 0 is the control (sound pieces,
//   the same count and nearly the same bytes). Counters: the package's size (KB), the
//   sheet part's size (MB) and the count of pieces.
//
// Run from a release build:  ./bench_XlsxDamagedSettingsBench
#include <benchmark/benchmark.h>

#include <string>

#include "SheetTextOf.h"
#include "XlsxStatementWorkbook.h"
#include "platform/FormatSettings.h"

namespace {

using namespace moravex;

constexpr int kRows = 100;
constexpr int kPieces = 1000000;

// Column letters of the 0-based column.
std::string Column(int col) {
  std::string letters;
  for (int c = col + 1; c > 0; c = (c - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters;
}

// The k-th piece of a selection's list: a cell or a range somewhere on the sheet.
std::string SoundPiece(int k) {
  const int row = 1 + (k * 7919) % 1048576;
  const std::string cell = Column((k * 31) % 16384) + std::to_string(row);
  if (k % 3 != 0) return cell;
  return cell + ":" + Column((k * 31) % 16384 + k % 5) + std::to_string(row + k % 9);
}

// The k-th damaged piece: row 0, past the last row or column, reversed pieces of text,
// a sheet name, a third corner, no reference at all.
std::string DamagedPiece(int k) {
  const std::string col = Column((k * 31) % 16384);
  switch (k % 8) {
    case 0:
      return col + "0";
    case 1:
      return col + "1048577";
    case 2:
      return "XFE" + std::to_string(1 + k % 1000);
    case 3:
      return std::to_string(1 + k % 1000) + col;
    case 4:
      return "S!" + col + "1";
    case 5:
      return col + "1:" + col + "2:" + col + "3";
    case 6:
      return col + "0:" + col + "9";
    default:
      return "#REF!";
  }
}

std::string Selection(bool damaged) {
  std::string sqref;
  sqref.reserve(static_cast<size_t>(kPieces) * 9);
  for (int k = 0; k < kPieces; ++k) {
    if (k > 0) sqref += ' ';
    sqref += damaged ? DamagedPiece(k) : SoundPiece(k);
  }
  return "<sheetViews><sheetView workbookViewId=\"0\"><selection activeCell=\"A1\" sqref=\"" + sqref +
         "\"/></sheetView></sheetViews>";
}

// Manual row breaks; a damaged id is no number (or one that overflows).
std::string RowBreaks(bool damaged) {
  std::string xml = "<rowBreaks count=\"" + std::to_string(kPieces) + "\" manualBreakCount=\"" +
                    std::to_string(kPieces) + "\">";
  const char* const bad[] = {"x", "1e", "99999999999", "--", "0z", "1.", "7 ", "#"};
  for (int k = 0; k < kPieces; ++k) {
    const std::string id =
        damaged ? bad[k % 8] + std::to_string(k % 100) : std::to_string(1 + (k * 7919) % 1048576);
    xml += "<brk id=\"" + id + "\" max=\"16383\" man=\"1\"/>";
  }
  return xml + "</rowBreaks>";
}

void BM_RepeatedSetting(benchmark::State& state) {
  const TFormatSettingsScope settings(bench::MonthFirstSettings());
  const bool damaged = state.range(1) != 0;
  // The reader takes a worksheet's elements in any order, so each goes after the cells.
  const std::string tail = state.range(0) == 0 ? Selection(damaged) : RowBreaks(damaged);
  const std::string package = bench::OwnStatementPackage(kRows, tail);
  for (auto _ : state) benchmark::DoNotOptimize(bench::SheetTextOf(package).size());
  state.counters["file_KB"] = static_cast<double>(package.size()) / 1e3;
  state.counters["setting_MB"] = static_cast<double>(tail.size()) / 1e6;
  state.counters["pieces"] = kPieces;
}

BENCHMARK(BM_RepeatedSetting)
    ->ArgNames({"what", "damaged"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace
BENCHMARK_MAIN();
