#include "spreadsheet/xls/XlsRecordLoader.h"

#include <algorithm>
#include <array>
#include <span>

#include "spreadsheet/core/BodyCursor.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/model/RecordBase.h"
#include "spreadsheet/model/SectionRecords.h"
#include "spreadsheet/model/XFExtRecord.h"
#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/crypto/EncryptionData.h"
#include "spreadsheet/xls/RecordDispatcher.h"
#include "spreadsheet/xls/RecordIds.h"
#include "spreadsheet/xls/ole2/Ole2File.h"

namespace moravex {

namespace {

// A BOUNDSHEET's first 4 bytes (its sheet's stream offset) are stored in clear.
constexpr size_t kBoundSheetClearBytes = 4;

// The version word a BOF body starts with.
uint16_t BofVersion(const TBytes& body) { return TBodyCursor(body, TXlsErr::ErrorReadingRecord).U16(); }

// The records an encrypted workbook stores in clear: the BOF, the FILEPASS itself, the
// INTERFACEHDR, and the shared-workbook records that another user's copy reads before it
// knows any password.
bool IsClearRecord(uint16_t id) {
  switch (id) {
    case XlsRecordId::Bof:
    case XlsRecordId::FilePass:
    case XlsRecordId::InterfaceHdr:
    case XlsRecordId::UsrExcl:
    case XlsRecordId::FileLock:
    case XlsRecordId::RrdInfo:
    case XlsRecordId::RrdHead:
      return true;
    default:
      return false;
  }
}

// A BOF is stored in clear, but one writer encrypts the BOF of a chart embedded in a sheet
// with the sheet's other records. Such a body shows no BIFF8 version; when its decoded body
// does, the decoded one is taken, so the workbook opens instead of failing as too old.
void DecodeEncryptedBof(TEncryptionEngine& engine, TBytes& body, int64_t streamOffset) {
  constexpr uint16_t Biff8Version = 0x0600;
  if (body.size() < 2 || BofVersion(body) == Biff8Version) return;
  TBytes decoded = body;
  engine.Decode(decoded, streamOffset);
  if (BofVersion(decoded) == Biff8Version) body = std::move(decoded);
}

// Decrypts a body read at streamOffset when the workbook is encrypted. keepSheetOffset: the
// record is read on its own (not as part of a substream kept whole), so a BOUNDSHEET keeps
// its clear sheet offset.
void DecryptBody(TEncryptionData* encryption, uint16_t id, TBytes& body, int64_t streamOffset,
                 bool keepSheetOffset) {
  TEncryptionEngine* engine = encryption != nullptr ? encryption->Engine() : nullptr;
  if (engine == nullptr || body.empty()) return;
  if (id == XlsRecordId::Bof) DecodeEncryptedBof(*engine, body, streamOffset);
  if (IsClearRecord(id)) return;
  // The clear sheet offset still advances the engine's key stream: the whole body is
  // decoded and the offset put back.
  std::array<uint8_t, kBoundSheetClearBytes> clear{};
  const bool restore = keepSheetOffset && id == XlsRecordId::BoundSheet && body.size() >= clear.size();
  if (restore) std::copy_n(body.begin(), clear.size(), clear.begin());
  engine->Decode(body, streamOffset);
  if (restore) std::copy(clear.begin(), clear.end(), body.begin());
}

// The body of the record whose header the loader holds: exactly its size, read from the
// stream (a body running past the stream's end fails there, reader message 13) and
// decrypted. The made-up EOF has no bytes behind it.
//
// spare: a body handed back after an earlier record, read into when its room fits
// (TakeSpareBody, BinRecordLoader.h).
//
// The body is read into body, an empty array of the caller's (a record's own member): built
// in place, it is not handed back through a temporary, whose copy into the record costs a
// stall on every record of the stream.
void ReadBodyInto(const TXlsRecordLoader& loader, TOle2File& file, TEncryptionData* encryption,
                  bool keepSheetOffset, TBytes& body, TBytes* spare = nullptr) {
  if (loader.Get_Eof()) return;
  const int32_t size = loader.RecordHeader().Get_Size();  // above 8233: reader message 4
  const size_t n = static_cast<size_t>(size);
  if (spare != nullptr) TakeSpareBody(*spare, n, body);
  file.ReadInto(body, n);
  DecryptBody(encryption, loader.Get_HeaderId(), body, file.Get_Position() - size, keepSheetOffset);
}

TBytes ReadBody(const TXlsRecordLoader& loader, TOle2File& file, TEncryptionData* encryption,
                bool keepSheetOffset) {
  TBytes body;
  ReadBodyInto(loader, file, encryption, keepSheetOffset, body);
  return body;
}

}  // namespace

TXlsRecordLoader::TXlsRecordLoader(TOle2File& file, TWorkbookGlobals& globals,
                                   std::unique_ptr<TEncryptionData> encryption)
    : TBinRecordLoader(this),
      FFile(file),
      FGlobals(globals),
      FEncryption(std::move(encryption)) {}

TXlsRecordLoader::~TXlsRecordLoader() = default;

// ---- framing ----

// Kept small, a direct call from the reads of this file.
bool TXlsRecordLoader::ReadRawHeader(TRawHeader& header) { return ReadHeaderInPlace(FFile, header); }

int64_t TXlsRecordLoader::Get_StreamSize() const { return FFile.Get_Length(); }

// The base has checked that position lies ahead of the record in hand and leaves room for
// a header; the compound file checks it against the stream once more.
void TXlsRecordLoader::SeekToRecord(int64_t position) { FFile.Set_Position(position); }

TXlsRecord TXlsRecordLoader::ReadRecord(TRCX* rcx) {
  TXlsRecord record;
  record.Id = Get_HeaderId();
  ReadBodyInto(*this, FFile, FEncryption.get(), true, record.Body, &FSpareBody);
  BeginRecordScratch(rcx, record.Body);
  ReadHeader();
  record.Chain = ReadContinuations([&] { return ReadBody(*this, FFile, FEncryption.get(), true); });
  return record;
}

// ---- the section loaders' operations ----

// Every XF body, wherever it stands, goes into the count and checksum that the XFCRC record
// is checked against at the end of the globals.
void TXlsRecordLoader::CountXF(const TXlsRecord& record) {
  if (record.Id != XlsRecordId::Xf) return;
  TXFCRCRecord::UpdateCRC(record.Body, FXFChecksum);
  ++FXFCount;
}

void TXlsRecordLoader::LoadRecord(TWorkbookGlobals& globals) {
  TXlsRecord record = ReadRecord(nullptr);
  const uint16_t id = record.Id;
  CountXF(record);
  Dispatcher().LoadIntoWorkbook(std::move(record), globals);
  // Taken by reference: a body no record object took over comes back for the next read.
  FSpareBody = std::move(record.Body);
  Dispatcher().SetLastId(id);
}

void TXlsRecordLoader::LoadRecord(TSheet& sheet, TRCX& rcx) {
  TXlsRecord record = ReadRecord(&rcx);
  const uint16_t id = record.Id;
  CountXF(record);
  Dispatcher().LoadIntoSheet(std::move(record), sheet, rcx);
  // Taken by reference: a body no record object took over comes back for the next read.
  FSpareBody = std::move(record.Body);
  Dispatcher().SetLastId(id);
}

std::unique_ptr<TBOFRecord> TXlsRecordLoader::LoadBOFRecord() {
  TXlsRecord record = ReadRecord(nullptr);
  Dispatcher().SetLastId(record.Id);
  if (record.Id != XlsRecordId::Bof) return nullptr;
  // The record checks its version word (reader message 16 for anything but BIFF8).
  return std::make_unique<TBOFRecord>(record.Id, std::move(record.Body), record.Chain);
}

void TXlsRecordLoader::LoadUnsupportedRecord(TMiscRecordList& records, int32_t& level) {
  const uint16_t id = Get_HeaderId();
  // Records of a substream kept whole are not joined: each continuation stays a record.
  TBytes body = ReadBody(*this, FFile, FEncryption.get(), false);
  ReadHeader();
  if (id == XlsRecordId::Bof) {
    records.Add(std::make_unique<TBOFRecord>(id, std::move(body)));
    ++level;
  } else if (id == EofRecordId) {
    records.Add(std::make_unique<TEOFRecord>(id, std::move(body)));
    --level;
  } else {
    records.Add(std::make_unique<TxBaseRecord>(id, std::move(body)));
  }
  Dispatcher().SetLastId(id);
}

std::unique_ptr<TxBaseRecord> TXlsRecordLoader::LoadxBaseRecord() {
  // At the end of the stream there is nothing more to pull.
  if (Get_Eof()) return nullptr;
  TXlsRecord record = ReadRecord(nullptr);
  Dispatcher().SetLastId(record.Id);
  return std::make_unique<TxBaseRecord>(record.Id, std::move(record.Body), record.Chain);
}

std::unique_ptr<TxBaseRecord> TXlsRecordLoader::LoadDrawingRecord() {
  TXlsRecord record = ReadRecord(nullptr);
  Dispatcher().SetLastId(record.Id);
  if (record.Id != XlsRecordId::Obj && record.Id != XlsRecordId::Txo) return nullptr;
  return std::make_unique<TxBaseRecord>(record.Id, std::move(record.Body), record.Chain);
}

}  // namespace moravex
