// Encrypted workbook packages: the descriptor checks of "EncryptionInfo" (standard and agile,
// built here), the password choice, and the decrypted package stream read segment by
// segment.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LargestAllocation.h"
#include "OpenSslFactory.h"
#include "SpreadsheetErrorCodes.h"
#include "platform/Errors.h"
#include "platform/Stream.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/crypto/EncryptedDocReader.h"
#include "spreadsheet/crypto/EncryptionData.h"
#include "spreadsheet/crypto/XlsxCryptoStreamReader.h"
#include "spreadsheet/xls/ole2/Ole2Builder.h"
#include "spreadsheet/xls/ole2/Ole2File.h"

namespace moravex {
namespace {

// DecryptResult compares what() with this exact text to tell a missing factory (-2) from any other
// general error (-3).
constexpr const char* FactoryMessage =
    "No encryption factory is assigned. Without it, VevoZed can't read encrypted files.";

// Little-endian: the low byte is written first.
void Put32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(char(v >> (8 * i)));
}

std::string Version(uint16_t major, uint16_t minor, uint32_t flags) {
  std::string b;
  // Major goes in the low 16 bits and minor in the high 16; for example, 4 and 2 give 0x00020004,
  // written as 04 00 02 00.
  Put32(b, major | uint32_t(minor) << 16);
  Put32(b, flags);
  return b;
}

// The defaults make a descriptor the reader accepts, so that without a factory only the missing
// factory stops it (Standard42 gives -2); each case changes one field.
struct TStandardInfo {
  uint16_t Major = 4, Minor = 2;
  uint32_t Flags = 0x24;
  uint32_t HeaderSize = 32;
  uint32_t CipherId = 0x660E;
  uint32_t KeyBits = 128;
  uint32_t SaltSize = 16;
  uint32_t VerifierHashSize = 20;
  // The length of the verifier part: 4 bytes of salt size, 32 of salt, 4 of hash size and 32 of
  // hash, 4 + 32 + 4 + 32 = 72.
  size_t VerifierBytes = 72;
};

std::string StandardInfo(const TStandardInfo& s = {}) {
  std::string b = Version(s.Major, s.Minor, s.Flags);
  Put32(b, s.HeaderSize);
  std::string header;
  // The flags are repeated inside the header, with cipher id and key bits at fixed places and the
  // other words held fixed.
  for (uint32_t v : {s.Flags, 0u, s.CipherId, 0x8004u, s.KeyBits, 0x18u, 0u, 0u}) Put32(header, v);
  // The header is padded or cut to the declared size, but a huge declared size keeps 32 bytes, so
  // the size field alone points past the stream's end.
  header.resize(s.HeaderSize < 1000 ? s.HeaderSize : 32, '\0');
  b += header;
  std::string verifier;
  // The salt area is always 32 bytes whatever SaltSize says, so a changed salt size alters only
  // the field, not the bytes that follow.
  Put32(verifier, s.SaltSize);
  verifier += std::string(32, '\x11');
  Put32(verifier, s.VerifierHashSize);
  verifier += std::string(32, '\x22');
  // Cuts or pads the verifier to VerifierBytes; 71 drops the last byte.
  verifier.resize(s.VerifierBytes, '\0');
  return b + verifier;
}

// Base64 of n bytes of value (every value here is a multiple of 3 bytes or padded).
std::string Base64(size_t n, uint8_t value = 0x41) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes(n, char(value)), out;
  // Each 3 input bytes give 4 characters, and a short last group is filled with '='; for example,
  // 16 bytes give 5 full groups plus 1 byte, 20 + 4 = 24 characters ending in "==".
  for (size_t i = 0; i < n; i += 3) {
    uint32_t v = uint8_t(bytes[i]) << 16;
    if (i + 1 < n) v |= uint8_t(bytes[i + 1]) << 8;
    if (i + 2 < n) v |= uint8_t(bytes[i + 2]);
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += i + 1 < n ? digits[(v >> 6) & 63] : '=';
    out += i + 2 < n ? digits[v & 63] : '=';
  }
  return out;
}

