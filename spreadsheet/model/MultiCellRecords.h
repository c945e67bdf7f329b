// The records that carry several cells of one row (MULRK, MULBLANK), which the cell store
// expands into single packed cells, and the STRING record with a formula's text result.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/model/CellRecord.h"

namespace moravex {

class TBiff8XFMap;

// Row at offset 0, first column at 2, then one element per cell from offset 4, then a last
// column that is never read: a body of 6 + n * element size bytes gives n cells.
class TMultipleValueRecord : public TxBaseRecord {
 public:
  TMultipleValueRecord(int32_t id, TBytes data, std::unique_ptr<TContinueRecord>& continuation,
                       const TBiff8XFMap* xfMap, int32_t elementSize);
  // All elements handed out (true at once for a body without a whole element).
  bool Eof() const;
  // The next element as a packed cell (XF translated by the map); moves on.
  TCell ExtractOneRecord();
  // The row at offset 0 (reader message 14 for a body under 2 bytes).
  int32_t Row() const { return GetWord(0); }
  // Every element not handed out yet, as ExtractOneRecord gives them, appended to cells at
  // once: when all their columns lie in the grid. False otherwise, nothing handed out or
  // appended (ExtractOneRecord then reports the first bad column after the good ones).
  bool ExtractAll(std::vector<TCell>& cells);

 protected:
  // A MULRK's element: its XF, then its RK number. A MULBLANK's is the XF alone.
  static constexpr int32_t RKElementSize = 6;

 private:
  // The cell of the element at elementOffset, by the kind of record.
  TCell CellAt(int32_t column, int32_t xf, int32_t elementOffset) const;

  const TBiff8XFMap* FXFMap;
  int32_t FElementSize;
  int32_t FNext = 0;
};

class TMulRKRecord : public TMultipleValueRecord {
 public:
  static constexpr int32_t Id = 0x00BD;
  TMulRKRecord(TBytes data, std::unique_ptr<TContinueRecord>& continuation, const TBiff8XFMap* xfMap)
      : TMultipleValueRecord(Id, std::move(data), continuation, xfMap, RKElementSize) {}
};

class TMulBlankRecord : public TMultipleValueRecord {
 public:
  static constexpr int32_t Id = 0x00BE;
  TMulBlankRecord(TBytes data, std::unique_ptr<TContinueRecord>& continuation, const TBiff8XFMap* xfMap)
      : TMultipleValueRecord(Id, std::move(data), continuation, xfMap, 2) {}
};

// A formula's text result: a string with a 16-bit count from offset 0, which may run on
// into CONTINUE records.
class TStringRecord : public TxBaseRecord {
 public:
  static constexpr int32_t Id = 0x0207;
  TStringRecord(TBytes data, std::unique_ptr<TContinueRecord>& continuation)
      : TxBaseRecord(Id, std::move(data), continuation) {}
  // A STRING record holding the text (16-bit count, no continuation).
  explicit TStringRecord(u16v text);
  u16 Value();
};

}  // namespace moravex
