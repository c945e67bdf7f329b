// The short read that the binary readers use for a run of bytes from a stream.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Errors.h"
#include "platform/Stream.h"
#include "spreadsheet/core/ByteArray.h"

namespace moravex {

// A read that found the stream already at its end. It is an EReadError, so callers that
// catch short transfers catch it, but its text says how many bytes were missing (core
// message 100, "End of stream reached with {0} bytes left to read").
class EEndOfStreamReadError : public EReadError {
 public:
  explicit EEndOfStreamReadError(int64_t missing);
  const char* what() const noexcept override { return FText.c_str(); }

 private:
  std::string FText;
};

namespace Sh {

// Reads count bytes of stream into data from offset on and returns how many arrived.
// A count of 0 reads nothing. The whole of offset..offset+count must lie inside data, else
// ERangeError, before anything is read. With readAll every byte must arrive
// (TStreamAux::ReadAll, EReadError otherwise); without it one read is made, and a short
// read is accepted as long as it delivers at least one byte, else EEndOfStreamReadError.
int64_t Read(TStream& stream, TBytes& data, int64_t offset, int64_t count, bool readAll = true);

}  // namespace Sh
}  // namespace moravex
