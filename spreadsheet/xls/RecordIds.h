// The BIFF8 record ids by name, for every part of the reader that looks for a record by
// number: the loader (framing, continuations, the XF checksum, the clear sheet offset), the
// dispatcher and its record families, the drawing walk, the loaders of the older formats.
// The tables themselves, with the route each record takes, are RecordIds.def (BIFF8) and
// OldRecordIds.def (the older formats' own numbers). Both declare their names here, in one
// namespace, so a name given twice does not compile.
#pragma once

#include <cstdint>

namespace moravex::XlsRecordId {

#define XLS_RECORD(name, id, route, older) constexpr uint16_t name = id;
#include "spreadsheet/xls/RecordIds.def"
#undef XLS_RECORD
#define OLD_RECORD(name, id, format) constexpr uint16_t name = id;
#include "spreadsheet/xls/OldRecordIds.def"
#undef OLD_RECORD

// The future-record continuation ids share the high byte 0x08, which the first test of
// IsContinuationId relies on.
constexpr uint16_t FutureRecordPage = 0x0800;
constexpr bool OnFuturePage(uint16_t id) { return (id & 0xFF00) == FutureRecordPage; }
static_assert(OnFuturePage(ContinueFrt) && OnFuturePage(ContinueFrt11) && OnFuturePage(ContinueFrt12) &&
              OnFuturePage(CrtMlFrtContinue));

// The ids that carry on the record before them instead of standing on their own. Asked
// after every record: the test that rules out nearly every id comes first, as a switch over
// such scattered ids is a chain of comparisons that the record mix keeps mispredicting.
inline bool IsContinuationId(uint16_t id) {
  if (id != Continue && id != ContinueBigName && !OnFuturePage(id)) return false;
  switch (id) {
    case Continue:
    case ContinueBigName:
    case ContinueFrt:
    case ContinueFrt11:
    case ContinueFrt12:
    case CrtMlFrtContinue:
      return true;
    default:
      return false;
  }
}

}  // namespace moravex::XlsRecordId
