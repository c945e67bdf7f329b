// What the merged-cell list answered when every new area was checked against every stored
// one, kept as the measure of what the list must still answer: the model's tests and the fuzz
// target of the sheet's lists compare the list with it.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "spreadsheet/model/SheetSettings.h"

namespace moravex::reference {

// Formats an area as top,left:bottom,right and marks areas whose ValueFlag is clear, so that two
// lists can be compared as text and show readably when an assertion fails.
inline std::string Text(const TXlsCellRange& a) {
  return std::to_string(a.Top) + "," + std::to_string(a.Left) + ":" + std::to_string(a.Bottom) + "," +
         std::to_string(a.Right) + (a.ValueFlag ? "" : " (no value)");
}

// Gives the model list's areas in its own index order, for comparison with the reference's
// Texts().
inline std::vector<std::string> Texts(const TMergedCells& merged) {
  std::vector<std::string> r;
  for (int32_t k = 0; k < merged.Count(); ++k) r.push_back(Text(merged[k]));
  return r;
}

// Keeps merged areas in an unordered vector and checks each new area against every stored one. It
// is simple and quadratic, which is what makes it usable as the measure for the real list.
class TReferenceMerged {
 public:
  // Swaps the corners into order and sets ValueFlag on the stored area.
  void Merge(TXlsCellRange area) {
    if (area.Top > area.Bottom) std::swap(area.Top, area.Bottom);
    if (area.Left > area.Right) std::swap(area.Left, area.Right);
    area.ValueFlag = true;
    // A single cell is not an area. It is dropped after the corners are put in order, so it
    // neither stores nor absorbs anything.
    if (area.Top == area.Bottom && area.Left == area.Right) return;
    // Each stored area that overlaps is removed and absorbed, and then the scan starts again,
    // because the grown area can reach areas that were passed over. Example: A = 0,1:0,2 is stored
    // before B = 0,0:1,0, and 1,0:1,1 is merged. A misses it (row 0 against row 1), and B absorbs
    // it into 0,0:1,1. The rescan then finds A and gives 0,0:1,2.
    for (bool grown = true; grown;) {
      grown = false;
      for (auto it = FAreas.begin(); it != FAreas.end(); ++it) {
        if (!Overlaps(*it, area)) continue;
        area.Top = std::min(area.Top, it->Top);
        area.Left = std::min(area.Left, it->Left);
        area.Bottom = std::max(area.Bottom, it->Bottom);
        area.Right = std::max(area.Right, it->Right);
        // Erasing invalidates the iterator, so the inner loop breaks here, and the outer loop
        // restarts while grown is set.
        FAreas.erase(it);
        grown = true;
        break;
      }
    }
    FAreas.push_back(area);
  }
  // An area is removed only when all four corners match exactly. A range that merely covers the
  // area returns false.
  bool UnMerge(const TXlsCellRange& r) {
    const auto it = std::find_if(FAreas.begin(), FAreas.end(), [&](const TXlsCellRange& a) {
      return a.Top == r.Top && a.Left == r.Left && a.Bottom == r.Bottom && a.Right == r.Right;
    });
    if (it == FAreas.end()) return false;
    FAreas.erase(it);
    return true;
  }
  // Removes every area that lies wholly inside r. Areas that are only partly inside it stay.
  void UnMergeAllInRange(const TXlsCellRange& r) {
    std::erase_if(FAreas, [&](const TXlsCellRange& a) {
      return r.Top <= a.Top && a.Bottom <= r.Bottom && r.Left <= a.Left && a.Right <= r.Right;
    });
  }
  // Returns the first area holding the cell. Merge absorbs every overlap, so stored areas never
  // share a cell and at most one can match.
  const TXlsCellRange* AreaOf(int32_t row, int32_t col) const {
    for (const TXlsCellRange& a : FAreas)
      if (a.Contains(row, col)) return &a;
    return nullptr;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> r;
    for (const TXlsCellRange& a : FAreas) r.push_back(Text(a));
    return r;
  }
  const std::vector<TXlsCellRange>& Areas() const { return FAreas; }

 private:
  // The test uses closed intervals on both axes, so areas that only touch edge to edge, with no
  // shared cell, do not overlap.
  static bool Overlaps(const TXlsCellRange& a, const TXlsCellRange& b) {
    return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
  }
  std::vector<TXlsCellRange> FAreas;
};

}  // namespace moravex::reference
