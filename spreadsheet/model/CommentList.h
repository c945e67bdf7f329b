// The comments of one sheet: a text, with its formatting runs, at a cell. The older
// formats' notes become comments when a workbook has loaded, and the workbook object's
// SetComment writes them; the text export never reads them.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "platform/TextUtils.h"
#include "spreadsheet/core/RichString.h"

namespace moravex {

class TCommentList {
 public:
  // Row and column are 0-based. A second comment at a cell replaces the first, as a cell
  // holds one comment.
  void SetComment(int32_t row, int32_t col, TRichString text) { FComments[{row, col}] = std::move(text); }
  // The comment at the cell, or null.
  const TRichString* Find(int32_t row, int32_t col) const {
    const auto found = FComments.find({row, col});
    return found == FComments.end() ? nullptr : &found->second;
  }
  int32_t Count() const { return static_cast<int32_t>(FComments.size()); }

 private:
  std::map<std::pair<int32_t, int32_t>, TRichString> FComments;
};

}  // namespace moravex