// Defaults that make an agile descriptor the reader accepts up to the factory or password step.
struct TAgileInfo {
  std::string KeyDataHash = "SHA512";
  std::string KeyDataCipher = "AES";
  std::string KeyDataChaining = "ChainingModeCBC";
  std::string KeyDataBits = "256";
  std::string KeyDataBlock = "16";
  std::string KeyDataSalt = Base64(16);
  std::string KeyDataSaltSize = "16";
  std::string PasswordSaltSize = "16";
  std::string SpinCount = "100000";
  std::string HashInput = Base64(16);
  std::string HashValue = Base64(64);
  std::string KeyValue = Base64(32);
  std::string KeyDataElement = "keyData";
  uint32_t Flags = 0x40;
};

std::string AgileInfo(const TAgileInfo& a = {}) {
  const std::string params = " blockSize=\"16\" keyBits=\"256\" hashSize=\"64\" cipherAlgorithm=\"AES\" "
                             "cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"SHA512\"";
  // Version 4.4 with the flags, followed straight by the XML text.
  return Version(4, 4, a.Flags) +
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
         "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
         "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
         "<" + a.KeyDataElement + " saltSize=\"" + a.KeyDataSaltSize + "\" blockSize=\"" + a.KeyDataBlock + "\" keyBits=\"" + a.KeyDataBits +
         "\" hashSize=\"64\" cipherAlgorithm=\"" + a.KeyDataCipher + "\" cipherChaining=\"" + a.KeyDataChaining +
         "\" hashAlgorithm=\"" + a.KeyDataHash + "\" saltValue=\"" + a.KeyDataSalt + "\"/>"
         "<dataIntegrity encryptedHmacKey=\"" + Base64(64) + "\" encryptedHmacValue=\"" + Base64(64) + "\"/>"
         "<keyEncryptors><keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
         "<p:encryptedKey spinCount=\"" + a.SpinCount + "\" saltSize=\"" + a.PasswordSaltSize + "\"" + params + " saltValue=\"" + Base64(16) +
         "\" encryptedVerifierHashInput=\"" + a.HashInput + "\" encryptedVerifierHashValue=\"" + a.HashValue +
         "\" encryptedKeyValue=\"" + a.KeyValue + "\"/></keyEncryptor></keyEncryptors></encryption>";
}

// Builds a compound file with both streams the reader looks for; the package defaults to 5000
// bytes.
std::string Container(const std::string& info, const std::string& package = std::string(5000, '\x5A')) {
  testing::TOle2Builder container;
  container.AddStream(u"EncryptionInfo", info);
  container.AddStream(u"EncryptedPackage", package);
  return container.Build();
}

// What Decrypt raises for a container: a reader code, -2 the factory message, -3 another
// general error (the XML reader's), -4 a number conversion, -1 nothing.
int DecryptResult(const std::string& container, TEncryptionData* data = nullptr) {
  TMemoryStream input(container);
  // Used when no data is passed: a TEncryptionData without a factory.
  TEncryptionData none(nullptr);
  try {
    EncryptedDocReader::Decrypt(input, data ? *data : none);
  } catch (const EVevoZedXlsAdapterException& e) {
    // The reader's own code, as declared by the adapter exception.
    return static_cast<int>(e.ErrorCode());
  } catch (const EVevoZedException& e) {
    return std::string(e.what()) == FactoryMessage ? -2 : -3;
  } catch (const EConvertError&) {
    // A number conversion escaping Decrypt unwrapped, as with key bits that are no number.
    return -4;
  }
  return -1;
}

// One descriptor and what decrypting it gives (DecryptResult's codes).
struct TInfoCase {
  const char* Name;
  std::string Info;
  int Result;
};

