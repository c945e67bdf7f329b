// The decryption engine that a reader selects once it meets an encrypted workbook's
// encryption header (a BIFF8 FILEPASS record); the password holder of the open owns it.
#pragma once

#include <cstdint>
#include <span>

#include "platform/TextUtils.h"
#include "spreadsheet/core/VevoZedObject.h"

namespace moravex {

// The password every decryption path tries when the caller gives none: the one the
// spreadsheet writers use for a workbook that is encrypted only to keep it read-only.
inline constexpr u16v DefaultPassword = u"VelvetSweatshop";

class TEncryptionEngine : public TVevoZedObject {
 public:
  // True when password verifies against the encryption header the engine was made from;
  // an empty password stands for DefaultPassword. A password longer than the scheme
  // allows raises XlsMessages 53.
  virtual bool CheckHash(u16v password) = 0;
  // Decrypts a record body in place. streamOffset is the stream position of the body's
  // first byte: the schemes key each byte by where it lies in the stream, so bodies are
  // handed over in stream order.
  virtual void Decode(std::span<uint8_t> body, int64_t streamOffset) = 0;
};

}  // namespace moravex
