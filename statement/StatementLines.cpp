#include "statement/StatementLines.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Encoding.h"
#include "platform/TextUtils.h"

namespace moravex {

namespace {

// Code pages whose multi-byte characters never hold the byte 0x0A: UTF-8 (every byte of a
// sequence is 0x80 or above), the single-byte pages, and the double-byte pages, whose second
// bytes start at 0x40.
bool LineBytesAreSafe(int CodePage) {
  return CodePage == CP_UTF8 || IsSingleByteCodePage(CodePage) || CodePage == 932 || CodePage == 936 ||
         CodePage == 949 || CodePage == 950;
}

// Hands the lines of Bytes, which end after a line feed or at the text's end, to Put or
// PutKept, decoding ChunkBytes or so at a time. A chunk already in the line block's own form
// goes to PutKept as bytes instead: ASCII alone in a code page that reads it as itself, or
// UTF-8 that TLineBlock::IsKeptForm accepts. Decoded, it would give one unit per character,
// split at the same places (no byte of a longer UTF-8 character is a line break), and each
// unit is kept as the very bytes it came from.
template <class TPut, class TPutKept>
void DecodeChunks(std::string_view Bytes, int CodePage, size_t ChunkBytes, TPut&& Put, TPutKept&& PutKept) {
  const bool asciiIsItself = DecodesAsciiAsItself(CodePage);
  // Each chunk ends after a line feed, so no character and no "\r\n" is cut in two; a
  // chunk's last line therefore ends with its chunk, as it would in the whole text.
  ChunkBytes = std::max<size_t>(ChunkBytes, 1);
  while (!Bytes.empty()) {
    size_t end = std::min(Bytes.size(), ChunkBytes);
    if (end < Bytes.size()) {
      const size_t feed = Bytes.find('\n', end - 1);
      end = feed == std::string_view::npos ? Bytes.size() : feed + 1;
    }
    const std::string_view piece = Bytes.substr(0, end);
    if (CodePage == CP_UTF8 ? TLineBlock::IsKeptForm(piece) : asciiIsItself && IsAsciiText(piece))
      ForEachLineIn(piece, PutKept);
    else
      ForEachTextLine(DecodeBytes(piece, CodePage), Put);
    Bytes.remove_prefix(end);
  }
}

// Hands Put the lines of Bytes in order, decoding a piece at a time where the encoding allows
// (see DecodeLines); LineCount(n) is told first how many lines to expect at most.
template <class TCount, class TPut, class TPutKept>
void DecodeEachLine(std::string_view Bytes, int CodePage, size_t ChunkBytes, TCount&& LineCount, TPut&& Put,
                    TPutKept&& PutKept) {
  size_t bomLength = 0;
  if (const int bomCodePage = DetectBom(Bytes, bomLength)) {
    Bytes.remove_prefix(bomLength);
    CodePage = bomCodePage;
  }
  if (!LineBytesAreSafe(CodePage)) {
    const u16 text = DecodeBytes(Bytes, CodePage);
    LineCount(static_cast<size_t>(std::count(text.begin(), text.end(), u'\n')) + 1);
    ForEachTextLine(text, Put);
    return;
  }
  LineCount(static_cast<size_t>(std::count(Bytes.begin(), Bytes.end(), '\n')) + 1);
  DecodeChunks(Bytes, CodePage, ChunkBytes, Put, PutKept);
}

// The units of a line in the block's own form: one per character, every character below
// U+10000.
u16 KeptFormUnits(std::string_view Line) {
  u16 units;
  units.reserve(Line.size());
  size_t i = 0;
  char32_t cp = 0;
  while (i < Line.size() && NextUtf8CodePoint(Line, i, cp)) units.push_back(static_cast<char16_t>(cp));
  return units;
}

}  // namespace

void DecodeLines(std::string_view Bytes, int CodePage, TStringList& Lines, size_t ChunkBytes) {
  std::vector<u16> items;
  DecodeEachLine(
      Bytes, CodePage, ChunkBytes, [&](size_t n) { items.reserve(n); },
      [&](u16v line) { items.emplace_back(line); }, [&](std::string_view line) { items.push_back(KeptFormUnits(line)); });
  Lines.Items() = std::move(items);
}

void DecodeLines(std::string_view Bytes, int CodePage, TLineBlock& Lines, size_t ChunkBytes) {
  TLineBlock block;
  // A decoder gives at most one unit per byte (a character of four bytes gives two).
  DecodeEachLine(
      Bytes, CodePage, ChunkBytes, [&](size_t n) { block.Reserve(Bytes.size(), n); },
      [&](u16v line) { block.Append(line); }, [&](std::string_view line) { block.AppendKept(line); });
  Lines = std::move(block);
}

void TUtf8LineFeed::Take(std::string_view Bytes) {
  if (!FCut.empty()) {
    // The line cut short by the last piece ends at this one's first line feed.
    const size_t feed = Bytes.find('\n');
    if (feed == std::string_view::npos) {
      FCut.append(Bytes);
      return;
    }
    FCut.append(Bytes.substr(0, feed + 1));
    Decode(FCut);
    FCut.clear();
    Bytes.remove_prefix(feed + 1);
  }
  const size_t last = Bytes.rfind('\n');
  const size_t whole = last == std::string_view::npos ? 0 : last + 1;
  if (whole > 0) Decode(Bytes.substr(0, whole));
  FCut.assign(Bytes.substr(whole));
}

TLineBlock TUtf8LineFeed::Finish() {
  if (!FCut.empty()) Decode(FCut);
  FCut.clear();
  FOpened = false;
  return std::move(FBlock);
}

void TUtf8LineFeed::Decode(std::string_view Bytes) {
  if (!FOpened) {
    // A piece ends after a line feed or with the text: the first one holds the first line whole.
    constexpr std::string_view Mark = "\xEF\xBB\xBF";
    for (int i = 0; i < FMarksToSkip && Bytes.starts_with(Mark); ++i) Bytes.remove_prefix(Mark.size());
    FOpened = true;
  }
  DecodeChunks(
      Bytes, CP_UTF8, kDecodeChunkBytes, [&](u16v line) { FBlock.Append(line); },
      [&](std::string_view line) { FBlock.AppendKept(line); });
}

namespace {

// The lines of a file as a whole read and DecodeLines would give them, read a piece of
// PieceBytes at a time into one buffer, each piece decoded up to its last line feed.
class TFileLineReader {
 public:
  TFileLineReader(TFileReader& File, int ChosenCodePage, size_t PieceBytes)
      : FFile(File), FChosen(ChosenCodePage), FRoomBytes(std::max<size_t>(PieceBytes, 4)) {}

