#include "spreadsheet/model/RleList.h"

#include <algorithm>
#include <iterator>

#include "platform/Errors.h"

namespace moravex {

TRleItem* TRleList::AtPos(int32_t index) const {
  if (index < 0 || index >= Get_Count()) throw EArgumentOutOfRangeException();
  return FItems[static_cast<size_t>(index)].get();
}

TRleItem* TRleList::GetItem(int32_t col, int32_t& position) const {
  position = 0;
  if (col < 0 || col > FMaxCol) return nullptr;
  // The last run starting at or before col is the only one that can cover it.
  const auto after = std::upper_bound(FItems.begin(), FItems.end(), col,
                                      [](int32_t c, const std::unique_ptr<TRleItem>& r) { return c < r->FirstCol; });
  position = static_cast<int32_t>(after - FItems.begin()) - 1;
  if (position < 0) return nullptr;
  TRleItem* candidate = FItems[static_cast<size_t>(position)].get();
  return candidate->LastCol >= col ? candidate : nullptr;
}

TRleItem* TRleList::AtCol(int32_t col) const {
  int32_t position = 0;
  return GetItem(col, position);
}

void TRleList::SplitColumn(int32_t first, int32_t last) {
  // The runs are sorted and apart, so those that meet first..last lie together: only they
  // change, and the list is rebuilt nowhere else. A sheet's columns come one at a time, in
  // order, and rebuilding the whole list for each made reading them quadratic.
  const auto lo = std::partition_point(FItems.begin(), FItems.end(),
                                       [first](const std::unique_ptr<TRleItem>& r) { return r->LastCol < first; });
  const auto hi = std::partition_point(lo, FItems.end(),
                                       [last](const std::unique_ptr<TRleItem>& r) { return r->FirstCol <= last; });
  if (lo == hi) return;
  // What is left of the met runs: the part of the last after last, the part of the first
  // before first (one run may leave both).
  std::unique_ptr<TRleItem> tail;
  if ((*(hi - 1))->LastCol > last) {
    tail = (*(hi - 1))->Clone();
    tail->FirstCol = last + 1;
  }
  std::vector<std::unique_ptr<TRleItem>> left;
  if ((*lo)->FirstCol < first) {
    (*lo)->LastCol = first - 1;
    left.push_back(std::move(*lo));
  }
  if (tail) left.push_back(std::move(tail));
  const auto at = FItems.erase(lo, hi);
  FItems.insert(at, std::make_move_iterator(left.begin()), std::make_move_iterator(left.end()));
}

void TRleList::MergeWithNeighbours(size_t index) {
  if (index + 1 < FItems.size()) {
    TRleItem& next = *FItems[index + 1];
    if (next.FirstCol == FItems[index]->LastCol + 1 && next.IsEqual(*FItems[index])) {
      FItems[index]->LastCol = next.LastCol;
      FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(index) + 1);
    }
  }
  if (index > 0) {
    TRleItem& prev = *FItems[index - 1];
    if (prev.LastCol + 1 == FItems[index]->FirstCol && prev.IsEqual(*FItems[index])) {
      prev.LastCol = FItems[index]->LastCol;
      FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(index));
    }
  }
}

void TRleList::Add(std::unique_ptr<TRleItem> item) {
  if (item == nullptr) return;
  item->FirstCol = std::max(item->FirstCol, 0);
  item->LastCol = std::min(item->LastCol, FMaxCol);
  if (item->FirstCol > item->LastCol) return;
  SplitColumn(item->FirstCol, item->LastCol);
  const auto at = std::upper_bound(FItems.begin(), FItems.end(), item->FirstCol,
                                   [](int32_t c, const std::unique_ptr<TRleItem>& r) { return c < r->FirstCol; });
  const size_t index = static_cast<size_t>(at - FItems.begin());
  FItems.insert(at, std::move(item));
  MergeWithNeighbours(index);
}

void TRleList::SetProp(int32_t first, int32_t last, const TCreator& creator, const TModifier& modifier) {
  first = std::max(first, 0);
  last = std::min(last, FMaxCol);
  // Each pass moves col past one stretch, so the loop ends after at most 2 x runs + 1 passes.
  for (int64_t col = first; col <= last;) {
    int32_t position = 0;
    const TRleItem* covering = GetItem(static_cast<int32_t>(col), position);
    std::unique_ptr<TRleItem> run;
    int32_t end = last;
    if (covering != nullptr) {
      end = std::min(covering->LastCol, last);
      run = covering->Clone();
    } else {
      const size_t next = static_cast<size_t>(position + 1);
      if (next < FItems.size()) end = std::min(FItems[next]->FirstCol - 1, last);
      run = creator ? creator() : nullptr;
    }
    if (run != nullptr) {
      run->FirstCol = static_cast<int32_t>(col);
      run->LastCol = end;
      if (modifier) modifier(*run);
      Add(std::move(run));
    }
    col = static_cast<int64_t>(end) + 1;
  }
}

void TRleList::CopyFrom(const TRleList& source) {
  if (&source == this) return;
  FItems.reserve(FItems.size() + source.FItems.size());
  for (const auto& r : source.FItems) FItems.push_back(r->Clone());
}

}  // namespace moravex
