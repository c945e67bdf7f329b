// The compound-file reader: tells whether a stream holds a compound file, selects one of
// its streams by name (or by a path from the root) and reads it with a 64-bit position.
// The binary workbook loaders read their "Workbook" or "Book" stream through it; the
// encrypted-package reader reads its two streams through it.
//
// Damaged files end in an error, never a hang or an allocation larger than the input:
// tables are sized from the input, every chain a read will follow is walked once when
// its stream is selected, and the directory is searched visiting each entry once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/Stream.h"
#include "platform/TextUtils.h"
#include "spreadsheet/xls/ole2/BufferedReadStream.h"
#include "spreadsheet/xls/ole2/Ole2Directory.h"
#include "spreadsheet/xls/ole2/Ole2Fat.h"
#include "spreadsheet/xls/ole2/Ole2Header.h"
#include "spreadsheet/xls/ole2/SectorBuffer.h"

namespace moravex {

class TOle2File {
 public:
  // Opens the compound file that begins at the stream's position; the stream stays the
  // caller's and must outlive the object. No compound file there: with avoidErrors the
  // object only reports NotOle2File and the stream is back where it stood, else the
  // general error "The file format is not xls 2 or up.". Damaged tables raise error 4,
  // a missing sector core message 100.
  explicit TOle2File(TStream& stream, bool avoidErrors = false);
  TOle2File(const TOle2File&) = delete;
  TOle2File& operator=(const TOle2File&) = delete;
  ~TOle2File();

  bool NotOle2File() const { return FNotOle2File; }

  // Selects a stream by name (ASCII letters in any case), the first in directory order
  // wherever it sits; a name that begins with NUL is a path of NUL-separated components
  // from the root entry's own name. Not found: false with avoidErrors, else error 7. The
  // chain the stream's data needs is checked here: a sector met twice or a special value
  // before the stream's size is reached raises error 4, a sector past the table "Index
  // out of bounds".
  bool SelectStream(u16v name, bool avoidErrors = false);

  // Reads destination.size() bytes at the position and advances it. Past the end of the
  // stream: error 13 with the missing byte count, the position unchanged. Nothing happens
  // when no stream is selected.
  void Read(std::span<uint8_t> destination);
  // Advances over count bytes, finding (and checking) their sectors all the same.
  void Read(std::nullptr_t, int64_t count);

  int64_t Get_Position() const { return FPosition; }
  // Outside 0..Get_Length: error 12.
  void Set_Position(int64_t position);
  // The selected stream's size; 0 for a storage or when nothing is selected.
  int64_t Get_Length() const;
  // True when fewer than count bytes remain.
  bool NextEof(int64_t count) const { return FPosition + count >= Get_Length(); }
  // Reads forward to target; a target behind the position raises error 4.
  void SeekForward(int64_t target);

  // Replaces bytes of the selected stream at the position, in place in the input (which
  // must be writable); the position does not move. Past the stream's end: error 13,
  // nothing written.
  void OverWrite(std::span<const uint8_t> bytes);

  // Every directory slot as a tree node, in directory order (index = entry number).
  TDirEntryList ListDirectory();

 private:
  template <class F>
  void ForEachDirSector(F&& visit);
  std::unique_ptr<TOle2Directory> FindByName(u16v name);
  std::unique_ptr<TOle2Directory> FindByPath(u16v path);
  void CheckSelectedChain();
  bool IsSmallStream() const;
  void ReadData(uint8_t* destination, int64_t count);
  // Walks the sectors holding count bytes from the position, each loaded into the sector
  // cache, and hands piece (offset in the held sector, byte count, bytes before it) every
  // run; returns the position after them. Past the stream's end: error 13.
  template <class F>
  int64_t VisitData(int64_t count, F&& piece);

  std::unique_ptr<TBufferedReadStream> FInput;
  std::unique_ptr<TOle2Header> FHeader;
  std::unique_ptr<TOle2FAT> FFat;
  std::unique_ptr<TOle2MiniFAT> FMiniFat;
  std::unique_ptr<TSectorBuffer> FBuffer;
  std::unique_ptr<TOle2Directory> FRoot;
  std::unique_ptr<TOle2Directory> FSelected;
  int64_t FPosition = 0;
  bool FNotOle2File = false;
};

}  // namespace moravex
