#include "spreadsheet/model/SheetSettings.h"

#include <algorithm>
#include <iterator>

#include "spreadsheet/core/ExcelColor.h"

namespace moravex {

const TXlsCellRange& TMergedCells::operator[](int32_t index) const {
  Pack();
  return FSlots[static_cast<size_t>(index)].Area;
}

TMergedCells::TSlot& TMergedCells::SlotOf(uint32_t id) const {
  // Slots stay in the order of their ids, so a binary search finds one.
  return *std::lower_bound(FSlots.begin(), FSlots.end(), id, [](const TSlot& s, uint32_t v) { return s.Id < v; });
}

void TMergedCells::Remove(TSlot& slot) {
  FIndex.Remove(slot.Area, slot.Id);
  slot.Live = false;
  --FLive;
}

void TMergedCells::Pack() const {
  if (FSlots.size() != static_cast<size_t>(FLive)) std::erase_if(FSlots, [](const TSlot& s) { return !s.Live; });
}

std::optional<TXlsCellRange> TMergedCells::AreaOf(int32_t row, int32_t col) const {
  std::vector<uint32_t> ids;
  FIndex.Overlapping(TXlsCellRange::Create(row, col, row, col), ids);
  if (ids.empty()) return std::nullopt;
  return SlotOf(ids.front()).Area;
}

void TMergedCells::Merge(TXlsCellRange area) {
  if (area.Top > area.Bottom) std::swap(area.Top, area.Bottom);
  if (area.Left > area.Right) std::swap(area.Left, area.Right);
  area.ValueFlag = true;
  if (area.Top == area.Bottom && area.Left == area.Right) return;
  // Taking in one area can make the union reach another: repeat until none overlaps. Every
  // area taken in overlaps the final union, and every area that overlaps it is taken in,
  // so which areas go does not depend on the order they are found in.
  std::vector<uint32_t> ids;
  for (FIndex.Overlapping(area, ids); !ids.empty(); FIndex.Overlapping(area, ids)) {
    for (const uint32_t id : ids) {
      TSlot& slot = SlotOf(id);
      area.Top = std::min(area.Top, slot.Area.Top);
      area.Left = std::min(area.Left, slot.Area.Left);
      area.Bottom = std::max(area.Bottom, slot.Area.Bottom);
      area.Right = std::max(area.Right, slot.Area.Right);
      Remove(slot);
    }
    ids.clear();
  }
  // Dead slots are packed away once they outnumber the live ones, so memory stays in
  // proportion to the areas held and the packing costs each removal a constant share.
  if (FSlots.size() > 2 * static_cast<size_t>(FLive) + 16) Pack();
  FSlots.push_back(TSlot{area, FNextId, true});
  FIndex.Add(area, FNextId++);
  ++FLive;
}

bool TMergedCells::UnMerge(const TXlsCellRange& range) {
  std::vector<uint32_t> ids;
  FIndex.Overlapping(range, ids);
  for (const uint32_t id : ids) {
    TSlot& slot = SlotOf(id);
    const TXlsCellRange& a = slot.Area;
    if (a.Top == range.Top && a.Left == range.Left && a.Bottom == range.Bottom && a.Right == range.Right) {
      Remove(slot);
      return true;
    }
  }
  return false;
}

void TMergedCells::UnMergeAllInRange(const TXlsCellRange& range) {
  std::vector<uint32_t> ids;
  FIndex.Overlapping(range, ids);
  for (const uint32_t id : ids) {
    TSlot& slot = SlotOf(id);
    const TXlsCellRange& a = slot.Area;
    if (range.Top <= a.Top && a.Bottom <= range.Bottom && range.Left <= a.Left && a.Right <= range.Right) Remove(slot);
  }
}

void TMergedCells::Clear() {
  FSlots.clear();
  FLive = 0;
  FIndex.Clear();
}

namespace {

// The first break at or after at, in a list const or not.
template <class List>
auto FindBreak(List& breaks, int32_t at) {
  return std::lower_bound(breaks.begin(), breaks.end(), at, [](const TPageBreak& b, int32_t v) { return b.At < v; });
}

}  // namespace

void TSheetSettings::InsertBreak(std::vector<TPageBreak>& breaks, const TPageBreak& brk) {
  const auto it = FindBreak(breaks, brk.At);
  if (it != breaks.end() && it->At == brk.At)
    *it = brk;
  else
    breaks.insert(it, brk);
}

void TSheetSettings::InsertBreaks(std::vector<TPageBreak>& breaks, std::vector<TPageBreak> added) {
  const auto byRow = [](const TPageBreak& a, const TPageBreak& b) { return a.At < b.At; };
  // Of the breaks at one row the last one given stands; a stable sort keeps them in the
  // order given, so the last of each run is the one to keep.
  std::stable_sort(added.begin(), added.end(), byRow);
  auto kept = added.begin();
  for (auto it = added.begin(); it != added.end(); ++it)
    if (std::next(it) == added.end() || std::next(it)->At != it->At) *kept++ = *it;
  added.erase(kept, added.end());
  std::vector<TPageBreak> joined;
  joined.reserve(breaks.size() + added.size());
  auto old = breaks.begin();
  for (const TPageBreak& brk : added) {
    for (; old != breaks.end() && old->At < brk.At; ++old) joined.push_back(*old);
    if (old != breaks.end() && old->At == brk.At) ++old;  // replaced by the new one
    joined.push_back(brk);
  }
  joined.insert(joined.end(), old, breaks.end());
  breaks = std::move(joined);
}

bool TSheetSettings::HasBreak(const std::vector<TPageBreak>& breaks, int32_t at) {
  const auto it = FindBreak(breaks, at);
  return it != breaks.end() && it->At == at;
}

void TSheetSettings::DeleteBreak(std::vector<TPageBreak>& breaks, int32_t at) {
  const auto it = FindBreak(breaks, at);
  if (it != breaks.end() && it->At == at) breaks.erase(it);
}

int32_t TSheetSettings::KeepLevel(const std::vector<TKeepTogether>& runs, int32_t at) {
  for (auto it = runs.rbegin(); it != runs.rend(); ++it)
    if (it->First <= at && at <= it->Last) return it->Level;
  return 0;
}

TColorPalette::TColorPalette() {
  for (int32_t i = 0; i < Size; ++i) FColors[static_cast<size_t>(i)] = DefaultPaletteColor(i);
}

bool TColorPalette::IsStandard() const {
  for (int32_t i = 0; i < Size; ++i)
    if (FColors[static_cast<size_t>(i)] != DefaultPaletteColor(i)) return false;
  return true;
}

}  // namespace moravex
