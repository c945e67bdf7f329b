// A sheet's manual page breaks answer the same however a binary workbook splits them into
// HORIZONTALPAGEBREAKS and VERTICALPAGEBREAKS records: all in one, one a record or in uneven
// runs, listed in any order, the later of two breaks at one row standing; in each binary
// layout that has the records, opened through the workbook object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/Stream.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/xls/BiffBuilder.h"

namespace moravex {
namespace {

using testing::TBiffBuilder;
namespace biff = testing::biff;


enum class TLayout { Biff8, Biff5, Biff2 };
const char* const kLayoutNames[] = {"BIFF8", "BIFF5", "BIFF2"};

// The records of one kind of break: each a list of breaks in the order the file gives them.
using TRecords = std::vector<std::vector<TPageBreak>>;

// The breaks cut into records of the given sizes, taken in turn and round again.
TRecords Cut(const std::vector<TPageBreak>& breaks, const std::vector<size_t>& sizes) {
  TRecords records;
  for (size_t at = 0, k = 0; at < breaks.size(); ++k) {
    const size_t n = std::min(sizes[k % sizes.size()], breaks.size() - at);
    records.emplace_back(breaks.begin() + static_cast<ptrdiff_t>(at), breaks.begin() + static_cast<ptrdiff_t>(at + n));
    at += n;
  }
  return records;
}

// A record's body: the count, then each break's row (column) and, from BIFF8 on, the columns
// (rows) it spans; the older layouts give the row alone.
TBytes Body(const std::vector<TPageBreak>& breaks, TLayout layout) {
  TBytes body = TBiffBuilder::Words({static_cast<uint16_t>(breaks.size())});
  for (const TPageBreak& b : breaks) {
    TBiffBuilder::Put16(body, static_cast<uint16_t>(b.At));
    if (layout != TLayout::Biff8) continue;
    TBiffBuilder::Put16(body, static_cast<uint16_t>(b.Min));
    TBiffBuilder::Put16(body, static_cast<uint16_t>(b.Max));
  }
  return body;
}

// The sheet's records: the row and column breaks' records interleaved, so neither kind's
// records stand together; in BIFF8 a custom view's own break records among them.
TBiffBuilder SheetRecords(const TRecords& rows, const TRecords& cols, TLayout layout) {
  TBiffBuilder sheet;
  for (size_t k = 0; k < std::max(rows.size(), cols.size()); ++k) {
    if (k < rows.size()) sheet.Record(biff::HorizontalPageBreaks, Body(rows[k], layout));
    if (k < cols.size()) sheet.Record(biff::VerticalPageBreaks, Body(cols[k], layout));
    if (layout == TLayout::Biff8 && k == 1) {
      sheet.Record(biff::UserSViewBegin, TBytes(16, 0));
      sheet.Record(biff::HorizontalPageBreaks, Body({{60000, 0, 255}}, layout));
      sheet.Record(biff::VerticalPageBreaks, Body({{254, 0, 65535}}, layout));
      sheet.Record(biff::UserSViewEnd, TBiffBuilder::Words({1}));
    }
  }
  return sheet;
}

// BOUNDSHEET of a visible worksheet "S" at the given stream position; BIFF8 adds the
// flags byte of its name.
TBytes SheetEntry(uint32_t position, TLayout layout) {
  TBytes entry;
  TBiffBuilder::Put32(entry, position);
  entry.insert(entry.end(), {0, 0, 1});
  if (layout == TLayout::Biff8) entry.push_back(0);
  entry.push_back('S');
  return entry;
}

// The file bytes of a one-sheet workbook of the layout holding the sheet's records.
std::string Workbook(const TBiffBuilder& records, TLayout layout) {
  if (layout == TLayout::Biff2) {
    TBiffBuilder stream;
    stream.Record(0x0009, TBiffBuilder::Words({2, biff::WorksheetType}));
    const TBytes& bytes = stream.Append(records).Eof().Bytes();
    return std::string(bytes.begin(), bytes.end());
  }
  const uint16_t version = layout == TLayout::Biff8 ? 0x0600 : 0x0500;
  const auto globals = [&](uint32_t sheetAt) {
    TBiffBuilder g;
    g.Bof(biff::GlobalsType, version).Record(biff::BoundSheet, SheetEntry(sheetAt, layout)).Eof();
    return g;
  };
  TBiffBuilder all = globals(static_cast<uint32_t>(globals(0).Position()));
  all.Bof(biff::WorksheetType, version).Append(records).Eof();
  return all.Compound(layout == TLayout::Biff8 ? u"Workbook" : u"Book");
}

// What the list must hold: of the breaks at one row the one given last, sorted by row. The
// older layouts give rows alone, each break spanning the first 256 columns (rows).
std::vector<TPageBreak> Expected(const std::vector<TPageBreak>& breaks, TLayout layout) {
  std::map<int32_t, TPageBreak> last;
  for (const TPageBreak& b : breaks) last[b.At] = layout == TLayout::Biff8 ? b : TPageBreak{b.At, 0, 255};
  std::vector<TPageBreak> sorted;
  for (const auto& [at, b] : last) sorted.push_back(b);
  return sorted;
}

std::string Text(const std::vector<TPageBreak>& breaks) {
  std::string text;
  for (const TPageBreak& b : breaks)
    text += std::to_string(b.At) + "(" + std::to_string(b.Min) + "-" + std::to_string(b.Max) + ") ";
  return text;
}

// Breaks in the order a file may list them: a writer's ascending list; rows out of order,
// some given twice with other spans, so the later must stand; and thousands coming round the
// same rows again and again, more than the reader takes in at once.
struct TBreakSet {
  const char* Name;
  std::vector<TPageBreak> Rows, Cols;
};

std::vector<TBreakSet> BreakSets() {
  std::vector<TBreakSet> sets = {
      {"a writer's list", {{5, 0, 255}, {10, 0, 255}, {20, 0, 255}, {40, 0, 255}}, {{3, 0, 65535}, {7, 0, 65535}}},
      {"out of order, repeated rows",
       {{30, 0, 255}, {4, 1, 9}, {30, 2, 8}, {0, 0, 0}, {65535, 4, 4}, {4, 3, 3}, {12, 5, 6}, {30, 7, 7}},
       {{9, 1, 1}, {2, 0, 100}, {9, 2, 2}, {255, 0, 9}}},
  };
  TBreakSet many{"thousands coming round the same rows", {}, {}};
  std::mt19937 random(71);
  for (int32_t k = 0; k < 9000; ++k) {
    many.Rows.push_back({static_cast<int32_t>(random() % 5000) + 1, k % 7, k});
    if (k % 3 == 0) many.Cols.push_back({static_cast<int32_t>(random() % 250), k % 5, 65535 - k});
  }
  sets.push_back(many);
  return sets;
}

TEST(PageBreakRecordsTest, TheBreaksAnswerTheSameHoweverTheRecordsSplitThem) {
  struct TSplit {
    const char* Name;
    std::vector<size_t> Sizes;
  };
  const TSplit splits[] = {
      {"full records", {1026}}, {"one a record", {1}}, {"uneven", {3, 1, 700, 2, 5, 1026, 1}}};
  for (const TBreakSet& set : BreakSets()) {
    for (const TLayout layout : {TLayout::Biff8, TLayout::Biff5, TLayout::Biff2}) {
      const std::vector<TPageBreak> rows = Expected(set.Rows, layout), cols = Expected(set.Cols, layout);
      for (const TSplit& split : splits) {
        SCOPED_TRACE(std::string(set.Name) + ", " + kLayoutNames[static_cast<int>(layout)] + ", " + split.Name);
        TMemoryStream input(Workbook(SheetRecords(Cut(set.Rows, split.Sizes), Cut(set.Cols, split.Sizes), layout), layout));
        TXlsFile file;
        file.Open(input);
        const TSheetSettings& settings = file.Get_SheetSettings();
        EXPECT_EQ(Text(settings.HPageBreaks), Text(rows));
        EXPECT_EQ(Text(settings.VPageBreaks), Text(cols));
        EXPECT_EQ(file.Get_HPageBreakCount(), static_cast<int32_t>(rows.size()));
        EXPECT_EQ(file.Get_VPageBreakCount(), static_cast<int32_t>(cols.size()));
        // A custom view's breaks are the view's: the sheet has none there.
        EXPECT_FALSE(file.HasHPageBreak(60000));
        EXPECT_FALSE(file.HasVPageBreak(254));
      }
    }
  }
}

// A record's count word is what its writer says it wrote: breaks past it are padding or junk
// and are not read, and a count past the breaks the record holds reads those it holds (a
// piece of a break too short to be one is left out). Each layout, its entries of its own size.
TEST(PageBreakRecordsTest, TheCountSaysHowManyBreaksTheRecordHolds) {
  const std::vector<TPageBreak> two = {{5, 0, 255}, {9, 0, 255}};
  const struct {
    const char* Name;
    uint16_t Count;
    size_t EntriesWritten;
    size_t HalfEntry;  // bytes of one more entry cut short
    size_t Read;
  } cases[] = {
      {"count 1 with 2 entries", 1, 2, 0, 1},
      {"count 2 with 1 entry", 2, 1, 0, 1},
      {"count 0 with an entry", 0, 1, 0, 0},
      {"count 2 with 2 entries", 2, 2, 0, 2},
      {"count 3 with 2 entries and a piece", 3, 2, 1, 2},
      {"count 65535 with no entries", 65535, 0, 0, 0},
  };
  for (const TLayout layout : {TLayout::Biff8, TLayout::Biff5, TLayout::Biff2}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kLayoutNames[static_cast<int>(layout)]) + ", " + c.Name);
      TBytes body = Body({two.begin(), two.begin() + static_cast<ptrdiff_t>(c.EntriesWritten)}, layout);
      body[0] = static_cast<uint8_t>(c.Count);
      body[1] = static_cast<uint8_t>(c.Count >> 8);
      body.insert(body.end(), c.HalfEntry, 0x11);
      TBiffBuilder sheet;
      sheet.Record(biff::HorizontalPageBreaks, body).Record(biff::VerticalPageBreaks, body);
      TMemoryStream input(Workbook(sheet, layout));
      TXlsFile file;
      ASSERT_NO_THROW(file.Open(input));
      const std::vector<TPageBreak> read(two.begin(), two.begin() + static_cast<ptrdiff_t>(c.Read));
      EXPECT_EQ(Text(file.Get_SheetSettings().HPageBreaks), Text(read));
      EXPECT_EQ(Text(file.Get_SheetSettings().VPageBreaks), Text(read));
      EXPECT_EQ(file.Get_HPageBreakCount(), static_cast<int32_t>(c.Read));
      EXPECT_EQ(file.HasHPageBreak(9), c.Read == 2);
    }
  }
}

}  // namespace
}  // namespace moravex
