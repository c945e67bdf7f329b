// The delimited-text export handed over as lines of UTF-16 text, for a caller that keeps the
// sheet's lines rather than a file: the converter reads a workbook's sheet as a statement, and
// a sheet of 200,000 rows saved as UTF-8 into memory and read back would hold its text three
// times over (the bytes, the decoded text, the list of lines) beside the workbook.
//
// The lines are exactly those that writing the text as UTF-8 and reading it back as lines
// gives: split at CR, LF and CR LF wherever they stand, inside a quoted field too (a field
// holding a line break arrives in two lines, as it would from a file), no further line after
// a break at the very end, and a surrogate without its partner as "?", which is what the
// UTF-8 writer puts in its place. No byte-order mark is written, so none is to be skipped.
#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include "platform/TextUtils.h"

namespace moravex {

class TTextLineWriter {
 public:
  // Receives each line, without its line break; the text it views lasts until Line returns.
  using TLineSink = std::function<void(u16v Line)>;

  explicit TTextLineWriter(TLineSink Line) : FSink(std::move(Line)) {}
  TTextLineWriter(const TTextLineWriter&) = delete;
  TTextLineWriter& operator=(const TTextLineWriter&) = delete;

  // The same faces as the stream writer's, so that the export writes to either.
  void Write(char16_t c) {
    if (c == u'\n' || c == u'\r') {
      Break(c);
      return;
    }
    FAfterCR = false;
    Mark(c);
    FLine.push_back(c);
  }
  void Write(u16v text);
  // Writes text and returns true when it holds neither delimiter, a double quote, CR nor LF;
  // otherwise returns false with nothing written (the field must be quoted).
  bool TryWritePlainField(u16v text, char16_t delimiter);
  // The same for a text given one byte a character (U+0000-U+00FF): widened straight into
  // the line.
  bool TryWritePlainField(std::string_view chars, char16_t delimiter);
  // Hands over the text after the last line break, as its own line, when there is any.
  void Flush();

 private:
  void Break(char16_t c);
  void Mark(char16_t c) {
    if (c >= 0xD800 && c <= 0xDFFF) FSurrogates = true;
  }

  TLineSink FSink;
  u16 FLine;
  bool FAfterCR = false;     // a CR ended the last line: an LF right after it ends nothing
  bool FSurrogates = false;  // the open line holds a surrogate, paired or not
};

}  // namespace moravex
