// A sheet's drawing as the record stream carries it: the drawing container split over
// MSODRAWING records, with the OBJ record of each shape, the TXO record (and its CONTINUE
// records) of each text box, and after the OBJ of a chart the chart's whole substream.
//
// Drawings are not interpreted here, but their records must all be consumed: the container
// is walked to know which records belong to it, and everything it owns is kept as read.
#pragma once

#include "spreadsheet/xls/XlsRecord.h"

namespace moravex {

class TMiscRecordList;
class TXlsRecordLoader;

// first: the MSODRAWING record just read (the loader holds the header of the record after
// it). Pulls the records the container still needs through loader and keeps them, with
// first, in into. A container that is cut short, a shape whose OBJ or TXO is missing, or a
// chart substream that does not close raises reader message 4.
void ReadSheetDrawing(TXlsRecordLoader& loader, TXlsRecord first, TMiscRecordList& into);

}  // namespace moravex
