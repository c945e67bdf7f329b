// The hash map of the spreadsheet reader against std::unordered_map: inserting and then
// looking up 1M integer keys (the XF de-duplication and shared-formula maps) and 1M short
// strings (shared strings, sheet and format names). Each benchmark builds a fresh map per
// iteration; "lookup" finds every key once in the map just built.
//
// Counters: items per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "spreadsheet/core/UDictionary.h"
#include "spreadsheet/core/VevoZedHash.h"

namespace {

using namespace moravex;

constexpr int kCount = 1000000;

const std::vector<int32_t>& IntKeys() {
  static const std::vector<int32_t> keys = [] {
    std::mt19937 random(7);
    std::vector<int32_t> k(kCount);
    for (int i = 0; i < kCount; ++i) k[i] = static_cast<int32_t>(random());
    return k;
  }();
  return keys;
}

// Short cell texts: "Item" and a number, 5 to 10 code units.
const std::vector<u16>& StringKeys() {
  static const std::vector<u16> keys = [] {
    std::vector<u16> k;
    k.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
      u16 s = u"Item";
      for (char c : std::to_string(int64_t(i) * 7919 % 10000019)) s.push_back(static_cast<char16_t>(c));
      k.push_back(std::move(s));
    }
    return k;
  }();
  return keys;
}

// std::unordered_map with the same string hash, so that the maps differ only in layout.
struct TU16Hash {
  size_t operator()(const u16& s) const { return static_cast<uint32_t>(VevoZedHash(s)); }
};

template <class Map, class Key>
void InsertAndLookup(benchmark::State& state, const std::vector<Key>& keys) {
  for (auto _ : state) {
    Map map;
    for (int i = 0; i < kCount; ++i) {
      if constexpr (std::is_same_v<Map, TuDictionary<Key, int32_t>>)
        map.AddOrSetValue(keys[i], i);
      else
        map[keys[i]] = i;
    }
    int64_t sum = 0;
    for (int i = 0; i < kCount; ++i) {
      if constexpr (std::is_same_v<Map, TuDictionary<Key, int32_t>>) {
        int32_t v = 0;
        map.TryGetValue(keys[i], v);
        sum += v;
      } else {
        sum += map.find(keys[i])->second;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_IntKeys_TuDictionary(benchmark::State& s) { InsertAndLookup<TuDictionary<int32_t, int32_t>>(s, IntKeys()); }
void BM_IntKeys_UnorderedMap(benchmark::State& s) {
  InsertAndLookup<std::unordered_map<int32_t, int32_t>>(s, IntKeys());
}
void BM_StringKeys_TuDictionary(benchmark::State& s) { InsertAndLookup<TuDictionary<u16, int32_t>>(s, StringKeys()); }
void BM_StringKeys_UnorderedMap(benchmark::State& s) {
  InsertAndLookup<std::unordered_map<u16, int32_t, TU16Hash>>(s, StringKeys());
}

BENCHMARK(BM_IntKeys_TuDictionary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntKeys_UnorderedMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringKeys_TuDictionary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringKeys_UnorderedMap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
