// The comments of one sheet: a text at a cell. The older formats' notes become comments
// when a workbook has loaded; the text export never reads them.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "platform/TextUtils.h"

namespace moravex {

class TCommentList {
 public:
  // Row and column are 0-based. A second comment at a cell replaces the first, as a cell
  // holds one comment.
  void SetComment(int32_t row, int32_t col, u16v text) { FComments[{row, col}] = u16(text); }
  // The comment at the cell, or null.
  const u16* Find(int32_t row, int32_t col) const {
    const auto found = FComments.find({row, col});
    return found == FComments.end() ? nullptr : &found->second;
  }
  int32_t Count() const { return static_cast<int32_t>(FComments.size()); }

 private:
  std::map<std::pair<int32_t, int32_t>, u16> FComments;
};

}  // namespace moravex
