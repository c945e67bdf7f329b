// The hash map of the spreadsheet reader, its owning variant and the set built on it.
//
// A separate-chaining table whose chains and free list are slot indexes into one entry
// array (no allocation per entry). There is one slot per bucket (load factor 1); the
// bucket count for a capacity n is max(17, round(1.5 n + 1)), and a full map grows to the
// count its current bucket count asks for (17, 26, 40, 61, 92, ...). Enumeration runs
// over the slots in order: insertion order until a removal, after which the next key
// inserted takes the most recently freed slot. Callers rely on that order.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Errors.h"
#include "spreadsheet/core/VevoZedException.h"
#include "spreadsheet/core/VevoZedHash.h"
#include "spreadsheet/core/VevoZedObject.h"

namespace moravex {

template <class K, class V>
class TuDictionary;

// A view of a map's keys (or values) in slot order; it copies nothing and must not outlive
// the map, which must not change while the view is walked.
template <class K, class V, bool Keys>
class TuDictView {
 public:
  using Item = std::conditional_t<Keys, K, V>;
  explicit TuDictView(const TuDictionary<K, V>& map) : FMap(map) {}

  // Enumerator in the reader's style: MoveNext, then GetCurrent.
  class TEnumerator {
   public:
    explicit TEnumerator(const TuDictionary<K, V>& map) : FMap(map) {}
    bool MoveNext() {
      while (FSlot < FMap.FullCount()) {
        ++FSlot;
        if (FSlot < FMap.FullCount() && FMap.SlotIsLive(FSlot)) return true;
      }
      return false;
    }
    const Item& GetCurrent() const {
      if constexpr (Keys)
        return FMap.SlotKey(FSlot);
      else
        return FMap.SlotValue(FSlot);
    }

   private:
    const TuDictionary<K, V>& FMap;
    int32_t FSlot = -1;
  };

  TEnumerator GetEnumerator() const { return TEnumerator(FMap); }
  std::vector<Item> ToArray() const {
    std::vector<Item> out;
    out.reserve(static_cast<size_t>(FMap.Count()));
    for (TEnumerator e(FMap); e.MoveNext();) out.push_back(e.GetCurrent());
    return out;
  }

 private:
  const TuDictionary<K, V>& FMap;
};

// Equality and hash code of keys; implementations hold no mutable state.
template <class K>
class IEqualityComparer {
 public:
  virtual ~IEqualityComparer() = default;
  virtual bool Equals(const K& a, const K& b) const = 0;
  virtual int32_t GetHashCode(const K& key) const = 0;
};

// The comparer used when a map is given none: integers and enumerations by value (spread
// through the final mix of MurmurHash3, since bucket counts are not prime), strings
// ordinally, objects by their own Equals and GetHashCode (an empty pointer equals only
// an empty pointer), and other plain records by their bytes.
template <class K>
struct TDefaultEqualityComparer {
  static bool Equals(const K& a, const K& b) {
    if constexpr (std::is_pointer_v<K> && std::is_base_of_v<TVevoZedObject, std::remove_cv_t<std::remove_pointer_t<K>>>)
      return a == b || (a && b && a->Equals(*b));
    else
      return a == b;
  }
  static int32_t GetHashCode(const K& key) {
    if constexpr (std::is_integral_v<K> || std::is_enum_v<K>) {
      const auto v = static_cast<uint64_t>(key);
      return static_cast<int32_t>(Fmix32(static_cast<uint32_t>(v ^ (v >> 32))));
    } else if constexpr (std::is_same_v<K, u16>) {
      return VevoZedHash(key);
    } else if constexpr (std::is_pointer_v<K> &&
                         std::is_base_of_v<TVevoZedObject, std::remove_cv_t<std::remove_pointer_t<K>>>) {
      return key ? key->GetHashCode() : 0;
    } else {
      static_assert(std::has_unique_object_representations_v<K>,
                    "give the map a comparer for this key type");
      return VevoZedHash(&key, sizeof(K), 0);
    }
  }
};

class TuBaseDictionary {
 public:
  virtual ~TuBaseDictionary() = default;
  int32_t Count() const { return FCount; }
  int32_t FullCount() const { return FCount + FFreeCount; }
  int32_t BucketCount() const { return static_cast<int32_t>(FBuckets.size()); }

  // max(17, round(1.5 n + 1)), halves to even.
  static int32_t CalcPrime(int32_t n) {
    if (n < 0) RaiseArgEx();
    const double b = std::nearbyint(1.5 * n + 1);  // default rounding: halves to even
    if (b > INT32_MAX) RaiseIntOverflow();
    return b < 17 ? 17 : static_cast<int32_t>(b);
  }

