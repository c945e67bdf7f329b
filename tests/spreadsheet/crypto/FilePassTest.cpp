// The FILEPASS record: engine choice, password checks and the XOR, RC4 and CryptoAPI
// headers, with bodies built here as the writers build them.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "OpenSslFactory.h"
#include "SpreadsheetErrorCodes.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/crypto/EncryptionData.h"
#include "spreadsheet/crypto/FilePassRecord.h"
#include "spreadsheet/crypto/RC4.h"
#include "spreadsheet/crypto/StandardEncryption.h"
#include "spreadsheet/crypto/XorEncryption.h"

namespace moravex {
namespace {

using testing::ReaderErrorCode;

constexpr const char* FactoryMessage =
    "No encryption factory is assigned. Without it, VevoZed can't read encrypted files.";

void Put16(TBytes& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(TBytes& b, uint32_t v) {
  Put16(b, uint16_t(v));
  Put16(b, uint16_t(v >> 16));
}
void Append(TBytes& b, std::span<const uint8_t> more) { b.insert(b.end(), more.begin(), more.end()); }

TBytes Utf16Le(u16v text) {
  TBytes b;
  for (char16_t c : text) Put16(b, c);
  return b;
}

// ---- bodies as the writers make them ----

TBytes XorFilePass(u16v password) {
  TBytes b;
  Put16(b, 0);
  Put16(b, TXorEncryption::CalcKey(password));
  Put16(b, TXorEncryption::CalcHash(password));
  return b;
}

TBytes Rc4FilePass(u16v password) {
  TStandardEncryption::TBlock16 salt{}, verifier{};
  for (uint8_t k = 0; k < 16; ++k) {
    salt[k] = uint8_t(0x30 + 7 * k);
    verifier[k] = uint8_t(0xA0 ^ (k * 13));
  }
  const TMd5Digest digest = TStandardEncryption::CalcDigest(password, salt);
  TBytes key(digest.begin(), digest.begin() + 5);
  Append(key, std::vector<uint8_t>{0, 0, 0, 0});
  TVevoZedRC4 rc4;
  rc4.PrepareKey(TMd5Stream::Hash(key));
  TBytes secret(verifier.begin(), verifier.end());
  Append(secret, TMd5Stream::Hash(verifier));
  rc4.Encrypt(secret);
  TBytes b;
  Put16(b, 1);
  Put16(b, 1);
  Put16(b, 1);
  Append(b, salt);
  Append(b, secret);
  return b;
}

struct TCryptoApiHeader {
  uint32_t Flags = 0x04;
  uint32_t AlgId = 0x6801;
  uint32_t HashId = 0x8004;
  uint32_t KeyBits = 128;
  uint32_t Provider = 1;
  uint32_t HeaderSize = 32;
  uint32_t SaltSize = 16;
  uint32_t VerifierHashSize = 20;
  // The key size the writer used (what the reader should take KeyBits as).
  uint32_t WriterKeyBits = 128;
};

// A CryptoAPI FILEPASS for password, its verifier encrypted with SHA-1 from the OpenSSL
// factory (registered for the call).
TBytes CryptoApiFilePass(u16v password, const TCryptoApiHeader& h = {}) {
  testing::TOpenSslHasher sha1(160);
  TBytes salt(16), verifier(16);
  for (uint8_t k = 0; k < 16; ++k) {
    salt[k] = uint8_t(0x11 * k + 3);
    verifier[k] = uint8_t(0x5C + k);
  }
  const TBytes h0 = sha1.Hash(salt, Utf16Le(password.empty() ? DefaultPassword : password));
  TBytes key = sha1.Hash(h0, std::vector<uint8_t>{0, 0, 0, 0});
  key.resize(h.WriterKeyBits / 8);
  if (h.WriterKeyBits == 40) key.resize(16, 0);
  TVevoZedRC4 rc4;
  rc4.PrepareKey(key);
  TBytes secret = verifier;
  Append(secret, sha1.Hash(verifier));
  rc4.Encrypt(secret);
  TBytes b;
  Put16(b, 1);
  Put16(b, 4);
  Put16(b, 2);
  Put32(b, h.Flags);
  Put32(b, h.HeaderSize);
  TBytes header;
  for (uint32_t v : {h.Flags, 0u, h.AlgId, h.HashId, h.KeyBits, h.Provider, 0u, 0u}) Put32(header, v);
  header.resize(h.HeaderSize, 0);
  Append(b, header);
  Put32(b, h.SaltSize);
  Append(b, salt);
  Append(b, std::span<const uint8_t>(secret.data(), 16));
  Put32(b, h.VerifierHashSize);
  Append(b, std::span<const uint8_t>(secret.data() + 16, 20));
  return b;
}

// The error ApplyFilePass raises for a body under the holder's password: a reader code, -2
// for the factory message, -1 for none.
int ApplyResult(const TBytes& body, TEncryptionData& data) {
  try {
    ApplyFilePass(&data, body);
  } catch (const EVevoZedXlsAdapterException& e) {
    return static_cast<int>(e.ErrorCode());
  } catch (const EVevoZedException& e) {
    EXPECT_STREQ(e.what(), FactoryMessage);
    return -2;
  }
  return -1;
}

int ApplyResult(const TBytes& body) {
  TEncryptionData data(nullptr);
  return ApplyResult(body, data);
}

// ---- XOR ----

TEST(XorObfuscation, DerivesThePublishedValuesForTheDefaultPassword) {
  const TXorEncryption::TXorArray expected = {0x3C, 0x5B, 0xD4, 0x17, 0xF0, 0x1F, 0x28, 0x13,
                                              0xF0, 0x4B, 0xB4, 0x03, 0xC4, 0x73, 0xA4, 0x20};
  for (u16v password : {u16v(u"VelvetSweatshop"), u16v()}) {
    EXPECT_EQ(TXorEncryption::CalcHash(password), 0x9A0A);
    EXPECT_EQ(TXorEncryption::CalcKey(password), 0xB359);
    EXPECT_EQ(TXorEncryption::CalcKeySeq(0xB359, password), expected);
  }
}

TEST(XorObfuscation, TakesAtMostFifteenCharacters) {
  const u16 fifteen(15, u'x');
  EXPECT_NO_THROW(TXorEncryption::CalcKey(fifteen));
  const u16 sixteen(16, u'x');
  EXPECT_EQ(ReaderErrorCode([&] { TXorEncryption::CalcHash(sixteen); }), 53);
  EXPECT_EQ(ReaderErrorCode([&] { TXorEncryption::CalcKey(sixteen); }), 53);
  EXPECT_EQ(ReaderErrorCode([&] { TXorEncryption::CalcKeySeq(0, sixteen); }), 53);
}

TEST(XorObfuscation, OnlyTheLowSevenBitsEnterTheKey) {
  EXPECT_EQ(TXorEncryption::CalcKey(u"a"), TXorEncryption::CalcKey(u"\u0161"));
  EXPECT_NE(TXorEncryption::CalcHash(u"a"), TXorEncryption::CalcHash(u"\u0161"));
}

TEST(XorObfuscation, EachRecordStartsItsArrayAtItsOwnEnd) {
  TXorEncryption engine(0xB359, u"", 0x9A0A);
  const auto array = TXorEncryption::CalcKeySeq(0xB359, u"");
  // Two records back to back: 7 bytes at 4, then 20 bytes at 15.
  for (const auto& [offset, size] : {std::pair<int64_t, size_t>{4, 7}, {15, 20}}) {
    std::vector<uint8_t> body(size);
    for (size_t k = 0; k < size; ++k) body[k] = uint8_t(0x11 * k);
    const std::vector<uint8_t> plain = body;
    engine.Decode(body, offset);
    for (size_t k = 0; k < size; ++k) {
      const uint8_t rotated = uint8_t(plain[k] << 3 | plain[k] >> 5);
      EXPECT_EQ(body[k], rotated ^ array[(size_t(offset) + size + k) % 16]) << offset << " " << k;
    }
  }
}

// ---- the FILEPASS record ----

TEST(FilePassRecord, ChoosesTheEngineByTypeAndVersion) {
  EXPECT_EQ(TFilePassRecord(XorFilePass(u"")).Get_EncryptionType(), 0);
  EXPECT_EQ(TFilePassRecord(Rc4FilePass(u"")).Get_EncryptionType(), 1);
  testing::TScopedOpenSslFactory factory;
  EXPECT_EQ(TFilePassRecord(CryptoApiFilePass(u"")).Get_EncryptionType(), 2);
}

TEST(FilePassRecord, TheDefaultPasswordOpensEachEncryption) {
  EXPECT_EQ(ApplyResult(XorFilePass(u"VelvetSweatshop")), -1);
  EXPECT_EQ(ApplyResult(Rc4FilePass(u"VelvetSweatshop")), -1);
  const TBytes cryptoApi = CryptoApiFilePass(u"VelvetSweatshop");
  // Without a factory the check stops at its first SHA-1.
  EXPECT_EQ(ApplyResult(cryptoApi), -2);
  testing::TScopedOpenSslFactory factory;
  EXPECT_EQ(ApplyResult(cryptoApi), -1);
}

TEST(FilePassRecord, AnotherPasswordIsRefused) {
  testing::TScopedOpenSslFactory factory;
  for (const TBytes& body : {XorFilePass(u"secret"), Rc4FilePass(u"secret"), CryptoApiFilePass(u"secret")})
    EXPECT_EQ(ApplyResult(body), 52);
  EXPECT_EQ(ReaderErrorCode([] { ApplyFilePass(nullptr, XorFilePass(u"")); }), 52);
}

TEST(FilePassRecord, AGivenPasswordIsUsedAndOneTooLongRefused) {
  TProtection settings(nullptr);
  settings.Set_OpenPassword(u"secret");
  for (const TBytes& body : {XorFilePass(u"secret"), Rc4FilePass(u"secret")}) {
    TEncryptionData data(&settings);
    EXPECT_EQ(ApplyResult(body, data), -1);
    EXPECT_NE(data.Engine(), nullptr);
  }
  settings.Set_OpenPassword(u"sixteen chars!!!");
  for (const TBytes& body : {XorFilePass(u"secret"), Rc4FilePass(u"secret")}) {
    TEncryptionData data(&settings);
    EXPECT_EQ(ApplyResult(body, data), 53);
  }
}

TEST(FilePassRecord, ThePasswordHandlerIsAskedOnceAfterTheFirstFailedCheck) {
  TProtection settings(nullptr);
  int calls = 0;
  settings.Set_OnPassword([&](TOnPasswordEventArgs& args) {
    ++calls;
    args.Password = u"secret";
  });
  for (const TBytes& body : {XorFilePass(u"secret"), Rc4FilePass(u"secret")}) {
    calls = 0;
    TEncryptionData data(&settings);
    EXPECT_EQ(ApplyResult(body, data), -1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(data.Password(), u"secret");
  }
  // The default verifies: no call. A password the handler does not know: one call, then 52.
  calls = 0;
  TEncryptionData data(&settings);
  EXPECT_EQ(ApplyResult(Rc4FilePass(u""), data), -1);
  EXPECT_EQ(calls, 0);
  TEncryptionData other(&settings);
  EXPECT_EQ(ApplyResult(Rc4FilePass(u"neither"), other), 52);
  EXPECT_EQ(calls, 1);
}

TEST(FilePassRecord, ABodyCutShortOfItsLayoutIsDamaged) {
  testing::TScopedOpenSslFactory factory;
  TCryptoApiHeader longHeader;
  longHeader.HeaderSize = 80;  // a provider name after the fixed fields
  for (const TBytes& whole : {XorFilePass(u""), Rc4FilePass(u""), CryptoApiFilePass(u""),
                              CryptoApiFilePass(u"", longHeader)}) {
    for (size_t length = 0; length < whole.size(); ++length) {
      const TBytes cut(whole.begin(), whole.begin() + ptrdiff_t(length));
      EXPECT_EQ(ApplyResult(cut), 4) << whole.size() << " cut to " << length;
    }
    EXPECT_EQ(ApplyResult(whole), -1);
  }
}

TEST(CryptoApiHeader, RefusesWhatItDoesNotReadBeforeAnyKeyWork) {
  // No factory: a header refused before key work raises 54, one accepted the factory message.
  const auto withHeader = [](auto change) {
    TCryptoApiHeader h;
    change(h);
    testing::TScopedOpenSslFactory factory;  // only to build the body
    return CryptoApiFilePass(u"", h);
  };
  const struct {
    const char* Name;
    TBytes Body;
    int Result;
  } cases[] = {
      {"AesFlag", withHeader([](TCryptoApiHeader& h) { h.Flags = 0x24; }), 54},
      {"ExternalFlag", withHeader([](TCryptoApiHeader& h) { h.Flags = 0x14; }), 54},
      {"NoCryptoApiFlag", withHeader([](TCryptoApiHeader& h) { h.Flags = 0; }), 54},
      {"Aes128", withHeader([](TCryptoApiHeader& h) { h.AlgId = 0x660E; }), 54},
      {"Md5", withHeader([](TCryptoApiHeader& h) { h.HashId = 0x8003; }), 54},
      {"ShortHeader", withHeader([](TCryptoApiHeader& h) { h.HeaderSize = 31; }), 54},
      {"SaltOf15", withHeader([](TCryptoApiHeader& h) { h.SaltSize = 15; }), 54},
      {"HashOf16", withHeader([](TCryptoApiHeader& h) { h.VerifierHashSize = 16; }), 54},
      {"HashOf0", withHeader([](TCryptoApiHeader& h) { h.VerifierHashSize = 0; }), 54},
      {"ProviderTypeZero", withHeader([](TCryptoApiHeader& h) { h.Provider = 0; }), -2},
      {"FlagsWithDocProps", withHeader([](TCryptoApiHeader& h) { h.Flags = 0x0C; }), -2},
  };
  for (const auto& c : cases) EXPECT_EQ(ApplyResult(c.Body), c.Result) << c.Name;
}

TEST(CryptoApiHeader, KeySizesOutsideFortyToOneTwentyEightAreTakenAsForty) {
  testing::TScopedOpenSslFactory factory;
  for (uint32_t stored : {0u, 256u, 40u, 56u, 128u, 0x10080u}) {
    TCryptoApiHeader h;
    h.KeyBits = stored;
    h.WriterKeyBits = (stored & 0xFFFF) >= 40 && (stored & 0xFFFF) <= 128 ? (stored & 0xFFFF) : 40;
    EXPECT_EQ(ApplyResult(CryptoApiFilePass(u"", h)), -1) << stored;
  }
}

}  // namespace
}  // namespace moravex
