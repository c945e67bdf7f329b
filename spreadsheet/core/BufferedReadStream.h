// A pass-through wrapper over a stream that a reader is handed: it answers the size and
// position questions itself, so readers that ask for the position before every read do
// not touch the underlying stream for it. It buffers no data.
#pragma once

#include <cstdint>

#include "platform/Stream.h"

namespace moravex {

class TBufferedReadStream : public TStream {
 public:
  // The stream stays its maker's and must outlive the wrapper. Its position and size are
  // taken once, here.
  explicit TBufferedReadStream(TStream& stream);

  // Passed on; the position advances by the bytes actually moved.
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  // A seek of 0 from the current position answers from memory; any other is passed on.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  // The size at creation; the underlying stream is not asked again.
  int64_t Size() override { return FSize; }

 private:
  TStream& FStream;
  int64_t FSize;
  int64_t FPosition;
};

}  // namespace moravex
