#include "spreadsheet/core/FutureStorage.h"

#include <algorithm>

namespace moravex {

void TFutureStorageRecord::Append(std::string_view bytes) {
  FSize += bytes.size();
  while (!bytes.empty()) {
    if (FBlocks.empty() || FBlocks.back().size() == FBlockRoom) {
      // A block's room is fixed when it is made (a string's capacity may exceed what was
      // asked for), so that appending never makes the string move its bytes.
      FBlockRoom = FBlocks.empty() ? FirstBlockSize : std::min(2 * FBlockRoom, BlockSize);
      FBlocks.emplace_back().reserve(FBlockRoom);
    }
    std::string& last = FBlocks.back();
    const size_t take = std::min(bytes.size(), FBlockRoom - last.size());
    last.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
  }
}

void TFutureStorageRecord::Finish(std::string_view head) {
  if (!FBlocks.empty()) FBlocks.back().shrink_to_fit();
  FBlocks.emplace(FBlocks.begin(), head);
  FSize += head.size();
}

void TFutureStorageRecord::Clear() {
  std::vector<std::string>().swap(FBlocks);
  FBlockRoom = 0;
  FSize = 0;
}

std::string TFutureStorageRecord::Text() const {
  std::string text;
  text.reserve(FSize);
  for (const std::string& block : FBlocks) text += block;
  return text;
}

}  // namespace moravex
