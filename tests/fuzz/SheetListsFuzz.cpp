// A sheet's merged areas and page breaks as both binary and XML readers fill them, from
// whatever a file lists: areas anywhere on the grid, crowded, overlapping, touching, repeated,
// long and thin across many small ones; breaks in any order and in batches of any size. The
// merged-cell list must answer exactly what the one-by-one check against every stored area
// answers (which areas stand, their unions and order, the area of a cell), and breaks added
// in batches exactly what adding them one at a time gives.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzTargets.h"
#include "spreadsheet/model/ReferenceMergedCells.h"
#include "spreadsheet/model/SheetSettings.h"

namespace moravex::fuzz {

namespace {

class TInput {
 public:
  explicit TInput(std::string_view bytes) : FBytes(bytes) {}
  bool Done() const { return FAt >= FBytes.size(); }
  uint8_t Byte() { return Done() ? 0 : static_cast<uint8_t>(FBytes[FAt++]); }
  uint32_t Bytes(int count) {
    uint32_t v = 0;
    for (int k = 0; k < count; ++k) v = v << 8 | Byte();
    return v;
  }
  // A corner: mostly in a small field, where areas meet; else anywhere on the grid.
  int32_t Row(bool wide) { return wide ? static_cast<int32_t>(Bytes(3) % 1048576) : Byte() % 48; }
  int32_t Col(bool wide) { return wide ? static_cast<int32_t>(Bytes(2) % 16384) : Byte() % 48; }
  // An extent: mostly a few cells, now and then a power of two up to the grid's side.
  int32_t Extent(int32_t bits) {
    const uint8_t b = Byte();
    return b < 192 ? b % 4 : static_cast<int32_t>((1u << (b % bits)) - 1);
  }
  TXlsCellRange Area() {
    const uint8_t shape = Byte();
    const int32_t top = Row(shape & 1), left = Col(shape & 2);
    int32_t bottom = std::min(1048575, top + Extent(21)), right = std::min(16383, left + Extent(15));
    TXlsCellRange a = TXlsCellRange::Create(top, left, bottom, right);
    if (shape & 4) std::swap(a.Top, a.Bottom);  // corners given the other way round
    return a;
  }

 private:
  std::string_view FBytes;
  size_t FAt = 0;
};

// A lattice of many small areas from a few bytes: enough of them that the list's index
// crowds, which single areas of a short input would never reach.
void MergeLattice(TInput& in, TMergedCells& merged, reference::TReferenceMerged& expected) {
  const int32_t top = in.Row(false), left = in.Col(false);
  const int32_t count = 64 + in.Byte() * 2, rowStep = 1 + in.Byte() % 3, colStep = 1 + in.Byte() % 3;
  const int32_t height = in.Byte() % 2, width = 1 + in.Byte() % 2;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t row = top + (k / 24) * (rowStep + height), col = left + (k % 24) * (colStep + width);
    const TXlsCellRange a = TXlsCellRange::Create(row, col, row + height, col + width - 1);
    merged.Merge(a);
    expected.Merge(a);
  }
}

void CheckSame(const TMergedCells& merged, const reference::TReferenceMerged& expected) {
  FuzzCheck(reference::Texts(merged) == expected.Texts(), "the merged areas are the one-by-one check's");
}

void BreakBatch(TInput& in, std::vector<TPageBreak>& batched, std::vector<TPageBreak>& oneByOne) {
  std::vector<TPageBreak> added(in.Byte() % 12);
  for (TPageBreak& brk : added) {
    const bool wide = in.Byte() & 1;
    brk = TPageBreak{in.Row(wide), in.Byte(), in.Byte()};
  }
  for (const TPageBreak& brk : added) TSheetSettings::InsertBreak(oneByOne, brk);
  TSheetSettings::InsertBreaks(batched, std::move(added));
  FuzzCheck(batched == oneByOne, "breaks added in a batch are the breaks added one at a time");
}

}  // namespace

void SheetListsFuzz(std::string_view bytes) {
  TInput in(bytes);
  TMergedCells merged;
  reference::TReferenceMerged expected;
  std::vector<TPageBreak> batched, oneByOne;
  while (!in.Done()) {
    const uint8_t op = in.Byte() % 16;
    if (op == 0) {
      MergeLattice(in, merged, expected);
    } else if (op < 10) {
      const TXlsCellRange a = in.Area();
      merged.Merge(a);
      expected.Merge(a);
    } else if (op < 12) {
      // Mostly an area that is there, sometimes one that is not.
      TXlsCellRange a = in.Area();
      if (!expected.Areas().empty() && in.Byte() % 4 != 0) a = expected.Areas()[in.Bytes(2) % expected.Areas().size()];
      FuzzCheck(merged.UnMerge(a) == expected.UnMerge(a), "an area unmerged as the one-by-one check unmerges it");
    } else if (op == 12) {
      const TXlsCellRange r = in.Area();
      merged.UnMergeAllInRange(r);
      expected.UnMergeAllInRange(r);
    } else if (op == 13) {
      const bool wide = in.Byte() & 1;
      const int32_t row = in.Row(wide), col = in.Col(wide);
      const auto ours = merged.AreaOf(row, col);
      const TXlsCellRange* theirs = expected.AreaOf(row, col);
      FuzzCheck(ours.has_value() == (theirs != nullptr) &&
                    (theirs == nullptr || reference::Text(*ours) == reference::Text(*theirs)),
                "a cell's area is the one-by-one check's");
    } else {
      BreakBatch(in, batched, oneByOne);
    }
    CheckSame(merged, expected);
  }
}

}  // namespace moravex::fuzz

MORAVEX_FUZZ_TARGET(moravex::fuzz::SheetListsFuzz)
