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

// Which loaders of the older formats hand a record's body to the dispatcher as read, its
// layout there being BIFF8's already (the older column of RecordIds.def).
enum class TOlderLayout {
  // The Excel 2-4 and the Excel 5 loaders.
  Biff2_5,
  // The Excel 5 loader only.
  Biff5,
  // Neither: each rewrites the body, or reads and drops it (also every unknown id).
  Neither,
};

// Whether the Excel 2-4 loader hands the record with this id on as read.
bool PassedAsReadByBiff2_4(uint16_t id);
// Whether the Excel 5 loader hands the record with this id on as read.
bool PassedAsReadByBiff5(uint16_t id);

}  // namespace moravex
