// Where a BIFF8 record that needs no more than storing goes, by id.
//
// Records with an effect on the model (cells, formats, the sheet directory ...) are handled
// before this table is asked; for the rest it (the route column of RecordIds.def) says whether the record is kept in the sheet,
// kept in the globals, kept where the substream being read is, read and dropped, or is a
// record that may never arrive on its own (it belongs to the record before it).
#pragma once

#include <cstdint>

namespace moravex {

enum class TRecordRoute {
  // Kept by the sheet being loaded; met while the globals load it has no sheet and is skipped.
  Sheet,
  // Kept by the globals, from whichever substream it comes.
  Globals,
  // Kept by the sheet or the globals, whichever is being loaded (also every unknown id).
  ByFlag,
  // Read and dropped: nothing of it is kept.
  Dropped,
  // CONTINUE, OBJ and TXO: the loader joins them to their record, or a drawing takes them;
  // one that reaches the dispatcher means the stream is damaged.
  Invalid,
};

TRecordRoute RecordRoute(uint16_t id);

}  // namespace moravex
