#include "spreadsheet/xlsx/xml/ShRead.h"

#include "spreadsheet/core/VadMessages.h"

namespace moravex {

EEndOfStreamReadError::EEndOfStreamReadError(int64_t missing)
    : FText(Utf16ToUtf8(TVadMessages::GetString(TVadErr::EndOfStream, missing))) {}

namespace Sh {

int64_t Read(TStream& stream, TBytes& data, int64_t offset, int64_t count, bool readAll) {
  if (count == 0) return 0;
  // The whole run, not only its start, must fit: a count past the array's end would
  // otherwise have the stream write beyond it.
  CheckByteRange(offset, count, static_cast<int64_t>(data.size()));
  uint8_t* target = data.data() + offset;
  if (readAll) {
    TStreamAux::ReadAll(stream, target, count);
    return count;
  }
  int64_t got = stream.Read(target, count);
  if (got <= 0) throw EEndOfStreamReadError(count);
  return got;
}

}  // namespace Sh
}  // namespace moravex
