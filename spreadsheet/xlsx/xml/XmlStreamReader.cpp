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

TXmlStreamReader::TXmlStreamReader(TStream& stream) : FStream(stream), FBlock(BlockSize) {
  FChars.reserve(BlockSize + 1);
  FChars.assign(1, u'\0');
  DetectEncoding();
}

void TXmlStreamReader::DetectEncoding() {
  // Three bytes are enough to tell an empty stream, a too-short one and every mark; they
  // stay in the block as the first bytes to decode, so no seek is needed and a stream that
  // cannot seek reads as well.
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
  if (FCodePage == CP_UTF8) {
    // At the end everything is decoded: an unfinished sequence becomes U+FFFD.
    return FEndOfStream ? 0 : Utf8Unfinished(FBlock.data(), FWaiting);
  }
  // An odd last byte at the end of the stream can never form a character and is dropped.
  if (FEndOfStream) return FWaiting % 2;
  return Utf16Unfinished(FBlock.data(), FWaiting, FCodePage == CP_UTF16BE);
}

void TXmlStreamReader::RaiseEndOfXml() { throw EVevoZedException("Reached the end of the xml file."); }

void TXmlStreamReader::DecodeBlock(size_t used) {
  const uint8_t* bytes = FBlock.data();
  size_t ascii = 0;
  if (FCodePage == CP_UTF8) {
    // Eight bytes at a time while none has its high bit set.
    for (uint64_t word = 0; ascii + 8 <= used; ascii += 8) {
      std::memcpy(&word, bytes + ascii, 8);
      if (word & 0x8080808080808080ull) break;
    }
    while (ascii < used && bytes[ascii] < 0x80) ++ascii;
  }
  // The characters are rewritten in place rather than built in a new string per block. The
  // leading ASCII run, which is the whole block in most parts, is widened directly; the rest
  // goes to the platform decoder. Splitting there decodes the same as one call would: an
  // ASCII byte is never part of a longer sequence, not even a malformed one.
  FChars.resize(1 + ascii);
  char16_t* out = FChars.data() + 1;
  for (size_t i = 0; i < ascii; ++i) out[i] = bytes[i];
  if (ascii < used)
    FChars += DecodeBytes(std::string_view(reinterpret_cast<const char*>(bytes) + ascii, used - ascii), FCodePage);
}

void TXmlStreamReader::Refill() {
  FillBlock();
  size_t used = FWaiting - HeldBack();
  DecodeBlock(used);
  FPos = 1;
  FEnd = FChars.size();
  std::memmove(FBlock.data(), FBlock.data() + used, FWaiting - used);
  FWaiting -= used;
  if (FEndOfStream) FWaiting = 0;
}

void TXmlStreamReader::Backup(char16_t c) {
  if (FPos == 0) throw EVevoZedException("Only one character can be put back after a refill.");
  FChars[--FPos] = c;
}

u16 TXmlStreamReader::NextString(int64_t count) {
  u16 result;
  while (count > 0) {
    if (!Fill()) RaiseEndOfXml();
    size_t take = std::min(FEnd - FPos, static_cast<size_t>(std::min<int64_t>(count, BlockSize)));
    result.append(FChars, FPos, take);
    FPos += take;
    count -= static_cast<int64_t>(take);
  }
  return result;
}

size_t TXmlStreamReader::CharsInBuffer() {
  Fill();
  return FEnd - FPos;
}

}  // namespace moravex
