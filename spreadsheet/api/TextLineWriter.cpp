#include "spreadsheet/api/TextLineWriter.h"

#include <algorithm>

namespace moravex {

void TTextLineWriter::Write(u16v text) {
  while (!text.empty()) {
    const size_t stop = text.find_first_of(u"\r\n");
    const u16v run = text.substr(0, stop);
    if (!run.empty()) {
      FAfterCR = false;
      if (!FSurrogates) std::for_each(run.begin(), run.end(), [this](char16_t c) { Mark(c); });
      FLine.append(run);
    }
    if (stop == u16v::npos) return;
    Break(text[stop]);
    text.remove_prefix(stop + 1);
  }
}

bool TTextLineWriter::TryWritePlainField(u16v text, char16_t delimiter) {
  // Nearly every character of a statement (digits, letters) lies above the four sought, so
  // one comparison clears each of them.
  const char16_t highest = std::max(delimiter, u'"');
  bool surrogates = false;
  for (const char16_t c : text) {
    if (c <= highest && (c == delimiter || c == u'"' || c == u'\r' || c == u'\n')) return false;
    surrogates |= c >= 0xD800 && c <= 0xDFFF;
  }
  if (text.empty()) return true;
  FAfterCR = false;
  FSurrogates |= surrogates;
  FLine.append(text);
  return true;
}

void TTextLineWriter::Break(char16_t c) {
  // CR LF is one break: the LF after a CR that ended a line ends nothing more.
  if (c == u'\n' && FAfterCR) {
    FAfterCR = false;
    return;
  }
  FAfterCR = c == u'\r';
  if (FSurrogates) {
    // What the UTF-8 writer does with a half of a pair that stands alone.
    for (size_t i = 0; i < FLine.size(); ++i) {
      const char16_t u = FLine[i];
      if (IsHighSurrogate(u) && i + 1 < FLine.size() && IsLowSurrogate(FLine[i + 1]))
        ++i;
      else if (IsHighSurrogate(u) || IsLowSurrogate(u))
        FLine[i] = u'?';
    }
    FSurrogates = false;
  }
  FSink(FLine);
  FLine.clear();
}

void TTextLineWriter::Flush() {
  if (FLine.empty()) return;
  // The open line ends here as the text does: no LF can follow to join a CR.
  Break(u'\n');
  FAfterCR = false;
}

}  // namespace moravex
