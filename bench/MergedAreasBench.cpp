// Opening time against the number of merged areas and page breaks a sheet holds: both must
// grow with the count (times its logarithm at most), whatever order the file lists them in.
//
// Merge/<order>/<n>: n areas merged into an empty list. "in order" is a writer's row-by-row
// listing of 2x2 areas; "random" is areas of 1 to 4 rows and columns anywhere on the grid.
// OpenMerged/<n> and OpenBreaks/<order>/<n>: a whole XLSX package opened, its one sheet
// holding n mergeCell (a writer's order) or n manual rowBreaks listed in order, newest
// first or shuffled. OpenBreakElements/<n>: n breaks newest first, each in a rowBreaks
// element of its own. OpenXlsBreaks/<per record>/<n>: a binary workbook whose one sheet
// holds n breaks over every row in turn, in HORIZONTALPAGEBREAKS records of 1,026 (as
// writers fill them) or of one each; past 65,535 breaks the rows come round again, so the
// later break at a row replaces the earlier.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "XlsStatementWorkbook.h"
#include "XlsxStatementWorkbook.h"
#include "platform/Stream.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/model/SheetSettings.h"

namespace {

using namespace moravex;

enum TOrder { InOrder, Reversed, Random, TinyThenTall };
constexpr const char* kOrderNames[] = {"in order", "reversed", "random", "tiny then tall"};

std::vector<TXlsCellRange> Areas(int count, TOrder order) {
  std::vector<TXlsCellRange> areas;
  areas.reserve(static_cast<size_t>(count));
  std::mt19937 random(5);
  for (int k = 0; k < count; ++k) {
    if (order == TinyThenTall) {
      // Many two-cell areas in the even columns, then whole-height single columns between
      // them: each tall one spans more tiles of the small areas' grid than that grid holds.
      const int tall = std::min(count / 2, 8192);
      if (k < count - tall) {
        const int32_t top = 2 * (k / 8192), left = 2 * (k % 8192);
        areas.push_back(TXlsCellRange::Create(top, left, top + 1, left));
      } else {
        const int32_t left = 2 * (k - (count - tall)) + 1;
        areas.push_back(TXlsCellRange::Create(0, left, 1048575, left));
      }
    } else if (order == InOrder) {
      const int32_t top = 2 * (k / 4000), left = 4 * (k % 4000);
      areas.push_back(TXlsCellRange::Create(top, left, top + 1, left + 1));
    } else {
      const auto top = static_cast<int32_t>(random() % 1048570), left = static_cast<int32_t>(random() % 16380);
      areas.push_back(TXlsCellRange::Create(top, left, top + static_cast<int32_t>(random() % 4),
                                            left + static_cast<int32_t>(random() % 4)));
    }
  }
  return areas;
}

void Merge(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(1));
  const std::vector<TXlsCellRange> areas = Areas(count, static_cast<TOrder>(state.range(0)));
  int32_t kept = 0;
  for (auto _ : state) {
    TMergedCells merged;
    for (const TXlsCellRange& area : areas) merged.Merge(area);
    kept = merged.Count();
    benchmark::DoNotOptimize(kept);
  }
  state.SetLabel(kOrderNames[state.range(0)]);
  state.counters["kept"] = kept;
  state.counters["areas_per_s"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(Merge)
    ->ArgsProduct({{InOrder, Random, TinyThenTall}, {10000, 40000, 160000}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2);

// A one-sheet package whose sheet part ends with the given elements.
std::string Package(const std::string& tail) {
  const std::string ns = "http://schemas.openxmlformats.org/";
  const std::string rel = ns + "officeDocument/2006/relationships/";
  const std::string part = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
  return bench::ZipArchive({
      {"[Content_Types].xml",
       "<Types xmlns=\"" + ns + "package/2006/content-types\">" +
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" + part + "sheet.main+xml\"/>"
           "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + part + "worksheet+xml\"/></Types>"},
      {"_rels/.rels", "<Relationships xmlns=\"" + ns + "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" +
                          rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml", "<workbook xmlns=\"" + ns + "spreadsheetml/2006/main\" xmlns:r=\"" + rel.substr(0, rel.size() - 1) +
                              "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"" + ns + "package/2006/relationships\">" +
                                         "<Relationship Id=\"rId1\" Type=\"" + rel +
                                         "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + ns + "spreadsheetml/2006/main\"><sheetData/>" + tail +
                                       "</worksheet>"},
  });
}

std::string ColumnName(int32_t col) {
  std::string name;
  for (++col; col > 0; col = (col - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (col - 1) % 26));
  return name;
}

std::string Ref(const TXlsCellRange& a) {
  return ColumnName(a.Left) + std::to_string(a.Top + 1) + ":" + ColumnName(a.Right) + std::to_string(a.Bottom + 1);
}

void OpenAndCount(benchmark::State& state, const std::string& package, int32_t (TXlsFile::*count)() const) {
  int32_t seen = 0;
  for (auto _ : state) {
    TMemoryStream input(package);
    TXlsFile workbook;
    workbook.Open(input);
    seen = (workbook.*count)();
  }
  state.counters["seen"] = seen;
  state.counters["package_KB"] = static_cast<double>(package.size()) / 1e3;
}

void OpenMerged(benchmark::State& state) {
  std::string tail = "<mergeCells>";
  for (const TXlsCellRange& a : Areas(static_cast<int>(state.range(0)), InOrder))
    tail += "<mergeCell ref=\"" + Ref(a) + "\"/>";
  OpenAndCount(state, Package(tail + "</mergeCells>"), &TXlsFile::Get_CellMergedListCount);
}
BENCHMARK(OpenMerged)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond)->MinTime(0.2);

void OpenBreaks(benchmark::State& state) {
  std::vector<int32_t> rows(static_cast<size_t>(state.range(1)));
  std::iota(rows.begin(), rows.end(), 1);
  for (int32_t& row : rows) row *= 2;
  if (state.range(0) == Reversed) std::reverse(rows.begin(), rows.end());
  if (state.range(0) == Random) std::shuffle(rows.begin(), rows.end(), std::mt19937(3));
  std::string tail = "<rowBreaks>";
  for (const int32_t row : rows) tail += "<brk id=\"" + std::to_string(row) + "\" max=\"16383\" man=\"1\"/>";
  state.SetLabel(kOrderNames[state.range(0)]);
  OpenAndCount(state, Package(tail + "</rowBreaks>"), &TXlsFile::Get_HPageBreakCount);
}
BENCHMARK(OpenBreaks)
    ->ArgsProduct({{InOrder, Reversed, Random}, {25000, 100000, 400000}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2);

void OpenBreakElements(benchmark::State& state) {
  std::string tail;
  for (int64_t row = 2 * state.range(0); row > 0; row -= 2)
    tail += "<rowBreaks><brk id=\"" + std::to_string(row) + "\" max=\"16383\" man=\"1\"/></rowBreaks>";
  OpenAndCount(state, Package(tail), &TXlsFile::Get_HPageBreakCount);
}
BENCHMARK(OpenBreakElements)->Arg(25000)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond)->MinTime(0.2);

// A one-sheet binary workbook whose sheet holds a break before each of the rows, perRecord
// breaks to a record, each across the first 256 columns.
std::string XlsWithBreaks(const std::vector<int32_t>& rows, size_t perRecord) {
  std::string s = bench::GlobalsBeforeSheets();
  const size_t boundSheet = s.size();
  bench::TBytesOut sheetEntry;  // BOUNDSHEET: visible worksheet "S"; its offset is set below
  sheetEntry.U32(0);
  sheetEntry.U16(0);
  sheetEntry.U8(1);
  sheetEntry.U8(0);
  sheetEntry.Text("S");
  bench::Record(s, 0x0085, sheetEntry.Bytes);
  bench::Record(s, 0x000A, {});
  bench::TBytesOut::Patch32(s, boundSheet + 4, static_cast<uint32_t>(s.size()));
  bench::Record(s, 0x0809, bench::BofBody(0x0010));
  for (size_t first = 0; first < rows.size(); first += perRecord) {
    const size_t count = std::min(perRecord, rows.size() - first);
    bench::TBytesOut body;
    body.U16(static_cast<uint32_t>(count));
    for (size_t k = first; k < first + count; ++k) {
      body.U16(static_cast<uint32_t>(rows[k]));
      body.U16(0);
      body.U16(255);
    }
    bench::Record(s, 0x001B, body.Bytes);
  }
  bench::Record(s, 0x000A, {});
  return bench::CompoundFileWithWorkbook(s);
}

void OpenXlsBreaks(benchmark::State& state) {
  std::vector<int32_t> rows(static_cast<size_t>(state.range(1)));
  for (size_t k = 0; k < rows.size(); ++k) rows[k] = static_cast<int32_t>(k % 65535) + 1;
  OpenAndCount(state, XlsWithBreaks(rows, static_cast<size_t>(state.range(0))), &TXlsFile::Get_HPageBreakCount);
}
BENCHMARK(OpenXlsBreaks)
    ->ArgsProduct({{1026, 1}, {65535, 400000}})
    ->ArgNames({"per_record", "breaks"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2);

}  // namespace

BENCHMARK_MAIN();