// Each case also holds Decrypt to allocating by the bytes there are, never by a size the
// descriptor declares.
void ExpectResults(std::span<const TInfoCase> cases) {
  // Hundreds of cases share the global counter, so it is reset before each one.
  for (const TInfoCase& c : cases) {
    const std::string container = Container(c.Info);
    testing::gLargestAllocation = 0;
    EXPECT_EQ(DecryptResult(container), c.Result) << c.Name;
    // The largest single allocation must stay under 2^20 bytes, even when a descriptor declares
    // sizes near 2^32.
    EXPECT_LT(testing::gLargestAllocation.load(), size_t(1) << 20) << c.Name;
  }
}

// The standard or agile descriptor with one change from the sound one.
std::string Standard(const std::function<void(TStandardInfo&)>& change) {
  TStandardInfo s;
  change(s);
  return StandardInfo(s);
}
std::string Agile(const std::function<void(TAgileInfo&)>& change) {
  TAgileInfo a;
  change(a);
  return AgileInfo(a);
}

TEST(EncryptedPackageRecognition, NeedsACompoundFileWithBothStreams) {
  TMemoryStream both(Container(StandardInfo()));
  // Both streams present: recognized.
  EXPECT_TRUE(EncryptedDocReader::IsValidFile(both));
  testing::TOle2Builder one;
  one.AddStream(u"EncryptionInfo", StandardInfo());
  TMemoryStream onlyInfo(one.Build());
  EXPECT_FALSE(EncryptedDocReader::IsValidFile(onlyInfo));
  // A zip signature padded with zeros is no compound file, so it is refused.
  TMemoryStream zip(std::string("PK\x03\x04", 4) + std::string(600, '\0'));
  EXPECT_FALSE(EncryptedDocReader::IsValidFile(zip));
}

TEST(EncryptedPackageDescriptor, VersionsAndFlagsChooseTheVariant) {
  const auto standard = [](uint16_t major, uint16_t minor, uint32_t flags) {
    // The comma operator sets all three fields in one statement.
    return Standard([&](TStandardInfo& s) { s.Major = major, s.Minor = minor, s.Flags = flags; });
  };
  const auto agile = [](uint32_t flags) { return Agile([&](TAgileInfo& a) { a.Flags = flags; }); };
  // -2 means the descriptor passed every check before the missing factory; 54 means the reader
  // refused the variant.
  const TInfoCase cases[] = {
      {"Standard42", standard(4, 2, 0x24), -2},
      {"Standard32", standard(3, 2, 0x24), -2},
      {"ExternalOnly", standard(4, 2, 0x10), 54},
      {"Extensible33", standard(3, 3, 0x24), 54},
      {"Extensible43", standard(4, 3, 0x24), 54},
      {"Agile", agile(0x40), -2},
      {"AgileWithOtherFlags", agile(0x44), 54},
      {"Version22", standard(2, 2, 0x24), 54},
  };
  ExpectResults(cases);
}

TEST(EncryptedPackageDescriptor, StandardSizesAreCheckedBeforeAnythingIsTakenFromThem) {
  // Aes256 (cipher 0x6610 with 256 bits) passes, key size 0 falls back to the cipher's own size,
  // and 256 bits with the default cipher is refused.
  const TInfoCase cases[] = {
      {"CipherZero", Standard([](TStandardInfo& s) { s.CipherId = 0; }), 65},
      {"Rc4Cipher", Standard([](TStandardInfo& s) { s.CipherId = 0x6801; }), 65},
      {"Aes256", Standard([](TStandardInfo& s) { s.CipherId = 0x6610, s.KeyBits = 256; }), -2},
      {"KeySizeZeroIsTheCiphers", Standard([](TStandardInfo& s) { s.KeyBits = 0; }), -2},
      {"KeySizeOfAnotherCipher", Standard([](TStandardInfo& s) { s.KeyBits = 256; }), 54},
      {"HeaderBelow32", Standard([](TStandardInfo& s) { s.HeaderSize = 31; }), 54},
      {"HeaderPastTheStream", Standard([](TStandardInfo& s) { s.HeaderSize = 0xFFFFFFF0; }), 54},
      {"VerifierShort", Standard([](TStandardInfo& s) { s.VerifierBytes = 71; }), 54},
      {"SaltOf15", Standard([](TStandardInfo& s) { s.SaltSize = 15; }), 54},
      {"HugeSalt", Standard([](TStandardInfo& s) { s.SaltSize = 0x7FFFFFFF; }), 54},
      {"HashSizeZero", Standard([](TStandardInfo& s) { s.VerifierHashSize = 0; }), 54},
      {"HashSize32", Standard([](TStandardInfo& s) { s.VerifierHashSize = 32; }), 54},
  };
  ExpectResults(cases);
}

