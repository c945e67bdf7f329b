#include "spreadsheet/xls/RecordRoutes.h"

#include <array>
#include <iterator>

namespace moravex {

namespace {

// Each table is sorted and holds an id once.
template <size_t N>
constexpr bool Sorted(const uint16_t (&ids)[N]) {
  for (size_t k = 1; k < N; ++k)
    if (ids[k - 1] >= ids[k]) return false;
  return true;
}

// Records of a sheet substream: cells, rows and formulas, column and row settings, page
// setup, window, protection, sort and filter, scenarios, pivot views, query tables, custom
// views, conditional formats, data validation, hyperlinks, merged cells, notes, drawings and
// charts.
constexpr uint16_t kSheetIds[] = {
    0x0006, 0x000C, 0x000D, 0x0014, 0x0015, 0x001A, 0x001B, 0x001C, 0x001D, 0x0021, 0x0026, 0x0027, 0x0028,
    0x0029, 0x002A, 0x002B, 0x0033, 0x0041, 0x004D, 0x0050, 0x0055, 0x0061, 0x0063, 0x007D, 0x0080, 0x0081,
    0x0082, 0x0083, 0x0084, 0x0090, 0x0097, 0x0098, 0x0099, 0x009B, 0x009D, 0x009E, 0x00A0, 0x00A1, 0x00AE,
    0x00AF, 0x00B0, 0x00BD, 0x00BE, 0x00D6, 0x00DD, 0x00E5, 0x00E9, 0x00EC, 0x00FD, 0x013F, 0x015F, 0x01AA,
    0x01AB, 0x01AD, 0x01B0, 0x01B1, 0x01B2, 0x01B8, 0x01BE, 0x0200, 0x0201, 0x0203, 0x0204, 0x0205, 0x0207,
    0x0208, 0x0221, 0x0225, 0x0236, 0x023E, 0x027E, 0x0406, 0x0418, 0x043C, 0x04BC, 0x0800, 0x0850, 0x0858,
    0x0859, 0x0862, 0x0868, 0x0871, 0x0872, 0x0874, 0x0877, 0x0878, 0x0879, 0x087A, 0x087B, 0x087E, 0x088B,
    0x0895, 0x089C, 0x089D, 0x089E, 0x08A7, 0x1001, 0x1002, 0x1048, 0x1065};

// Records of the globals substream: workbook tables, calculation and workbook options,
// protection, file sharing, the INTERFACEHDR block, function groups, metadata, table
// styles, the drawing group and the theme.
constexpr uint16_t kGlobalsIds[] = {
    0x000E, 0x000F, 0x0010, 0x0011, 0x0017, 0x0018, 0x0019, 0x0022, 0x0023, 0x002F, 0x0031, 0x0040,
    0x0042, 0x005B, 0x005F, 0x0060, 0x0085, 0x008C, 0x008D, 0x009A, 0x009C, 0x00B8, 0x00B9, 0x00D3,
    0x00DA, 0x00DE, 0x00E0, 0x00E1, 0x00E2, 0x00EB, 0x00FC, 0x013D, 0x0160, 0x01A9, 0x01AE, 0x01AF,
    0x01B7, 0x01B9, 0x01BC, 0x01BD, 0x01C0, 0x01C1, 0x0223, 0x0293, 0x041E, 0x080B, 0x0813, 0x0863,
    0x0876, 0x087C, 0x087D, 0x0884, 0x0885, 0x0886, 0x0887, 0x0888, 0x0889, 0x088A, 0x088C, 0x088D,
    0x088E, 0x088F, 0x0890, 0x0892, 0x0894, 0x0896, 0x0897, 0x0898, 0x089A, 0x089B, 0x08A3};

constexpr uint16_t kDroppedIds[] = {0x0059, 0x005A, 0x00D7, 0x00ED, 0x00EF, 0x00FF,
                                    0x0161, 0x01C2, 0x020B, 0x1060, 0x1068};

constexpr uint16_t kInvalidIds[] = {0x003C, 0x005D, 0x01B6};

static_assert(Sorted(kSheetIds) && Sorted(kGlobalsIds) && Sorted(kDroppedIds) && Sorted(kInvalidIds));

// Every record of a workbook asks its route, so the answers for the ids the tables name
// (all below this bound) are worked out once, when the program is compiled.
constexpr uint16_t kRouteBound = 0x1100;
static_assert(kSheetIds[std::size(kSheetIds) - 1] < kRouteBound &&
              kGlobalsIds[std::size(kGlobalsIds) - 1] < kRouteBound &&
              kDroppedIds[std::size(kDroppedIds) - 1] < kRouteBound &&
              kInvalidIds[std::size(kInvalidIds) - 1] < kRouteBound);

template <size_t N>
constexpr void Mark(std::array<TRecordRoute, kRouteBound>& routes, const uint16_t (&ids)[N], TRecordRoute route) {
  for (uint16_t id : ids) routes[id] = route;
}

// An id in more than one table takes the route checked first: invalid, dropped, sheet,
// globals; so the tables are marked in the reverse order.
constexpr std::array<TRecordRoute, kRouteBound> BuildRoutes() {
  std::array<TRecordRoute, kRouteBound> routes{};
  routes.fill(TRecordRoute::ByFlag);
  Mark(routes, kGlobalsIds, TRecordRoute::Globals);
  Mark(routes, kSheetIds, TRecordRoute::Sheet);
  Mark(routes, kDroppedIds, TRecordRoute::Dropped);
  Mark(routes, kInvalidIds, TRecordRoute::Invalid);
  return routes;
}

constexpr std::array<TRecordRoute, kRouteBound> kRoutes = BuildRoutes();

}  // namespace

TRecordRoute RecordRoute(uint16_t id) { return id < kRouteBound ? kRoutes[id] : TRecordRoute::ByFlag; }

}  // namespace moravex
