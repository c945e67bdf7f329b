// The workbook's tables of distinct border sets and fills, each entry with a use count and
// a lookup so that equal values are stored once, and the alignment and protection members
// of a cell format.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/Errors.h"
#include "spreadsheet/core/VadFormat.h"
#include "spreadsheet/core/VevoZedObject.h"

namespace moravex {

struct TVadCellAlignment {
  THVadAlignment HAlignment = THVadAlignment::General;
  TVVadAlignment VAlignment = TVVadAlignment::Top;
  uint8_t Rotation = 0;
  bool WrapText = false;
  uint8_t Indent = 0;
  bool JustLast = false;
  bool ShrinkToFit = false;
  uint8_t IReadOrder = 0;
  int32_t RelativeIndent = 0;

  static TVadCellAlignment Create() { return {}; }
  friend bool operator==(const TVadCellAlignment&, const TVadCellAlignment&) = default;
};

struct TVadProtection {
  bool Locked = false;
  bool Hidden = false;

  static TVadProtection Create() { return {}; }
  friend bool operator==(const TVadProtection&, const TVadProtection&) = default;
};

// The common part of the two tables. Invariant: for every key of the lookup, the entry at
// its index equals it; an entry may have no key of its own when an equal later entry took it.
template <class T, class TCoreComparer>
class TValueTable : public TVevoZedObject {
 public:
  TValueTable() = default;

  int32_t Get_Count() const { return static_cast<int32_t>(FEntries.size()); }
  // A copy of the entry; "Index out of bounds" outside the table.
  T Get_Item(int32_t index) const { return FEntries[CheckedIndex(index)]; }
  uint32_t Get_UseCount(int32_t index) const { return FUseCounts[CheckedIndex(index)]; }

  // The index of an equal entry, whose use count grows, or of a copy appended for it.
  int32_t Add(const T& value) {
    const auto found = FLookup.find(value);
    if (found == FLookup.end()) return Append(value);
    ++FUseCounts[static_cast<size_t>(found->second)];
    return found->second;
  }
  // Appends even when an equal entry exists (the styles part of an XLSX file numbers its
  // elements by position); the lookup then points at the new entry.
  int32_t AddForced(const T& value) { return Append(value); }

  // The canonical index of an entry: the one the lookup gives for its value, to which one
  // use moves. Indexes up to minFixed are never merged.
  int32_t MakeUnique(int32_t index, int32_t minFixed) {
    if (index <= minFixed || index >= Get_Count()) return index;
    const auto found = FLookup.find(FEntries[static_cast<size_t>(index)]);
    if (found == FLookup.end() || found->second == index) return index;
    const int32_t target = found->second;
    if (FUseCounts[static_cast<size_t>(index)] > 0) --FUseCounts[static_cast<size_t>(index)];
    ++FUseCounts[static_cast<size_t>(target)];
    return target;
  }

 protected:
  size_t CheckedIndex(int32_t index) const {
    if (index < 0 || index >= Get_Count()) RaiseArgEx();
    return static_cast<size_t>(index);
  }
  int32_t Append(const T& value) {
    FEntries.push_back(value.Clone());
    FUseCounts.push_back(1);
    const int32_t index = Get_Count() - 1;
    SetKey(value, index);
    return index;
  }
  // Maps value to index, the key then being value itself.
  void SetKey(const T& value, int32_t index) {
    FLookup.erase(value);
    FLookup.emplace(value.Clone(), index);
  }
  // Replaces the entry at index in place when it has at most one user; else enters the new
  // value and moves one use to it. remapAlways: the new value is mapped to the index even
  // when the old value had no key there (fills); borders leave the lookup alone then.
  int32_t Replace(int32_t index, const T& value, bool inPlaceAllowed, bool remapAlways) {
    const size_t i = CheckedIndex(index);
    if (inPlaceAllowed && FUseCounts[i] <= 1) {
      const auto found = FLookup.find(FEntries[i]);
      const bool hadKey = found != FLookup.end() && found->second == index;
      if (hadKey) FLookup.erase(found);
      FEntries[i] = value.Clone();
      if (hadKey || remapAlways) SetKey(value, index);
      FUseCounts[i] = 1;
      return index;
    }
    const int32_t added = Add(value);
    if (added != index && FUseCounts[i] > 0) --FUseCounts[i];
    return added;
  }

 private:
  // The core's equality of borders and fills, which makes equal values hash alike.
  struct THash {
    size_t operator()(const T& v) const { return static_cast<uint32_t>(TCoreComparer().GetHashCode(v)); }
  };
  struct TEqual {
    bool operator()(const T& a, const T& b) const { return TCoreComparer().Equals(a, b); }
  };
  std::vector<uint32_t> FUseCounts;
  std::vector<T> FEntries;
  std::unordered_map<T, int32_t, THash, TEqual> FLookup;
};

class TBorderList : public TValueTable<TVadBorders, TBorderEqualityComparer> {
 public:
  // Border 0 is never merged.
  int32_t MakeUnique(int32_t index) { return TValueTable::MakeUnique(index, 0); }
  int32_t AddOrReplaceBorder(int32_t index, const TVadBorders& value) { return Replace(index, value, true, false); }
};

class TPatternList : public TValueTable<TVadFillPattern, TPatternEqualityComparer> {
 public:
  // A gradient fill without a gradient raises reader message 0x56.
  int32_t Add(const TVadFillPattern& value);
  // Fills 0 and 1 (none and gray125, which the XLSX format reserves) are never merged.
  int32_t MakeUnique(int32_t index) { return TValueTable::MakeUnique(index, 1); }
  int32_t AddOrReplacePattern(int32_t index, const TVadFillPattern& value);
  // Makes sure fills 0 (no pattern) and 1 (the pattern-18 "gray125") exist.
  void EnsureRequiredFills();
};

}  // namespace moravex
