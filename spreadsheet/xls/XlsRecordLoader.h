// The BIFF8 record loader: reads the record stream of a compound file's "Workbook" (or
// BIFF8 "Book") stream one record at a time for the workbook's section loaders.
//
// Framing: a 4-byte header (id, body size) read ahead, the body read into a byte array of
// exactly its size, bodies above 8233 bytes refused, the continuation records that follow
// a record joined to it before it is dispatched, and a made-up EOF once fewer than 4 bytes
// remain. The record objects and where they go are the dispatcher's (RecordDispatcher.h);
// the records a sheet's drawing owns are pulled by the drawing reader (DrawingReader.h).
#pragma once

#include <cstdint>
#include <memory>

#include "spreadsheet/xls/BinRecordLoader.h"
#include "spreadsheet/xls/XlsRecord.h"

namespace moravex {

class TOle2File;
class TEncryptionData;
class TWorkbookGlobals;

// Final, so that the header read after every record (ReadHeader of the base, inlined into
// this class's reads) calls ReadRawHeader directly instead of through the table of virtuals.
class TXlsRecordLoader final : public TBinRecordLoader {
 public:
  // file: a compound file whose workbook stream is selected and positioned at its start,
  // not owned. globals: the workbook's (XF map, shared strings, names, function cache,
  // border and fill lists), not owned. encryption: this open's password holder, owned.
  TXlsRecordLoader(TOle2File& file, TWorkbookGlobals& globals, std::unique_ptr<TEncryptionData> encryption);
  ~TXlsRecordLoader() override;
  TXlsRecordLoader(const TXlsRecordLoader&) = delete;
  TXlsRecordLoader& operator=(const TXlsRecordLoader&) = delete;

  // The section loaders' interface (RecordLoader.h).
  std::unique_ptr<TxBaseRecord> LoadxBaseRecord() override;
  std::unique_ptr<TBOFRecord> LoadBOFRecord() override;
  void LoadRecord(TWorkbookGlobals& globals) override;
  void LoadRecord(TSheet& sheet, TRCX& rcx) override;
  void LoadUnsupportedRecord(TMiscRecordList& records, int32_t& level) override;
  int32_t XFRecordsRead() const override { return FXFCount; }
  uint32_t XFChecksum() const override { return FXFChecksum; }

  // What the dispatcher and the drawing reader pull through.
  //
  // Reads the record whose header is in hand: its body (size checked, decrypted), the
  // continuation records after it, then the next header (or the made-up EOF). With rcx, its
  // row is set from body offset 0 and its column and XF cleared.
  TXlsRecord ReadRecord(TRCX* rcx);
  // The record in hand as an OBJ (0x005D) or TXO (0x01B6) record object with its chain;
  // any other record is read and dropped: null.
  std::unique_ptr<TxBaseRecord> LoadDrawingRecord();
  // This open's password holder, which a FILEPASS record gives its engine; may be null.
  TEncryptionData* Get_Encryption() const { return FEncryption.get(); }
  TWorkbookGlobals& Globals() { return FGlobals; }

 protected:
  bool ReadRawHeader(TRawHeader& header) final;
  int64_t Get_StreamSize() const override;
  void SeekToRecord(int64_t position) override;

 private:
  void CountXF(const TXlsRecord& record);

  TOle2File& FFile;
  TWorkbookGlobals& FGlobals;
  std::unique_ptr<TEncryptionData> FEncryption;
  // The body of the record dispatched last when no record object took it: the next body is
  // read into it (ReadRecord), sparing an allocation per record.
  TBytes FSpareBody;
  int32_t FXFCount = 0;
  uint32_t FXFChecksum = 0;
};

}  // namespace moravex
