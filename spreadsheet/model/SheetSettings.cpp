#include "spreadsheet/model/SheetSettings.h"

#include <algorithm>

#include "spreadsheet/core/ExcelColor.h"

namespace moravex {

namespace {

bool Overlaps(const TXlsCellRange& a, const TXlsCellRange& b) {
  return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

bool Inside(const TXlsCellRange& inner, const TXlsCellRange& outer) {
  return outer.Top <= inner.Top && inner.Bottom <= outer.Bottom && outer.Left <= inner.Left &&
         inner.Right <= outer.Right;
}

}  // namespace

std::optional<TXlsCellRange> TMergedCells::AreaOf(int32_t row, int32_t col) const {
  for (const TXlsCellRange& area : FAreas)
    if (area.Contains(row, col)) return area;
  return std::nullopt;
}

void TMergedCells::Merge(TXlsCellRange area) {
  if (area.Top > area.Bottom) std::swap(area.Top, area.Bottom);
  if (area.Left > area.Right) std::swap(area.Left, area.Right);
  area.ValueFlag = true;
  if (area.Top == area.Bottom && area.Left == area.Right) return;
  // Taking in one area can make the union reach another: repeat until none overlaps. Each
  // pass removes an area, so this ends.
  for (bool grown = true; grown;) {
    grown = false;
    for (auto it = FAreas.begin(); it != FAreas.end(); ++it) {
      if (!Overlaps(*it, area)) continue;
      area.Top = std::min(area.Top, it->Top);
      area.Left = std::min(area.Left, it->Left);
      area.Bottom = std::max(area.Bottom, it->Bottom);
      area.Right = std::max(area.Right, it->Right);
      FAreas.erase(it);
      grown = true;
      break;
    }
  }
  FAreas.push_back(area);
}

bool TMergedCells::UnMerge(const TXlsCellRange& range) {
  const auto it = std::find_if(FAreas.begin(), FAreas.end(), [&](const TXlsCellRange& a) {
    return a.Top == range.Top && a.Left == range.Left && a.Bottom == range.Bottom && a.Right == range.Right;
  });
  if (it == FAreas.end()) return false;
  FAreas.erase(it);
  return true;
}

void TMergedCells::UnMergeAllInRange(const TXlsCellRange& range) {
  std::erase_if(FAreas, [&](const TXlsCellRange& a) { return Inside(a, range); });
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
