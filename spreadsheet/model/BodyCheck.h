// The one length rule of the record decoders of fonts, cell formats and styles: a body
// shorter than the bytes a decoder reads is a damaged file and raises reader message 14
// ("Error reading record"), before any field is decoded.
#pragma once

#include <cstdint>
#include <span>

#include "spreadsheet/core/XlsMessages.h"

namespace moravex {

inline void RequireBodyBytes(std::span<const uint8_t> body, int64_t needed) {
  if (static_cast<int64_t>(body.size()) < needed) XlsMessages::ThrowException(TXlsErr::ErrorReadingRecord);
}

// Writing workbooks is not part of this program: a record asked to write itself says so
// instead of writing something incomplete.
[[noreturn]] inline void RaiseNoWriter() { XlsMessages::ThrowException(TXlsErr::InternalError); }

}  // namespace moravex