TEST(EncryptedPackageDescriptor, AgileNamesAreTakenExactly) {
  // Names are compared exactly: "SHA-1" and CFB pass, while "sha1", lower-case names and ECB are
  // refused; a non-number raises the conversion error (-4), and a wrong element name raises the
  // XML reader's error (-3).
  const TInfoCase cases[] = {
      {"Sha384", Agile([](TAgileInfo& a) { a.KeyDataHash = "SHA384"; }), 54},
      {"LowerCaseSha1", Agile([](TAgileInfo& a) { a.KeyDataHash = "sha1"; }), 54},
      {"Sha1", Agile([](TAgileInfo& a) { a.KeyDataHash = "SHA-1"; }), -2},
      {"LowerCaseAes", Agile([](TAgileInfo& a) { a.KeyDataCipher = "aes"; }), 54},
      {"Ecb", Agile([](TAgileInfo& a) { a.KeyDataChaining = "ChainingModeECB"; }), 54},
      {"Cfb", Agile([](TAgileInfo& a) { a.KeyDataChaining = "ChainingModeCFB"; }), -2},
      {"LowerCaseCbc", Agile([](TAgileInfo& a) { a.KeyDataChaining = "chainingmodecbc"; }), 54},
      {"KeyBits100", Agile([](TAgileInfo& a) { a.KeyDataBits = "100"; }), 54},
      {"BlockSize8", Agile([](TAgileInfo& a) { a.KeyDataBlock = "8"; }), 54},
      {"KeyBitsNoNumber", Agile([](TAgileInfo& a) { a.KeyDataBits = "many"; }), -4},
      {"SpinCountNegative", Agile([](TAgileInfo& a) { a.SpinCount = "-1"; }), 54},
      {"SpinCountTooHigh", Agile([](TAgileInfo& a) { a.SpinCount = "10000001"; }), 54},
      {"SpinCountHighest", Agile([](TAgileInfo& a) { a.SpinCount = "10000000"; }), -2},
      // The declared salt size is checked against the decoded salt, which needs the factory.
      {"HugeSaltSize", Agile([](TAgileInfo& a) { a.KeyDataSaltSize = "400000000"; }), -2},
      {"HugePasswordSaltSize", Agile([](TAgileInfo& a) { a.PasswordSaltSize = "400000000"; }), -2},
      {"PrefixedKeyData", Agile([](TAgileInfo& a) { a.KeyDataElement = "p:keyData"; }), -3},
      {"OtherElement", Agile([](TAgileInfo& a) { a.KeyDataElement = "keyDatum"; }), -3},
  };
  ExpectResults(cases);
}

