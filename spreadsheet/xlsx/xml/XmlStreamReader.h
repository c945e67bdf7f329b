// The character source of the XML pull parser: turns the bytes of one XML part into UTF-16
// characters, a block at a time, with one character of look-ahead and one of put-back.
//
// Only UTF-8 and UTF-16 (either byte order) are read; the encoding comes from the first
// bytes of the stream, never from an XML declaration. Decoding goes through the platform's
// bulk decoders (platform/Encoding.h), so malformed UTF-8 becomes U+FFFD as everywhere else
// in the program and raises nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Errors.h"
#include "platform/Stream.h"
#include "platform/TextUtils.h"

namespace moravex {

class TXmlStreamReader {
 public:
  // Bytes read from the stream at a time (hexadecimal 8300).
  static constexpr size_t BlockSize = 33536;

  // Detects the encoding from the stream's current position and leaves the stream's bytes
  // after any byte-order mark for decoding. A stream with nothing left is an empty UTF-8
  // document; one with only one or two bytes left raises EVevoZedException
  // "Invalid XML file.". The stream stays the caller's and must outlive the reader.
  explicit TXmlStreamReader(TStream& stream);
  TXmlStreamReader(const TXmlStreamReader&) = delete;
  TXmlStreamReader& operator=(const TXmlStreamReader&) = delete;

  // The code page the bytes are decoded in: CP_UTF8, CP_UTF16LE or CP_UTF16BE.
  int CodePage() const { return FCodePage; }

  // True when every character has been consumed and the stream has no more; refills first.
  bool Eof() { return !Fill(); }
  // The next character, consumed; at the end raises "Reached the end of the xml file.".
  // Inline with PeekChar and Advance: the parser calls them for almost every character it
  // does not scan in bulk.
  char16_t NextChar() {
    if (!Fill()) RaiseEndOfXml();
    return FChars[FPos++];
  }
  // The same, for a caller that has just seen Eof() return false.
  char16_t NextCharNotEOF() { return NextChar(); }
  // The next character, not consumed; at the end raises like NextChar.
  char16_t PeekChar() {
    if (!Fill()) RaiseEndOfXml();
    return FChars[FPos];
  }
  // Consumes the next character; at the end raises like NextChar.
  void MoveNext() { NextChar(); }
  // Puts c back so that it is the next character again. One character may be put back
  // after each one consumed; putting back a second one in a row just after a refill
  // raises EVevoZedException instead of writing outside the buffer.
  void Backup(char16_t c);
  // The next count characters, consumed; raises at the end like NextChar.
  u16 NextString(int64_t count);
  // Decoded characters not yet consumed, refilling first when none is left; 0 at the end.
  size_t CharsInBuffer();

  // For the parser, which scans the decoded characters in place: the characters not yet
  // consumed (valid until the next refill), and the move past count of them.
  u16v Pending() const { return u16v(FChars.data() + FPos, FEnd - FPos); }
  void Advance(size_t count) {
    CheckRange(static_cast<long long>(FPos), static_cast<long long>(count), static_cast<long long>(FEnd));
    FPos += count;
  }

 private:
  [[noreturn]] static void RaiseEndOfXml();
  void DetectEncoding();
  // Reads into the block until it is full or the stream gives nothing more.
  void FillBlock();
  // Refills until a character is available or the stream has ended; true when one is.
  bool Fill() {
    while (FPos >= FEnd && !FEndOfStream) Refill();
    return FPos < FEnd;
  }
  void Refill();
  // Decodes the first used bytes of the block into the characters, replacing them.
  void DecodeBlock(size_t used);
  // How many bytes at the end of the waiting block may start a character that the next
  // block completes, so that no character is ever split between two decoding calls.
  size_t HeldBack() const;

  TStream& FStream;
  int FCodePage = 0;
  std::vector<uint8_t> FBlock;
  size_t FWaiting = 0;  // bytes at the front of FBlock not yet decoded
  bool FEndOfStream = false;
  // Decoded characters start at index 1; index 0 takes a character put back just after
  // a refill.
  u16 FChars;
  size_t FPos = 1;
  size_t FEnd = 1;
};

}  // namespace moravex
