// Number formats: the FORMAT record (an id and its format text) and the workbook's table
// of them, which turns the format id a cell's XF names into the text it is rendered with.
//
// Lookup order: a record the file stored at the id, else the built-in format of ids 0-49
// (14 and 22 follow the regional settings at each call), else the empty text (General).
// A file may name any id up to 65535 (BIFF8) or far higher (XLSX), so only the ids it uses
// take memory. Writers store formats by rising id (the older formats number them by their
// order), and a file may hold hundreds of thousands: those go into one contiguous array of
// id and text, searched by halving; only an id stored below one already held goes into a
// map beside it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/TextUtils.h"
#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/core/BaseRecordList.h"
#include "spreadsheet/model/LoadSettings.h"

namespace moravex {

class TFormatRecord : public TBaseRecord {
 public:
  static constexpr int32_t RecordId = 0x041E;
  static constexpr int32_t MaxFormatLength = 255;

  // A BIFF8 FORMAT body: id word at 0, then the text with a 16-bit count. Any length of
  // text is accepted; a body too short for the id raises reader message 14.
  explicit TFormatRecord(const TBytes& body);
  // From decoded text (older formats, XLSX). A text over 255 characters raises reader
  // message 81, or with settings.Tolerate is kept and reported to the trace (0x602); a
  // negative id (an XLSX format without one) raises message 82.
  TFormatRecord(u16v text, int64_t id, const TLoadSettings& settings);

  int32_t Id() const { return FId; }
  const u16& FormatString() const { return FFormatString; }

  int32_t Get_GetId() const override { return RecordId; }
  int64_t TotalSize() const override { return 4 + TotalSizeNoHeaders(); }
  int64_t TotalSizeNoHeaders() const override;
  void SaveToStream(TStream& stream, TSaveData* saveData, TRecordContext* context) const override;
  friend bool operator==(const TFormatRecord& a, const TFormatRecord& b) {
    return a.FId == b.FId && a.FFormatString == b.FFormatString;
  }

 protected:
  std::unique_ptr<TBaseRecord> DoCopyTo(TRecordContext* context) const override;

 private:
  friend class TFormatRecordList;  // takes the text over when it stores the record
  TFormatRecord(int32_t id, u16 text) : FId(id), FFormatString(std::move(text)) {}

  int32_t FId = 0;
  u16 FFormatString;
};

class TFormatRecordList : public TVevoZedObject, public ISaveBiff8 {
 public:
  static constexpr int32_t BuiltInCount = 50;
  static constexpr int32_t PxlBuiltInCount = 158;
  static constexpr int32_t FirstUserFormat = 164;

  TFormatRecordList() = default;
  TFormatRecordList(const TFormatRecordList&) = delete;
  TFormatRecordList& operator=(const TFormatRecordList&) = delete;

  // Stores the record's id and text (taken over, not copied); a text already at the id is
  // replaced, and the later one wins. A null record is ignored.
  void SetBucket(TFormatRecord&& record);
  void SetBucket(std::unique_ptr<TFormatRecord> record) {
    if (record != nullptr) SetBucket(std::move(*record));
  }
  // The text a cell whose XF names id is rendered with; never fails.
  u16 Format(int64_t id) const;
  // The same with the Pocket Excel built-in table for ids 0-157.
  u16 FormatFromPxl(int64_t id) const;
  // The built-in text of an id 0-49; another id raises ERangeError.
  static u16 XlsBuiltInFormats(int32_t id);
  static u16 GetInternalFormat(int32_t id) { return XlsBuiltInFormats(id); }
  // The id the text is stored under: a stored record's, a built-in one's (the lowest of
  // equal ones; "" is 0), else a new record at max(164, Get_Count). A new id beyond 32 bits
  // raises reader message 82.
  int32_t AddFormat(u16v text);

  // Highest stored id + 1, or 0.
  int64_t Get_Count() const;
  bool Get_IsEmpty() const { return FInOrder.empty() && FOutOfOrder.empty(); }
  // The text stored at id, or null; an id outside 0..Get_Count-1 raises
  // EArgumentOutOfRangeException. The pointer holds until the next SetBucket or AddFormat.
  const u16* Get_Item(int64_t id) const;
  int32_t LowestId() const { return FLowestId; }

  int64_t Get_TotalSize() const;
  void SaveToStream(TStream& stream, TSaveData* saveData, TRecordContext* context) const override;
  void SaveToPxl(TStream& stream, TSaveData* saveData, TRecordContext* context) const override;

 private:
  struct TStored {
    int32_t Id;
    uint32_t Order;  // when it was stored: AddFormat reuses the id last stored with a text
    u16 Text;
  };

  const std::unordered_map<u16, int32_t>& BuiltInDictionary();
  const TStored* Find(int32_t id) const;
  TStored* Find(int32_t id) { return const_cast<TStored*>(std::as_const(*this).Find(id)); }
  template <class F>
  void ForEachById(F&& visit) const;
  std::unordered_map<u16, int32_t>& StringMap();
  void Remember(const TStored& stored);
  void Forget(const TStored& stored);

  int32_t FLowestId = 0;
  uint32_t FStoredCount = 0;
  // Ids in rising order, as writers store them.
  std::vector<TStored> FInOrder;
  // Ids stored below the highest one of FInOrder and not in it.
  std::map<int32_t, TStored> FOutOfOrder;
  // Text to the id AddFormat reuses: the id last stored with that text. Made by the first
  // AddFormat, since loading a file never asks it and would pay a hashed node per format.
  std::unique_ptr<std::unordered_map<u16, int32_t>> FStringMap;
  std::unique_ptr<std::unordered_map<u16, int32_t>> FBuiltIn;
};

}  // namespace moravex
