// The growable list of values of the spreadsheet reader, its static helpers and the stack.
//
// Every list keeps its items inline in one array whose length is the capacity; the slots
// from Count to the end hold default values (T{}), so nothing stale is kept alive. All
// lists grow by GetNextCapacity, check every index and every range in every build, and
// raise one error for a bad index: EArgumentOutOfRangeException ("Index out of bounds"),
// leaving the list unchanged.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/Errors.h"
#include "spreadsheet/core/ListSort.h"

namespace moravex {

// Growth rule of every list and stack: 4 from 0, doubling below 1000, then a quarter of
// the capacity but at least 1000 (so ..., 512, 1024, 2024, 3024, ...; a million appends
// copy each item a bounded number of times). A result beyond the signed 32-bit range
// raises EIntOverflow.
int32_t GetNextCapacity(int32_t c);

template <class T>
class TuList;

// Static operations on lists (and plain arrays), instantiated per element type.
struct ListHelper;

template <class T>
class TuList {
 public:
  TuList() = default;
  explicit TuList(int32_t capacity) { Reallocate(CheckedCapacity(capacity)); }
  TuList(const TuList&) = delete;
  TuList& operator=(const TuList&) = delete;
  TuList(TuList&& other) noexcept { Swap(other); }
  TuList& operator=(TuList&& other) noexcept {
    if (this != &other) {
      TuList tmp(std::move(other));
      Swap(tmp);
    }
    return *this;
  }
  virtual ~TuList() = default;

  int32_t Count() const { return FCount; }
  int32_t GetCapacity() const { return FCapacity; }
  // Sets the storage to max(n, Count) items.
  void SetCapacity(int32_t n) { Reallocate(n < FCount ? FCount : CheckedCapacity(n)); }

  const T& GetItem(int32_t i) const {
    CheckIndex(i, FCount);
    return FItems[i];
  }
  T& GetItem(int32_t i) {
    CheckIndex(i, FCount);
    return FItems[i];
  }
  void SetItem(int32_t i, T v) {
    CheckIndex(i, FCount);
    FItems[i] = std::move(v);
  }
  const T& operator[](int32_t i) const { return GetItem(i); }
  T& operator[](int32_t i) { return GetItem(i); }

  // Appends v; returns its index.
  int32_t Add(T v) {
    if (FCapacity <= FCount) Reallocate(GetNextCapacity(FCount));
    FItems[FCount] = std::move(v);
    return FCount++;
  }

  // Releases the storage (capacity 0).
  virtual void Clear() {
    FItems.reset();
    FCapacity = 0;
    FCount = 0;
  }
  void TrimExcess() { Reallocate(FCount); }
  // The items as a new array; the capacity is trimmed to Count, as callers expect. The
  // array is a copy: sharing the storage would let the list and the array alias.
  std::vector<T> ToArray() {
    TrimExcess();
    return std::vector<T>(begin(), end());
  }

  // Range-for over the items (no index checks needed).
  T* begin() { return FItems.get(); }
  T* end() { return FItems.get() + FCount; }
  const T* begin() const { return FItems.get(); }
  const T* end() const { return FItems.get() + FCount; }

 protected:
  friend struct ListHelper;

  static int32_t CheckedCapacity(int32_t n) {
    if (n < 0) RaiseArgEx();
    return n;
  }

  // Makes the storage exactly newCapacity items (never below Count), moving the items
  // over; the new slots hold T{}.
  void Reallocate(int32_t newCapacity) {
    if (newCapacity == FCapacity) return;
    std::unique_ptr<T[]> items;
    if (newCapacity > 0) {
      items = std::make_unique<T[]>(static_cast<size_t>(newCapacity));
      for (int32_t k = 0; k < FCount; ++k) items[k] = std::move(FItems[k]);
    }
    FItems = std::move(items);
    FCapacity = newCapacity;
  }

  // Room for n more items, grown by the growth rule from Count + n.
  void EnsureRoomFor(int32_t n) {
    if (n > INT32_MAX - FCount) RaiseIntOverflow();
    if (FCapacity < FCount + n) Reallocate(GetNextCapacity(FCount + n));
  }

  void Swap(TuList& other) noexcept {
    std::swap(FItems, other.FItems);
    std::swap(FCapacity, other.FCapacity);
    std::swap(FCount, other.FCount);
  }

  std::unique_ptr<T[]> FItems;
  int32_t FCapacity = 0;
  int32_t FCount = 0;
};

// The same list under the name the rest of the reader uses.
template <class T>
using TFList = TuList<T>;

// List of unsigned 32-bit values (allocation tables of compound files). SetCapacity sets
// the storage to exactly n items, but never below Count, so a too-small request cannot drop
// table entries.
class UInt32List : public TuList<uint32_t> {
 public:
  UInt32List() = default;
};

struct ListHelper {
  // Inserts v at i (0 <= i <= Count; i = Count appends).
  template <class T>
  static void Insert(TuList<T>& list, int32_t i, T v) {
    if (i < 0 || i > list.FCount) RaiseArgEx();
    if (list.FCapacity <= list.FCount) list.Reallocate(GetNextCapacity(list.FCount));
    std::move_backward(list.FItems.get() + i, list.FItems.get() + list.FCount,
                       list.FItems.get() + list.FCount + 1);
    list.FItems[i] = std::move(v);
    ++list.FCount;
  }

