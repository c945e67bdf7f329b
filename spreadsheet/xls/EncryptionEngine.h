// The decryption engine that a reader selects once it meets an encrypted workbook's
// encryption header; the password holder of the open owns it.
#pragma once

namespace moravex {

class TEncryptionEngine {
 public:
  virtual ~TEncryptionEngine() = default;
};

}  // namespace moravex
