// The compound-file reader: tells whether a stream holds a compound file, selects one of
// its streams by name (or by a path from the root) and reads it with a 64-bit position.
// The binary workbook loaders read their "Workbook" or "Book" stream through it; the
// encrypted-package reader reads its two streams through it.
//
// Damaged files end in an error, never a hang or an allocation larger than the input:
// tables are sized from the input, every chain a read will follow is walked once when
// its stream is selected, and the directory is searched visiting each entry once.
//
// After a workbook has loaded, the object can also copy the whole container without its
// workbook stream (PrepareForWrite .. FinishStream, in Ole2Copy.cpp), so that a later save
// in the same container carries the other streams along. From PrepareForWrite on it is a
// writer: every reading operation raises error 12.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "platform/Stream.h"
#include "platform/TextUtils.h"
#include "spreadsheet/core/BufferedReadStream.h"
#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/xls/ole2/Ole2CopyState.h"
#include "spreadsheet/xls/ole2/Ole2Directory.h"
#include "spreadsheet/xls/ole2/Ole2Fat.h"
#include "spreadsheet/xls/ole2/Ole2Header.h"
#include "spreadsheet/xls/ole2/SectorBuffer.h"

namespace moravex {

class TOle2File {
 public:
  // Opens the compound file that begins at the stream's position; the stream stays the
  // caller's and must outlive the object. A memory stream is read where its bytes lie, so
  // it must not be written past its end (which may move its block) while the object reads. No compound file there: with avoidErrors the
  // object only reports NotOle2File and the stream is back where it stood, else the
  // general error "The file format is not xls 2 or up.". Damaged tables raise error 4,
  // a missing sector core message 100.
  explicit TOle2File(TStream& stream, bool avoidErrors = false);
  TOle2File(const TOle2File&) = delete;
  TOle2File& operator=(const TOle2File&) = delete;
  // Frees what the object holds. A copy still being written is NOT finished here: writing
  // can fail, and a destructor cannot report it; the caller runs FinishStream itself.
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
  void Read(std::span<uint8_t> destination) {
    // The record loader reads twice per record (header, body), nearly always inside the
    // sector run held from the read before: that copy is made here, without a call.
    const int64_t count = static_cast<int64_t>(destination.size());
    if (const uint8_t* held = TakeHeld(count)) {
      std::memcpy(destination.data(), held, static_cast<size_t>(count));
      return;
    }
    ReadData(destination.data(), count);
  }
  // Replaces bytes with the next count bytes and advances, as Read does, with its errors.
  // A record's body is read this way: inside the held run its bytes are copied once,
  // instead of the array being zeroed to its size first and then overwritten.
  void ReadInto(TBytes& bytes, size_t count) {
    const auto n = static_cast<int64_t>(count);
    if (const uint8_t* held = TakeHeld(n)) {
      // Cleared, then appended: one copy whatever the array held (an assignment over a
      // shorter array copies in two pieces).
      bytes.clear();
      bytes.insert(bytes.end(), held, held + count);
      return;
    }
    bytes.resize(count);
    ReadData(bytes.data(), n);
  }
  // Advances over count bytes, finding (and checking) their sectors all the same.
  void Read(std::nullptr_t, int64_t count);
  // The next count bytes where they lie, the position moved past them, when the sector run
  // held from the read before has them all; null otherwise, nothing moved (Read then finds
  // them, with its errors). The bytes are valid until the next read. A record header is
  // taken this way, without a copy, a call or a look at the stream's end: 4 bytes inside the
  // run are 4 bytes inside the stream. Never while writing (nothing is held then).
  const uint8_t* ReadInPlace(int64_t count) { return TakeHeld(count); }

  // While writing: the bytes written to the new stream so far.
  int64_t Get_Position() const { return FCopy ? FCopy->StreamSize : FPosition; }
  // Outside 0..Get_Length, or while writing: error 12.
  void Set_Position(int64_t position);
  // The selected stream's size; 0 for a storage or when nothing is selected.
  int64_t Get_Length() const;
  // True when fewer than count bytes remain. While writing: error 12.
  bool NextEof(int64_t count) const;
  // Reads forward to target; a target behind the position raises error 4.
  void SeekForward(int64_t target);

  // Replaces bytes of the selected stream at the position, in place in the input (which
  // must be writable); the position does not move. Past the stream's end: error 13,
  // nothing written.
  void OverWrite(std::span<const uint8_t> bytes);

  // Every directory slot as a tree node, in directory order (index = entry number).
  TDirEntryList ListDirectory();

