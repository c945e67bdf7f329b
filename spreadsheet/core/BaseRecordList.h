// The owning list of the workbook model's record tables (formats, fonts, styles, sheets,
// external books and names, records kept as they were read). It remembers whether it is
// sorted, so a table is sorted once and then searched by binary search until it changes,
// and tells a derived table of every record that enters or leaves it (OnAdd, OnDelete).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Stream.h"
#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/core/UObjectList.h"
#include "spreadsheet/core/XlsMessages.h"

namespace moravex {

// What a table of records does when the workbook is written.
class ISaveBiff8 {
 public:
  virtual ~ISaveBiff8() = default;
  virtual void SaveToStream(TStream& stream, TSaveData* saveData, TRecordContext* context) const = 0;
  virtual void SaveToPxl(TStream& stream, TSaveData* saveData, TRecordContext* context) const = 0;
};

// The order of a sorted table: records by their own CompareTo, empty slots after them all.
template <class T>
class TBaseRecordComparer : public TRefCountObject {
 public:
  static int Compare(const T* a, const T* b) {
    if (a == nullptr) return b == nullptr ? 0 : 1;
    if (b == nullptr) return -1;
    return a->CompareTo(*b);
  }
};

template <class T>
class TBaseRecordList : public TVevoZedObject, public ISaveBiff8 {
 public:
  using TComparer = typename TuVList<T>::TComparer;

  explicit TBaseRecordList(TComparer comparer = TBaseRecordComparer<T>::Compare) : FList(std::move(comparer)) {}
  TBaseRecordList(const TBaseRecordList&) = delete;
  TBaseRecordList& operator=(const TBaseRecordList&) = delete;
  // Frees the records without calling the hooks: a derived table is already gone.
  ~TBaseRecordList() override = default;

  int32_t Count() const { return FList.Count(); }
  bool Sorted() const { return FSorted; }
  // The record at i (null for an emptied slot); outside 0..Count-1: "Index out of bounds".
  T* operator[](int32_t i) const { return FList[i]; }

  void Add(std::unique_ptr<T> record) {
    T* raw = record.get();
    FList.Add(std::move(record));
    OnAdd(raw, Count() - 1);
    FSorted = false;
  }
  // Callers insert at the sorted position, so the mark is kept.
  void Insert(int32_t i, std::unique_ptr<T> record) {
    T* raw = record.get();
    FList.Insert(i, std::move(record));
    OnAdd(raw, i);
  }
  // Stores record at i, freeing what was there.
  void SetThis(int32_t i, std::unique_ptr<T> record) {
    if (T* old = FList[i]) OnDelete(old, i);
    T* raw = record.get();
    FList.SetItemTyped(i, std::move(record));
    FSorted = false;
    if (raw != nullptr) OnAdd(raw, i);
  }
  virtual void Delete(int32_t i) {
    OnDelete(FList[i], i);
    FList.Delete(i);
  }
  // Empties slot i and hands its record to the caller; Count is unchanged.
  std::unique_ptr<T> NilRecord(int32_t i) { return FList.SetButDontDestroy(i, std::unique_ptr<T>()); }
  virtual void Clear() {
    for (int32_t i = Count() - 1; i >= 0; --i) OnDelete(FList[i], i);
    FList.Clear();
  }

  virtual void Sort() {
    FList.Sort();
    FSorted = true;
  }
  void SortOptional() {
    if (!FSorted) Sort();
  }
  // Sorts first when needed; true and the first equal record's index, or false and the
  // position where key would go.
  bool Find(const T* key, int32_t& index) {
    SortOptional();
    const int32_t r = FList.BinarySearch(key);
    index = r >= 0 ? r : ~r;
    return r >= 0;
  }

  virtual int64_t Get_TotalSize() const {
    int64_t size = 0;
    for (const T* r : FList)
      if (r != nullptr) size += r->TotalSize();
    return size;
  }
  virtual int64_t Get_TotalSizeNoHeaders() const {
    int64_t size = 0;
    for (const T* r : FList)
      if (r != nullptr) size += r->TotalSizeNoHeaders();
    return size;
  }

  virtual std::unique_ptr<T> CloneRecord(const T* record, TRecordContext* context) const {
    std::unique_ptr<TBaseRecord> copy = TBaseRecord::Clone(record, context);
    return std::unique_ptr<T>(static_cast<T*>(copy.release()));
  }
  // Appends a copy of every record of source; copying a list into itself raises the
  // readers' internal error (it would read the records it is appending).
  virtual void CopyFrom(const TBaseRecordList* source, TRecordContext* context) {
    if (source == this) XlsMessages::ThrowException(TXlsErr::InternalError);
    if (source == nullptr) return;
    const int32_t n = source->Count();
    FList.SetCapacity(FList.GetCapacity() + n);
    for (int32_t k = 0; k < n; ++k) {
      std::unique_ptr<T> copy = CloneRecord(source->FList[k], context);
      T* raw = copy.get();
      FList.Add(std::move(copy));
      OnAdd(raw, FList.Count() - 1);  // the copy's own place, after what the list already held
    }
  }

  void SaveToStream(TStream& stream, TSaveData* saveData, TRecordContext* context) const override {
    for (const T* r : FList)
      if (r != nullptr) r->SaveToStream(stream, saveData, context);
  }
  void SaveToPxl(TStream& stream, TSaveData* saveData, TRecordContext* context) const override {
    for (const T* r : FList)
      if (r != nullptr) r->SaveToPxl(stream, saveData, context);
  }

 protected:
  // Hooks for derived tables that keep indexes of their own; record may be null (an
  // emptied slot being cleared).
  virtual void OnAdd([[maybe_unused]] T* record, [[maybe_unused]] int32_t index) {}
  virtual void OnDelete([[maybe_unused]] T* record, [[maybe_unused]] int32_t index) {}

 private:
  TuVList<T> FList;
  bool FSorted = true;
};

}  // namespace moravex