 protected:
  int32_t FCount = 0;
  std::vector<int32_t> FBuckets;
  int32_t FFreeList = -1;
  int32_t FFreeCount = 0;
};

template <class K, class V>
class TuDictionary : public TuBaseDictionary {
 public:
  struct TEntry {
    int32_t HashCode = -1;
    int32_t Next = -1;
    K Key{};
    V Value{};
  };

  // comparer: not owned, must outlive the map; nullptr uses the default comparer of K.
  explicit TuDictionary(int32_t capacity = 0, const IEqualityComparer<K>* comparer = nullptr)
      : FComparer(comparer) {
    SetCapacity(capacity);
  }
  explicit TuDictionary(const IEqualityComparer<K>* comparer) : TuDictionary(0, comparer) {}
  TuDictionary(const TuDictionary&) = delete;
  TuDictionary& operator=(const TuDictionary&) = delete;

  // Inserts; a present key raises "Duplicated key in uDictionary" and changes nothing.
  void Add(const K& key, V value) { AddOrSet(key, std::move(value), true); }
  // Inserts, or replaces the entry's key (keeping the latest spelling) and value.
  void SetItem(const K& key, V value) { AddOrSet(key, std::move(value), false); }
  void AddOrSetValue(const K& key, V value) { AddOrSet(key, std::move(value), false); }

  // The value; a missing key raises "Key not found in uDictionary".
  const V& GetItem(const K& key) const {
    const int32_t i = GetEntryIndex(key);
    if (i < 0) throw EVevoZedException("Key not found in uDictionary");
    return FEntries[i].Value;
  }
  bool TryGetValue(const K& key, V& value) const {
    const int32_t i = GetEntryIndex(key);
    value = i < 0 ? V{} : FEntries[i].Value;
    return i >= 0;
  }
  bool ContainsKey(const K& key) const { return GetEntryIndex(key) >= 0; }

  // Removes the entry (freeing an owned value); a missing key changes nothing.
  void Remove(const K& key) {
    if (FBuckets.empty()) return;
    const int32_t h = HashOf(key);
    const size_t b = static_cast<size_t>(h) % FBuckets.size();
    int32_t prev = -1;
    for (int32_t i = FBuckets[b]; i >= 0; prev = i, i = FEntries[i].Next) {
      TEntry& e = FEntries[i];
      if (e.HashCode != h || !EqualKeys(e.Key, key)) continue;
      if (prev < 0)
        FBuckets[b] = e.Next;
      else
        FEntries[prev].Next = e.Next;
      e.HashCode = -1;
      e.Next = FFreeList;
      e.Key = K{};
      if (OwnsObjects()) FreeValue(e.Value);
      e.Value = V{};
      FFreeList = i;
      ++FFreeCount;
      --FCount;
      return;
    }
  }

  // Empties the map (freeing owned values in slot order); 17 empty buckets again.
  void Clear() {
    if (OwnsObjects())
      for (int32_t i = 0; i < FullCount(); ++i)
        if (FEntries[i].HashCode >= 0) FreeValue(FEntries[i].Value);
    FCount = 0;
    FFreeList = -1;
    FFreeCount = 0;
    FBuckets.clear();
    FEntries.clear();
    SetCapacity(0);
  }

  // Slot iteration (live slots only, in slot order); yields the entries.
  template <bool Const>
  class TSlotIterator {
   public:
    using Map = std::conditional_t<Const, const TuDictionary, TuDictionary>;
    TSlotIterator(Map* map, int32_t slot) : FMap(map), FSlot(slot) { Skip(); }
    auto& operator*() const { return FMap->FEntries[FSlot]; }
    auto* operator->() const { return &FMap->FEntries[FSlot]; }
    TSlotIterator& operator++() {
      ++FSlot;
      Skip();
      return *this;
    }
    bool operator==(const TSlotIterator& o) const { return FSlot == o.FSlot; }

