#include "spreadsheet/xls/RecordRoutes.h"

#include <array>
#include <iterator>
#include <string_view>

namespace moravex {

namespace {

struct TRouteEntry {
  std::string_view Name;
  uint16_t Id;
  TRecordRoute Route;
  TOlderLayout Older;
};

// The BIFF8 record-id table.
constexpr TRouteEntry kEntries[] = {
#define XLS_RECORD(name, id, route, older) {#name, id, TRecordRoute::route, TOlderLayout::older},
#include "spreadsheet/xls/RecordIds.def"
#undef XLS_RECORD
};

enum class TOldFormat { Biff2, Biff3, Biff4, Biff34 };

struct TOldEntry {
  std::string_view Name;
  uint16_t Id;
  TOldFormat Format;
};

// The older formats' own ids.
constexpr TOldEntry kOldEntries[] = {
#define OLD_RECORD(name, id, format) {#name, id, TOldFormat::format},
#include "spreadsheet/xls/OldRecordIds.def"
#undef OLD_RECORD
};

// Every record of a workbook asks its route, so the answers for the ids the table names
// (all below this bound) are worked out once, when the program is compiled.
constexpr uint16_t kRouteBound = 0x1100;

// The BIFF8 table is sorted and holds an id once, so no id can take two routes, and every
// id lies below the bound of the route array.
constexpr bool SortedBelowBound() {
  for (size_t k = 0; k < std::size(kEntries); ++k) {
    if (kEntries[k].Id >= kRouteBound) return false;
    if (k > 0 && kEntries[k - 1].Id >= kEntries[k].Id) return false;
  }
  return true;
}
static_assert(SortedBelowBound());

// The older formats' table is sorted within each format and holds an id once a format: one
// format's loader never finds two records under one number.
constexpr bool SortedPerFormat() {
  for (const TOldFormat format : {TOldFormat::Biff2, TOldFormat::Biff3, TOldFormat::Biff4, TOldFormat::Biff34}) {
    int32_t last = -1;
    for (const TOldEntry& entry : kOldEntries) {
      if (entry.Format != format) continue;
      if (entry.Id <= last) return false;
      last = entry.Id;
    }
  }
  return true;
}
static_assert(SortedPerFormat());

// No name of either table stands for two ids (the older formats reuse BIFF8 numbers with
// other meanings, so a name must say which one it is).
constexpr bool EachNameOnce() {
  std::array<std::string_view, std::size(kEntries) + std::size(kOldEntries)> names{};
  size_t n = 0;
  for (const TRouteEntry& entry : kEntries) names[n++] = entry.Name;
  for (const TOldEntry& entry : kOldEntries) names[n++] = entry.Name;
  for (size_t a = 0; a < n; ++a)
    for (size_t b = a + 1; b < n; ++b)
      if (names[a] == names[b]) return false;
  return true;
}
static_assert(EachNameOnce());

template <class F>
constexpr std::array<F, kRouteBound> ByRecordId(F unlisted, F (*pick)(const TRouteEntry&)) {
  std::array<F, kRouteBound> answers{};
  answers.fill(unlisted);
  for (const TRouteEntry& entry : kEntries) answers[entry.Id] = pick(entry);
  return answers;
}

constexpr std::array<TRecordRoute, kRouteBound> kRoutes =
    ByRecordId(TRecordRoute::ByFlag, +[](const TRouteEntry& entry) { return entry.Route; });
constexpr std::array<TOlderLayout, kRouteBound> kOlderLayouts =
    ByRecordId(TOlderLayout::Neither, +[](const TRouteEntry& entry) { return entry.Older; });

TOlderLayout OlderLayout(uint16_t id) { return id < kRouteBound ? kOlderLayouts[id] : TOlderLayout::Neither; }

}  // namespace

TRecordRoute RecordRoute(uint16_t id) { return id < kRouteBound ? kRoutes[id] : TRecordRoute::ByFlag; }

bool PassedAsReadByBiff2_4(uint16_t id) { return OlderLayout(id) == TOlderLayout::Biff2_5; }

bool PassedAsReadByBiff5(uint16_t id) {
  const TOlderLayout layout = OlderLayout(id);
  return layout == TOlderLayout::Biff2_5 || layout == TOlderLayout::Biff5;
}

}  // namespace moravex