TEST(EncryptedPackageDescriptor, AgileValuesShorterThanWhatIsTakenAreRefused) {
  // With a real factory, decoded values are checked against their declared sizes, so the huge salt
  // sizes that gave -2 above now give 54.
  testing::TScopedOpenSslFactory factory;
  const TInfoCase cases[] = {
      {"SaltOfAnotherSize", Agile([](TAgileInfo& a) { a.KeyDataSalt = Base64(15); }), 54},
      {"HugeSaltSize", Agile([](TAgileInfo& a) { a.KeyDataSaltSize = "400000000"; }), 54},
      {"HugePasswordSaltSize", Agile([](TAgileInfo& a) { a.PasswordSaltSize = "400000000"; }), 54},
      {"SaltSizeZero", Agile([](TAgileInfo& a) { a.KeyDataSaltSize = "0"; }), 54},
      {"PasswordSaltSizeNegative", Agile([](TAgileInfo& a) { a.PasswordSaltSize = "-1"; }), 54},
      {"NoBase64Salt", Agile([](TAgileInfo& a) { a.KeyDataSalt = "!!!!"; }), 54},
      {"HashInputShort", Agile([](TAgileInfo& a) { a.HashInput = Base64(15); }), 54},
      {"HashValueShort", Agile([](TAgileInfo& a) { a.HashValue = Base64(63); }), 54},
      {"KeyValueShort", Agile([](TAgileInfo& a) { a.KeyValue = Base64(31); }), 54},
      {"EmptyKeyValue", Agile([](TAgileInfo& a) { a.KeyValue = ""; }), 54},
      // Values of the right sizes: the password check runs and no password verifies.
      {"WrongPassword", Agile([](TAgileInfo& a) { a.SpinCount = "10"; }), 52},
  };
  ExpectResults(cases);
}

TEST(EncryptedPackageDescriptor, EveryCutEndsInAnError) {
  testing::TScopedOpenSslFactory factory;
  // A spin count of 1 keeps the thousands of decrypt attempts below fast.
  TAgileInfo fast;
  fast.SpinCount = "1";
  const std::string agile = AgileInfo(fast);
  // The reader stops after the password key's element: cut after it, the descriptor is
  // whole, and the password check refuses the made-up values.
  const size_t agileWhole = agile.find("/></keyEncryptor>") + 2;
  for (const std::string& whole : {StandardInfo(), agile}) {
    // Every prefix from empty up to one byte short of the whole descriptor.
    for (size_t length = 0; length < whole.size(); ++length) {
      const int result = DecryptResult(Container(whole.substr(0, length), std::string(64, 'Z')));
      const bool passed = whole == agile && length >= agileWhole && result == 52;
      // Every cut must give reader code 4 or 54 or the XML error, or, for agile cuts at or past
      // the element, the password refusal 52.
      EXPECT_TRUE(result == 4 || result == 54 || result == -3 || passed) << "cut to " << length << ": " << result;
    }
  }
}

// ---- the package stream ----

// A cipher that leaves the bytes as they are and counts the segments decrypted.
class TCountingTransform final : public TDecryptTransform {
 public:
  explicit TCountingTransform(int& calls) : Calls(calls) {}
  // Returns a copy of the input, so the stream sees the plain bytes.
  TBytes Decrypt(std::span<const uint8_t> data) override {
    ++Calls;
    return TBytes(data.begin(), data.end());
  }
  // Refers to the rig's counter, which must outlive the transform.
  int& Calls;
};

class TPlainEngine final : public TCipherEngine {
 public:
  void SetKeySize(int32_t) override {}
  void SetChainingMode(TChainingMode) override {}
  void SetPaddingMode(TPaddingMode) override {}
  // Never called here: the rig hands its transform to the reader directly.
  std::unique_ptr<TDecryptTransform> CreateDecryptor(std::span<const uint8_t>, std::span<const uint8_t>) override {
    return nullptr;
  }
};

class TPlainKey final : public TEncryptionKey {
 protected:
  // Empty keys, which the counting transform ignores.
  TBytes DeriveKey(THasher&, const TBytes&) override { return {}; }
  TBytes DeriveIV(THasher&, std::span<const uint8_t>) override { return {}; }
};

