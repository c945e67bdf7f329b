// A sheet's column runs as a reader enters them, one column element at a time and in order:
// the case, columns that each differ from the last (a width of their own), so the list
// holds one run per column; the control, as many column elements that all carry the same
// values, so the list stays one run long. Both read up to the last column of a sheet.
#include <benchmark/benchmark.h>

#include <memory>

#include "spreadsheet/model/RleList.h"

namespace {

using namespace moravex;

constexpr int32_t kMaxCol = 16383;

class TWidthRun : public TRleItem {
 public:
  TWidthRun(int32_t col, int width) : TRleItem(col, col), Width(width) {}
  bool IsEqual(const TRleItem& other) const override { return static_cast<const TWidthRun&>(other).Width == Width; }
  std::unique_ptr<TRleItem> Clone() const override { return std::make_unique<TWidthRun>(*this); }
  int Width;
};

void AddColumns(benchmark::State& state, bool eachItsOwn) {
  const auto count = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    TRleList list(kMaxCol);
    for (int32_t c = 0; c < count; ++c) list.Add(std::make_unique<TWidthRun>(c, eachItsOwn ? 8 + c % 2 : 8));
    if (list.Get_Count() != (eachItsOwn ? count : 1)) state.SkipWithError("wrong run count");
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void ColumnsEachWithItsOwnWidth(benchmark::State& state) { AddColumns(state, true); }
void ColumnsAllOfOneWidth(benchmark::State& state) { AddColumns(state, false); }

BENCHMARK(ColumnsEachWithItsOwnWidth)->Arg(1024)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond);
BENCHMARK(ColumnsAllOfOneWidth)->Arg(1024)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