  // False when the pieces cannot give the whole read's lines: Lines is then left as it was.
  bool Read(TLineBlock& Lines);

 private:
  // Fills the room past its first Kept bytes; true at the file's end.
  bool Fill(size_t Kept);
  // Decodes Bytes, whole lines, into FBlock; false when the guess of UTF-8 fails too late.
  bool Take(std::string_view Bytes);

  TFileReader& FFile;
  const int FChosen;
  size_t FRoomBytes;
  std::unique_ptr<char[]> FRoom;
  size_t FHeld = 0;
  int FCodePage = 0;
  // Whether the file may yet prove to be UTF-8 read in a single-byte code page (see
  // ReadingCodePage), and whether a piece already held characters of UTF-8 beyond ASCII.
  bool FUndecided = false;
  bool FSawUtf8 = false;
  TLineBlock FBlock;
};

bool TFileLineReader::Fill(size_t Kept) {
  if (Kept == FRoomBytes) {
    // A line longer than the room: the room doubles.
    auto larger = std::make_unique_for_overwrite<char[]>(FRoomBytes * 2);
    std::memcpy(larger.get(), FRoom.get(), Kept);
    FRoom = std::move(larger);
    FRoomBytes *= 2;
  }
  const size_t asked = FRoomBytes - Kept;
  const size_t n = FFile.Read(reinterpret_cast<std::byte*>(FRoom.get() + Kept), asked);
  FHeld = Kept + n;
  return n < asked;
}

// ReadingCodePage reads a file in a single-byte code page as UTF-8 when every byte is valid
// UTF-8 and some character takes several bytes. The pieces end after a line feed, and a line
// feed is a character of its own in UTF-8 (no longer character holds the byte 0x0A, and one
// cut short before it fails on it in the piece as in the whole): so the whole is valid UTF-8
// exactly when every piece is, and holds a longer character exactly when a piece does. Until a
// piece says otherwise the pieces are read as UTF-8. An ASCII piece reads the same either way
// in a page that reads ASCII as itself; the first piece beyond ASCII that is not valid UTF-8
// settles the chosen page, and is read as such with every later piece, unless an earlier piece
// was already read as UTF-8 beyond ASCII: then the pieces cannot give the answer.
bool TFileLineReader::Take(std::string_view Bytes) {
  if (FUndecided && !IsAsciiText(Bytes)) {
    if (LooksLikeUtf8(Bytes)) {
      FSawUtf8 = true;
    } else {
      if (FSawUtf8) return false;
      FUndecided = false;
      FCodePage = FChosen;
    }
  }
  DecodeChunks(
      Bytes, FCodePage, kDecodeChunkBytes, [&](u16v line) { FBlock.Append(line); },
      [&](std::string_view line) { FBlock.AppendKept(line); });
  return true;
}

bool TFileLineReader::Read(TLineBlock& Lines) {
  FRoom = std::make_unique_for_overwrite<char[]>(FRoomBytes);
  bool end = Fill(0);
  std::string_view held(FRoom.get(), FHeld);
  size_t bomLength = 0;
  const int bomCodePage = DetectBom(held, bomLength);
  FCodePage = bomCodePage != 0 ? bomCodePage : FChosen;
  FUndecided = bomCodePage == 0 && IsSingleByteCodePage(FChosen);
  if (FUndecided) FCodePage = CP_UTF8;
  // UTF-16 is decoded whole; so is a page that reads some ASCII bytes as other characters,
  // where a piece of ASCII would read otherwise as UTF-8.
  if (!LineBytesAreSafe(FCodePage) || (FUndecided && !DecodesAsciiAsItself(FChosen))) return false;
  // About as many lines as the first piece holds for its size, and a little more; room not
  // written stays untouched.
  const size_t feeds = static_cast<size_t>(std::count(held.begin(), held.end(), '\n'));
  const size_t lines = end || FHeld == 0 ? feeds + 1 : (FFile.StatedSize() / FHeld + 1) * feeds / 4 * 5 + 16;
  FBlock.Reserve(std::max(FFile.StatedSize(), FHeld), std::min(lines, FFile.StatedSize() + 2));
  held.remove_prefix(bomLength);
  for (;;) {
    size_t cut = held.size();
    if (!end) {
      const size_t feed = held.rfind('\n');
      cut = feed == std::string_view::npos ? 0 : feed + 1;
    }
    if (cut > 0 && !Take(held.substr(0, cut))) return false;
    if (end) break;
    // The last line, cut short, moves to the front to be completed by the next read.
    const size_t kept = held.size() - cut;
    std::memmove(FRoom.get(), held.data() + cut, kept);
    end = Fill(kept);
    held = std::string_view(FRoom.get(), FHeld);
  }
  Lines = std::move(FBlock);
  return true;
}

}  // namespace

void DecodeFileLines(TFileReader& File, int ChosenCodePage, TLineBlock& Lines, size_t PieceBytes) {
  if (TFileLineReader(File, ChosenCodePage, PieceBytes).Read(Lines)) return;
  File.Rewind();
  const TFileBytes whole = File.ReadAll();
  DecodeLines(whole.View(), ReadingCodePage(whole.View(), ChosenCodePage), Lines);
}

}  // namespace moravex
