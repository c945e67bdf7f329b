// Reading the shared strings of a binary workbook: 1M BIFF8 strings laid out the way a
// shared-string table is, over a record of 8224 data bytes and its CONTINUE records, read
// back with the byte and string readers (count and option byte through ReadMem, characters
// through ReadStr, which follows the chain and the option byte of each CONTINUE record).
// One string in ten is stored 16-bit; the others are 8-bit. Strings cross record ends.
//
// Counters: bytes per second (record data read) and items per second (strings).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/core/StrOps.h"

namespace {

using namespace moravex;

constexpr int kCount = 1000000;
constexpr size_t kRecordData = 8224;

struct TSstChain {
  std::unique_ptr<TxBaseRecord> Record;
  int64_t Bytes = 0;
};

// Cell texts of 4 to 23 characters, split across records as a writer splits them.
TSstChain BuildChain() {
  std::mt19937 rng(11);
  std::vector<TBytes> pieces(1);
  pieces[0] = {0, 0, 0, 0, 0, 0, 0, 0};  // total and unique counts of the table
  const auto room = [&pieces] { return kRecordData - pieces.back().size(); };
  const auto put = [&](uint8_t b) {
    if (room() == 0) pieces.emplace_back();
    pieces.back().push_back(b);
  };
  for (int i = 0; i < kCount; ++i) {
    const bool wide = i % 10 == 0;
    const size_t len = 4 + rng() % 20;
    put(static_cast<uint8_t>(len));
    put(0);
    put(wide ? 1 : 0);
    for (size_t c = 0; c < len; ++c) {
      const char16_t ch = wide ? static_cast<char16_t>(0x410 + rng() % 32) : static_cast<char16_t>('a' + rng() % 26);
      if (room() < (wide ? 2u : 1u)) {
        pieces.emplace_back();
        pieces.back().push_back(wide ? 1 : 0);
      }
      pieces.back().push_back(static_cast<uint8_t>(ch));
      if (wide) pieces.back().push_back(static_cast<uint8_t>(ch >> 8));
    }
  }
  TSstChain chain;
  for (const TBytes& p : pieces) chain.Bytes += static_cast<int64_t>(p.size());
  chain.Record = std::make_unique<TxBaseRecord>(0x00FC, pieces[0]);
  TxBaseRecord* last = chain.Record.get();
  for (size_t k = 1; k < pieces.size(); ++k) {
    last->AddContinue(std::make_unique<TContinueRecord>(0x003C, std::move(pieces[k])));
    last = last->Continuation();
  }
  return chain;
}

void BM_ReadSstStrings(benchmark::State& state) {
  static const TSstChain chain = BuildChain();
  for (auto _ : state) {
    TxBaseRecord* cur = chain.Record.get();
    int32_t pos = 8;
    int64_t chars = 0;
    u16 text;
    uint8_t header[3];
    for (int i = 0; i < kCount; ++i) {
      BitOpsXls::ReadMem(cur, pos, header, 0, 3);
      uint8_t flags = header[2];
      text.clear();
      StrOps::ReadStr(cur, pos, text, header[0] | (header[1] << 8), flags, flags);
      chars += static_cast<int64_t>(text.size());
    }
    benchmark::DoNotOptimize(chars);
  }
  state.SetBytesProcessed(state.iterations() * chain.Bytes);
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ReadSstStrings)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
