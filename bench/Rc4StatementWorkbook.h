// The statement workbook of XlsStatementWorkbook.h encrypted as the spreadsheet writers
// encrypt under the default password: RC4 with an MD5 key (a FILEPASS of type 1, version 1.1,
// after the globals BOF), keyed afresh for every 1024 bytes of the stream, made with the
// program's own MD5 and RC4 (RC4 is its own inverse).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "XlsStatementWorkbook.h"
#include "spreadsheet/crypto/Md5.h"
#include "spreadsheet/crypto/RC4.h"
#include "spreadsheet/crypto/StandardEncryption.h"

namespace moravex::bench {

// The key stream of block b under the default password's digest.
inline void Rc4BlockKey(const TMd5Digest& digest, uint32_t block, TVevoZedRC4& rc4) {
  const std::array<uint8_t, 4> number = {uint8_t(block), uint8_t(block >> 8), uint8_t(block >> 16),
                                         uint8_t(block >> 24)};
  rc4.PrepareKey(TMd5Stream::Hash(std::span<const uint8_t>(digest.data(), 5), number));
}

inline const TStandardEncryption::TBlock16& Rc4Salt() {
  static const TStandardEncryption::TBlock16 salt = {0x3A, 0x11, 0x52, 0x7C, 0x09, 0xE4, 0x6D, 0x20,
                                                     0x81, 0x5F, 0xC6, 0x2B, 0x94, 0x07, 0xDA, 0x33};
  return salt;
}

// XORs the key stream of stream offsets [from, from + n) into data.
inline void Rc4Apply(const TMd5Digest& digest, uint8_t* data, int64_t from, size_t n) {
  TVevoZedRC4 rc4;
  int64_t block = -1;
  for (size_t k = 0; k < n;) {
    const int64_t at = from + int64_t(k);
    if (at / 1024 != block) {
      block = at / 1024;
      Rc4BlockKey(digest, uint32_t(block), rc4);
      rc4.Skip(at % 1024);
    }
    const size_t take = std::min<size_t>(n - k, size_t(1024 - at % 1024));
    rc4.Encrypt(std::span<uint8_t>(data + k, take));
    k += take;
  }
}

inline std::string Rc4StatementWorkbook(int rows) {
  const std::string plain = StatementWorkbookStream(rows);
  const TMd5Digest digest = TStandardEncryption::CalcDigest(u"", Rc4Salt());
  // FILEPASS: type 1, version 1.1, salt, then the verifier and its MD5 encrypted with block 0.
  std::string filePass = {1, 0, 1, 0, 1, 0};
  filePass.append(Rc4Salt().begin(), Rc4Salt().end());
  std::array<uint8_t, 32> secret{};
  for (uint8_t k = 0; k < 16; ++k) secret[k] = uint8_t(0x5A ^ (k * 29));
  const TMd5Digest hash = TMd5Stream::Hash(std::span<const uint8_t>(secret.data(), 16));
  std::copy(hash.begin(), hash.end(), secret.begin() + 16);
  TVevoZedRC4 rc4;
  Rc4BlockKey(digest, 0, rc4);
  rc4.Encrypt(secret);
  filePass.append(secret.begin(), secret.end());

  const auto word = [](const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); };
  const size_t bofEnd = 4 + word(plain, 2);
  const size_t inserted = 4 + filePass.size();
  std::string out = plain.substr(0, bofEnd);
  out += std::string{0x2F, 0, char(filePass.size()), 0} + filePass;
  out += plain.substr(bofEnd);
  for (size_t at = bofEnd + inserted; at + 4 <= out.size();) {
    const uint16_t id = word(out, at), size = word(out, at + 2);
    const size_t body = at + 4;
    at = body + size;
    if (id == 0x0809 || id == 0x00E1 || id == 0x0138 || (id >= 0x0194 && id <= 0x0196) || size == 0) continue;
    size_t from = body;
    if (id == 0x0085) {  // the sheet's offset moves and stays in clear
      uint32_t offset = uint32_t(uint8_t(out[body])) | uint32_t(uint8_t(out[body + 1])) << 8 |
                        uint32_t(uint8_t(out[body + 2])) << 16 | uint32_t(uint8_t(out[body + 3])) << 24;
      offset += uint32_t(inserted);
      for (int i = 0; i < 4; ++i) out[body + size_t(i)] = char(offset >> (8 * i));
      from += 4;
    }
    Rc4Apply(digest, reinterpret_cast<uint8_t*>(out.data()) + from, int64_t(from), body + size - from);
  }
  return CompoundFileWithWorkbook(out);
}

}  // namespace moravex::bench
