// Formulas on the paths a load and an export take, for one formula of about 40 characters,
// =IF(SUM(A1:B10)>100,ROUND(C3*1.05,2),"none"):
//   ParseText     formula text to tokens (the SpreadsheetML road)
//   DecodeBiff8   its BIFF8 token bytes, as LibreOffice stores them, to tokens
//   WriteText     its tokens to text
//   ExportCells   100k formula cells in one column, each cell's value read through the cell
//                 store's GetValue, which builds the formula text every time, as the export does
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/TextUtils.h"
#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/formula/ArrayRecords.h"
#include "spreadsheet/formula/Biff8FormulaDecoder.h"
#include "spreadsheet/formula/FormulaRecord.h"
#include "spreadsheet/formula/FormulaTextConverter.h"
#include "spreadsheet/formula/FormulaTextWriter.h"
#include "spreadsheet/model/CellList.h"
#include "tests/spreadsheet/formula/FormulaTestWorkbook.h"

namespace {

using namespace moravex;

constexpr char16_t kText[] = u"=IF(SUM(A1:B10)>100,ROUND(C3*1.05,2),\"none\")";

// The token bytes LibreOffice stores for the formula (tAttrSum, tAttrIf and tAttrGoto jumps
// included), from tests/fixtures/formula/libreoffice.formulas.txt.
const TBytes kTokens = {0x25, 0x00, 0x00, 0x09, 0x00, 0x00, 0xc0, 0x01, 0xc0, 0x19, 0x10, 0x00, 0x00, 0x1e, 0x64, 0x00,
                        0x0d, 0x19, 0x02, 0x19, 0x00, 0x44, 0x02, 0x00, 0x02, 0xc0, 0x1f, 0xcd, 0xcc, 0xcc, 0xcc, 0xcc,
                        0xcc, 0xf0, 0x3f, 0x05, 0x1e, 0x02, 0x00, 0x41, 0x1b, 0x00, 0x19, 0x08, 0x0e, 0x00, 0x17, 0x04,
                        0x00, 0x6e, 0x6f, 0x6e, 0x65, 0x19, 0x08, 0x03, 0x00, 0x42, 0x03, 0x01, 0x00};

constexpr int32_t kRow = 8, kCol = 4;

// A FORMULA body for the cell: row, column, XF 15, a cached number 0, no options, the tokens.
TBytes FormulaBody(int32_t row, int32_t col) {
  TBytes body = {static_cast<uint8_t>(row & 0xFF), static_cast<uint8_t>(row >> 8), static_cast<uint8_t>(col & 0xFF),
                 static_cast<uint8_t>(col >> 8), 15, 0};
  body.resize(20, 0);  // result, option flags, reserved
  body.push_back(static_cast<uint8_t>(kTokens.size()));
  body.push_back(0);
  body.insert(body.end(), kTokens.begin(), kTokens.end());
  return body;
}

void ParseText(benchmark::State& state) {
  testing::TFormulaTestWorkbook wb;
  for (auto _ : state) {
    TFormulaConvertTextToInternal converter(&wb.Workbook(), 1, kText, true);
    converter.SetStartForRelativeRefs(kRow, kCol);
    converter.Parse();
    std::unique_ptr<TParsedTokenList> tokens = converter.GetTokens();
    benchmark::DoNotOptimize(tokens.get());
  }
}
BENCHMARK(ParseText)->Unit(benchmark::kMicrosecond);

void DecodeBiff8(benchmark::State& state) {
  testing::TFormulaTestWorkbook wb;
  for (auto _ : state) {
    TBiff8DecodeResult result = TTokenManipulator::CreateFromBiff8(
        wb.Workbook(), kRow, kCol, kTokens, 0, static_cast<int32_t>(kTokens.size()), false);
    benchmark::DoNotOptimize(result.Tokens.get());
  }
}
BENCHMARK(DecodeBiff8)->Unit(benchmark::kMicrosecond);

void WriteText(benchmark::State& state) {
  testing::TFormulaTestWorkbook wb;
  const TBiff8DecodeResult decoded = TTokenManipulator::CreateFromBiff8(
      wb.Workbook(), kRow, kCol, kTokens, 0, static_cast<int32_t>(kTokens.size()), false);
  for (auto _ : state) {
    u16 text = TFormulaConvertInternalToText::AsString(*decoded.Tokens, kRow, kCol, nullptr, wb.Workbook());
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(WriteText)->Unit(benchmark::kMicrosecond);

void ExportCells(benchmark::State& state) {
  const auto count = static_cast<int32_t>(state.range(0));
  testing::TFormulaTestWorkbook wb;
  TCellList cells(nullptr, nullptr);
  for (int32_t r = 0; r < count; ++r)
    cells.AddRecord(r, kCol, 15, TFormulaRecord::CreateFromBiff8(wb.Workbook(), FormulaBody(r, kCol)));
  size_t characters = 0;
  for (auto _ : state) {
    TCellValue value;
    int32_t xf = 0;
    for (int32_t r = 0; r < count; ++r) {
      cells.GetValue(r, kCol, -1, value, xf);
      characters += value.AsFormula().Text.size();
    }
  }
  benchmark::DoNotOptimize(characters);
  state.SetItemsProcessed(state.iterations() * count);
  // Shows that the text was built: 44 characters a cell, "=" included.
  state.counters["chars_per_cell"] =
      static_cast<double>(characters) / (static_cast<double>(state.iterations()) * count);
}
BENCHMARK(ExportCells)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
