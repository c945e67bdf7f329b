// Puts a stream back where an opener found it, however the opener leaves: each opener of
// automatic detection that declines leaves the stream where the open began.
#pragma once

#include <cstdint>

#include "platform/Stream.h"

namespace moravex {

class TPositionKeeper {
 public:
  explicit TPositionKeeper(TStream& stream) : FStream(stream), FStart(stream.Position()) {}
  ~TPositionKeeper() {
    try {
      FStream.SetPosition(FStart);
    } catch (...) {
      // A stream that cannot seek back fails the next opener's own reads instead.
    }
  }
  TPositionKeeper(const TPositionKeeper&) = delete;
  TPositionKeeper& operator=(const TPositionKeeper&) = delete;

 private:
  TStream& FStream;
  int64_t FStart;
};

}  // namespace moravex
