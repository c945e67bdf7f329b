/*
 * Size and Seek(0, soCurrent) answer from fields, and the position keeps step by adding what each
 * read or write actually moved.
 */
#include "spreadsheet/core/BufferedReadStream.h"

namespace moravex {

TBufferedReadStream::TBufferedReadStream(TStream& stream)
    : FStream(stream), FSize(stream.Size()), FPosition(stream.Position()) {}

// Near the end of the stream, n can be less than count.
int64_t TBufferedReadStream::Read(void* buffer, int64_t count) {
  const int64_t n = FStream.Read(buffer, count);
  FPosition += n;
  return n;
}

int64_t TBufferedReadStream::Write(const void* buffer, int64_t count) {
  const int64_t n = FStream.Write(buffer, count);
  FPosition += n;  // the underlying stream moved; the remembered position must follow it
  return n;
}

int64_t TBufferedReadStream::Seek(int64_t offset, TSeekOrigin origin) {
  if (offset == 0 && origin == TSeekOrigin::soCurrent) return FPosition;
  // Any real seek takes the position the underlying stream reports.
  FPosition = FStream.Seek(offset, origin);
  return FPosition;
}

}  // namespace moravex
