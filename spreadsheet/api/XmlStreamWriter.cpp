#include "spreadsheet/api/XmlStreamWriter.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/Encoding.h"

namespace moravex {

namespace {

constexpr size_t CapacitySlack = 0x400;

// ASCII, nearly all of an export, is narrowed a block of four units at a time: one 64-bit
// word tested for any bit above 0x7F, and its low bytes gathered into four output bytes.
constexpr size_t AsciiBlock = 4;

// Writes the four units at chars to out as four bytes and returns true when all are ASCII;
// writes nothing otherwise.
bool NarrowAsciiBlock(const char16_t* chars, char* out) {
  uint64_t units = 0;
  std::memcpy(&units, chars, sizeof units);
  if ((units & 0xFF80FF80FF80FF80ull) != 0) return false;
  if constexpr (std::endian::native == std::endian::little) {
    // Units u0..u3 from the low end; each is below 0x80, so its byte is the unit.
    units = (units | (units >> 8)) & 0x0000FFFF0000FFFFull;  // u0u1 in the low half, u2u3 above
    const auto bytes = static_cast<uint32_t>(units | (units >> 16));
    std::memcpy(out, &bytes, sizeof bytes);
  } else {
    for (size_t k = 0; k < AsciiBlock; ++k) out[k] = static_cast<char>(chars[k]);
  }
  return true;
}

// Fields are checked and narrowed eight units (or sixteen one-byte characters) at a time,
// through the vector types of GCC and Clang (SSE2 on x86-64, plain code where a target has no
// such registers): a statement's fields are nearly all plain, so each is read to its end
// anyway, and a unit-by-unit loop branches on every unit.
using TUnitBlock = uint16_t __attribute__((vector_size(16)));
using TByteBlock = uint8_t __attribute__((vector_size(8)));
using TWordPair = uint64_t __attribute__((vector_size(16)));
using TCharBlock = uint8_t __attribute__((vector_size(16)));
constexpr size_t UnitBlock = 8;
constexpr size_t CharBlock = 16;

TUnitBlock Splat(char16_t c) { return TUnitBlock{c, c, c, c, c, c, c, c}; }
TCharBlock SplatChar(uint8_t c) { return TCharBlock{c, c, c, c, c, c, c, c, c, c, c, c, c, c, c, c}; }

// Whether any lane of a comparison's result is set.
template <class TBlock>
bool AnyLane(TBlock lanes) {
  static_assert(sizeof(TBlock) == 16);
  uint64_t halves[2];
  std::memcpy(halves, &lanes, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// The units a plain field cannot hold: any above 0x7F, and four ASCII ones. A delimiter
// above 0x7F is caught as a non-ASCII unit; the quote stands in for it among the four.
class TFieldStops {
 public:
  explicit TFieldStops(char16_t delimiter) : FDelimiter(delimiter < 0x80 ? delimiter : u'"') {}

  bool Rejects(char16_t c) const { return c > 0x7F || c == FDelimiter || c == u'"' || c == u'\r' || c == u'\n'; }

  // Copies the count characters at chars (one byte each) to out when none is rejected; out
  // has room for count bytes, and may be written to even when false is returned. Each block
  // is stored as it passes, so the field is read once: sixteen at a time, the last block
  // ending at the end (it may cover characters copied already); below sixteen, the first
  // eight and the last eight (overlapping) in one block; below eight (an amount such as
  // "-44.24"), the first four and the last four likewise.
  bool Copy(const char* chars, size_t count, char* out) const {
    TCharBlock block;
    if (count >= CharBlock) {
      for (size_t i = 0;; i += CharBlock) {
        if (i > count - CharBlock) i = count - CharBlock;
        std::memcpy(&block, chars + i, sizeof block);
        if (!PassesBlock(block)) return false;
        std::memcpy(out + i, &block, sizeof block);
        if (i == count - CharBlock) return true;
      }
    }
    if (count >= CharBlock / 2) {
      uint64_t first = 0, last = 0;
      std::memcpy(&first, chars, sizeof first);
      std::memcpy(&last, chars + count - CharBlock / 2, sizeof last);
      if (!PassesBlock(reinterpret_cast<TCharBlock>(TWordPair{first, last}))) return false;
      std::memcpy(out, &first, sizeof first);
      std::memcpy(out + count - CharBlock / 2, &last, sizeof last);
      return true;
    }
    if (count >= CharBlock / 4) {
      uint32_t first = 0, last = 0;
      std::memcpy(&first, chars, sizeof first);
      std::memcpy(&last, chars + count - CharBlock / 4, sizeof last);
      const uint64_t both = first | uint64_t{last} << 32;
      if (!PassesBlock(reinterpret_cast<TCharBlock>(TWordPair{both, both}))) return false;
      std::memcpy(out, &first, sizeof first);
      std::memcpy(out + count - CharBlock / 4, &last, sizeof last);
      return true;
    }
    for (size_t i = 0; i < count; ++i) {
      if (Rejects(static_cast<uint8_t>(chars[i]))) return false;
      out[i] = chars[i];
    }
    return true;
  }

  bool PassesBlock(TCharBlock chars) const {
    const auto rejected = (chars > SplatChar(0x7F)) | (chars == SplatChar(static_cast<uint8_t>(FDelimiter))) |
                          (chars == SplatChar('"')) | (chars == SplatChar('\r')) | (chars == SplatChar('\n'));
    return !AnyLane(rejected);
  }

  // Narrows units to out (eight bytes); true when none of them is rejected.
  bool NarrowBlock(TUnitBlock units, TByteBlock& out) const {
    const auto rejected = (units > Splat(0x7F)) | (units == Splat(FDelimiter)) | (units == Splat(u'"')) |
                          (units == Splat(u'\r')) | (units == Splat(u'\n'));
    out = __builtin_convertvector(units, TByteBlock);
    return !AnyLane(rejected);
  }

  // Writes the count units of chars to out when none is rejected; out has room for count
  // bytes, and may be written to even when false is returned.
  bool Narrow(const char16_t* chars, size_t count, char* out) const {
    TUnitBlock units;
    TByteBlock bytes;
    if (count >= UnitBlock) {
      // Whole blocks, the last one ending at the end (it may cover units checked already).
      for (size_t i = 0;; i += UnitBlock) {
        if (i > count - UnitBlock) i = count - UnitBlock;
        std::memcpy(&units, chars + i, sizeof units);
        if (!NarrowBlock(units, bytes)) return false;
        std::memcpy(out + i, &bytes, sizeof bytes);
        if (i == count - UnitBlock) return true;
      }
    }
    if (count >= UnitBlock / 2) {
      // The first four units and the last four (overlapping below eight) in one block.
      // Joined in registers: two stores and a wider load of the same memory would stall.
      constexpr size_t Half = UnitBlock / 2;
      uint64_t first = 0, last = 0;
      std::memcpy(&first, chars, sizeof first);
      std::memcpy(&last, chars + count - Half, sizeof last);
      if (!NarrowBlock(reinterpret_cast<TUnitBlock>(TWordPair{first, last}), bytes)) return false;
      const auto narrowed = reinterpret_cast<uint64_t>(bytes);
      const auto low = static_cast<uint32_t>(narrowed), high = static_cast<uint32_t>(narrowed >> 32);
      std::memcpy(out, &low, Half);
      std::memcpy(out + count - Half, &high, Half);
      return true;
    }
    for (size_t i = 0; i < count; ++i) {
      if (Rejects(chars[i])) return false;
      out[i] = static_cast<char>(chars[i]);
    }
    return true;
  }

 private:
  char16_t FDelimiter;
};

bool IsLowSurrogateUnit(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Encodes chars[i] (and its partner, for a surrogate pair whose low half lies before count)
// as UTF-8 at out; returns the index after what it took. A surrogate without its partner
// becomes "?", as the platform's converter writes it.
size_t EncodeUtf8Unit(const char16_t* chars, size_t i, size_t count, char*& out) {
  const char32_t c = chars[i];
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0xD800 || c > 0xDFFF) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c <= 0xDBFF && i + 1 < count && IsLowSurrogateUnit(chars[i + 1])) {
    const char32_t code = 0x10000 + ((c - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
    *out++ = static_cast<char>(0xF0 | (code >> 18));
    *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
    return i + 2;
  } else {
    *out++ = '?';
  }
  return i + 1;
}

template <typename T>
std::string_view DecimalText(T value, char (&buffer)[24]) {
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return {buffer, static_cast<size_t>(result.ptr - buffer)};
}

}  // namespace

TXmlStreamWriter::TXmlStreamWriter(TStream& stream, int codePage, int32_t byteBufferSize,
                                   bool writePreamble)
    : FStream(stream),
      FCodePage(codePage),
      FDirectUtf8(codePage == CP_UTF8),
      FBytes(static_cast<size_t>(byteBufferSize > 0 ? byteBufferSize : 1)),
      FChars(InitialCharCapacity) {
  // Asked once here, so that a code page the platform lacks fails before any byte is out.
  EncodeTextInto(u"", codePage, FEncoded);
  if (!writePreamble || stream.Position() != 0) return;
  const std::string bom = BomOf(codePage);
  if (bom.size() > FBytes.size()) FBytes.resize(bom.size());
  std::memcpy(FBytes.data(), bom.data(), bom.size());
  FBytesUsed = bom.size();
}

TXmlStreamWriter::~TXmlStreamWriter() {
  try {
    Flush();
  } catch (...) {
    // Nowhere to report it; a caller that needs to know has flushed already.
  }
}

void TXmlStreamWriter::Write(u16v text) {
  if (text.empty()) return;
  if (!FDirectUtf8 || FCharsUsed > 0 || text.size() > FChars.size()) {
    Append(text.data(), text.size());
    return;
  }
  // A high surrogate at the end waits in the character buffer for its partner.
  const bool holdBack = IsHighSurrogate(text.back());
  EncodeUtf8(text.data(), text.size() - (holdBack ? 1 : 0));
  if (holdBack) FChars[FCharsUsed++] = text.back();
}

bool TXmlStreamWriter::TryWritePlainField(u16v text, char16_t delimiter) {
  if (!FDirectUtf8 || FCharsUsed > 0) return false;
  if (FBytes.size() - FBytesUsed < text.size()) {
    WriteOutBytes();
    if (FBytes.size() < text.size()) return false;
  }
  if (!TFieldStops(delimiter).Narrow(text.data(), text.size(), FBytes.data() + FBytesUsed)) return false;
  FBytesUsed += text.size();
  return true;
}

bool TXmlStreamWriter::TryWritePlainField(std::string_view chars, char16_t delimiter) {
  if (!FDirectUtf8 || FCharsUsed > 0) return false;
  if (FBytes.size() - FBytesUsed < chars.size()) return TryWritePlainFieldAfterWriteOut(chars, delimiter);
  // Checked and stored in one pass; a refused field leaves bytes past FBytesUsed, which the
  // next write covers.
  if (!TFieldStops(delimiter).Copy(chars.data(), chars.size(), FBytes.data() + FBytesUsed)) return false;
  FBytesUsed += chars.size();
  return true;
}

bool TXmlStreamWriter::TryWritePlainFieldAfterWriteOut(std::string_view chars, char16_t delimiter) {
  WriteOutBytes();
  return FBytes.size() >= chars.size() && TryWritePlainField(chars, delimiter);
}

void TXmlStreamWriter::Write(bool value) { WriteAscii(value ? "-1" : "0"); }

void TXmlStreamWriter::Write(int32_t value) {
  char buffer[24];
  WriteAscii(DecimalText(value, buffer));
}

void TXmlStreamWriter::Write(int64_t value) {
  char buffer[24];
  WriteAscii(DecimalText(value, buffer));
}

void TXmlStreamWriter::Write(uint32_t value) {
  char buffer[24];
  WriteAscii(DecimalText(value, buffer));
}

void TXmlStreamWriter::Write(uint64_t value) {
  char buffer[24];
  WriteAscii(DecimalText(value, buffer));
}

void TXmlStreamWriter::WriteAscii(std::string_view digits) {
  const u16 text(digits.begin(), digits.end());
  Write(u16v(text));
}

void TXmlStreamWriter::Append(const char16_t* text, size_t count) {
  if (FCharsUsed + count > FChars.size()) ConvertPending(false);
  if (FCharsUsed + count > FChars.size()) FChars.resize(FCharsUsed + count + CapacitySlack);
  std::memcpy(FChars.data() + FCharsUsed, text, count * sizeof(char16_t));
  FCharsUsed += count;
}

void TXmlStreamWriter::Flush() {
  ConvertPending(true);
  WriteOutBytes();
}

void TXmlStreamWriter::ConvertPending(bool atEnd) {
  size_t count = FCharsUsed;
  if (!atEnd && count > 0 && IsHighSurrogate(FChars[count - 1])) --count;
  if (count == 0) return;
  if (FCodePage == CP_UTF16LE)
    ConvertUtf16Le(count);
  else if (FDirectUtf8)
    EncodeUtf8(FChars.data(), count);
  else
    ConvertByCodePage(count);
  // At most the held-back high surrogate is left; it moves to the front.
  const size_t left = FCharsUsed - count;
  if (left > 0) std::memmove(FChars.data(), FChars.data() + count, left * sizeof(char16_t));
  FCharsUsed = left;
}

void TXmlStreamWriter::ConvertUtf16Le(size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (FBytes.size() - FBytesUsed < 2) WriteOutBytes();
    if (FBytes.size() < 2) FBytes.resize(2);
    const char16_t c = FChars[i];
    FBytes[FBytesUsed++] = static_cast<char>(c & 0xFF);
    FBytes[FBytesUsed++] = static_cast<char>(c >> 8);
  }
}

// UTF-8, the export's usual target, is encoded here straight into the byte buffer: a round
// through the platform's converter costs a second buffer and a copy.
void TXmlStreamWriter::EncodeUtf8(const char16_t* chars, size_t count) {
  // A code unit takes at most three bytes, and the two units of a pair four, so a piece of
  // (room - 1) / 3 units fits the room even when a pair ends one unit past the piece.
  constexpr size_t MinRoom = 4;
  size_t i = 0;
  while (i < count) {
    if (FBytes.size() - FBytesUsed < MinRoom) WriteOutBytes();
    if (FBytes.size() < MinRoom) FBytes.resize(MinRoom);
    const size_t end = std::min(count, i + (FBytes.size() - FBytesUsed - 1) / 3);
    char* const start = FBytes.data() + FBytesUsed;
    char* out = start;
    while (i < end) {
      if (end - i >= AsciiBlock && NarrowAsciiBlock(chars + i, out)) {
        out += AsciiBlock;
        i += AsciiBlock;
      } else {
        i = EncodeUtf8Unit(chars, i, count, out);
      }
    }
    FBytesUsed += static_cast<size_t>(out - start);
  }
}

void TXmlStreamWriter::ConvertByCodePage(size_t count) {
  EncodeTextInto(u16v(FChars.data(), count), FCodePage, FEncoded);
  if (FEncoded.size() > FBytes.size() - FBytesUsed) {
    WriteOutBytes();
    if (FEncoded.size() > FBytes.size()) FBytes.resize(FEncoded.size() + CapacitySlack);
  }
  std::memcpy(FBytes.data() + FBytesUsed, FEncoded.data(), FEncoded.size());
  FBytesUsed += FEncoded.size();
}

void TXmlStreamWriter::WriteOutBytes() {
  if (FBytesUsed == 0) return;
  const size_t count = FBytesUsed;
  FBytesUsed = 0;  // dropped also when the write fails: see Flush
  StreamWriteAll(FStream, FBytes.data(), static_cast<int64_t>(count));
}

}  // namespace moravex
