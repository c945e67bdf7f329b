// The FILEPASS record of an encrypted binary workbook from outside: the engine it names is
// made and its password checked, then record bodies after it are decoded, as the loader
// hands them over. The CryptoAPI engine needs SHA-1 from an encryption factory: a stand-in
// made of the program's MD5 is registered for the inputs that ask for it, so that its key
// derivation and decoding run too. Damaged records may only fail with the readers' errors.
//
// Input: a flag byte (bit 0: register the stand-in factory; bit 1: try "secret" instead of
// the default password), the FILEPASS body's length (16 bits), the body, then record
// bodies, each its 16-bit length and bytes, laid out in the stream one after another with
// 4-byte headers between them (a length with its top bit set leaves a gap of that many
// bytes, as a move to a later sheet does).
#include <memory>
#include <string>

#include "FuzzTargets.h"
#include "platform/Errors.h"
#include "spreadsheet/core/VevoZedException.h"
#include "spreadsheet/crypto/EncryptionData.h"
#include "spreadsheet/crypto/EncryptionFactory.h"
#include "spreadsheet/crypto/FilePassRecord.h"
#include "spreadsheet/crypto/Md5.h"

namespace moravex::fuzz {

namespace {

class TMd5StandIn final : public THasher {
 public:
  explicit TMd5StandIn(int32_t bits) : FBits(bits) {}
  int32_t HashSizeBits() const override { return FBits; }
  TBytes Hash(std::span<const uint8_t> a, std::span<const uint8_t> b) override {
    const TMd5Digest d = TMd5Stream::Hash(a, b);
    TBytes out;
    while (out.size() < static_cast<size_t>(FBits / 8)) out.insert(out.end(), d.begin(), d.end());
    out.resize(static_cast<size_t>(FBits / 8));
    return out;
  }

 private:
  int32_t FBits;
};

class TStandInFactory final : public TEncryptionFactory {
 public:
  std::unique_ptr<THasher> CreateHasher(int32_t bits) override { return std::make_unique<TMd5StandIn>(bits); }
  std::unique_ptr<TCipherEngine> CreateCipherEngine() override { return nullptr; }
  TBytes Base64Decode(u16v) override { return {}; }
};

struct TFactoryScope {
  explicit TFactoryScope(bool on) {
    if (on) SetEncryptionFactory(std::make_unique<TStandInFactory>());
  }
  ~TFactoryScope() { TEncryptionFactory::ReleaseFactory(); }
};

uint16_t Take16(std::string_view& bytes) {
  if (bytes.size() < 2) {
    bytes = {};
    return 0;
  }
  const auto v = static_cast<uint16_t>(uint8_t(bytes[0]) | uint8_t(bytes[1]) << 8);
  bytes.remove_prefix(2);
  return v;
}

void DecodeRecords(TEncryptionEngine& engine, std::string_view bytes) {
  int64_t offset = 4;
  for (int records = 0; !bytes.empty() && records < 64; ++records) {
    const uint16_t length = Take16(bytes);
    if (length & 0x8000) {
      offset += length & 0x7FFF;
      continue;
    }
    const size_t n = std::min<size_t>(length, bytes.size());
    TBytes body(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n));
    bytes.remove_prefix(n);
    engine.Decode(body, offset);
    offset += static_cast<int64_t>(n) + 4;
  }
}

}  // namespace

void FilePassFuzz(std::string_view bytes) {
  if (bytes.empty()) return;
  const auto flags = static_cast<uint8_t>(bytes[0]);
  bytes.remove_prefix(1);
  const uint16_t size = Take16(bytes);
  const std::string_view body = bytes.substr(0, size);
  bytes.remove_prefix(body.size());
  TFactoryScope factory(flags & 1);
  TProtection settings(nullptr);
  if (flags & 2) settings.Set_OpenPassword(u"secret");
  TEncryptionData data(&settings);
  try {
    ApplyFilePass(&data, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
    FuzzCheck(data.Engine() != nullptr, "a FILEPASS that verifies leaves an engine");
  } catch (const EVevoZedException&) {
    // The readers' errors (damaged, unsupported, wrong password) and the factory's message.
    return;
  } catch (const ERangeError&) {
    return;
  }
  DecodeRecords(*data.Engine(), bytes);
}

}  // namespace moravex::fuzz

MORAVEX_FUZZ_TARGET(moravex::fuzz::FilePassFuzz)