  // The copy without one stream (Ole2Copy.cpp).
  //
  // The directory entry number of the stream `name` among the root's children, found by
  // the container's own name order (shorter names first, then upper-cased characters by
  // code); -1 when the search ends without it. An entry met twice, or a link outside the
  // directory, raises error 4.
  int32_t GetFirstLevelChild(u16v name);
  // Writes, from the output's position on, a compound file with the same sector sizes
  // holding everything but the content of the stream `streamName` (a child of the root),
  // and makes the object a writer of that stream. Only `output` is written: the input is
  // untouched. Already writing, or no such child of the root: error 12 with an empty name,
  // nothing written; a mini-stream cutoff above the standard 4096 (the stream is padded up
  // to it): error 4, nothing written. A chain that ends before its entry's size is copied
  // as far as it goes; a damaged one (a sector met twice, also across two streams, or a
  // special value other than its end) raises error 4, a missing sector core message 100,
  // and the output then holds a partial file, which the caller drops. The output stays
  // the caller's and must outlive the object.
  void PrepareForWrite(TStream& output, u16v streamName);
  // Appends bytes to the stream being written; not writing: error 12 with an empty name.
  void WriteRaw(std::span<const uint8_t> bytes);
  // Completes the copy: the stream (padded with zeros up to the mini-stream cutoff, so it
  // is never taken for a small stream, and to a whole sector), the DIF and FAT sectors,
  // the stream's directory entry and the header. Does nothing when not writing or once
  // done. The output position ends after the file.
  void FinishStream();
  bool Writing() const { return FCopy != nullptr; }

 private:
  void CheckNotWriting(u16v name = {}) const;
  template <class F>
  void ForEachDirSector(F&& visit);
  std::unique_ptr<TOle2Directory> FindByName(u16v name);
  std::unique_ptr<TOle2Directory> FindByPath(u16v path);
  void CheckSelectedChain();
  bool IsSmallStream() const;
  void ForgetHeldRun() { FHeldFrom = FHeldTo = 0; }
  // Where the next count bytes lie when the held run has them all, the position then moved
  // past them; null otherwise (nothing moves).
  const uint8_t* TakeHeld(int64_t count) {
    if (count <= 0 || FPosition < FHeldFrom || count > FHeldTo - FPosition) return nullptr;
    const uint8_t* at = FHeld + (FPosition - FHeldFrom);
    FPosition += count;
    return at;
  }
  void ReadData(uint8_t* destination, int64_t count);
  // Whether sector can join a run: wholly inside the input (lent, or read with its run).
  // One cut short is read into the sector buffer instead, which pads it with zeros.
  bool InRun(uint32_t sector) const;
  // The sectors first..last, which follow each other in the input and are InRun: where
  // they lie when the input lends them, else read into the run buffer with one read.
  const uint8_t* LoadRun(uint32_t first, uint32_t last);
  // Walks the units holding count bytes from the position and hands piece (where the next
  // bytes lie, byte count, bytes before them) every run; returns the position after them.
  // Each unit is loaded into the sector buffer, except that with lend the sectors of a
  // large stream come a run of sectors that follow each other in the input at a time:
  // where they lie when the input lends them, else with one read of the input per run
  // (a file read a sector at a time paid a seek and a read call for every 512 bytes).
  // Past the stream's end: error 13.
  template <class F>
  int64_t VisitData(int64_t count, bool lend, F&& piece);

  std::unique_ptr<TBufferedReadStream> FInput;
  std::unique_ptr<TOle2Header> FHeader;
  std::unique_ptr<TOle2FAT> FFat;
  std::unique_ptr<TOle2MiniFAT> FMiniFat;
  std::unique_ptr<TSectorBuffer> FBuffer;
  // A run ends after this many sectors, so that a read never walks the chain far beyond
  // the bytes it needs; a large stream still crosses into a new run once in 32 KB of
  // 512-byte sectors instead of once a sector.
  static constexpr int32_t RunSectors = 64;
  // The sectors of the last run read from an input that does not lend its bytes; made on
  // the first such run, RunSectors sectors long.
  std::vector<uint8_t> FRun;
  std::unique_ptr<TOle2Directory> FRoot;
  std::unique_ptr<TOle2Directory> FSelected;
  // The input when it is a memory stream: its bytes are read where they lie.
  TMemoryStream* FLender = nullptr;
  int64_t FPosition = 0;
  // The run of the selected stream held in memory: stream positions [FHeldFrom, FHeldTo)
  // lie at FHeld + (position - FHeldFrom), in the sector buffer or in the lending input.
  // Most reads (a record's header, then its body) fall inside the run of the read before,
  // and are then one copy, without walking the chain or loading anything. Empty whenever
  // the buffer or the selection may have changed under it.
  int64_t FHeldFrom = 0;
  int64_t FHeldTo = 0;
  const uint8_t* FHeld = nullptr;
  bool FNotOle2File = false;
  std::unique_ptr<TOle2CopyState> FCopy;  // set while writing
};

}  // namespace moravex
