// The base of the record loaders of every binary workbook format (BIFF8, BIFF5/7, and the
// Excel 2-4 and Pocket Excel streams): each turns its records into BIFF8 record objects or
// bodies and hands them to the one dispatcher it owns, which puts them into the globals or
// the sheet being loaded. What differs between the formats is the framing and the record
// layouts; the loading context (the sheet being loaded, the shared formulas, the id of the
// record before) is the dispatcher's, so the base forwards the sections' calls to it.
#pragma once

#include <memory>
#include <utility>

#include "spreadsheet/workbook/RecordLoader.h"
#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/xls/RecordDispatcher.h"
#include "spreadsheet/xls/RecordIds.h"
#include "spreadsheet/xls/ole2/Ole2File.h"

namespace moravex {

class TXlsRecordLoader;

// Makes body the array to read a body of size bytes into: the spare, a body handed back
// after an earlier record, when its room fits. Most records die with their dispatch (a
// cell keeps its value, not its bytes), so one array serves a whole sheet instead of an
// allocation per record. Room far above the size is not reused: a record that keeps its
// body would keep that room too.
inline void TakeSpareBody(TBytes& spare, size_t size, TBytes& body) {
  // How much room beyond twice its size a reused array may have: enough for a formula's
  // body to carry the short STRING record after it.
  constexpr size_t kSpareSlack = 64;
  if (spare.capacity() >= size && spare.capacity() <= 2 * size + kSpareSlack)
    body = std::move(spare);  // not swapped: the swap read the spare's words just stored, and waited
}

// Begins the scratch of the record whose body has been read: the row its first word gives
// (row 0 for a body of 2 bytes or fewer), no column or XF yet. Without a scratch, nothing.
// Inline: it runs once a record of every sheet, and the size test covers the word read.
inline void BeginRecordScratch(TRCX* rcx, const TBytes& body) {
  if (rcx == nullptr) return;
  rcx->Row = body.size() > 2 ? body[0] | (body[1] << 8) : 0;
  rcx->Col = 0;
  rcx->XF = 0;
}

class TBinRecordLoader : public TRecordLoader {
 public:
  TBinRecordLoader(const TBinRecordLoader&) = delete;
  TBinRecordLoader& operator=(const TBinRecordLoader&) = delete;

  void SetWorkbookLoader(TWorkbookLoader* workbookLoader) override {
    FDispatcher->SetWorkbookLoader(workbookLoader);
  }
  void PushCurrentSheet(TSheet& sheet) override { FDispatcher->PushCurrentSheet(sheet); }
  void PopCurrentSheet() override { FDispatcher->PopCurrentSheet(); }
  void EndReadingConditionalFormats() override { FDispatcher->EndReadingConditionalFormats(); }

  TRecordDispatcher& Dispatcher() { return *FDispatcher; }

 protected:
  // biff8Loader: this loader when it reads BIFF8 (only BIFF8 has drawings whose records the
  // dispatcher pulls through it), else null.
  explicit TBinRecordLoader(TXlsRecordLoader* biff8Loader)
      : FDispatcher(std::make_unique<TRecordDispatcher>(*this, biff8Loader)) {}
  ~TBinRecordLoader() override = default;

  // The next 4-byte header of a compound file's stream, read at its position; false, and
  // nothing read, when fewer than 4 bytes remain (stray bytes after the last record are no
  // record). A header lying in the sector run held is taken where it lies, without a copy,
  // a call into the compound file or a look at the stream's end (it is read after every
  // record); the rest go to ReadHeaderFrom.
  static bool ReadHeaderInPlace(TOle2File& file, TRawHeader& header) {
    const int64_t position = file.Get_Position();
    if (const uint8_t* raw = file.ReadInPlace(4)) {
      header.Id = static_cast<uint16_t>(raw[0] | (raw[1] << 8));
      header.Size = static_cast<uint16_t>(raw[2] | (raw[3] << 8));
      header.Position = position;
      return true;
    }
    return ReadHeaderFrom(file, header);
  }
  static bool ReadHeaderFrom(TOle2File& file, TRawHeader& header);

  // The continuation records that follow the record just read (their header in hand),
  // joined in order; readBody reads the body of the header in hand. Afterwards the header
  // of the next record is in hand. The chain's last link is kept, so a long chain joins in
  // time linear in its length.
  template <class FReadBody>
  std::unique_ptr<TContinueRecord> ReadContinuations(FReadBody&& readBody) {
    // Nearly every record has none: that is answered here, inline, without the call that
    // joins a chain.
    if (!ContinuationInHand()) return nullptr;
    return JoinContinuations(readBody);
  }

 private:
  bool ContinuationInHand() const { return !Get_Eof() && XlsRecordId::IsContinuationId(Get_HeaderId()); }
  // ReadContinuations' loop, kept out of line so that what runs for every record stays small.
  template <class FReadBody>
  [[gnu::noinline]] std::unique_ptr<TContinueRecord> JoinContinuations(FReadBody& readBody) {
    std::unique_ptr<TContinueRecord> chain;
    TContinueRecord* tail = nullptr;
    while (ContinuationInHand()) {
      auto link = std::make_unique<TContinueRecord>(Get_HeaderId(), readBody());
      TContinueRecord* added = link.get();
      if (tail == nullptr)
        chain = std::move(link);
      else
        tail->AddContinue(std::move(link));
      tail = added;
      ReadHeader();
    }
    return chain;
  }

  std::unique_ptr<TRecordDispatcher> FDispatcher;
};

}  // namespace moravex