   private:
    void Skip() {
      while (FSlot < FMap->FullCount() && FMap->FEntries[FSlot].HashCode < 0) ++FSlot;
    }
    Map* FMap;
    int32_t FSlot;
  };
  using iterator = TSlotIterator<false>;
  using const_iterator = TSlotIterator<true>;
  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, FullCount()); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, FullCount()); }

  // The keys and the values in slot order.
  TuDictView<K, V, true> Keys() const { return TuDictView<K, V, true>(*this); }
  TuDictView<K, V, false> Values() const { return TuDictView<K, V, false>(*this); }
  std::vector<K> KeysToArray() const { return Keys().ToArray(); }
  std::vector<V> ValuesToArray() const { return Values().ToArray(); }

  // Slot access for the views.
  bool SlotIsLive(int32_t slot) const { return FEntries[slot].HashCode >= 0; }
  const K& SlotKey(int32_t slot) const { return FEntries[slot].Key; }
  const V& SlotValue(int32_t slot) const { return FEntries[slot].Value; }

 protected:
  virtual bool OwnsObjects() const { return false; }
  virtual void FreeValue([[maybe_unused]] V& value) {}

  int32_t HashOf(const K& key) const {
    const int32_t h = FComparer ? FComparer->GetHashCode(key) : TDefaultEqualityComparer<K>::GetHashCode(key);
    return h & 0x7FFFFFFF;
  }
  bool EqualKeys(const K& a, const K& b) const {
    return FComparer ? FComparer->Equals(a, b) : TDefaultEqualityComparer<K>::Equals(a, b);
  }

  int32_t GetEntryIndex(const K& key) const {
    const int32_t h = HashOf(key);
    for (int32_t i = FBuckets[static_cast<size_t>(h) % FBuckets.size()]; i >= 0; i = FEntries[i].Next)
      if (FEntries[i].HashCode == h && EqualKeys(FEntries[i].Key, key)) return i;
    return -1;
  }

  // A new bucket array of CalcPrime(n) empty buckets; the entries keep their slots and are
  // linked again in ascending slot order.
  void SetCapacity(int32_t n) {
    const int32_t buckets = CalcPrime(n);
    FBuckets.assign(static_cast<size_t>(buckets), -1);
    FEntries.resize(static_cast<size_t>(buckets));
    for (int32_t i = 0; i < FullCount(); ++i) {
      TEntry& e = FEntries[i];
      if (e.HashCode < 0) continue;
      int32_t& head = FBuckets[static_cast<size_t>(e.HashCode) % FBuckets.size()];
      e.Next = head;
      head = i;
    }
  }

  void AddOrSet(const K& key, V value, bool adding) {
    const int32_t h = HashOf(key);
    size_t b = static_cast<size_t>(h) % FBuckets.size();
    for (int32_t i = FBuckets[b]; i >= 0; i = FEntries[i].Next) {
      TEntry& e = FEntries[i];
      if (e.HashCode != h || !EqualKeys(e.Key, key)) continue;
      if (adding) throw EVevoZedException("Duplicated key in uDictionary");
      if (OwnsObjects() && !(e.Value == value)) FreeValue(e.Value);
      e.Key = key;
      e.Value = std::move(value);
      return;
    }
    int32_t slot;
    if (FFreeCount > 0) {
      slot = FFreeList;
      FFreeList = FEntries[slot].Next;
      --FFreeCount;
    } else {
      if (FCount == static_cast<int32_t>(FEntries.size())) {
        SetCapacity(BucketCount());
        b = static_cast<size_t>(h) % FBuckets.size();
      }
      slot = FCount;
    }
    ++FCount;
    TEntry& e = FEntries[slot];
    e.HashCode = h;
    e.Next = FBuckets[b];
    e.Key = key;
    e.Value = std::move(value);
    FBuckets[b] = slot;
  }

  const IEqualityComparer<K>* FComparer;
  std::vector<TEntry> FEntries;
};

template <class K, class V>
using TFDictionary = TuDictionary<K, V>;

// The map that owns its object values: they are destroyed when replaced, removed, cleared
// or when the map is destroyed. Values go in as std::unique_ptr; GetItem hands out a plain
// pointer that stays owned by the map.
template <class K, class T>
class TFVDictionary : public TuDictionary<K, T*> {
  using Base = TuDictionary<K, T*>;

 public:
  using Base::Base;
  ~TFVDictionary() override { Base::Clear(); }
  void Add(const K& key, std::unique_ptr<T> value) {
    Base::Add(key, value.get());
    value.release();
  }
  void SetItem(const K& key, std::unique_ptr<T> value) {
    Base::SetItem(key, value.get());
    value.release();
  }
  void AddOrSetValue(const K& key, std::unique_ptr<T> value) { SetItem(key, std::move(value)); }

 protected:
  bool OwnsObjects() const override { return true; }
  void FreeValue(T*& value) override {
    delete value;
    value = nullptr;
  }
};

// A set: a map to Booleans with the default comparer.
template <class T>
class HashSet {
 public:
  void Add(const T& v) { FDict.SetItem(v, true); }
  bool Contains(const T& v) const { return FDict.ContainsKey(v); }
  void Remove(const T& v) { FDict.Remove(v); }
  int32_t Count() const { return FDict.Count(); }

 private:
  TuDictionary<T, bool> FDict;
};

}  // namespace moravex
