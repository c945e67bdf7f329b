// The list of objects of the spreadsheet reader, which owns (and destroys) its objects or
// only refers to them, fixed when the list is made.
//
// An owning list takes objects as std::unique_ptr and destroys an object when it leaves the
// list through Clear, Delete, RemoveRange, SetItemTyped or the destructor. The two ways
// out without destroying (DeleteAndNotFree, SetButDontDestroy) hand the object back as a
// std::unique_ptr, so it always has exactly one owner. A list that does not own takes
// and hands out plain pointers and never destroys anything.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "spreadsheet/core/UList.h"
#include "spreadsheet/core/VevoZedObject.h"

namespace moravex {

template <class T>
class TuVList;

// Enumerator in the reader's style: DoMoveNext, then DoGetCurrent.
template <class T>
class TuVListEnumerator {
 public:
  explicit TuVListEnumerator(const TuVList<T>& list) : FList(list) {}
  bool DoMoveNext() {
    if (FIndex >= FList.Count()) return false;
    ++FIndex;
    return FIndex < FList.Count();
  }
  T* DoGetCurrent() const { return FList.GetItemTyped(FIndex); }

 private:
  const TuVList<T>& FList;
  int32_t FIndex = -1;
};

template <class T>
class TuVList {
 public:
  // Ordering of two items (<0, 0, >0); empty means address order.
  using TComparer = std::function<int(const T*, const T*)>;

  TuVList(int32_t capacity, bool ownsObjects) : FItems(capacity), FDontOwnObjects(!ownsObjects) {}
  // An owning list of capacity 4 that sorts and searches with comparer.
  explicit TuVList(TComparer comparer) : FItems(4), FComparer(std::move(comparer)) {}
  TuVList(const TuVList&) = delete;
  TuVList& operator=(const TuVList&) = delete;
  virtual ~TuVList() { Clear(); }

  bool OwnsObjects() const { return !FDontOwnObjects; }
  int32_t Count() const { return FItems.Count(); }
  int32_t GetCapacity() const { return FItems.GetCapacity(); }
  void SetCapacity(int32_t n) { FItems.SetCapacity(n); }

  // Appending: an owning list takes the object over; a list that does not own refers to it.
  int32_t Add(std::unique_ptr<T> obj) {
    RequireOwning(true);
    const int32_t i = FItems.Add(obj.get());
    obj.release();
    return i;
  }
  int32_t Add(T* obj) {
    RequireOwning(false);
    return FItems.Add(obj);
  }
  void Insert(int32_t i, std::unique_ptr<T> obj) {
    RequireOwning(true);
    ListHelper::Insert(FItems, i, obj.get());
    obj.release();
  }
  void Insert(int32_t i, T* obj) {
    RequireOwning(false);
    ListHelper::Insert(FItems, i, obj);
  }

  T* GetItemTyped(int32_t i) const { return FItems.GetItem(i); }
  T* operator[](int32_t i) const { return FItems.GetItem(i); }

  // Stores obj at i; an owning list destroys the object that was there (unless it is obj).
  void SetItemTyped(int32_t i, std::unique_ptr<T> obj) {
    RequireOwning(true);
    T*& slot = FItems.GetItem(i);
    if (slot != obj.get()) delete slot;
    slot = obj.release();
  }
  void SetItemTyped(int32_t i, T* obj) {
    RequireOwning(false);
    FItems.SetItem(i, obj);
  }

  // Overwrites slot i without destroying what was there; the old object is handed back
  // (owned by the caller when the list owned it). obj may be empty to take a slot's object out.
  std::unique_ptr<T> SetButDontDestroy(int32_t i, std::unique_ptr<T> obj) {
    RequireOwning(true);
    T*& slot = FItems.GetItem(i);
    std::unique_ptr<T> old(slot);
    slot = obj.release();
    return old;
  }
  T* SetButDontDestroy(int32_t i, T* obj) {
    RequireOwning(false);
    T*& slot = FItems.GetItem(i);
    T* old = slot;
    slot = obj;
    return old;
  }

  // Destroys all owned objects in index order, then empties the list.
  void Clear() {
    if (OwnsObjects())
      for (T* obj : FItems) delete obj;
    FItems.Clear();
  }
  // Removes the item at i, destroying it when owned.
  void Delete(int32_t i) {
    T* obj = FItems.GetItem(i);
    ListHelper::Delete(FItems, i);
    if (OwnsObjects()) delete obj;
  }
  // Removes the item at i and hands it back: owned by the caller when the list owned it,
  // else an empty pointer (the list never owned it).
  std::unique_ptr<T> DeleteAndNotFree(int32_t i) {
    T* obj = FItems.GetItem(i);
    ListHelper::Delete(FItems, i);
    return std::unique_ptr<T>(OwnsObjects() ? obj : nullptr);
  }
  // Removes n items from i; the whole range is checked before anything is destroyed.
  void RemoveRange(int32_t i, int32_t n) {
    if (n == 0) return;
    CheckRange(i, n, FItems.Count());
    if (OwnsObjects())
      for (int32_t k = i; k < i + n; ++k) delete FItems[k];
    ListHelper::DeleteRange(FItems, i, n);
  }
  // Index of this very object (identity), or -1.
  int32_t IndexOfPointer(const T* obj) const {
    for (int32_t k = 0; k < FItems.Count(); ++k)
      if (FItems[k] == obj) return k;
    return -1;
  }
  // Deletes the slot holding this object (destroying it when owned); nothing when absent.
  void RemovePointer(const T* obj) {
    const int32_t i = IndexOfPointer(obj);
    if (i >= 0) Delete(i);
  }

  void Sort() { ListHelper::Sort(FItems, Cmp()); }
  void StableSort() { ListHelper::StableSort(FItems, Cmp()); }
  // The index of the first item equal to v under the list's comparer, or the complement
  // of the insertion position.
  int32_t BinarySearch(const T* v) const { return ListHelper::BinarySearch(FItems, const_cast<T*>(v), Cmp()); }

  // The items as a new array of plain pointers (still owned by the list).
  std::vector<T*> ToArray() const { return ListHelper::ToArray(FItems); }
  TuVListEnumerator<T> GetEnumerator() const { return TuVListEnumerator<T>(*this); }
  T* const* begin() const { return FItems.begin(); }
  T* const* end() const { return FItems.end(); }

 private:
  std::function<int(T* const&, T* const&)> Cmp() const {
    if (FComparer) return [this](T* const& a, T* const& b) { return FComparer(a, b); };
    return TDefaultComparer<T*>{};
  }
  // Objects go in through the form that matches ownership, so none is left without owner
  // or destroyed by a list that did not own it.
  void RequireOwning(bool owning) const {
    if (owning != OwnsObjects())
      throw std::logic_error(owning ? "list does not own its objects" : "list owns its objects");
  }

  TuList<T*> FItems;
  const bool FDontOwnObjects = false;
  TComparer FComparer;
};

// The list of objects of the spreadsheet classes.
using TuObjectList = TuVList<TVevoZedObject>;

// Owning, capacity 4.
template <class T>
class TFVList : public TuVList<T> {
 public:
  TFVList() : TuVList<T>(4, true) {}
};

// Not owning, capacity 4 or the given capacity.
template <class T>
class TFOList : public TuVList<T> {
 public:
  explicit TFOList(int32_t capacity = 4) : TuVList<T>(capacity, false) {}
};

}  // namespace moravex
