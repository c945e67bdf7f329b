// The buffered text writer of the delimited-text export: encodes UTF-16 text into a byte
// buffer (UTF-8 as it comes, other code pages in batches) and hands the stream few large
// writes.
//
// Characters the target code page lacks become "?" (the platform's EncodeText), a lone
// surrogate in UTF-8 included. A surrogate pair is never cut between two batches: a high
// surrogate at the end of a batch waits for the next one, or for Flush.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Stream.h"
#include "platform/TextUtils.h"

namespace moravex {

class TXmlStreamWriter {
 public:
  static constexpr int32_t InitialCharCapacity = 0x1000;

  // stream is not owned and must outlive the writer. codePage is a code page of
  // platform/Encoding.h; a code page the platform cannot encode raises std::invalid_argument
  // here, before anything is written. With writePreamble the code page's byte-order mark is
  // written first, but only when the stream stands at position 0.
  TXmlStreamWriter(TStream& stream, int codePage, int32_t byteBufferSize, bool writePreamble);
  // Writes out what is still buffered, as a fallback: a destructor cannot report a failure,
  // so a caller that must know calls Flush first.
  ~TXmlStreamWriter();
  TXmlStreamWriter(const TXmlStreamWriter&) = delete;
  TXmlStreamWriter& operator=(const TXmlStreamWriter&) = delete;

  // UTF-8 text is encoded as it comes, straight into the byte buffer, while no characters
  // wait in the character buffer (only a high surrogate waiting for its partner, or a string
  // longer than that buffer, waits there); other code pages collect characters and encode
  // them in batches. An ASCII character, such as the export's delimiters, goes inline.
  void Write(char16_t c) {
    if (FDirectUtf8 && FCharsUsed == 0 && c < 0x80 && FBytesUsed < FBytes.size())
      FBytes[FBytesUsed++] = static_cast<char>(c);
    else
      Write(u16v(&c, 1));
  }
  // All code units of one string go into one conversion: a string longer than the
  // character buffer enlarges it (to its length + 0x400) rather than being split.
  void Write(u16v text);
  void Write(const char16_t* text) { Write(u16v(text)); }
  // The export's path for a field that needs no quotes: writes text and returns true when
  // every unit is ASCII and none is delimiter, a double quote, CR or LF; otherwise returns
  // false with nothing written. Also false, with nothing written, wherever the path does
  // not apply: another code page than UTF-8, characters waiting in the character buffer,
  // a text longer than the byte buffer. Nearly every field of a statement passes here, and
  // one pass over it both checks it and narrows it into the byte buffer.
  bool TryWritePlainField(u16v text, char16_t delimiter);
  // The same for a text given one byte a character (U+0000-U+00FF), as a shared string keeps
  // nearly every text of a statement: its bytes are written as they are, never widened to be
  // narrowed again. A byte above 0x7F is a character UTF-8 writes in two bytes: false.
  bool TryWritePlainField(std::string_view chars, char16_t delimiter);
  // "-1" for true, "0" for false.
  void Write(bool value);
  void Write(int32_t value);
  void Write(int64_t value);
  void Write(uint32_t value);
  void Write(uint64_t value);

  // The same, each followed by a line feed (U+000A).
  void WriteLine() { Write(u'\n'); }
  template <typename T>
  void WriteLine(const T& value) {
    Write(value);
    WriteLine();
  }

  // Encodes everything pending and writes it to the stream; stream errors pass on. After a
  // failed write the bytes it held are dropped, so the destructor does not write them again
  // behind whatever part reached the stream.
  void Flush();
  void Close() { Flush(); }

  int32_t CharCapacity() const { return static_cast<int32_t>(FChars.size()); }

 private:
  void Append(const char16_t* text, size_t count);
  void WriteAscii(std::string_view digits);
  // Encodes the pending characters into the byte buffer; atEnd also takes a trailing high
  // surrogate that has no partner yet.
  void ConvertPending(bool atEnd);
  void ConvertUtf16Le(size_t count);
  // Encodes count units of chars as UTF-8 into the byte buffer, writing it out as it fills.
  void EncodeUtf8(const char16_t* chars, size_t count);
  void ConvertByCodePage(size_t count);
  void WriteOutBytes();
  // TryWritePlainField's bytes when they do not fit behind the buffered ones: writes those
  // out first. Apart, so that the common path calls nothing and keeps its values in
  // registers.
  bool TryWritePlainFieldAfterWriteOut(std::string_view chars, char16_t delimiter);

  TStream& FStream;
  int FCodePage;
  bool FDirectUtf8;  // the code page is UTF-8
  std::vector<char> FBytes;
  size_t FBytesUsed = 0;
  std::vector<char16_t> FChars;
  size_t FCharsUsed = 0;
  std::string FEncoded;  // reused by every conversion
};

}  // namespace moravex
