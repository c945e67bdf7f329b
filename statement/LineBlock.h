// The prepared lines of a loaded statement, kept for the re-scans that the option controls
// trigger, as one block of memory.
//
// A statement of a million rows held as a list of UTF-16 strings costs a string and a heap
// allocation per line, about 2.7 times the file; kept here it costs about the file's size:
// every UTF-16 unit is stored in one to three bytes (ASCII in one, as UTF-8 would, and every
// other unit on its own, lone surrogates included, so any text comes back exactly), and the
// lines are found through one array of offsets. A line is decoded when it is asked for.
//
// Those bytes are kept packed: the lines are written into an open piece, and once it holds
// PackBytes it is packed (TLinePacker: copies of earlier bytes, about half its size for a
// bank statement, at a few times the speed of a copy of memory) and a new piece begun. The block is alive beside every transaction while a
// large statement is written, and held whole it was a third of the process's memory. A line
// of a packed piece is read by unpacking the piece into a buffer that stays until another
// piece is asked for: the readers walk the lines in order, so a piece is unpacked about
// once per walk. Reading is therefore not safe from two threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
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
  // The source is left empty, ready to be filled again.
  TLineBlock(TLineBlock&& Source) noexcept { *this = std::move(Source); }
  TLineBlock& operator=(TLineBlock&& Source) noexcept;

  // Building a block a line at a time, for a reader that cannot measure its lines first
  // (a file decoded piece by piece). Reserve takes room for about Units units in Lines lines;
  // room not written is never touched, so a generous reservation costs address space, not
  // memory. A line past the room moves the block to one twice as large.
  void Reserve(size_t Units, size_t Lines);
  void Append(u16v Line);
  // The same for a line already in the form the block keeps lines in (IsKeptForm), copied as
  // it is: ASCII, or UTF-8 as a decoder would read it.
  void AppendKept(std::string_view Line);
  // Whether Bytes are the form the block keeps their own text in: UTF-8 throughout, with no
  // character of four bytes (those the block keeps as two surrogates of three bytes each).
  // A decoder reads such bytes as one unit per character, and the block writes each unit back
  // as exactly the bytes it came from, since UTF-8 has one form per character.
  static bool IsKeptForm(std::string_view Bytes);

  // The bytes of lines an open piece holds before it is packed; tests lower it.
  static inline size_t PackBytes = size_t{256} << 10;

  int Count() const { return FStarts.empty() ? 0 : static_cast<int>(FStarts.size() - 1); }
  bool Empty() const { return Count() == 0; }
  // Whether any line holds Unit, an ASCII unit (below 0x80). Answered at once for the quote;
  // any other unit is looked for in the packed pieces unpacked.
  bool Holds(char16_t Unit) const;
  // The bytes the lines take: no fewer than the units they hold.
  size_t Bytes() const { return FOpenFirst + OpenUsed(); }
  // Line Index (0 <= Index < Count()) decoded into Buffer, whose content it replaces;
  // returns Buffer. A reader of every line reuses one buffer this way.
  const u16& Get(int Index, u16& Buffer) const;
  // Whether line Index holds nothing but units up to a space (as Trim drops), told from its
  // bytes without decoding it.
  bool Blank(int Index) const;
  // Whether some line holds an odd number of quotes, or begins with a quote and ends with
  // three: the lines the CSV reader's quote handling may join to the next or unwrap. Packed
  // pieces are looked at as they are packed, their bytes at hand, so asking reads only the
  // open piece and unpacks nothing.
  bool QuotesMayWrap() const;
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
  // A packed piece: the bytes [First, First + Bytes) of the lines, packed; they hold the
  // lines from FirstLine up to the next piece's first.
  struct TPiece {
    size_t First = 0;
    size_t Bytes = 0;
    size_t FirstLine = 0;
    const unsigned char* Packed = nullptr;  // in FPackedStore
    size_t PackedBytes = 0;
  };

  // Where the next line's bytes go in the open piece, with room for a line of Units units of
  // at most MostPerUnit bytes each; Need() gives its exact bytes, asked only when the most
  // would not fit. A full piece is packed first, and so is one whose offsets the line would
  // carry past 32 bits.
  template <class TNeed>
  std::byte* Room(size_t Units, size_t MostPerUnit, TNeed&& Need);
  // The open piece replaced by one of Bytes holding what was written to it.
  void Move(size_t Bytes);
  // The open piece packed into a packed one; the next line starts a new open piece.
  void Pack();
  // Where the bytes of line Line lie, unpacked.
  std::pair<const unsigned char*, const unsigned char*> BytesOf(size_t Line) const;
  // The index of the packed piece that holds line Line (below FOpenFirstLine).
  size_t PieceOf(size_t Line) const;
  // The first line after packed piece Index.
  size_t NextFirstLine(size_t Index) const {
    return Index + 1 < FPieces.size() ? FPieces[Index + 1].FirstLine : FOpenFirstLine;
  }
  // The bytes of packed piece Index, unpacked.
  const unsigned char* Inflated(size_t Index) const;
  // Whether one of the lines [First, End), all in the piece whose bytes start at Bytes, is
  // one that QuotesMayWrap looks for.
  bool QuotesMayWrapIn(const std::byte* Bytes, size_t First, size_t End) const;
  size_t OpenUsed() const { return FStarts.empty() ? 0 : FStarts.back(); }

  std::vector<TPiece> FPieces;
  // The packed pieces one after another, packed straight into the room left: no copy and no
  // allocation of their own each, and the large blocks backed by huge pages, a fault for 2 MiB
  // of them instead of one a page. A piece whose packing might not fit the room is packed
  // aside and copied, into the room when it fits, so a block's unused end stays short of one
  // piece.
  TBulkBlocks FPackedStore{kPackedFirstBytes};
  std::span<std::byte> FPackedRoom;
  static constexpr size_t kPackedFirstBytes = size_t{1} << 20;
  TBulkBlock FOpen{0};
  size_t FOpenFirst = 0;        // the offset of the open piece's first byte
  size_t FOpenFirstLine = 0;    // the index of its first line
  bool FPackedQuote = false;     // whether a packed piece holds a quote
  bool FPackedQuotesMayWrap = false;  // QuotesMayWrap for the packed pieces
  // Count() + 1 byte offsets, each into the piece where the line starts: line i is [i, i + 1),
  // or to the end of its piece when line i + 1 starts the next. 32 bits suffice, as a piece is
  // packed before it would outgrow them; for a million lines that spares 4 MB.
  std::vector<uint32_t> FStarts;
  // The piece unpacked last, and its bytes (room for FInflatedRoom).
  mutable size_t FInflated = SIZE_MAX;
  mutable std::unique_ptr<unsigned char[]> FInflatedBytes;
  mutable size_t FInflatedRoom = 0;
};

}  // namespace moravex
