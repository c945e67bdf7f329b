/*
 * Base behaviour shared by the record types: cloning through each record's own DoCopyTo and, for
 * raw records kept as an id plus bytes, a singly linked chain of continuation records owned
 * through unique_ptr. Sizes, saving and copying all walk that chain from this record through each
 * FContinuation in order. Getters check the field against the data and raise a reading error when
 * it lies outside; setters call RaiseByteRange instead.
 */
#include "spreadsheet/core/BaseRecord.h"

#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/XlsMessages.h"

namespace moravex {

// A null record clones to null; otherwise the record's DoCopyTo decides what the copy is.
std::unique_ptr<TBaseRecord> TBaseRecord::Clone(const TBaseRecord* record, TRecordContext* context) {
  return record == nullptr ? nullptr : record->DoCopyTo(context);
}

void TBaseRecord::SaveToPxl([[maybe_unused]] TStream& stream, [[maybe_unused]] TSaveData* saveData,
                            [[maybe_unused]] TRecordContext* context) const {}

int TBaseRecord::CompareTo([[maybe_unused]] const TBaseRecord& other) const { return 0; }

TxBaseRecord::TxBaseRecord(int32_t id, TBytes data) : FId(id), FData(std::move(data)) {}

TxBaseRecord::TxBaseRecord(int32_t id, TBytes data, std::unique_ptr<TContinueRecord>& continuation)
    : FId(id), FData(std::move(data)), FContinuation(std::move(continuation)) {}

TxBaseRecord::~TxBaseRecord() {
  // Unlinks the chain step by step: each step moves the next link out before the previous one is
  // destroyed, so a long chain is freed without one nested destructor call per link.
  std::unique_ptr<TContinueRecord> next = std::move(FContinuation);
  while (next) next = std::move(next->FContinuation);
}

int64_t TxBaseRecord::TotalSize() const {
  int64_t size = 0;
  // Each link counts a 4-byte header plus its data; a 100-byte record with one 20-byte
  // continuation gives 104 + 24 = 128.
  for (const TxBaseRecord* r = this; r != nullptr; r = r->FContinuation.get()) size += 4 + r->Get_DataSize();
  return size;
}

int64_t TxBaseRecord::TotalSizeNoHeaders() const {
  int64_t size = 0;
  for (const TxBaseRecord* r = this; r != nullptr; r = r->FContinuation.get()) size += r->Get_DataSize();
  return size;
}

void TxBaseRecord::SaveToStream(TStream& stream, [[maybe_unused]] TSaveData* saveData,
                                [[maybe_unused]] TRecordContext* context) const {
  for (const TxBaseRecord* r = this; r != nullptr; r = r->FContinuation.get()) {
    // Little-endian header: two bytes of id, then two of data length; only the low 16 bits of each
    // are written.
    const uint8_t header[4] = {static_cast<uint8_t>(r->FId), static_cast<uint8_t>(r->FId >> 8),
                               static_cast<uint8_t>(r->FData.size()), static_cast<uint8_t>(r->FData.size() >> 8)};
    stream.WriteBuffer(header, 4);
    if (!r->FData.empty()) stream.WriteBuffer(r->FData.data(), static_cast<int64_t>(r->FData.size()));
  }
}

std::unique_ptr<TxBaseRecord> TxBaseRecord::MakeCopy(int32_t id, TBytes data) const {
  return std::make_unique<TxBaseRecord>(id, std::move(data));
}

std::unique_ptr<TContinueRecord> TxBaseRecord::CopyChain() const {
  std::unique_ptr<TContinueRecord> head;
  // A raw tail pointer lets each new link be appended without walking the chain again; it stays
  // valid because moving the unique_ptr moves ownership, not the object.
  TContinueRecord* tail = nullptr;
  for (const TContinueRecord* r = FContinuation.get(); r != nullptr; r = r->FContinuation.get()) {
    auto link = std::make_unique<TContinueRecord>(r->FId, r->FData);
    TContinueRecord* raw = link.get();
    if (tail == nullptr)
      head = std::move(link);
    else
      tail->FContinuation = std::move(link);
    tail = raw;
  }
  return head;
}

std::unique_ptr<TBaseRecord> TxBaseRecord::DoCopyTo([[maybe_unused]] TRecordContext* context) const {
  // MakeCopy, which TContinueRecord defines for itself, makes the head; the chain is copied
  // separately so the copy owns links of its own.
  std::unique_ptr<TxBaseRecord> copy = MakeCopy(FId, FData);
  copy->FContinuation = CopyChain();
  return copy;
}

void TxBaseRecord::RaiseFieldOutside() { XlsMessages::ThrowException(TXlsErr::ErrorReadingRecord); }

uint8_t TxBaseRecord::GetByte(int32_t offset) const {
  if (!FieldInside(offset, 1)) RaiseFieldOutside();
  return FData[static_cast<size_t>(offset)];
}

int16_t TxBaseRecord::GetInt16(int32_t offset) const { return static_cast<int16_t>(GetWord(offset)); }

int32_t TxBaseRecord::GetInt32(int32_t offset) const { return static_cast<int32_t>(GetCardinal(offset)); }

double TxBaseRecord::GetDouble(int32_t offset) const {
  if (!FieldInside(offset, 8)) RaiseFieldOutside();
  return BitConverter::ToDouble(FData, offset);
}

TBytes TxBaseRecord::GetArray(int32_t offset, int32_t count) const {
  // A negative count is rejected before FieldInside is asked about it.
  if (count < 0 || !FieldInside(offset, count)) RaiseFieldOutside();
  const auto first = FData.begin() + offset;
  return TBytes(first, first + count);
}

uint16_t TxBaseRecord::GetWordOrZero(int32_t offset) const {
  // A record too short for the field reads it as 0 instead of raising.
  return FieldInside(offset, 2) ? BitConverter::ToUInt16(FData, offset) : 0;
}

uint32_t TxBaseRecord::GetCardinalOrZero(int32_t offset) const {
  return FieldInside(offset, 4) ? BitConverter::ToUInt32(FData, offset) : 0;
}

void TxBaseRecord::SetByte(int32_t offset, uint8_t value) {
  if (!FieldInside(offset, 1)) RaiseByteRange();
  FData[static_cast<size_t>(offset)] = value;
}

void TxBaseRecord::SetWord(int32_t offset, uint16_t value) {
  if (!FieldInside(offset, 2)) RaiseByteRange();
  FData[static_cast<size_t>(offset)] = static_cast<uint8_t>(value);
  FData[static_cast<size_t>(offset) + 1] = static_cast<uint8_t>(value >> 8);
}

void TxBaseRecord::SetCardinal(int32_t offset, uint32_t value) {
  if (!FieldInside(offset, 4)) RaiseByteRange();
  for (size_t k = 0; k < 4; ++k) FData[static_cast<size_t>(offset) + k] = static_cast<uint8_t>(value >> (8 * k));
}

void TxBaseRecord::AddContinue(std::unique_ptr<TContinueRecord> next) {
  // Only one direct continuation may be attached; a second call raises an internal error rather
  // than dropping the chain already held.
  if (FContinuation) TVadMessages::ThrowException(TVadErr::InternalError);
  FContinuation = std::move(next);
}

std::unique_ptr<TxBaseRecord> TContinueRecord::MakeCopy(int32_t id, TBytes data) const {
  return std::make_unique<TContinueRecord>(id, std::move(data));
}

}  // namespace moravex
