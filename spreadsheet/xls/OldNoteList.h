// The notes of the older binary formats' sheets (Excel 2 to 95), collected while the sheets
// load and given to them as cell comments once loading is over. A note over 2,048
// characters goes on in NOTE records whose row word is 0xFFFF: their text joins the note
// before them.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/TextUtils.h"

namespace moravex {

class TSheet;

class TOldNoteList {
 public:
  // A NOTE record read in sheet: its row word, column and decoded text. A row word of 0xFFFF
  // carries on the sheet's note before it; with none before it, the part belongs to nothing
  // and is dropped. Any other note marks its row, which then keeps its ROW record as a BIFF8
  // note's row does.
  void Add(TSheet& sheet, uint16_t rowWord, uint16_t col, u16 text);
  // Gives each sheet its comments, in file order; the list is empty afterwards.
  void MoveToSheets();

 private:
  struct TNote {
    int32_t Row, Col;  // 0-based
    u16 Text;
  };
  std::map<TSheet*, std::vector<TNote>> FNotes;
};

}  // namespace moravex
