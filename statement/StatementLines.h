// A statement file's bytes turned into its lines, as DecodeText followed by
// TStringList::SetText would give them, without ever holding the whole decoded text: a
// statement of a million rows would otherwise keep a second copy of itself, twice the size of
// the file, in memory beside the lines made from it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/File.h"
#include "platform/StringList.h"
#include "statement/LineBlock.h"

namespace moravex {

// The pieces a file is decoded in: small enough that the decoded text of one is taken from
// and given back to the heap's free room, never from fresh pages of the system each time.
constexpr size_t kDecodeChunkBytes = size_t(32) << 10;

// Fills Lines with the lines of Bytes read in CodePage (a byte-order mark at the start
// decides the encoding and is skipped, as DecodeText does). Where every line break of the
// encoding is the byte 0x0A and no character's bytes hold it (UTF-8, the single-byte and the
// double-byte code pages), the bytes are decoded in pieces of about ChunkBytes that end after
// such a byte; UTF-16 is decoded whole. Raises what DecodeText raises for an unknown code
// page; Lines is then unchanged.
void DecodeLines(std::string_view Bytes, int CodePage, TStringList& Lines, size_t ChunkBytes = kDecodeChunkBytes);
// The same lines kept in a block, which holds them in about the file's size where a list of
// strings takes nearly three times it.
void DecodeLines(std::string_view Bytes, int CodePage, TLineBlock& Lines, size_t ChunkBytes = kDecodeChunkBytes);


// The lines of UTF-8 text that arrives in pieces cut anywhere (the text a workbook's sheet
// saves, as its writer hands it over), as DecodeLines(whole text, CP_UTF8, block) gives them:
// each piece is decoded up to its last line feed as it comes, and only the line it cuts short
// waits for the next, so the text is never held whole.
class TUtf8LineFeed {
 public:
  // MarksToSkip: how many byte-order marks (the bytes EF BB BF) opening the text are dropped;
  // DecodeLines drops one.
  explicit TUtf8LineFeed(int MarksToSkip = 1) : FMarksToSkip(MarksToSkip) {}

  // The next bytes of the text.
  void Take(std::string_view Bytes);
  // Every line, the text after the last line feed the last of them; the feed starts anew.
  TLineBlock Finish();

 private:
  // Bytes: whole lines, or the end of the text; the first of them opens the text.
  void Decode(std::string_view Bytes);

  int FMarksToSkip;
  bool FOpened = false;  // the text's first line has been decoded
  std::string FCut;      // the start of a line whose end has not come yet
  TLineBlock FBlock;
};

// The pieces a file is read in by DecodeFileLines: small enough to stay in the cache between
// the read that writes them and the decoding that reads them.
constexpr size_t kReadPieceBytes = size_t(256) << 10;

// The lines of the file File reads from its start, as DecodeLines gives them for the whole
// file's bytes in ReadingCodePage(bytes, ChosenCodePage), read a piece of about PieceBytes at
// a time into one buffer instead of whole into memory of the file's size. Where the pieces
// cannot tell the lines (UTF-16; a single-byte page that reads some ASCII bytes as other
// characters; a file in a single-byte page whose bytes read as UTF-8 beyond ASCII up to some
// piece but not in a later one) the file is read again, whole. Raises what ReadAll and
// DecodeLines raise; Lines is then unchanged.
void DecodeFileLines(TFileReader& File, int ChosenCodePage, TLineBlock& Lines, size_t PieceBytes = kReadPieceBytes);

}  // namespace moravex
