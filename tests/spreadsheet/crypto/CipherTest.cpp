// The program's own MD5 and RC4 against the published test vectors, and the block keying
// of the RC4 engine that both RC4 encryptions of binary workbooks share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spreadsheet/crypto/Md5.h"
#include "spreadsheet/crypto/RC4.h"
#include "spreadsheet/crypto/RC4EncryptionEngine.h"

namespace moravex {
namespace {

std::string Hex(std::span<const uint8_t> bytes) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (uint8_t b : bytes) {
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 15]);
  }
  return text;
}

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(Md5Digest, MatchesTheRfcVectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // 55 and 56 bytes: the last that fits its length into the block, the first that does not.
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
  };
  for (const auto& [message, digest] : cases) EXPECT_EQ(Hex(TMd5Stream::Hash(Bytes(message))), digest) << message.size();
}

TEST(Md5Digest, WritesInPiecesGiveTheWholeMessagesDigest) {
  const std::string message(200, 'x');
  for (size_t cut : {size_t(1), size_t(63), size_t(64), size_t(65), size_t(130)}) {
    TMd5Stream md5;
    md5.Write(Bytes(message.substr(0, cut)));
    md5.Write(Bytes(message.substr(cut)));
    EXPECT_EQ(md5.Finish(), TMd5Stream::Hash(Bytes(message))) << cut;
  }
}

TEST(Rc4Cipher, MatchesThePublishedVectors) {
  const struct {
    std::string Key, Plain, Cipher;
  } cases[] = {{"Key", "Plaintext", "bbf316e8d940af0ad3"},
               {"Wiki", "pedia", "1021bf0420"},
               {"Secret", "Attack at dawn", "45a01f645fc35b383552544b9bf5"}};
  for (const auto& c : cases) {
    TVevoZedRC4 rc4;
    rc4.PrepareKey(Bytes(c.Key));
    std::vector<uint8_t> data(c.Plain.begin(), c.Plain.end());
    rc4.Encrypt(data);
    EXPECT_EQ(Hex(data), c.Cipher) << c.Key;
    // Its own inverse, and skipping equals encrypting into nothing.
    rc4.PrepareKey(Bytes(c.Key));
    rc4.Skip(2);
    std::vector<uint8_t> rest(data.begin() + 2, data.end());
    rc4.Encrypt(rest);
    EXPECT_EQ(std::string(rest.begin(), rest.end()), c.Plain.substr(2));
  }
}

// An engine keyed with the block number alone, so a test can tell which key stream
// decrypted which byte.
class TBlockNumberEngine final : public TRC4EncryptionEngine {
 public:
  bool CheckHash(u16v) override { return true; }
  std::vector<uint32_t> Keyed;

 protected:
  void MakeKey(uint32_t block) override {
    Keyed.push_back(block);
    const uint8_t key[4] = {uint8_t(block), uint8_t(block >> 8), 0x5A, 0xA5};
    Cipher().PrepareKey(key);
  }
};

// The key stream byte at a stream offset: block offset / 1024, then offset mod 1024 bytes on.
uint8_t KeyStreamAt(int64_t offset) {
  TVevoZedRC4 rc4;
  const uint32_t block = static_cast<uint32_t>(offset / 1024);
  const uint8_t key[4] = {uint8_t(block), uint8_t(block >> 8), 0x5A, 0xA5};
  rc4.PrepareKey(key);
  rc4.Skip(offset % 1024);
  uint8_t b = 0;
  rc4.Encrypt(std::span<uint8_t>(&b, 1));
  return b;
}

void ExpectDecodedAt(const std::vector<uint8_t>& body, int64_t offset) {
  for (size_t k = 0; k < body.size(); ++k) ASSERT_EQ(body[k], KeyStreamAt(offset + int64_t(k))) << offset + int64_t(k);
}

TEST(Rc4Blocks, EachBodyIsDecryptedWithTheKeyStreamOfWhereItLies) {
  TBlockNumberEngine engine;
  // Bodies in stream order with 4-byte headers between them: one across the boundary of
  // blocks 0 and 1, one ending exactly at 2048 and one starting there, an empty body that
  // changes nothing, then a gap of most of a block (a forward move to a sheet) and a body
  // across the next boundary.
  const std::pair<int64_t, size_t> bodies[] = {{4, 20},   {28, 1000}, {1032, 1016}, {2048, 10},
                                               {2062, 0}, {3500, 1200}, {4704, 30}};
  for (const auto& [offset, size] : bodies) {
    std::vector<uint8_t> body(size, 0);
    engine.Decode(body, offset);
    ExpectDecodedAt(body, offset);
  }
  EXPECT_EQ(engine.Keyed, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
}

TEST(Rc4Blocks, ABodyBehindTheLastOneIsStillDecryptedRight) {
  TBlockNumberEngine engine;
  std::vector<uint8_t> body(16, 0);
  engine.Decode(body, 600);
  std::vector<uint8_t> earlier(16, 0);
  engine.Decode(earlier, 100);
  ExpectDecodedAt(earlier, 100);
}

}  // namespace
}  // namespace moravex
