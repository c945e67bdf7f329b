// Where the byte readers get the next record when a record's data and its joined
// continuations end while bytes are still wanted, and where the workbook's loading loops
// read the header of the record about to be read: the binary workbook loaders derive from
// this; tests feed one from bytes.
//
// The header is read ahead: after a record has been consumed, the header of the next one is
// already in hand, so a loop decides what to do with a record before anyone reads its body.
// At the end of the stream no header can be read; the loader then presents an EOF record
// (id 0x000A, size 0) of its own. Every substream loop ends at an EOF, so a stream cut
// short inside a substream still ends that substream instead of failing or looping.
#pragma once

#include <cstdint>
#include <memory>

#include "spreadsheet/core/BaseRecord.h"

namespace moravex {

class TBaseRecordLoader {
 public:
  static constexpr uint16_t EofRecordId = 0x000A;

  virtual ~TBaseRecordLoader() = default;
  // The next record of the stream, owned by the caller; null at the end of the stream.
  virtual std::unique_ptr<TxBaseRecord> LoadxBaseRecord() = 0;

  // The record about to be read: its id, its body size and the stream position of its
  // header. After the end of the stream: the made-up EOF, at the stream's end.
  uint16_t Get_HeaderId() const { return FHeaderId; }
  uint16_t Get_HeaderSize() const { return FHeaderSize; }
  int64_t Get_HeaderPosition() const { return FHeaderPosition; }
  // True once a header was asked for where the stream has none left.
  bool Get_Eof() const { return FEof; }

  // Reads the next header, or presents the made-up EOF when the stream has ended.
  void ReadHeader() {
    TRawHeader raw;
    FEof = !ReadRawHeader(raw);
    FHeaderId = FEof ? EofRecordId : raw.Id;
    FHeaderSize = FEof ? 0 : raw.Size;
    FHeaderPosition = raw.Position;
  }

 protected:
  struct TRawHeader {
    uint16_t Id = 0;
    uint16_t Size = 0;
    int64_t Position = 0;  // where the header starts; at the end: where the stream ended
  };
  // The stream's next 4 header bytes, consumed. False when fewer remain (Position then says
  // where the stream ended). A source that has no header stream (the byte readers' record
  // lists) is at its end at once.
  virtual bool ReadRawHeader(TRawHeader& header) {
    header = TRawHeader{};
    return false;
  }

 private:
  uint16_t FHeaderId = 0;
  uint16_t FHeaderSize = 0;
  int64_t FHeaderPosition = 0;
  bool FEof = false;
};

}  // namespace moravex
