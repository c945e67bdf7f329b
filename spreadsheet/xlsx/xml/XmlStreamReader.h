// The byte source of the XML pull parser: hands out the bytes of one XML part as UTF-8, a
// block at a time, with one byte of look-ahead and one of put-back.
//
// Only UTF-8 and UTF-16 (either byte order) are read; the encoding comes from the first
// bytes of the stream, never from an XML declaration. UTF-8 bytes are handed out where they
// were read, so the parser finds its markup (all of it ASCII) in them with byte scans and
// makes UTF-16 only of the names and texts its callers ask for. A UTF-16 part, which is
// rare, is decoded by the platform's decoder and encoded again as UTF-8, so the parser has
// one form to read; that round trip changes no character, because the decoder has already
// made every unpaired surrogate U+FFFD.
//
// A block never ends inside a UTF-8 sequence that the next block completes, so a run of
// bytes cut at an ASCII byte or at the end of a block decodes exactly as it would within
// the whole text, malformed bytes included (they become U+FFFD as everywhere else in the
// program, and nothing is raised for them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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
  // after any byte-order mark for reading. A stream with nothing left is an empty UTF-8
  // document; one with only one or two bytes left raises EVevoZedException
  // "Invalid XML file.". The stream stays the caller's and must outlive the reader.
  explicit TXmlStreamReader(TStream& stream);
  TXmlStreamReader(const TXmlStreamReader&) = delete;
  TXmlStreamReader& operator=(const TXmlStreamReader&) = delete;

  // The code page the stream is written in: CP_UTF8, CP_UTF16LE or CP_UTF16BE. The bytes
  // handed out are UTF-8 whatever it is.
  int CodePage() const { return FCodePage; }

  // True when every byte has been consumed and the stream has no more; refills first.
  bool Eof() { return !Fill(); }
  // The next byte, consumed; at the end raises "Reached the end of the xml file.".
  // Inline with PeekChar and Advance: the parser calls them for almost every byte it does
  // not scan in bulk.
  char NextChar() {
    if (!Fill()) RaiseEndOfXml();
    return FBytes[FPos++];
  }
  // The same, for a caller that has just seen Eof() return false.
  char NextCharNotEOF() { return NextChar(); }
  // The next byte, not consumed; at the end raises like NextChar.
  char PeekChar() {
    if (!Fill()) RaiseEndOfXml();
    return FBytes[FPos];
  }
  // Consumes the next byte; at the end raises like NextChar.
  void MoveNext() { NextChar(); }
  // Puts c back so that it is the next byte again. One byte may be put back after each one
  // consumed; putting back a second one in a row just after a refill raises
  // EVevoZedException instead of writing outside the buffer.
  void Backup(char c);
  // The bytes of the next count characters (UTF-16 units), consumed; raises at the end like
  // NextChar. A character starts at every byte that does not continue a sequence; a
  // four-byte sequence counts as two, as its surrogate pair does.
  std::string NextString(int64_t count);
  // Bytes not yet consumed, refilling first when none is left; 0 at the end.
  size_t CharsInBuffer();

  // For the parser, which scans the bytes in place: the bytes not yet consumed (valid until
  // the next refill), and the move past count of them.
  std::string_view Pending() const { return std::string_view(FBytes.data() + FPos, FEnd - FPos); }
  void Advance(size_t count) {
    // FPos never passes FEnd, so one compare is the whole range check (it runs on every tag).
    if (count > FEnd - FPos) RaiseArgEx();
    FPos += count;
  }

 private:
  [[noreturn]] static void RaiseEndOfXml();
  void DetectEncoding();
  // Reads into the raw block until it is full or the stream gives nothing more.
  void FillBlock();
  // Refills until a byte is available or the stream has ended; true when one is.
  bool Fill() {
    while (FPos >= FEnd && !FEndOfStream) Refill();
    return FPos < FEnd;
  }
  void Refill();
  void RefillUtf8();
  void RefillUtf16();
  // How many bytes at the end of the waiting block may start a character that the next
  // block completes, so that no character is ever split between two blocks.
  size_t HeldBack() const;

  TStream& FStream;
  int FCodePage = 0;
  // The raw bytes read. A UTF-8 part is read straight into FBytes instead; FBlock then only
  // holds the first bytes the encoding was told from.
  std::vector<uint8_t> FBlock;
  size_t FWaiting = 0;  // bytes at the front of FBlock not yet handed on
  bool FEndOfStream = false;
  // The UTF-8 bytes handed out start at index 1; index 0 takes a byte put back just after
  // a refill. A UTF-8 part's held-back bytes wait in [FEnd, FFilled).
  std::string FBytes;
  size_t FPos = 1;
  size_t FEnd = 1;
  size_t FFilled = 1;
  u16 FDecoded;  // a UTF-16 part's block on its way to UTF-8
  std::string FEncoded;
};

}  // namespace moravex
