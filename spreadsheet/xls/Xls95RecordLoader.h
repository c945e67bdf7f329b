// The record loader of Excel 5.0 and Excel 95 workbooks (BIFF5 and BIFF7): the "Book"
// stream of a compound file.
//
// Its records are turned into the BIFF8 bodies (or, for fonts and XFs, the model's records)
// that the BIFF8 dispatcher stores, so the model and the export see one layout whatever
// the file's version: 8-bit text is decoded to Unicode on the way in and formula tokens are
// rewritten (Biff5FormulaConverter.h). Text inside a cell (LABEL, RSTRING, a formula's
// string constants) is in the code page of its XF's font's character set; all other text in
// the workbook's code page (the CODEPAGE record, Windows-1252 without one or when the page is
// one this machine cannot decode). A workbook that declares UTF-16LE (1200) holds every text,
// a cell's too, as TVadEncoding::Excel95Unicode reads it: printable ASCII one byte a
// character, anything else UTF-16LE. Records this program does not use are read and dropped.
//
// Refused: an encrypted workbook (FILEPASS, reader message 0x36), a CONTINUE record on its
// own (message 4), a body the stream's end cuts (message 13), a record or string whose
// lengths run past its body (message 14), a cell past column 255 (message 38).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "spreadsheet/core/BodyCursor.h"
#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/core/VadEncoding.h"
#include "spreadsheet/xls/Biff5FormulaConverter.h"
#include "spreadsheet/xls/BinRecordLoader.h"
#include "spreadsheet/xls/ExternSheetList.h"
#include "spreadsheet/xls/OldNoteList.h"
#include "spreadsheet/xls/XlsRecord.h"

namespace moravex {

class TOle2File;
class TWorkbookGlobals;

class TXls95RecordLoader final : public TBinRecordLoader {
 public:
  // file: the compound file with "Book" selected at its start, not owned. globals: the
  // workbook's, with the XF map made (InitBiff8X). codePage: the caller's encoding for
  // 8-bit text (the CODEPAGE record is then ignored), or 0 for none.
  TXls95RecordLoader(TOle2File& file, TWorkbookGlobals& globals, int32_t codePage);
  ~TXls95RecordLoader() override;

  int32_t Get_GridSize() const override { return 0; }
  std::unique_ptr<TxBaseRecord> LoadxBaseRecord() override;
  std::unique_ptr<TBOFRecord> LoadBOFRecord() override;
  void LoadRecord(TWorkbookGlobals& globals) override;
  void LoadRecord(TSheet& sheet, TRCX& rcx) override;
  void LoadUnsupportedRecord(TMiscRecordList& records, int32_t& level) override;
  // Registers the sheet ranges that the converted formulas' 3-D references name.
  void FinishLoading(TWorkbookGlobals& globals) override;
  // Gives each sheet the comments its notes make.
  void AfterLoaded() override;

  // The default code page in force (what CODEPAGE set).
  int32_t DefaultCodePage() const { return FDefaultCodePage.CodePage; }

 protected:
  bool ReadRawHeader(TRawHeader& header) override;
  int64_t Get_StreamSize() const override;
  void SeekToRecord(int64_t position) override;

 private:
  // The record in hand with its continuations; the next header is read.
  TXlsRecord ReadRecord(TRCX* rcx);
  void SkipBody();
  // The code page of the text in a cell whose XF number is the word at xfAt.
  TVadEncoding CellCodePage(const TBytes& body, size_t xfAt);
  void LoadGlobalsRecord(TXlsRecord& record, TWorkbookGlobals& globals);
  void LoadSheetRecord(TXlsRecord& record, TSheet& sheet, TRCX& rcx);
  // The records both sections read alike; false when the id is none of them.
  bool LoadCommonRecord(TXlsRecord& record, bool inGlobals, TWorkbookGlobals& globals);
  void LoadNote(const TBytes& body, TSheet& sheet);
  void SkipChart();
  TBytes Name(const TBytes& body);
  u16 NameText(TBodyCursor& in, bool builtIn, size_t length, size_t tokens, size_t textBytes);
  // The record's body with its tokens rewritten: its token count is the word at countAt and
  // its tokens follow at tokensAt; string constants in codePage.
  void ConvertFormula(TXlsRecord& record, int32_t countAt, int32_t tokensAt, const TVadEncoding& codePage);
  // The record's body with the 8-bit string after its first prefix bytes (a 2-byte length)
  // as a BIFF8 string; text in codePage. An empty body stays empty.
  void ConvertString(TXlsRecord& record, size_t prefix, const TVadEncoding& codePage);

  TOle2File& FFile;
  TWorkbookGlobals& FGlobals;
  bool FCallerCodePage;
  TVadEncoding FDefaultCodePage;
  // The code page of each XF's font, resolved on first use (-1: not yet; 0: the workbook's).
  std::vector<int32_t> FXFCodePages;
  TExternSheetList FExternSheets;
  TOldNoteList FNotes;
  // The cells' bodies cycle through these instead of an allocation each: a body is read
  // into the spare (the body of the record before, handed back after its dispatch), and a
  // rewritten body is built in the other array, which then takes the body read.
  TBytes FSpareBody;
  TBytes FRewritten;
  TBiff5FormulaConverter FConverter;
};

}  // namespace moravex
