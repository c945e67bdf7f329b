/*
 * Builds memory streams from byte spans, encodes bytes as line-wrapped Base64, formats GUIDs as
 * hexadecimal text and handles package URI text by decoding percent-escapes and computing relative
 * paths. A small file deletion helper sits alongside. Each function stands alone with no shared
 * state; the only helpers are AppendHex, used for GUID text, and HexValue, used for URI
 * unescaping.
 */
#include "spreadsheet/core/ByteStreams.h"

#include <system_error>

#include "platform/Errors.h"

namespace moravex {

std::unique_ptr<TMemoryStream> TMemoryStream_Create(std::span<const uint8_t> bytes) {
  // The stream is built from a char view over the same bytes, reinterpreted without any
  // conversion.
  return std::make_unique<TMemoryStream>(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::unique_ptr<TMemoryStream> TMemoryStream_Create(std::span<const uint8_t> bytes, int64_t index, int64_t count) {
  // Checked first because std::span::subspan outside the span is undefined behaviour.
  CheckByteRange(index, count, static_cast<int64_t>(bytes.size()));
  return TMemoryStream_Create(bytes.subspan(static_cast<size_t>(index), static_cast<size_t>(count)));
}

TBytes TMemoryStream_ToArray(const TMemoryStream& stream) {
  const std::string_view b = stream.Bytes();
  return TBytes(b.begin(), b.end());
}

void Stream_WriteByte(TStream& stream, uint8_t b) { stream.WriteBuffer(&b, 1); }

namespace Convert {

u16 ToBase64String(std::span<const uint8_t> bytes) {
  static constexpr char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  constexpr int kGroupsPerLine = 19;  // 76 characters
  u16 r;
  // Four characters per started 3-byte group, plus room for CR LF after each 57 input bytes (19
  // groups, 76 characters); 60 bytes reserve 80 + 4.
  r.reserve((bytes.size() + 2) / 3 * 4 + (bytes.size() / 57 + 1) * 2);
  int groups = 0;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // n is 3 except possibly in the last group; bytes past the end stay zero in v.
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t v = static_cast<uint32_t>(bytes[i]) << 16;
    if (n > 1) v |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (n > 2) v |= bytes[i + 2];
    r.push_back(kAlphabet[(v >> 18) & 63]);
    r.push_back(kAlphabet[(v >> 12) & 63]);
    // One leftover byte ends in "==", two in "=".
    r.push_back(n > 1 ? kAlphabet[(v >> 6) & 63] : u'=');
    r.push_back(n > 2 ? kAlphabet[v & 63] : u'=');
    // Groups are counted, not characters, so exactly 57 bytes end with a CR LF.
    if (++groups == kGroupsPerLine) {
      r.append(u"\r\n");
      groups = 0;
    }
  }
  return r;
}

}  // namespace Convert

namespace {

void AppendHex(u16& r, uint64_t v, int digits) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  // Most significant digit first: AppendHex(r, 0x1A, 2) gives "1a".
  for (int k = digits - 1; k >= 0; --k) r.push_back(kHex[(v >> (4 * k)) & 15]);
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

u16 GuidToStringD(const TGuid& g) {
  u16 r;
  r.reserve(36);
  AppendHex(r, g.D1, 8);
  r.push_back(u'-');
  AppendHex(r, g.D2, 4);
  r.push_back(u'-');
  AppendHex(r, g.D3, 4);
  r.push_back(u'-');
  // D4 fills the last two groups, 2 bytes then 6.
  for (int k = 0; k < 8; ++k) {
    if (k == 2) r.push_back(u'-');
    AppendHex(r, g.D4[k], 2);
  }
  return r;
}

u16 GuidToStringB(const TGuid& g) {
  u16 r = u"{";
  r.append(GuidToStringD(g));
  r.push_back(u'}');
  return r;
}

u16 TUri::UnescapeDataString(u16v s) {
  // Without any "%" the text is returned unchanged.
  if (s.find(u'%') == u16v::npos) return u16(s);
  u16 r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != u'%') {
      r.push_back(s[i]);
      continue;
    }
    // A digit position past the end counts as invalid (-1).
    const int hi = i + 1 < s.size() ? HexValue(s[i + 1]) : -1;
    const int lo = i + 2 < s.size() ? HexValue(s[i + 2]) : -1;
    if (hi < 0 || lo < 0) {
      // substr stops at the end, so a trailing "%4" reports "4".
      const u16v bad = s.substr(i + 1, 2);
      throw EConvertError(u"'" + u16(bad) + u"' is not a valid integer value");
    }
    // "%41" gives hi 4 and lo 1, the unit 65.
    r.push_back(static_cast<char16_t>(hi * 16 + lo));
    // Together with the loop's ++i this steps past both digits.
    i += 2;
  }
  return r;
}

u16 TUri::MakeRelativeUri(u16v base, u16v target) {
  // common is the length of the shared prefix.
  size_t common = 0;
  while (common < base.size() && common < target.size() && base[common] == target[common]) ++common;
  // p: the 1-based position of the last "/" inside the common prefix, 0 when there is none.
  const size_t slash = base.substr(0, common).rfind(u'/');
  const size_t p = slash == u16v::npos ? 0 : slash + 1;
  u16 r(target.substr(p));
  // With no shared "/", a leading "/" of target is dropped.
  if (p == 0 && !r.empty() && r[0] == u'/') r.erase(0, 1);
  u16 up;
  // Each "/" of base after p is one directory to climb: for '/xl/drawings/d1.xml', p is 4 and
  // 'drawings/d1.xml' holds one "/", giving "../".
  for (size_t k = p; k < base.size(); ++k)
    if (base[k] == u'/') up.append(u"../");
  return up + r;
}

namespace TFFile {

bool Delete(const std::filesystem::path& path) {
  std::error_code ec;
  // The error_code overload reports failure through ec instead of throwing, and remove then
  // returns false.
  return std::filesystem::remove(path, ec);
}

}  // namespace TFFile

}  // namespace moravex
