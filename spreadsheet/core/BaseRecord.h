// The roots of the binary record objects: every record of a workbook read from a BIFF
// stream is a TBaseRecord; the ones kept as raw bytes are TxBaseRecord, whose data may run
// on into a chain of CONTINUE records (TContinueRecord) that it owns.
//
// The workbook model derives its record classes from these; the record lists and the
// byte and string readers of this folder use only what is declared here.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Stream.h"
#include "spreadsheet/core/ByteArray.h"

namespace moravex {

// What copying and writing pass through to the record classes; defined by the workbook
// model, opaque here.
class TRecordContext;
class TSaveData;

class TBaseRecord {
 public:
  TBaseRecord() = default;
  TBaseRecord(const TBaseRecord&) = delete;
  TBaseRecord& operator=(const TBaseRecord&) = delete;
  virtual ~TBaseRecord() = default;

  // A deep copy made by the record's own DoCopyTo, owned by the caller; none for none.
  static std::unique_ptr<TBaseRecord> Clone(const TBaseRecord* record, TRecordContext* context);
  // Discards a record that was handed over. Most records are freed; a shared record (the
  // program-wide blank, a counted shared-string entry) keeps living with its real owner,
  // so code that drops a record always comes through here instead of resetting it.
  template <class T>
  static void ReleaseRec(std::unique_ptr<T> record) {
    if (record != nullptr && !record->ReleaseRecVirt()) (void)record.release();
  }
  // True when the caller that drops the record is to free it; shared records give their
  // reference back here and answer false.
  virtual bool ReleaseRecVirt() { return true; }

  virtual int32_t Get_GetId() const = 0;
  // Stored size with the 4-byte header of every physical record / without the headers.
  virtual int64_t TotalSize() const = 0;
  virtual int64_t TotalSizeNoHeaders() const = 0;
  virtual void SaveToStream(TStream& stream, TSaveData* saveData, TRecordContext* context) const = 0;
  // Pocket Excel form; most records have none.
  virtual void SaveToPxl(TStream& stream, TSaveData* saveData, TRecordContext* context) const;
  // Order within a table kept sorted; 0 for records that are not.
  virtual int CompareTo(const TBaseRecord& other) const;

 protected:
  virtual std::unique_ptr<TBaseRecord> DoCopyTo(TRecordContext* context) const = 0;
};

class TContinueRecord;

// A record kept as its id and data bytes, with the CONTINUE chain the loader joined to it.
class TxBaseRecord : public TBaseRecord {
 public:
  TxBaseRecord(int32_t id, TBytes data);
  // Takes the chain over: continuation is empty afterwards, so the chain has one owner.
  TxBaseRecord(int32_t id, TBytes data, std::unique_ptr<TContinueRecord>& continuation);
  // Frees the chain one link at a time, so a long chain cannot exhaust the stack.
  ~TxBaseRecord() override;

  int32_t Get_GetId() const override { return FId; }
  // The length of this record's own data; the chain is not counted.
  int32_t Get_DataSize() const { return static_cast<int32_t>(FData.size()); }
  const TBytes& Data() const { return FData; }
  TBytes& Data() { return FData; }
  TContinueRecord* Continuation() const { return FContinuation.get(); }

  // Little-endian fields of this record's own data (never of the chain). A field that does
  // not lie wholly inside the data raises reader message 14 ("Error reading record"): a
  // short record from a damaged file is reported, never read past.
  uint8_t GetByte(int32_t offset) const;
  // Inline, read byte by byte once checked: every cell record of a sheet reads its row,
  // column and format through here, a million calls for a statement of 65,000 rows.
  uint16_t GetWord(int32_t offset) const {
    if (!FieldInside(offset, 2)) RaiseFieldOutside();
    const uint8_t* at = FData.data() + offset;
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
  }
  int16_t GetInt16(int32_t offset) const;
  uint32_t GetCardinal(int32_t offset) const {
    if (!FieldInside(offset, 4)) RaiseFieldOutside();
    const uint8_t* at = FData.data() + offset;
    return uint32_t{at[0]} | (uint32_t{at[1]} << 8) | (uint32_t{at[2]} << 16) | (uint32_t{at[3]} << 24);
  }
  int32_t GetInt32(int32_t offset) const;
  double GetDouble(int32_t offset) const;
  // count bytes from offset, checked the same way.
  TBytes GetArray(int32_t offset, int32_t count) const;
  // The same fields where a short record reads as 0: only for the records whose short forms
  // older writers leave behind (BOF, WINDOW1, DIMENSIONS).
  uint16_t GetWordOrZero(int32_t offset) const;
  uint32_t GetCardinalOrZero(int32_t offset) const;
  // Writes inside the data; a field outside it raises ERangeError (callers size the data
  // first).
  void SetByte(int32_t offset, uint8_t value);
  void SetWord(int32_t offset, uint16_t value);
  void SetCardinal(int32_t offset, uint32_t value);
  // Makes next this record's continuation; a record already continued raises the core
  // internal error (the loaders always append at the end of the chain).
  void AddContinue(std::unique_ptr<TContinueRecord> next);

  int64_t TotalSize() const override;
  int64_t TotalSizeNoHeaders() const override;
  // Writes the header (id, data size) and data of this record and of each of its chain.
  void SaveToStream(TStream& stream, TSaveData* saveData, TRecordContext* context) const override;

 protected:
  // Whether offset..offset+size lies in the record's own data, overflow-safe.
  bool FieldInside(int32_t offset, int32_t size) const {
    return offset >= 0 && static_cast<uint64_t>(offset) + static_cast<uint64_t>(size) <= FData.size();
  }
  // Reader message 14 ("Error reading record") for a field outside the data.
  [[noreturn]] static void RaiseFieldOutside();

  std::unique_ptr<TBaseRecord> DoCopyTo(TRecordContext* context) const override;
  // A new record of this record's own class with the given id and data and no chain;
  // derived classes with fields of their own override it.
  virtual std::unique_ptr<TxBaseRecord> MakeCopy(int32_t id, TBytes data) const;
  // The chain of a copy: each link copied, iteratively.
  std::unique_ptr<TContinueRecord> CopyChain() const;

  int32_t FId;
  TBytes FData;
  std::unique_ptr<TContinueRecord> FContinuation;

  friend class TContinueRecord;
};

// One physical CONTINUE record carrying the next part of the preceding record's data.
class TContinueRecord : public TxBaseRecord {
 public:
  using TxBaseRecord::TxBaseRecord;

 protected:
  std::unique_ptr<TxBaseRecord> MakeCopy(int32_t id, TBytes data) const override;
};

}  // namespace moravex
