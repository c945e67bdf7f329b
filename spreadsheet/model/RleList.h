// Runs of adjacent columns that share the same values, kept sorted by first column and
// never overlapping. Adding a run overrides whatever it covers and merges it with equal
// runs it touches, so a sheet's column information stays as short as the file allows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "spreadsheet/core/VevoZedObject.h"

namespace moravex {

class TRleItem : public TVevoZedObject {
 public:
  TRleItem(int32_t firstCol, int32_t lastCol) : FirstCol(firstCol), LastCol(lastCol) {}
  // Whether other carries the same values, whatever its columns.
  virtual bool IsEqual(const TRleItem& other) const = 0;
  virtual std::unique_ptr<TRleItem> Clone() const = 0;

  int32_t FirstCol;
  int32_t LastCol;  // inclusive
};

class TRleList : public TVevoZedObject {
 public:
  using TCreator = std::function<std::unique_ptr<TRleItem>()>;
  using TModifier = std::function<void(TRleItem&)>;

  explicit TRleList(int32_t maxCol) : FMaxCol(maxCol) {}
  TRleList(const TRleList&) = delete;
  TRleList& operator=(const TRleList&) = delete;

  void Clear() { FItems.clear(); }
  int32_t Get_Count() const { return static_cast<int32_t>(FItems.size()); }
  int32_t MaxCol() const { return FMaxCol; }
  // The run at list position index (checked: "Index out of bounds").
  TRleItem* AtPos(int32_t index) const;
  // The run covering col, or null.
  TRleItem* AtCol(int32_t col) const;
  // The run covering col or null; position is its index, or that of the last run before
  // col (-1 when none).
  TRleItem* GetItem(int32_t col, int32_t& position) const;

  // Takes the run over: clipped to 0..MaxCol (dropped when nothing is left), it replaces
  // what it covers and merges with equal runs it touches.
  void Add(std::unique_ptr<TRleItem> item);
  // Over first..last: every covered stretch gets a copy of its run, every uncovered one a
  // run from creator (which may give none); modifier is applied to each, then it is added.
  void SetProp(int32_t first, int32_t last, const TCreator& creator, const TModifier& modifier);
  // Appends copies of every run of source.
  void CopyFrom(const TRleList& source);

 private:
  // Cuts first..last out of every run, splitting a run that reaches past both ends.
  void SplitColumn(int32_t first, int32_t last);
  void MergeWithNeighbours(size_t index);

  int32_t FMaxCol;
  std::vector<std::unique_ptr<TRleItem>> FItems;
};

}  // namespace moravex