// A package stream over 3 segments and a bit of bytes k mod 251; the prefix's high word
// holds garbage, which must not count.
struct TPackageRig {
  // 3 × 4096 + 100 = 12388 bytes, so the last of four segments holds 100 bytes.
  static constexpr int64_t Size = 3 * 4096 + 100;
  TPackageRig() {
    std::string package;
    // An 8-byte size prefix: the low word is the size and the high word is 0xDEADBEEF.
    Put32(package, uint32_t(Size));
    Put32(package, 0xDEADBEEF);
    // Byte k holds k mod 251, so any position's expected value can be computed.
    for (int64_t k = 0; k < Size; ++k) package.push_back(char(k % 251));
    package.resize(package.size() + 12, '\0');  // the last segment padded to whole blocks
    testing::TOle2Builder container;
    container.AddStream(u"EncryptedPackage", package);
    Input = std::make_unique<TMemoryStream>(container.Build());
    auto file = std::make_unique<TOle2File>(*Input);
    file->SelectStream(u"EncryptedPackage");
    // The reader is told the decrypted size, which is what Size() and seeks from the end work
    // against.
    Stream = std::make_unique<TXlsxCryptoStreamReader>(std::move(file), Size, std::make_unique<TPlainEngine>(),
                                                       std::make_unique<TCountingTransform>(Calls),
                                                       std::make_unique<TPlainKey>());
  }
  int Calls = 0;
  // Declared before Stream, so it is destroyed after the reader that reads through it.
  std::unique_ptr<TMemoryStream> Input;
  std::unique_ptr<TXlsxCryptoStreamReader> Stream;
};

TEST(EncryptedPackageStream, ReadsAcrossSegmentsDecryptingEachOnce) {
  TPackageRig rig;
  EXPECT_EQ(rig.Stream->Size(), TPackageRig::Size);
  // 4090 lies in segment 0 (bytes 0 to 4095), and the 10-byte read runs to 4099 in segment 1, so
  // two segments are decrypted.
  rig.Stream->SetPosition(4090);
  uint8_t bytes[10] = {};
  EXPECT_EQ(rig.Stream->Read(bytes, 10), 10);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(bytes[k], (4090 + k) % 251);
  EXPECT_EQ(rig.Calls, 2);  // segments 0 and 1
  // Bytes 4100 to 4103 are still in the segment already decrypted, so no new call is made.
  EXPECT_EQ(rig.Stream->Read(bytes, 4), 4);  // still segment 1: nothing decrypted
  EXPECT_EQ(rig.Calls, 2);
  // 4090 + 10 + 4 = 4104.
  EXPECT_EQ(rig.Stream->Position(), 4104);
}

TEST(EncryptedPackageStream, ReadsAndSeeksStayWithinTheDecryptedSize) {
  TPackageRig rig;
  const int64_t size = TPackageRig::Size;
  // 12388 - 22 = 12366.
  EXPECT_EQ(rig.Stream->Seek(-22, TSeekOrigin::soEnd), size - 22);
  uint8_t bytes[64] = {};
  // Only 22 bytes remain, so a 64-byte request returns 22.
  EXPECT_EQ(rig.Stream->Read(bytes, 64), 22);
  // The last byte, at 12387, holds 12387 mod 251 = 88.
  EXPECT_EQ(bytes[21], (size - 1) % 251);
  EXPECT_EQ(rig.Stream->Read(bytes, 64), 0);
  // Seeking exactly to the end is allowed; one byte past it is not.
  EXPECT_EQ(rig.Stream->Seek(0, TSeekOrigin::soEnd), size);
  const auto messageOf = [&](int64_t position) {
    try {
      rig.Stream->SetPosition(position);
    } catch (const EVevoZedException& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_EQ(messageOf(size + 1), "End of stream reached with 1 bytes left to read");
  EXPECT_EQ(messageOf(-1), "Error reading Excel records. File invalid");
  // The stream refuses writes, raising reader code 0.
  EXPECT_EQ(testing::ReaderErrorCode([&] { rig.Stream->Write(bytes, 1); }), 0);
}

}  // namespace
}  // namespace moravex
