// What detection learnt about a file's fields that the scan of the same lines would work out
// again: which fields the date recogniser refused. Guessing the columns by their content asks
// the recogniser about every field still open on every row, and the scan asks about every
// field of every row once more (the splitter when a field holds a slash or a dash, the dates'
// teaching always); a long description refused costs both the same walk over its shape.
// Detection notes the refusals here and the scan skips those fields, which is exact while
// nothing that decides a refusal has changed (TDateHelper::TRefusalStamp) and the lines are
// split the same way.
#pragma once

#include <cstdint>
#include <vector>

#include "statement/DateHelper.h"

namespace moravex {

class TKnownRefusals {
 public:
  // Only the first 64 columns of a row are kept.
  static constexpr int kColumns = 64;

  // Column Column of row Row, the lines split by Separator, holds a text the recogniser
  // refused under Stamp. Notes taken under another separator or stamp are dropped: the
  // notes hold for one of each.
  void Note(int Row, int Column, char16_t Separator, const TDateHelper::TRefusalStamp& Stamp) {
    if (Row < 0 || Column < 0 || Column >= kColumns) return;
    if (FRows.empty() || Separator != FSeparator || !(Stamp == FStamp)) {
      FRows.clear();
      FSeparator = Separator;
      FStamp = Stamp;
    }
    if (static_cast<size_t>(Row) >= FRows.size()) FRows.resize(static_cast<size_t>(Row) + 1, 0);
    FRows[static_cast<size_t>(Row)] |= uint64_t{1} << Column;
  }

  // The columns of row Row known to be refused, a bit per column: none unless the lines are
  // split by Separator and the recogniser's stamp is now the one the notes were taken under
  // (asked only for a row that has notes).
  uint64_t Columns(int Row, char16_t Separator) const {
    if (Row < 0 || static_cast<size_t>(Row) >= FRows.size() || Separator != FSeparator) return 0;
    const uint64_t columns = FRows[static_cast<size_t>(Row)];
    return columns != 0 && TDateHelper::RefusalStamp() == FStamp ? columns : 0;
  }

  bool Empty() const { return FRows.empty(); }
  void Clear() { *this = TKnownRefusals(); }

 private:
  std::vector<uint64_t> FRows;  // by row; bit c: column c
  char16_t FSeparator = 0;
  TDateHelper::TRefusalStamp FStamp;
};

}  // namespace moravex
