#include "spreadsheet/model/RleList.h"

#include <algorithm>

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
  std::vector<std::unique_ptr<TRleItem>> kept;
  kept.reserve(FItems.size() + 1);
  for (auto& r : FItems) {
    if (r->LastCol < first || r->FirstCol > last) {
      kept.push_back(std::move(r));
      continue;
    }
    if (r->LastCol > last) {
      std::unique_ptr<TRleItem> tail = r->Clone();
      tail->FirstCol = last + 1;
      if (r->FirstCol < first) {
        r->LastCol = first - 1;
        kept.push_back(std::move(r));
      }
      kept.push_back(std::move(tail));
    } else if (r->FirstCol < first) {
      r->LastCol = first - 1;
      kept.push_back(std::move(r));
    }
  }
  FItems = std::move(kept);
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
