/*
 * Opens an encrypted package in two steps. Decrypt reads the whole info stream and picks the
 * standard or the agile reader from its 8-byte version header. That reader parses and checks the
 * descriptor, verifies a password through CheckPassword, and then hands the compound file and the
 * key to DecryptStream. DecryptStream checks the package stream's size prefix and returns a
 * streaming reader that owns the file, the engine and the key, so the data is decrypted as the
 * caller reads it. The compound file passes from step to step by unique_ptr.
 */
#include "spreadsheet/crypto/EncryptedDocReader.h"

#include <array>
#include <map>

#include "platform/Errors.h"
#include "platform/NumberText.h"
#include "spreadsheet/core/BodyCursor.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/crypto/EncryptionData.h"
#include "spreadsheet/crypto/EncryptionKey.h"
#include "spreadsheet/crypto/EncryptionUtils.h"
#include "spreadsheet/crypto/EncryptionVerifier.h"
#include "spreadsheet/crypto/XlsxCryptoStreamReader.h"
#include "spreadsheet/xls/ole2/Ole2File.h"
#include "spreadsheet/xlsx/xml/XmlReader.h"

namespace moravex::EncryptedDocReader {

namespace {

constexpr u16v InfoStream = u"EncryptionInfo";
constexpr u16v PackageStream = u"EncryptedPackage";
// Two U16 version numbers and a U32 flags word: 2 + 2 + 4 = 8 bytes, which both readers skip
// before their own part.
constexpr size_t VersionSize = 8;
// Compared for equality, not tested as a bit: a standard descriptor whose flags are exactly this
// is refused, and any other flags pass.
constexpr uint32_t ExternalOnly = 0x10;
constexpr uint32_t AgileFlags = 0x40;
constexpr size_t MinHeaderSize = 32;
// 4 (salt size) + 16 (salt) + 16 (encrypted verifier) + 4 (hash size) + 32 (encrypted hash) = 72.
constexpr size_t VerifierSize = 72;
constexpr uint32_t StandardSaltSize = 16;
constexpr uint32_t Sha1Size = 20;
// Files use 100,000 rounds; far more would only let a file keep the reader busy for hours.
constexpr int32_t MaxSpinCount = 10'000'000;

[[noreturn]] void Unsupported() { XlsMessages::ThrowException(TXlsErr::UnsupportedEncryption); }

TBytes ReadWholeStream(TOle2File& file) {
  TBytes bytes(static_cast<size_t>(file.Get_Length()));
  file.Read(bytes);
  return bytes;
}

// ---- password choice ----

void CheckPassword(TEncryptionData& encryption, TEncryptionVerifier& verifier, const TEncryptionParameters& parameters,
                   TEncryptionKey& key, int32_t dataKeySize) {
  // The default password is tried first and without asking. Only when it fails is the handler, if
  // any, asked; its answer replaces the holder's password, which then gets the one remaining try.
  // No loop follows a wrong answer.
  if (verifier.VerifyPass(DefaultPassword, parameters, key, dataKeySize)) return;
  if (encryption.AssignedOnPassword()) {
    TOnPasswordEventArgs args;
    args.Xls = encryption.Get_Xls();
    encryption.OnPassword(args);
    encryption.Set_Password(args.Password);
  }
  if (!verifier.VerifyPass(encryption.Password(), parameters, key, dataKeySize))
    XlsMessages::ThrowException(TXlsErr::InvalidPassword);
}

// ---- the package stream ----

std::unique_ptr<TStream> DecryptStream(std::unique_ptr<TOle2File> file, const TEncryptionParameters& parameters,
                                       std::unique_ptr<TEncryptionKey> key) {
  file->SelectStream(PackageStream);
  const int64_t length = file->Get_Length();
  std::array<uint8_t, TXlsxCryptoStreamReader::PrefixSize> prefix{};
  // A stream shorter than the prefix cannot hold the size field, so it is refused as a damaged
  // file (4) rather than read short.
  if (length < static_cast<int64_t>(prefix.size())) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
  file->Read(prefix);
  const int64_t size = BitConverter::ToUInt32(prefix, 0);
  // A size the encrypted bytes cannot back would read a segment's missing bytes from the
  // segment before it.
  if (size > length - static_cast<int64_t>(prefix.size())) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
  auto engine = TEncryptionUtils::CreateEngine(parameters);
  std::unique_ptr<TDecryptTransform> transform;
  // With a fixed IV, one decryptor is built here. With VariableIV the transform stays null and the
  // reader gets the engine and the key instead.
  if (!key->VariableIV) transform = engine->CreateDecryptor(key->Key, key->IV);
  return std::make_unique<TXlsxCryptoStreamReader>(std::move(file), size, std::move(engine), std::move(transform),
                                                   std::move(key));
}

// ---- standard ----

TCipherAlgorithm GetStandardEncAlg(uint32_t id) {
  switch (id) {
    case 0x660E:
      return TCipherAlgorithm::Aes128;
    case 0x660F:
      return TCipherAlgorithm::Aes192;
    case 0x6610:
      return TCipherAlgorithm::Aes256;
    default:
      XlsMessages::ThrowException(TXlsErr::FileNotSupported);
  }
}

std::unique_ptr<TStream> ReadStandardEncryptionInfo(std::unique_ptr<TOle2File> file, const TBytes& info,
                                                    TEncryptionData& encryption) {
  TBodyCursor fields(info, TXlsErr::UnsupportedEncryption);
  fields.At(VersionSize);
  // h is the header's declared size. It must fit in what follows, and the header starts at byte
  // 12, after the version and this field.
  const size_t h = fields.U32();
  if (h < MinHeaderSize || h > fields.Remaining()) Unsupported();
  // The header: flags, size extra, cipher, hash, key bits ...
  TBodyCursor header = fields;
  header.Skip(8);
  const TEncryptionParameters parameters = TEncryptionParameters::CreateStandard(GetStandardEncAlg(header.U32()));
  const int32_t bits = TEncryptionUtils::CalcKeySizeInBits(parameters);
  header.Skip(4);
  const uint32_t storedBits = header.U32();
  // A stored key size of 0 is accepted as it is; any other value must equal the size computed for
  // the cipher.
  if (storedBits != 0 && storedBits != static_cast<uint32_t>(bits)) Unsupported();
  // ... then the verifier: the salt's size, the salt, the encrypted verifier, the hash's
  // size and the encrypted hash.
  fields.Skip(h);
  fields.Require(VerifierSize);
  const uint32_t saltSize = fields.U32();
  const std::span<const uint8_t> salt = fields.Bytes(StandardSaltSize);
  const std::span<const uint8_t> encryptedVerifier = fields.Bytes(16);
  if (saltSize != StandardSaltSize || fields.U32() != Sha1Size) Unsupported();
  TStandardEncryptionVerifier verifier;
  verifier.EncryptedVerifier = MakeDynArray(encryptedVerifier);
  verifier.VerifierHashSize = Sha1Size;
  // The last 32 of the 72 bytes Require checked, whatever the declared hash size of 20.
  verifier.EncryptedVerifierHash = MakeDynArray(fields.Bytes(32));
  auto key = std::make_unique<TStandardEncryptionKey>(MakeDynArray(salt), bits / 8);
  CheckPassword(encryption, verifier, parameters, *key, 0);
  return DecryptStream(std::move(file), parameters, std::move(key));
}

// ---- agile ----

using TAttributes = std::map<u16, u16, std::less<>>;

// Moves to the next tag, which must be the start of an element of exactly that name.
void ExpectElement(TXmlReader& xml, u16v name) {
  // A missing tag, an end tag and any other name all raise the same generic XML error, not a
  // numbered reader message.
  if (!xml.Read() || xml.IsEndElement() || xml.Name() != name) throw EVevoZedException(u"Invalid XML file.");
}

// The current element's attributes by local name, whatever their prefix; the first of a
// repeated name counts.
TAttributes Attributes(const TXmlReader& xml) {
  std::vector<TXmlAtt> atts;
  xml.GetAttributes(atts);
  TAttributes found;
  for (const TXmlAtt& a : atts) found.emplace(u16(a.LocalName), u16(a.Value));
  return found;
}

u16v Attribute(const TAttributes& atts, u16v name) {
  const auto it = atts.find(name);
  // An absent attribute gives an empty view, which then fails its caller's test; e.g. an absent
  // cipherAlgorithm fails the "AES" comparison.
  return it == atts.end() ? u16v() : u16v(it->second);
}

int32_t IntAttribute(const TAttributes& atts, u16v name) {
  const u16v text = Attribute(atts, name);
  int32_t value = 0;
  if (!TryStrToInt(text, value)) throw EConvertError(u"'" + u16(text) + u"' is not a valid integer value");
  return value;
}

int32_t HashSizeOf(u16v name) {
  if (name == u"SHA256") return 32;
  if (name == u"SHA512") return 64;
  return 20;
}

// The cipher attributes of keyData or of the password's encryptedKey, checked as text; the
// salt is decoded later (it needs the factory). Returns the declared salt size, which the
// decoded salt must match: only a number, since nothing backs it until the salt is decoded.
int32_t ReadAgileCipherParams(const TAttributes& atts, TEncryptionParameters& parameters, TEncryptionKey& key) {
  const int32_t saltSize = IntAttribute(atts, u"saltSize");
  key.BlockSize = IntAttribute(atts, u"blockSize");
  if (key.BlockSize != 16) Unsupported();
  const int32_t keyBits = IntAttribute(atts, u"keyBits");
  switch (keyBits) {
    case 128:
      parameters.Cipher = TCipherAlgorithm::Aes128;
      break;
    case 192:
      parameters.Cipher = TCipherAlgorithm::Aes192;
      break;
    case 256:
      parameters.Cipher = TCipherAlgorithm::Aes256;
      break;
    default:
      Unsupported();
  }
  key.KeySizeBytes = keyBits / 8;
  if (Attribute(atts, u"cipherAlgorithm") != u"AES") Unsupported();
  const u16v chaining = Attribute(atts, u"cipherChaining");
  if (chaining == u"ChainingModeCBC")
    parameters.Chaining = TChainingMode::CBC;
  else if (chaining == u"ChainingModeCFB")
    parameters.Chaining = TChainingMode::CFB;
  else
    Unsupported();
  const u16v hash = Attribute(atts, u"hashAlgorithm");
  if (hash != u"SHA1" && hash != u"SHA-1" && hash != u"SHA256" && hash != u"SHA512") Unsupported();
  key.HashAlgorithm = u16(hash);
  if (saltSize <= 0) Unsupported();
  return saltSize;
}

// A Base64 attribute with at least minimum bytes.
TBytes Decoded(const TAttributes& atts, u16v name, size_t minimum) {
  TBytes bytes = EncryptionFactory().Base64Decode(Attribute(atts, name));
  // The emptiness test means even a minimum of 0 needs one byte; e.g. encryptedKeyValue for a
  // 256-bit data key needs at least 32 bytes.
  if (bytes.size() < minimum || bytes.empty()) Unsupported();
  return bytes;
}

void DecodeSalt(const TAttributes& atts, int32_t saltSize, TEncryptionKey& key) {
  key.Salt = EncryptionFactory().Base64Decode(Attribute(atts, u"saltValue"));
  if (key.Salt.empty() || key.Salt.size() != static_cast<size_t>(saltSize)) Unsupported();
}

std::unique_ptr<TStream> ReadAgileEncryptionInfo(std::unique_ptr<TOle2File> file, const TBytes& info,
                                                 TEncryptionData& encryption) {
  // The XML is every byte after the 8 version bytes, which Decrypt has already required.
  const std::span<const uint8_t> text = TBodyCursor(info, TXlsErr::ExcelInvalid).At(VersionSize).Rest();
  TMemoryStream xmlBytes(std::string(reinterpret_cast<const char*>(text.data()), text.size()));
  TXmlReader xml(xmlBytes);
  // The start tags must follow one another in exactly this order, and only the first key encryptor
  // is read.
  ExpectElement(xml, u"encryption");
  ExpectElement(xml, u"keyData");
  const TAttributes keyData = Attributes(xml);
  ExpectElement(xml, u"dataIntegrity");
  ExpectElement(xml, u"keyEncryptors");
  ExpectElement(xml, u"keyEncryptor");
  // The password key encryptor's element, whatever its name.
  if (!xml.Read() || xml.IsEndElement()) throw EVevoZedException(u"Invalid XML file.");
  const TAttributes passwordKey = Attributes(xml);

  TEncryptionParameters dataParameters, passwordParameters;
  auto dataKey = std::make_unique<TAgileEncryptionKey>();
  TAgileEncryptionKey key;
  const int32_t dataSaltSize = ReadAgileCipherParams(keyData, dataParameters, *dataKey);
  const int32_t passwordSaltSize = ReadAgileCipherParams(passwordKey, passwordParameters, key);
  key.SpinCount = IntAttribute(passwordKey, u"spinCount");
  // Caps the hashing rounds: a stored 100000 passes, 20000000 is refused, and 0 is allowed.
  if (key.SpinCount < 0 || key.SpinCount > MaxSpinCount) Unsupported();

  DecodeSalt(keyData, dataSaltSize, *dataKey);
  DecodeSalt(passwordKey, passwordSaltSize, key);
  TAgileEncryptionVerifier verifier;
  // Each lower bound ties an encrypted value to a known size: the hash input to the password
  // salt's length, the hash value to the hash size (e.g. 64 for SHA512), and the key value to the
  // data key's byte count.
  verifier.EncryptedVerifierHashInput = Decoded(passwordKey, u"encryptedVerifierHashInput", key.Salt.size());
  verifier.EncryptedVerifierHashValue =
      Decoded(passwordKey, u"encryptedVerifierHashValue", static_cast<size_t>(HashSizeOf(key.HashAlgorithm)));
  verifier.EncryptedKeyValue = Decoded(passwordKey, u"encryptedKeyValue", static_cast<size_t>(dataKey->KeySizeBytes));

  CheckPassword(encryption, verifier, passwordParameters, key, dataKey->KeySizeBytes);
  // Copies what verification left in the password key into the data key, so the data key carries
  // Key and PasswordBytes before CalcDataIV and DecryptStream use it.
  dataKey->Key = key.Key;
  dataKey->PasswordBytes = key.PasswordBytes;
  dataKey->CalcDataIV(0);
  return DecryptStream(std::move(file), dataParameters, std::move(dataKey));
}

}  // namespace

bool IsValidFile(TStream& stream) {
  TOle2File file(stream, true);
  return !file.NotOle2File() && file.SelectStream(InfoStream, true) && file.SelectStream(PackageStream, true);
}

std::unique_ptr<TStream> Decrypt(TStream& stream, TEncryptionData& encryption) {
  auto file = std::make_unique<TOle2File>(stream);
  file->SelectStream(InfoStream);
  const TBytes info = ReadWholeStream(*file);
  TBodyCursor version(info, TXlsErr::ExcelInvalid);
  // Fewer than 8 bytes is a damaged file (4), and this is checked before either reader looks at
  // the info.
  version.Require(VersionSize);
  const uint16_t major = version.U16();
  const uint16_t minor = version.U16();
  const uint32_t flags = version.U32();
  // E.g. version 4.2 with flags 0 goes to the standard reader, 4.2 with flags exactly 0x10 is
  // refused, and 4.3 falls through to message 54.
  if ((major == 3 || major == 4) && minor == 2) {
    if (flags == ExternalOnly) Unsupported();
    return ReadStandardEncryptionInfo(std::move(file), info, encryption);
  }
  if (major == 4 && minor == 4 && flags == AgileFlags) return ReadAgileEncryptionInfo(std::move(file), info, encryption);
  Unsupported();
}

}  // namespace moravex::EncryptedDocReader
