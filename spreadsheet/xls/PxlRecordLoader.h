// The record loader of Pocket Excel workbooks (versions 1 and 2): a bare record stream with a
// globals substream and one substream per sheet, like BIFF, but each record is a one-byte
// type and a fixed part whose length the type gives; the texts and formula tokens of a
// record follow its fixed part and are read while the record loads.
//
// Each record becomes the BIFF8 body of the same meaning for the BIFF8 dispatcher. The data
// load into a workbook of their own, which the workbook object then merges into its own
// (TWorkbook::MergeFromPxlWorkbook): so every XF number of the file is shifted by the number
// of cell formats the receiving workbook holds before the merge, and formats are numbered
// from 233 as the format keeps them apart from the built-in ones.
//
// Refused: an encrypted file (FILEPASS, reader message 5), a record type the format does not
// have (message 0x3D), a first BOF of another version and a BOF where a record must stand
// (message 0x3C), a stream cut inside a record ("Stream read error"), a record whose fields
// run past it (message 14), a cell past column 255 (message 38).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Stream.h"
#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/model/LoadSettings.h"
#include "spreadsheet/xls/BinRecordLoader.h"
#include "spreadsheet/xls/ExternSheetList.h"
#include "spreadsheet/xls/XlsRecord.h"

namespace moravex {

class TWorkbookGlobals;

class TPxlRecordLoader final : public TBinRecordLoader {
 public:
  // stream: positioned where the file starts, not owned. externSheets: where the sheet
  // ranges of the formulas' 3-D references are collected, the caller's.
  TPxlRecordLoader(TStream& stream, TLoadSettings settings, TExternSheetList& externSheets);
  ~TPxlRecordLoader() override;

  // Reads 5 bytes: true when they are a Pocket Excel globals BOF (type 0x09, version 0x0009,
  // 0x010E or 0x010F, substream type 0x0005). The record is replayed as the load's first.
  bool CheckHeader();
  // After CheckHeader: the workbook the file loads into (without an XF map: the file's XF
  // numbers are shifted, not mapped), not owned; xfOffset: the cell formats the receiving
  // workbook holds, which the file's XF numbers are shifted past.
  void Prepare(TWorkbookGlobals& globals, int32_t xfOffset) {
    FGlobals = &globals;
    FXFOffset = xfOffset;
  }
  // 1 or 2 once the first BOF has loaded, 0 before.
  int32_t FileVersion() const { return FFileVersion; }

  int32_t Get_GridSize() const override { return 0; }
  std::unique_ptr<TxBaseRecord> LoadxBaseRecord() override;
  std::unique_ptr<TBOFRecord> LoadBOFRecord() override;
  void LoadRecord(TWorkbookGlobals& globals) override;
  void LoadRecord(TSheet& sheet, TRCX& rcx) override;
  // Sheets of a kind this format does not have: reader message 4.
  void LoadUnsupportedRecord(TMiscRecordList& records, int32_t& level) override;

 protected:
  bool ReadRawHeader(TRawHeader& header) override;
  int64_t Get_StreamSize() const override { return FSize; }
  void SeekToRecord(int64_t position) override;

 private:
  TBytes ReadBytes(size_t count);
  // The fixed part of the record in hand; with rcx, its row is set from offset 0.
  TXlsRecord ReadFixedPart(TRCX* rcx);
  u16 ReadText(int32_t length);
  TBytes ReadFormula(TBytes body, int32_t countAt, int32_t tokensAt, int32_t tokenCount);
  TWorkbookGlobals& Globals() const;
  // The model XF of a file XF number.
  int32_t XF(uint16_t fileXF) const;
  // The record as the BIFF8 id and body the dispatcher stores; false for a record this
  // loader stores itself.
  bool Convert(TXlsRecord& record);
  bool ConvertCell(TXlsRecord& record);
  bool ConvertSheetSetting(TXlsRecord& record);
  bool LoadWorkbookTable(TXlsRecord& record);

  TStream& FStream;
  TLoadSettings FSettings;
  TExternSheetList& FExternSheets;
  int32_t FXFOffset = 0;
  TWorkbookGlobals* FGlobals = nullptr;
  int64_t FSize;
  int64_t FPosition;
  TBytes FSavedBof;
  int32_t FFileVersion = 0;
  int32_t FFormatCounter = 233;
};

}  // namespace moravex
