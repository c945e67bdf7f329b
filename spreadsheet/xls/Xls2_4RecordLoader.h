// The record loader of Excel 2, 3 and 4 worksheet files (BIFF2, BIFF3, BIFF4): a bare record
// stream, no compound file, holding one worksheet with its fonts, formats, XFs and names
// written among the cells.
//
// Each record it knows is rewritten into the BIFF8 body (or, for fonts, XFs, formats, styles
// and names, the model's record) that the BIFF8 dispatcher stores, so the model and the
// export see one layout: 8-bit text is decoded with the file's code page (CODEPAGE; Windows-1252
// without one or when the page is one this machine cannot decode), formula tokens are
// rewritten (Biff5FormulaConverter.h), and Excel 2's inline cell attributes become XF
// numbers. Records this program does not use are read and dropped.
//
// Refused: an encrypted file (FILEPASS, reader message 0x36), a CONTINUE record on its own
// (message 4), a body the stream's end cuts ("Stream read error"), a record whose fields or
// strings run past its body (message 14), a cell past column 255 (message 38).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Stream.h"
#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/core/VadEncoding.h"
#include "spreadsheet/model/LoadSettings.h"
#include "spreadsheet/xls/Biff5FormulaConverter.h"
#include "spreadsheet/xls/BinRecordLoader.h"
#include "spreadsheet/xls/ExternSheetList.h"
#include "spreadsheet/xls/OldNoteList.h"
#include "spreadsheet/xls/XlsRecord.h"

namespace moravex {

class TFontRecord;
class TWorkbookGlobals;

class TXls2_4RecordLoader final : public TBinRecordLoader {
 public:
  // stream: positioned where the file starts, not owned. settings: the tolerate switch and
  // file name for the formats.
  TXls2_4RecordLoader(TStream& stream, TLoadSettings settings);
  ~TXls2_4RecordLoader() override;

  // Reads the first record: true when it is the worksheet BOF of Excel 2 (0x0009), 3
  // (0x0209) or 4 (0x0409), or a 0x0809 BOF with the 4- or 6-byte body of those versions.
  // The record read is replayed as the load's first. On false the caller puts the stream
  // back; nothing else has changed.
  bool CheckHeader();
  // After a CheckHeader that gave false: whether the stream begins as an Excel 4 workbook
  // file (a 0x0409 BOF of the workbook type), several sheets bound in one stream, which no
  // reader here reads; the caller refuses it as too old rather than as no workbook.
  bool IsExcel4Workbook() const { return FExcel4Workbook; }
  // After CheckHeader, once the model has been emptied: globals are the workbook's, with the
  // XF map made (InitBiff8X), not owned. codePage is the caller's encoding for 8-bit text
  // (the CODEPAGE record is then ignored), 0 for the file's own.
  void Prepare(TWorkbookGlobals& globals, int32_t codePage);
  // 2, 3 or 4 by the BOF's id; the version word of a 0x0809 BOF.
  int32_t FileVersion() const { return FFileVersion; }
  // The code page 8-bit text is decoded with; 0 when text is read as BIFF8 strings.
  int32_t CodePage() const { return FHasCodePage ? FCodePage.CodePage : 0; }

  int32_t Get_GridSize() const override { return 0; }
  std::unique_ptr<TxBaseRecord> LoadxBaseRecord() override;
  std::unique_ptr<TBOFRecord> LoadBOFRecord() override;
  // The file has no globals substream: every record is read in the worksheet's loop.
  void LoadRecord(TWorkbookGlobals& globals) override;
  void LoadRecord(TSheet& sheet, TRCX& rcx) override;
  // Never needed: every BOF this loader gives is a worksheet's.
  void LoadUnsupportedRecord(TMiscRecordList& records, int32_t& level) override;
  // Completes the globals the file does not have, and registers the sheet ranges that the
  // converted formulas' 3-D references name.
  void FinishLoading(TWorkbookGlobals& globals) override;
  // Gives the sheet the comments its notes make.
  void AfterLoaded() override;

