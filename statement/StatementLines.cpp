#include "statement/StatementLines.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/Encoding.h"

namespace moravex {

namespace {

// Code pages whose multi-byte characters never hold the byte 0x0A: UTF-8 (every byte of a
// sequence is 0x80 or above), the single-byte pages, and the double-byte pages, whose second
// bytes start at 0x40.
bool LineBytesAreSafe(int CodePage) {
  return CodePage == CP_UTF8 || IsSingleByteCodePage(CodePage) || CodePage == 932 || CodePage == 936 ||
         CodePage == 949 || CodePage == 950;
}

// Appends the lines of Text as SetText makes them.
void AppendLines(u16v Text, std::vector<u16>& Items) {
  TStringList piece;
  piece.SetText(Text);
  Items.insert(Items.end(), std::make_move_iterator(piece.Items().begin()),
               std::make_move_iterator(piece.Items().end()));
}

}  // namespace

void DecodeLines(std::string_view Bytes, int CodePage, TStringList& Lines, size_t ChunkBytes) {
  size_t bomLength = 0;
  if (const int bomCodePage = DetectBom(Bytes, bomLength)) {
    Bytes.remove_prefix(bomLength);
    CodePage = bomCodePage;
  }
  std::vector<u16> items;
  if (!LineBytesAreSafe(CodePage)) {
    TStringList whole;
    whole.SetText(DecodeBytes(Bytes, CodePage));
    items = std::move(whole.Items());
  } else {
    // Each piece ends after a line feed, so no character and no "\r\n" is cut in two; a
    // piece's last line therefore ends with its piece, as it would in the whole text.
    items.reserve(static_cast<size_t>(std::count(Bytes.begin(), Bytes.end(), '\n')) + 1);
    ChunkBytes = std::max<size_t>(ChunkBytes, 1);
    do {
      size_t end = std::min(Bytes.size(), ChunkBytes);
      if (end < Bytes.size()) {
        const size_t feed = Bytes.find('\n', end - 1);
        end = feed == std::string_view::npos ? Bytes.size() : feed + 1;
      }
      AppendLines(DecodeBytes(Bytes.substr(0, end), CodePage), items);
      Bytes.remove_prefix(end);
    } while (!Bytes.empty());
  }
  Lines.Items() = std::move(items);
}

}  // namespace moravex
