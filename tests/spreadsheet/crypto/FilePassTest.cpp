// The FILEPASS record: engine choice, password checks and the XOR, RC4 and CryptoAPI
// headers, with bodies built here as the writers build them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "OpenSslFactory.h"
#include "SpreadsheetErrorCodes.h"
#include "platform/Stream.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/crypto/EncryptionData.h"
#include "spreadsheet/crypto/FilePassRecord.h"
#include "spreadsheet/crypto/RC4.h"
#include "spreadsheet/crypto/StandardEncryption.h"
#include "spreadsheet/crypto/XorEncryption.h"
#include "spreadsheet/xls/ole2/Ole2File.h"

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

// ---- the records of the fixtures' workbook streams ----

constexpr uint16_t kFilePassId = 0x002F;
constexpr uint16_t kBoundSheetId = 0x0085;
constexpr uint16_t kIndexId = 0x020B;
constexpr uint16_t kExtSstId = 0x00FF;

uint16_t Word(const TBytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
uint32_t Long(const TBytes& b, size_t at) { return Word(b, at) | uint32_t(Word(b, at + 2)) << 16; }
void SetLong(TBytes& b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

TBytes WorkbookStream(const std::string& fixture) {
  TFileStream input(std::filesystem::path(MORAVEX_FIXTURES) / "encryption" / fixture, TFileStream::TMode::fmOpenRead);
  TOle2File file(input);
  file.SelectStream(u"Workbook");
  TBytes bytes(static_cast<size_t>(file.Get_Length()));
  file.Read(bytes);
  return bytes;
}

struct TStreamRecord {
  uint16_t Id;
  size_t BodyAt;  // the stream offset of the body's first byte
  TBytes Body;
};

std::vector<TStreamRecord> StreamRecords(const TBytes& stream) {
  std::vector<TStreamRecord> records;
  for (size_t at = 0; at + 4 <= stream.size();) {
    const size_t size = Word(stream, at + 2);
    EXPECT_LE(at + 4 + size, stream.size());
    const auto body = stream.begin() + ptrdiff_t(at + 4);
    records.push_back({Word(stream, at), at + 4, TBytes(body, body + ptrdiff_t(std::min(size, stream.size() - at - 4)))});
    at += 4 + size;
  }
  return records;
}

// The records an encrypted workbook stores in clear: BOF, FILEPASS, INTERFACEHDR, USREXCL,
// FILELOCK, RRDINFO and RRDHEAD.
bool StoredInClear(uint16_t id) {
  for (uint16_t clear : {0x0809, 0x002F, 0x00E1, 0x0194, 0x0195, 0x0196, 0x0138})
    if (id == clear) return true;
  return false;
}

// A plain body with the stream positions it holds moved by shift: a BOUNDSHEET's sheet, an
// INDEX's DEFCOLWIDTH and DBCELL records (0 stays 0), an EXTSST's buckets.
TBytes ShiftPositions(uint16_t id, TBytes body, uint32_t shift) {
  if (id == kBoundSheetId && body.size() >= 4) SetLong(body, 0, Long(body, 0) + shift);
  if (id == kIndexId)
    for (size_t at = 12; at + 4 <= body.size(); at += 4)
      if (Long(body, at) != 0) SetLong(body, at, Long(body, at) + shift);
  if (id == kExtSstId)
    for (size_t at = 2; at + 8 <= body.size(); at += 8) SetLong(body, at, Long(body, at) + shift);
  return body;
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

// The XOR-obfuscated fixtures are their plain twins with a FILEPASS after the globals BOF:
// every record after it stands 10 bytes later, and so do the stream positions that BOUNDSHEET,
// INDEX and EXTSST hold. Each obfuscated body, decoded by the engine at its own offset, is the
// plain twin's body; the records a workbook stores in clear are the twin's as they stand. (The
// fixture script had another program's decryption give back the twins' records too.)
TEST(XorObfuscation, EveryRecordDecodesToItsPlainTwin) {
  for (const char* name : {"statement", "book"}) {
    SCOPED_TRACE(name);
    const std::vector<TStreamRecord> plain = StreamRecords(WorkbookStream(std::string(name) + ".plain.xls"));
    const std::vector<TStreamRecord> xored = StreamRecords(WorkbookStream(std::string(name) + ".xor.xls"));
    ASSERT_EQ(xored.size(), plain.size() + 1);
    ASSERT_EQ(xored[1].Id, kFilePassId);
    const TBytes& filePass = xored[1].Body;
    ASSERT_EQ(filePass.size(), 6u);
    ASSERT_EQ(Word(filePass, 0), 0);  // XOR obfuscation
    TXorEncryption engine(Word(filePass, 2), u"", Word(filePass, 4));
    ASSERT_TRUE(engine.CheckHash(u""));
    const uint32_t shift = uint32_t(4 + filePass.size());
    EXPECT_EQ(xored[0].Body, plain[0].Body);
    size_t decoded = 0;
    for (size_t k = 1; k < plain.size(); ++k) {
      const TStreamRecord& twin = plain[k];
      const TStreamRecord& record = xored[k + 1];
      SCOPED_TRACE(::testing::Message() << "record " << k << " id 0x" << std::hex << twin.Id);
      ASSERT_EQ(record.Id, twin.Id);
      ASSERT_EQ(record.BodyAt, twin.BodyAt + shift);
      TBytes body = record.Body;
      if (!StoredInClear(record.Id)) {
        engine.Decode(body, int64_t(record.BodyAt));
        ++decoded;
      }
      if (record.Id == kBoundSheetId && body.size() >= 4)
        std::copy_n(record.Body.begin(), 4, body.begin());  // the sheet's position is stored in clear
      ASSERT_EQ(body, ShiftPositions(twin.Id, twin.Body, shift));
    }
    EXPECT_GT(decoded, plain.size() / 2);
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