 protected:
  bool ReadRawHeader(TRawHeader& header) override;
  int64_t Get_StreamSize() const override { return FSize; }
  // The file has one sheet: there is nowhere to move to.
  void SeekToRecord(int64_t position) override;

 private:
  TXlsRecord ReadRecord(TRCX* rcx);
  // The next count bytes of the stream, valid until the next read. They come from a block
  // read ahead, so a record costs no call into the stream; bytes the stream does not hold
  // fail with its read error ("Stream read error"), never zeros.
  const uint8_t* Take(size_t count);
  void ReadAhead(size_t count);
  const TVadEncoding* Encoding() const { return FHasCodePage ? &FCodePage : nullptr; }
  u16 Text(const TBytes& body, int64_t at, bool length16) const;
  // Into out: the body with the text at textAt re-encoded as a BIFF8 string (16-bit count)
  // after the first prefix bytes.
  void WithBiff8String(const TBytes& body, int32_t prefix, int64_t textAt, bool length16, TBytes& out) const;
  TBytes WithBiff8String(const TBytes& body, int32_t prefix, int64_t textAt, bool length16) const;
  // Into out: the body with its tokens rewritten.
  void ConvertFormula(const TBytes& body, int32_t countAt, int32_t tokensAt, int32_t version, bool threeD,
                      TBytes& out);

  void Load(TXlsRecord& record, TSheet& sheet, TRCX& rcx);
  bool LoadBiff2Cell(TXlsRecord& record, TSheet& sheet, TRCX& rcx);
  bool LoadFormulaRecord(TXlsRecord& record, TSheet& sheet, TRCX& rcx);
  bool LoadWorkbookTable(TXlsRecord& record, TSheet& sheet);
  bool LoadSheetLayout(TXlsRecord& record, TSheet& sheet, TRCX& rcx);
  bool LoadTextRecord(TXlsRecord& record, TSheet& sheet, TRCX& rcx);
  void LoadXF(const TXlsRecord& record);
  void LoadName(const TXlsRecord& record);
  void LoadColumnDefault(const TBytes& body, TSheet& sheet);
  void SetCodePageFromRecord(const TBytes& body);
  void LoadNote(const TBytes& body, TSheet& sheet);
  void Dispatch(uint16_t id, TBytes body, TSheet& sheet, TRCX& rcx);
  // Dispatches the record as id with the body built in rewritten, which takes the body
  // read for the next rewriting.
  void DispatchRewritten(TXlsRecord& record, uint16_t id, TBytes& rewritten, TSheet& sheet, TRCX& rcx);

  TStream& FStream;
  TWorkbookGlobals* FGlobalsOf = nullptr;
  TWorkbookGlobals& Globals() const;
  TLoadSettings FSettings;
  int64_t FSize;
  // Where the next record starts: the stream's position less the bytes read ahead.
  int64_t FPosition;
  TBytes FAhead;
  size_t FAheadAt = 0;
  // The first record (header and body) that CheckHeader read, until it has been replayed.
  TBytes FSavedBof;
  int32_t FFileVersion = 0;
  bool FExcel4Workbook = false;
  bool FCallerCodePage = false;
  bool FHasCodePage = true;
  TVadEncoding FCodePage{1252};
  TExternSheetList FExternSheets;
  TExternSheetInFileList FInFileSheets;
  // The font of the last Excel 2 FONT record, while a FONTCOLOR may follow it; the
  // workbook's.
  TFontRecord* FLastBiff2Font = nullptr;
  int32_t FFormatCounter = 0;
  int32_t FIxfe = 0;
  int32_t FXFCount = 0;
  TOldNoteList FNotes;
  // The cells' bodies cycle through these instead of an allocation each: a body is read
  // into the spare (the body of the record before, handed back after its dispatch), and a
  // rewritten body is built in one of the others, which then takes the body read.
  TBytes FSpareBody;
  TBytes FRewritten;
  TBytes FMoved;
  TBiff5FormulaConverter FConverter;
};

}  // namespace moravex
