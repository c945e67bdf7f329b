// The cell store under the text export's access pattern: numbers added in file order
// (row by row, columns ascending) and read back row by row through GetValue by position.
// Shapes: 100k rows of 10 cells, and 1M rows of 1 cell; each as inline RK cells (the
// control) and as NUMBER records of the store's pool (the same values, one record each).
//
// Counters: cells per second, and heap bytes per cell held by the filled store (with a
// ROW record per row, as after the end of loading).
#include <benchmark/benchmark.h>

#include "HeapCounter.h"
#include "spreadsheet/model/CellList.h"

namespace {

using namespace moravex;

void FillAndRead(benchmark::State& state) {
  const auto rows = static_cast<int32_t>(state.range(0));
  const auto columns = static_cast<int32_t>(state.range(1));
  const bool numberRecords = state.range(2) != 0;
  double bytesPerCell = 0;
  for (auto _ : state) {
    const long long before = heap_counter::Live();
    TCellList cells(nullptr, nullptr);
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < columns; ++c) {
        if (numberRecords)
          cells.AddNumber(r, c, 15, r);
        else
          cells.AddRecord(TCell::CreateRK(c, 15, static_cast<uint32_t>(r * 4 + 2)), r);
      }
    cells.DeleteEmptyRowRecords(255, 0, nullptr);
    bytesPerCell = static_cast<double>(heap_counter::Live() - before) / (static_cast<double>(rows) * columns);
    double sum = 0;
    TCellValue value;
    int32_t xf = 0;
    for (int32_t r = 0; r < cells.Get_Count(); ++r) {
      const int32_t count = cells.Cells(r).Count();
      for (int32_t i = 0; i < count; ++i) {
        cells.GetValue(r, -1, i, value, xf);
        sum += value.NumberValue();
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * rows * columns);
  state.counters["heap_bytes_per_cell"] = bytesPerCell;
}

BENCHMARK(FillAndRead)
    ->ArgNames({"rows", "columns", "number_records"})
    ->Args({100000, 10, 0})
    ->Args({100000, 10, 1})
    ->Args({1000000, 1, 0})
    ->Args({1000000, 1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
