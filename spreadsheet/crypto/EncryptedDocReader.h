// Encrypted workbook packages: a compound file whose "EncryptionInfo" stream describes the
// encryption (the standard variant, a binary descriptor with AES in ECB mode, or the agile
// one, an XML descriptor with AES in CBC or CFB mode) and whose "EncryptedPackage" stream
// holds the encrypted ZIP package.
//
// SHA, AES and Base64 come from the encryption factory. The program registers none, so a
// package whose descriptor passes its checks ends in the factory's message at the first
// cryptographic step.
#pragma once

#include <memory>

#include "platform/Stream.h"

namespace moravex {

class TEncryptionData;

namespace EncryptedDocReader {

// True when the stream holds a compound file with both streams. The position is left
// where the reading put it; the caller restores it.
bool IsValidFile(TStream& stream);

// The decrypted package, read from the stream (which must outlive the result) under the
// default password, else the holder's password (asking its handler first, when it has
// one). Errors: no compound file or no "EncryptionInfo": the compound file's; a version,
// flags or descriptor this program does not read: XlsMessages 54 (65 for an unknown
// standard cipher); a descriptor cut short of its fixed part: 4; no password that
// verifies: 52; without a factory its message.
std::unique_ptr<TStream> Decrypt(TStream& stream, TEncryptionData& encryption);

}  // namespace EncryptedDocReader

}  // namespace moravex
