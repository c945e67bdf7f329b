// Loading a shared string table: 1M distinct 10-character strings in an SST record of 8224
// data bytes and its CONTINUE records (every string crosses a record end sooner or later;
// one in eight is stored 16-bit), and 1M positions naming only 1000 distinct strings.
//
// Counters: strings per second; heap bytes per distinct string held by the loaded table
// (entries, their text, the hash index and the stored-position list), and for the
// duplicates the bytes per duplicate beyond the distinct ones.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "HeapCounter.h"
#include "spreadsheet/model/SST.h"

namespace {

using namespace moravex;

constexpr size_t kRecordData = 8224;

// Writes the strings as a writer does: header bytes run on as they are, characters go on
// after one new option byte in the next record.
std::unique_ptr<TxBaseRecord> BuildSST(int count, int distinct) {
  std::vector<TBytes> pieces(1);
  pieces[0] = {0, 0, 0, 0, static_cast<uint8_t>(distinct), static_cast<uint8_t>(distinct >> 8),
               static_cast<uint8_t>(distinct >> 16), 0};
  const auto room = [&pieces] { return kRecordData - pieces.back().size(); };
  const auto put = [&](uint8_t b) {
    if (room() == 0) pieces.emplace_back();
    pieces.back().push_back(b);
  };
  for (int i = 0; i < count; ++i) {
    const int n = i % distinct;
    const bool wide = n % 8 == 0;
    put(10);
    put(0);
    put(wide ? 1 : 0);
    for (int k = 0; k < 10; ++k) {
      const char16_t c = static_cast<char16_t>(wide ? 0x0410 + (n >> (3 * k)) % 8 : 'a' + (n >> (3 * k)) % 8 + k);
      if (room() < (wide ? 2u : 1u)) {
        pieces.emplace_back();
        pieces.back().push_back(wide ? 1 : 0);
      }
      put(static_cast<uint8_t>(c));
      if (wide) put(static_cast<uint8_t>(c >> 8));
    }
  }
  auto first = std::make_unique<TxBaseRecord>(TSST::RecordId, pieces[0]);
  TxBaseRecord* last = first.get();
  for (size_t k = 1; k < pieces.size(); ++k) {
    last->AddContinue(std::make_unique<TContinueRecord>(0x003C, pieces[k]));
    last = last->Continuation();
  }
  return first;
}

void LoadSST(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  const auto distinct = static_cast<int>(state.range(1));
  auto record = BuildSST(count, distinct);
  double perString = 0;
  double perDuplicate = 0;
  for (auto _ : state) {
    const long long before = heap_counter::Live();
    TSST sst;
    sst.Load(*record);
    const auto held = static_cast<double>(heap_counter::Live() - before);
    if (sst.Get_Count() != distinct || sst.StoredCount() != count) state.SkipWithError("wrong string count");
    perString = held / distinct;
    perDuplicate = count > distinct ? held / (count - distinct) : 0;
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["heap_bytes_per_distinct"] = perString;
  state.counters["heap_bytes_per_duplicate"] = perDuplicate;
}

BENCHMARK(LoadSST)->Args({1000000, 1000000})->Args({1000000, 1000})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