  // Inserts the values at i (0 <= i <= Count); an empty array does nothing.
  template <class T>
  static void InsertRange(TuList<T>& list, int32_t i, std::span<const T> values) {
    if (values.empty()) return;
    if (i < 0 || i > list.FCount) RaiseArgEx();
    if (values.size() > size_t(INT32_MAX)) RaiseIntOverflow();
    const auto n = static_cast<int32_t>(values.size());
    list.EnsureRoomFor(n);
    T* items = list.FItems.get();
    std::move_backward(items + i, items + list.FCount, items + list.FCount + n);
    std::copy(values.begin(), values.end(), items + i);
    list.FCount += n;
  }

  // Removes the item at i; the later items keep their order and the freed slot holds T{}.
  template <class T>
  static void Delete(TuList<T>& list, int32_t i) {
    CheckIndex(i, list.FCount);
    T* items = list.FItems.get();
    items[i] = T{};
    std::move(items + i + 1, items + list.FCount, items + i);
    items[--list.FCount] = T{};
  }

  // Removes n items from i; the whole range is checked before anything changes.
  template <class T>
  static void DeleteRange(TuList<T>& list, int32_t i, int32_t n) {
    if (n == 0) return;
    CheckRange(i, n, list.FCount);
    T* items = list.FItems.get();
    std::fill(items + i, items + i + n, T{});
    std::move(items + i + n, items + list.FCount, items + i);
    std::fill(items + list.FCount - n, items + list.FCount, T{});
    list.FCount -= n;
  }

  // Deletes the first item comparing equal (0) to v; nothing when none does.
  template <class T, class Cmp = TDefaultComparer<T>>
  static void Remove(TuList<T>& list, const T& v, Cmp cmp = Cmp{}) {
    for (int32_t k = 0; k < list.FCount; ++k)
      if (cmp(list.FItems[k], v) == 0) {
        Delete(list, k);
        return;
      }
  }

  template <class T>
  static void Reverse(TuList<T>& list) {
    std::reverse(list.begin(), list.end());
  }

  // Unstable in-place sort; safe with comparers that are not transitive (tolerance
  // compares, NaN): it stays in bounds and in n log n time on any input.
  template <class T, class Cmp = TDefaultComparer<T>>
  static void Sort(TuList<T>& list, Cmp cmp = Cmp{}) {
    QuickSortItems(list.FItems.get(), list.FCount, cmp);
  }

  // Stable merge sort: equal items keep their order.
  template <class T, class Cmp = TDefaultComparer<T>>
  static void StableSort(TuList<T>& list, Cmp cmp = Cmp{}) {
    MergeSortItems(list.FItems.get(), list.FCount, cmp);
  }

  // On a list sorted by cmp: the index of the first item equal to v, or the complement
  // (-p - 1) of the insertion position p.
  template <class T, class Cmp = TDefaultComparer<T>>
  static int32_t BinarySearch(const TuList<T>& list, const T& v, Cmp cmp = Cmp{}) {
    return BinarySearchItems(list.FItems.get(), list.FCount, v, cmp);
  }

  // An independent copy of the Count items.
  template <class T>
  static std::vector<T> ToArray(const TuList<T>& list) {
    return std::vector<T>(list.begin(), list.end());
  }

  // Appends n copies of v (n <= 0 does nothing).
  static void AddManyInts(TuList<int32_t>& list, int32_t v, int32_t n);
  // Appends n little-endian 32-bit values read from the first 4n bytes; bytes shorter
  // than 4n raise "Index out of bounds" before anything is appended.
  static void AddArrayByte(TuList<int32_t>& list, std::span<const uint8_t> bytes, int32_t n);
  static void AddArrayByte(TuList<uint32_t>& list, std::span<const uint8_t> bytes, int32_t n);
};

// Last-in first-out stack with the list's growth and index errors.
template <class T>
class TuStack {
 public:
  void Push(T v) { FItems.Add(std::move(v)); }
  // Removes and returns the top item; an empty stack raises "Index out of bounds".
  T Pop() {
    const int32_t top = FItems.Count() - 1;
    if (top < 0) RaiseArgEx();
    T v = std::move(FItems[top]);
    ListHelper::Delete(FItems, top);
    return v;
  }
  // The top item; an empty stack raises "Index out of bounds".
  T& Peek() {
    if (FItems.Count() == 0) RaiseArgEx();
    return FItems[FItems.Count() - 1];
  }
  int32_t Count() const { return FItems.Count(); }
  void Clear() { FItems.Clear(); }

 private:
  TuList<T> FItems;
};

template <class T>
using TFStack = TuStack<T>;

}  // namespace moravex
