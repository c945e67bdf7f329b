// The prepared lines of a loaded statement, kept for the re-scans that the option controls
// trigger, as one block of memory.
//
// A statement of a million rows held as a list of UTF-16 strings costs a string and a heap
// allocation per line, about 2.7 times the file; kept here it costs about the file's size:
// every UTF-16 unit is stored in one to three bytes (ASCII in one, as UTF-8 would, and every
// other unit on its own, lone surrogates included, so any text comes back exactly), and the
// lines are found through one array of offsets. A line is decoded when it is asked for.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/BulkMemory.h"
#include "platform/StringList.h"
#include "platform/TextUtils.h"

namespace moravex {

class TLineBlock {
 public:
  TLineBlock() = default;
  // A copy of Lines, line for line.
  explicit TLineBlock(const TStringList& Lines);

  // Building a block a line at a time, for a reader that cannot measure its lines first
  // (a file decoded piece by piece). Reserve takes room for about Units units in Lines lines;
  // room not written is never touched, so a generous reservation costs address space, not
  // memory. A line past the room moves the block to one twice as large.
  void Reserve(size_t Units, size_t Lines);
  void Append(u16v Line);

  int Count() const { return FStarts.empty() ? 0 : static_cast<int>(FStarts.size() - 1); }
  bool Empty() const { return Count() == 0; }
  // Whether any line holds Unit, an ASCII unit (below 0x80).
  bool Holds(char16_t Unit) const;
  // The bytes the lines take: no fewer than the units they hold.
  size_t Bytes() const { return FStarts.empty() ? 0 : FStarts.back(); }
  // Line Index (0 <= Index < Count()) decoded into Buffer, whose content it replaces;
  // returns Buffer. A reader of every line reuses one buffer this way.
  const u16& Get(int Index, u16& Buffer) const;
  // Line Index as a string of its own; throws std::out_of_range outside 0..Count()-1.
  u16 operator[](int Index) const;
  // The first min(N, Count()) lines as a list.
  TStringList Head(int N) const;
  // Every line, in order.
  std::vector<u16> Lines() const;
  // The lines joined, each followed by LineBreak (as TStringList::Text).
  u16 Text(u16v LineBreak = u"\r\n") const;
  void Clear();

 private:
  // The block replaced by one of Bytes holding what was written.
  void Move(size_t Bytes);

  TBulkBlock FBytes{0};
  std::vector<size_t> FStarts;  // Count() + 1 offsets into FBytes; line i is [i, i + 1)
};

}  // namespace moravex
