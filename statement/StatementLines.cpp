#include "statement/StatementLines.h"

#include <algorithm>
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

// Hands Put the lines of Bytes in order, decoding a piece at a time where the encoding allows
// (see DecodeLines); LineCount(n) is told first how many lines to expect at most. A piece
// already in the line block's own form goes to PutKept as bytes instead: ASCII alone in a code
// page that reads it as itself, or UTF-8 that TLineBlock::IsKeptForm accepts. Decoded, it
// would give one unit per character, split at the same places (no byte of a longer UTF-8
// character is a line break), and each unit is kept as the very bytes it came from.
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
  const bool asciiIsItself = DecodesAsciiAsItself(CodePage);
  // Each piece ends after a line feed, so no character and no "\r\n" is cut in two; a
  // piece's last line therefore ends with its piece, as it would in the whole text.
  ChunkBytes = std::max<size_t>(ChunkBytes, 1);
  do {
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
  } while (!Bytes.empty());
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

}  // namespace moravex
