#include "spreadsheet/api/XmlStreamWriter.h"

#include <charconv>
#include <cstring>

#include "platform/Encoding.h"

namespace moravex {

namespace {

constexpr size_t CapacitySlack = 0x400;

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

void TXmlStreamWriter::Write(char16_t c) { Append(&c, 1); }

void TXmlStreamWriter::Write(u16v text) {
  if (!text.empty()) Append(text.data(), text.size());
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
