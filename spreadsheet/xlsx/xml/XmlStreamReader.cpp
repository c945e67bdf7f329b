#include "spreadsheet/xlsx/xml/XmlStreamReader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/Encoding.h"
#include "platform/Errors.h"
#include "spreadsheet/core/VevoZedException.h"

namespace moravex {

namespace {

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Bytes at the end of a UTF-8 run that start a sequence the run does not finish. Only the
// last three bytes can belong to one (a sequence is at most four bytes long), so a block of
// malformed bytes is never held back whole and every refill makes progress.
size_t Utf8Unfinished(const uint8_t* bytes, size_t count) {
  for (size_t back = 1; back <= 3 && back <= count; ++back) {
    uint8_t b = bytes[count - back];
    if (IsContinuation(b)) continue;
    if (b < 0xC0) return 0;  // ASCII ends the run: nothing is unfinished
    size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    return back < length ? back : 0;
  }
  return 0;
}

// Bytes at the end of a UTF-16 run that the next block must complete: an odd byte, and a
// high surrogate whose low half has not arrived yet (decoded alone, both halves would turn
// into U+FFFD).
size_t Utf16Unfinished(const uint8_t* bytes, size_t count, bool bigEndian) {
  size_t held = count % 2;
  size_t even = count - held;
  if (even >= 2) {
    uint8_t hi = bigEndian ? bytes[even - 2] : bytes[even - 1];
    if ((hi & 0xFC) == 0xD8) held += 2;
  }
  return held;
}

}  // namespace

TXmlStreamReader::TXmlStreamReader(TStream& stream) : FStream(stream), FBlock(3) {
  FBytes.resize(1 + BlockSize);
  DetectEncoding();
}

void TXmlStreamReader::DetectEncoding() {
  // Three bytes are enough to tell an empty stream, a too-short one and every mark; they
  // stay as the first bytes to hand on, so no seek is needed and a stream that cannot seek
  // reads as well.
  while (FWaiting < 3) {
    int64_t got = FStream.Read(FBlock.data() + FWaiting, static_cast<int64_t>(3 - FWaiting));
    if (got <= 0) break;
    FWaiting += static_cast<size_t>(got);
  }
  FCodePage = CP_UTF8;
  if (FWaiting == 0) {
    FEndOfStream = true;
    return;
  }
  if (FWaiting < 3) throw EVevoZedException("Invalid XML file.");
  size_t dropped = 0;
  switch (FBlock[0]) {
    case 0xFE: FCodePage = CP_UTF16BE; dropped = 2; break;
    case 0xFF: FCodePage = CP_UTF16LE; dropped = 2; break;
    case 0xEF: dropped = 3; break;
    case 0x00: FCodePage = CP_UTF16BE; break;
    case 0x3C: if (FBlock[1] == 0x00) FCodePage = CP_UTF16LE; break;
    default: break;
  }
  if (FCodePage == CP_UTF8) {
    // The bytes after the mark are the first ones handed out; FBlock is not used again.
    std::memcpy(FBytes.data() + 1, FBlock.data() + dropped, FWaiting - dropped);
    FFilled = 1 + FWaiting - dropped;
    FWaiting = 0;
    return;
  }
  FBlock.resize(BlockSize);
  std::memmove(FBlock.data(), FBlock.data() + dropped, FWaiting - dropped);
  FWaiting -= dropped;
}

void TXmlStreamReader::FillBlock() {
  // A short read does not mean the end: a decompressing or buffered stream may deliver
  // less than asked in the middle. Only a read that delivers nothing ends the stream.
  while (FWaiting < BlockSize && !FEndOfStream) {
    int64_t asked = static_cast<int64_t>(BlockSize - FWaiting);
    int64_t got = FStream.Read(FBlock.data() + FWaiting, asked);
    if (got <= 0)
      FEndOfStream = true;
    else
      FWaiting += static_cast<size_t>(std::min(got, asked));
  }
}

size_t TXmlStreamReader::HeldBack() const {
  // An odd last byte at the end of the stream can never form a character and is dropped.
  if (FEndOfStream) return FWaiting % 2;
  return Utf16Unfinished(FBlock.data(), FWaiting, FCodePage == CP_UTF16BE);
}

void TXmlStreamReader::RaiseEndOfXml() { throw EVevoZedException("Reached the end of the xml file."); }

void TXmlStreamReader::Refill() {
  if (FCodePage == CP_UTF8)
    RefillUtf8();
  else
    RefillUtf16();
  FPos = 1;
}

void TXmlStreamReader::RefillUtf8() {
  // The bytes held back from the block before come first; the stream's bytes follow them
  // in place, so a UTF-8 part is copied nowhere on its way to the parser.
  const size_t held = FFilled - FEnd;
  std::memmove(FBytes.data() + 1, FBytes.data() + FEnd, held);
  FFilled = 1 + held;
  const size_t limit = 1 + BlockSize;
  while (FFilled < limit && !FEndOfStream) {
    const int64_t asked = static_cast<int64_t>(limit - FFilled);
    const int64_t got = FStream.Read(FBytes.data() + FFilled, asked);
    if (got <= 0)
      FEndOfStream = true;
    else
      FFilled += static_cast<size_t>(std::min(got, asked));
  }
  // At the end everything is handed out: an unfinished sequence becomes U+FFFD.
  const auto* bytes = reinterpret_cast<const uint8_t*>(FBytes.data() + 1);
  FEnd = FFilled - (FEndOfStream ? 0 : Utf8Unfinished(bytes, FFilled - 1));
}

void TXmlStreamReader::RefillUtf16() {
  FillBlock();
  const size_t used = FWaiting - HeldBack();
  FDecoded = DecodeBytes(std::string_view(reinterpret_cast<const char*>(FBlock.data()), used), FCodePage);
  EncodeTextInto(FDecoded, CP_UTF8, FEncoded);
  if (FBytes.size() < 1 + FEncoded.size()) FBytes.resize(1 + FEncoded.size());
  std::memcpy(FBytes.data() + 1, FEncoded.data(), FEncoded.size());
  FEnd = FFilled = 1 + FEncoded.size();
  std::memmove(FBlock.data(), FBlock.data() + used, FWaiting - used);
  FWaiting -= used;
  if (FEndOfStream) FWaiting = 0;
}

void TXmlStreamReader::Backup(char c) {
  if (FPos == 0) throw EVevoZedException("Only one character can be put back after a refill.");
  FBytes[--FPos] = c;
}

std::string TXmlStreamReader::NextString(int64_t count) {
  std::string result;
  while (count > 0) {
    const char lead = NextChar();
    result += lead;
    while (!Eof() && IsContinuation(static_cast<uint8_t>(PeekChar()))) result += NextChar();
    count -= static_cast<uint8_t>(lead) >= 0xF0 ? 2 : 1;
  }
  return result;
}

size_t TXmlStreamReader::CharsInBuffer() {
  Fill();
  return FEnd - FPos;
}

}  // namespace moravex
