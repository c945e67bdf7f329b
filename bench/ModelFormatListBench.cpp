// Storing a workbook's number formats as its FORMAT records load: 100,000 format texts of
// varied shape, beside the control of the same texts made into the same records and kept in a
// plain vector. What the table adds beyond the control is its id map and its text lookup.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "spreadsheet/model/FormatRecord.h"

namespace {

using namespace moravex;

constexpr int kFormats = 100000;

std::vector<u16> FormatTexts() {
  const char16_t* shapes[] = {u"0.00\" %s\"", u"#,##0.0\"%s\"", u"dd/mm/yyyy\" %s\"", u"[Red]-0.000\" %s\"",
                              u"0%\" %s\"", u"\"%s \"@"};
  std::vector<u16> texts;
  texts.reserve(kFormats);
  for (int i = 0; i < kFormats; ++i) {
    u16 text(shapes[i % 6]);
    const auto word = u"item" + u16(std::u16string(1, static_cast<char16_t>(u'a' + i % 26))) +
                      [&] { std::string d = std::to_string(i); return u16(d.begin(), d.end()); }();
    text.replace(text.find(u"%s"), 2, word);
    texts.push_back(std::move(text));
  }
  return texts;
}

void BM_FormatTable(benchmark::State& state) {
  const std::vector<u16> texts = FormatTexts();
  for (auto _ : state) {
    TFormatRecordList list;
    for (int i = 0; i < kFormats; ++i)
      list.SetBucket(std::make_unique<TFormatRecord>(texts[i], TFormatRecordList::FirstUserFormat + i, TLoadSettings{}));
    benchmark::DoNotOptimize(list.Get_Count());
  }
}

void BM_FormatRecordsControl(benchmark::State& state) {
  const std::vector<u16> texts = FormatTexts();
  for (auto _ : state) {
    std::vector<std::unique_ptr<TFormatRecord>> records;
    records.reserve(kFormats);
    for (int i = 0; i < kFormats; ++i)
      records.push_back(std::make_unique<TFormatRecord>(texts[i], TFormatRecordList::FirstUserFormat + i, TLoadSettings{}));
    benchmark::DoNotOptimize(records.data());
  }
}

}  // namespace

BENCHMARK(BM_FormatTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatRecordsControl)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
