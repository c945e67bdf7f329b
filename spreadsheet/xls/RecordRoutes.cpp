#include "spreadsheet/xls/RecordRoutes.h"

#include <array>
#include <iterator>

namespace moravex {

namespace {

struct TRouteEntry {
  uint16_t Id;
  TRecordRoute Route;
};

// The route column of the record-id table.
constexpr TRouteEntry kEntries[] = {
#define XLS_RECORD(name, id, route) {id, TRecordRoute::route},
#include "spreadsheet/xls/RecordIds.def"
#undef XLS_RECORD
};

// Every record of a workbook asks its route, so the answers for the ids the table names
// (all below this bound) are worked out once, when the program is compiled.
constexpr uint16_t kRouteBound = 0x1100;

// The table is sorted and holds an id once, so no id can take two routes.
constexpr bool SortedBelowBound() {
  for (size_t k = 0; k < std::size(kEntries); ++k) {
    if (kEntries[k].Id >= kRouteBound) return false;
    if (k > 0 && kEntries[k - 1].Id >= kEntries[k].Id) return false;
  }
  return true;
}
static_assert(SortedBelowBound());

constexpr std::array<TRecordRoute, kRouteBound> BuildRoutes() {
  std::array<TRecordRoute, kRouteBound> routes{};
  routes.fill(TRecordRoute::ByFlag);
  for (const TRouteEntry& entry : kEntries) routes[entry.Id] = entry.Route;
  return routes;
}

constexpr std::array<TRecordRoute, kRouteBound> kRoutes = BuildRoutes();

}  // namespace

TRecordRoute RecordRoute(uint16_t id) { return id < kRouteBound ? kRoutes[id] : TRecordRoute::ByFlag; }

}  // namespace moravex
