// What the workbook's sections ask of a binary record loader while a BIFF stream loads.
//
// The workbook cuts the stream into substreams at BOF and EOF records, and each section
// (globals, sheet) calls the loader back record by record: the loader reads the record whose
// header it holds, builds the record object and stores it in the section it is given, then
// reads the next header. The loaders of the BIFF8, BIFF5/7, BIFF2-4 and Pocket Excel
// formats derive from this; the workbook never sees their bytes.
#pragma once

#include <cstdint>
#include <memory>

#include "spreadsheet/core/RecordSource.h"
#include "spreadsheet/model/RecordBase.h"

namespace moravex {

class TBOFRecord;
class TRCX;
class TSheet;
class TWorkbookGlobals;
class TWorkbookLoader;

// What the loader reads of the sheet directory to find a sheet's BOF: the number of sheets
// it names and where each one's BOF lies in the stream. The workbook globals answer it; the
// loader asks no more of them, so it stays below them.
class ISheetPositions {
 public:
  virtual int32_t Get_SheetCount() const = 0;
  // index lies in 0 .. Get_SheetCount - 1.
  virtual uint32_t SheetOffset(int32_t index) const = 0;

 protected:
  ~ISheetPositions() = default;
};

class TRecordLoader : public TBaseRecordLoader {
 public:
  // The header in hand, as the record classes read it (its Get_Size checks the size).
  TRecordHeader RecordHeader() const { return TRecordHeader{Get_HeaderId(), Get_HeaderSize()}; }

  // The grid on which relative offsets of shared formulas wrap (1 for BIFF8).
  virtual int32_t Get_GridSize() const { return 1; }

  // Consumes the record in hand and reads the next header; the record as a BOF when its id
  // is 0x0809, otherwise null.
  virtual std::unique_ptr<TBOFRecord> LoadBOFRecord() = 0;
  // Consumes the record in hand as a record of the globals substream and stores it in them
  // (the globals' EOF when it is the EOF record); reads the next header.
  virtual void LoadRecord(TWorkbookGlobals& globals) = 0;
  // The same for a record of a sheet substream; cell records also fill rcx with their
  // column and (mapped) XF. The sheet's EOF record is set when the EOF arrives.
  virtual void LoadRecord(TSheet& sheet, TRCX& rcx) = 0;
  // Consumes the record in hand into records, kept as read; a BOF raises level by one and
  // an EOF lowers it by one.
  virtual void LoadUnsupportedRecord(TMiscRecordList& records, int32_t& level) = 0;

  // The globals' load-time state (XFCRC and XFEXT records), while the globals substream
  // loads; null afterwards.
  virtual void SetWorkbookLoader([[maybe_unused]] TWorkbookLoader* workbookLoader) {}
  // The sheet whose substream is being read, and the end of it.
  virtual void PushCurrentSheet([[maybe_unused]] TSheet& sheet) {}
  virtual void PopCurrentSheet() {}
  virtual void EndReadingConditionalFormats() {}
  // The index in the sheet list of the sheet about to be loaded.
  virtual void SetSheetIndex(int32_t index) { FSheetIndex = index; }
  int32_t Get_SheetIndex() const { return FSheetIndex; }

  // What the globals check the XFEXT records against: the number of XF records read, the
  // checksum folded over their bodies, and the XF-extension mode (1: never apply them).
  virtual int32_t XFRecordsRead() const { return 0; }
  virtual uint32_t XFChecksum() const { return 0; }
  virtual int32_t XFExtLoadingOption() const { return 0; }

  // Run by the opener after the workbook has loaded, and at the very end.
  virtual void FinishLoading([[maybe_unused]] TWorkbookGlobals& globals) {}
  virtual void AfterLoaded() {}

  // Moves to the BOF of sheet sheetIndex as its BOUNDSHEET entry places it, when the record
  // after a sheet is no BOF. The header of that record is read next (ReadHeader). A sheet
  // without a BOUNDSHEET entry, or a position behind the record in hand (the globals and
  // the sheets already read lie there, so nothing is ever read twice and the workbook loop
  // always moves on) or without room for a header raises reader message 4.
  void MoveToSheet(int32_t sheetIndex, const ISheetPositions& sheets);

 protected:
  // The stream's length in bytes, and the move of its read position to position (checked).
  virtual int64_t Get_StreamSize() const = 0;
  virtual void SeekToRecord(int64_t position) = 0;

 private:
  int32_t FSheetIndex = 0;
};

}  // namespace moravex
