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

// An SST record of the first piece, continued by one CONTINUE record for each other piece.
std::unique_ptr<TxBaseRecord> Chain(const std::vector<TBytes>& pieces) {
  auto first = std::make_unique<TxBaseRecord>(TSST::RecordId, pieces[0]);
  TxBaseRecord* last = first.get();
  for (size_t k = 1; k < pieces.size(); ++k) {
    last->AddContinue(std::make_unique<TContinueRecord>(0x003C, pieces[k]));
    last = last->Continuation();
  }
  return first;
}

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
  return Chain(pieces);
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

// Strings sharing one text in many formats (a payee written in a different font each time),
// beside the control: as many strings, each a text of its own in a format of its own, of the
// same length and run count. A table keyed by the characters alone turns the case into one
// long probe run: every string after the first walks past every earlier one.
constexpr size_t kTextLength = 10;
// count (2), option byte (1), run count (2), characters, one run (4)
constexpr size_t kStringBytes = 5 + kTextLength + 4;

std::unique_ptr<TxBaseRecord> BuildRichSST(int count, bool oneText) {
  std::vector<TBytes> pieces(1);
  pieces[0] = {0, 0, 0, 0, static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
               static_cast<uint8_t>(count >> 16), 0};
  for (int i = 0; i < count; ++i) {
    // Whole strings only in each record, as a writer may keep them.
    if (kRecordData - pieces.back().size() < kStringBytes) pieces.emplace_back();
    TBytes& b = pieces.back();
    b.insert(b.end(), {static_cast<uint8_t>(kTextLength), 0, 0x08, 1, 0});
    for (size_t k = 0; k < kTextLength; ++k)
      b.push_back(static_cast<uint8_t>(oneText ? "PAYEE NAME"[k] : 'a' + (i >> (2 * k)) % 4 + k));
    // The run: where it starts (1-9) and its font (any of 65536).
    const int start = 1 + i % 9;
    const int font = i / 9;
    b.insert(b.end(), {static_cast<uint8_t>(start), 0, static_cast<uint8_t>(font), static_cast<uint8_t>(font >> 8)});
  }
  return Chain(pieces);
}

void LoadRichSST(benchmark::State& state, bool oneText) {
  const auto count = static_cast<int>(state.range(0));
  auto record = BuildRichSST(count, oneText);
  for (auto _ : state) {
    TSST sst;
    sst.Load(*record);
    if (sst.Get_Count() != count) state.SkipWithError("wrong string count");
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void OneTextInManyFormats(benchmark::State& state) { LoadRichSST(state, true); }
void TextsOfTheirOwnInManyFormats(benchmark::State& state) { LoadRichSST(state, false); }

BENCHMARK(OneTextInManyFormats)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);
BENCHMARK(TextsOfTheirOwnInManyFormats)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
