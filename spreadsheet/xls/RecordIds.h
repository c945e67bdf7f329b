// The BIFF8 record ids by name, for every part of the reader that looks for a record by
// number: the loader (framing, continuations, the XF checksum, the clear sheet offset), the
// dispatcher and its record families, the drawing walk. The table itself, with the route
// each record takes, is RecordIds.def.
#pragma once

#include <cstdint>

namespace moravex::XlsRecordId {

#define XLS_RECORD(name, id, route) constexpr uint16_t name = id;
#include "spreadsheet/xls/RecordIds.def"
#undef XLS_RECORD

}  // namespace moravex::XlsRecordId
