// The texts a deterministic transaction reference is hashed over. Finance programs keep these
// references to spot lines already imported, so the bytes hashed must never change.
#pragma once

#include <cstdint>

#include "platform/TextUtils.h"
#include "statement/OFXRecordText.h"

namespace moravex::ofx_text {

// FNV-1a continued over the UTF-8 of s; a unit below U+0080 is its own byte.
uint32_t Fnv1aAppend(uint32_t h, u16v s);
// FNV-1a continued over the name the reference's hash takes: its first 30 units upper-cased.
uint32_t Fnv1aAppendName(uint32_t h, u16v Name);
// The same for a name kept a byte a unit (each a unit below U+0100).
uint32_t Fnv1aAppendName(uint32_t h, bytesv Name);

}  // namespace moravex::ofx_text
