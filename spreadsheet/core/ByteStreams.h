// Memory streams made from byte arrays, Base64 and GUID texts, and the package URI helpers
// (percent-escapes and relative paths between parts) that the package readers use.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "platform/Stream.h"
#include "platform/TextUtils.h"
#include "spreadsheet/core/ByteArray.h"

namespace moravex {

// A new stream holding a copy of the bytes (or of count bytes from index, range checked),
// positioned at 0.
std::unique_ptr<TMemoryStream> TMemoryStream_Create(std::span<const uint8_t> bytes);
std::unique_ptr<TMemoryStream> TMemoryStream_Create(std::span<const uint8_t> bytes, int64_t index, int64_t count);
// The whole content of the stream, wherever its position.
TBytes TMemoryStream_ToArray(const TMemoryStream& stream);
void Stream_WriteByte(TStream& stream, uint8_t b);

namespace Convert {
// RFC 4648 Base64 with "=" padding, a CR LF after every 76 characters (also after the last
// full line) and none after a final shorter line.
u16 ToBase64String(std::span<const uint8_t> bytes);
}  // namespace Convert

// The platform GUID: a 32-bit, two 16-bit and eight 8-bit fields.
struct TGuid {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  std::array<uint8_t, 8> D4{};
  friend bool operator==(const TGuid&, const TGuid&) = default;
};
// "00112233-4455-6677-8899-aabbccddeeff": lower-case hexadecimal, groups 8-4-4-4-12.
u16 GuidToStringD(const TGuid& g);
// The same in braces.
u16 GuidToStringB(const TGuid& g);
inline bool SameGuid(const TGuid& a, const TGuid& b) { return a == b; }

// A package relationship target: its URI text and the kind of target it names.
struct TUri {
  u16 Text;
  int32_t Kind = 0;

  static TUri Create(u16v text, int32_t kind) { return TUri{u16(text), kind}; }
  static TUri Empty() { return TUri{}; }
  static TUri FromText(u16v text) { return TUri{u16(text), 0}; }

  // Every "%" followed by two hexadecimal digits becomes the one UTF-16 unit of that code
  // (no UTF-8 decoding); any other "%", also one too near the end, raises EConvertError.
  static u16 UnescapeDataString(u16v s);
  // The path of target relative to base: '/xl/drawings/d1.xml' and '/xl/media/i1.png' give
  // '../media/i1.png'.
  static u16 MakeRelativeUri(u16v base, u16v target);
};

namespace TFFile {
// Deletes the file; false when there was none to delete or it could not be removed.
bool Delete(const std::filesystem::path& path);
}  // namespace TFFile

}  // namespace moravex
