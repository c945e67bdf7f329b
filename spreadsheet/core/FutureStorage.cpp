#include "spreadsheet/core/FutureStorage.h"

#include <algorithm>

namespace moravex {

void TFutureStorageRecord::Append(std::string_view bytes) {
  FSize += bytes.size();
  if (FBlocks.empty()) FBlocks.emplace_back();
  while (!bytes.empty()) {
    std::string& last = FBlocks.back();
    if (last.size() == last.capacity()) {
      // The first block grows by doubling, so a small element holds about its size; past
      // half a block the element is large, and takes whole blocks made at their size (a
      // string asked for room under twice what it has takes twice anyway).
      if (FBlocks.size() == 1 && last.capacity() < BlockSize / 2) {
        last.reserve(2 * last.capacity());
      } else {
        FBlocks.emplace_back();
        FBlocks.back().reserve(BlockSize);
      }
      continue;
    }
    const size_t take = std::min(bytes.size(), last.capacity() - last.size());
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
  FSize = 0;
}

std::string TFutureStorageRecord::Text() const {
  std::string text;
  text.reserve(FSize);
  for (const std::string& block : FBlocks) text += block;
  return text;
}

}  // namespace moravex
