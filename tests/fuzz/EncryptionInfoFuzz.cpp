// The "EncryptionInfo" stream of an encrypted workbook package from outside: the bytes
// become that stream of a small, sound compound file beside an "EncryptedPackage", and the
// package reader reads the standard or agile descriptor, with no encryption factory, as
// the program runs. Damaged descriptors may only fail with the readers' errors, the XML
// reader's, a number conversion's or the factory's message.
#include <string>

#include "FuzzTargets.h"
#include "platform/Errors.h"
#include "platform/Stream.h"
#include "spreadsheet/core/VevoZedException.h"
#include "spreadsheet/crypto/EncryptedDocReader.h"
#include "spreadsheet/crypto/EncryptionData.h"
#include "spreadsheet/xls/ole2/Ole2Builder.h"

namespace moravex::fuzz {

void EncryptionInfoFuzz(std::string_view bytes) {
  testing::TOle2Builder container;
  container.AddStream(u"EncryptionInfo", std::string(bytes));
  container.AddStream(u"EncryptedPackage", std::string(4200, '\x5A'));
  TMemoryStream input(container.Build());
  try {
    FuzzCheck(EncryptedDocReader::IsValidFile(input), "the container holds both streams");
    input.SetPosition(0);
    TEncryptionData data(nullptr);
    EncryptedDocReader::Decrypt(input, data);
    FuzzCheck(false, "no descriptor decrypts without an encryption factory");
  } catch (const EVevoZedException&) {
  } catch (const EConvertError&) {
  } catch (const ERangeError&) {
  }
}

}  // namespace moravex::fuzz

MORAVEX_FUZZ_TARGET(moravex::fuzz::EncryptionInfoFuzz)
