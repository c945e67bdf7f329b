// A memory stream that hands out at most a chunk of bytes per read, as a decompressing
// stream does in the middle of its data: readers must gather a run from several reads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/Stream.h"

namespace moravex::testing {

class TChunkedStream : public TMemoryStream {
 public:
  TChunkedStream(std::string_view bytes, int64_t chunk) : TMemoryStream(bytes), FChunk(chunk) {}
  int64_t Read(void* buffer, int64_t count) override {
    return TMemoryStream::Read(buffer, std::min(count, FChunk));
  }

 private:
  int64_t FChunk;
};

}  // namespace moravex::testing
