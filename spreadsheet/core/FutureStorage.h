// An element of a workbook package kept as raw XML only so that a writer could put it back:
// reading and the export never look at it. This program has no workbook writer, so such an
// element costs memory and nothing else; it is held as it was read, once: the part's bytes,
// UTF-8 when the part is, not checked or mended on the way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace moravex {

class TFutureStorageRecord {
 public:
  // The content grows in blocks, each made at its size and filled once: the first holds
  // FirstBlockSize bytes, each next one twice its predecessor, up to BlockSize. A small
  // element so holds about its size, and keeping a large one copies each of its bytes once
  // and never moves what is held to make room, as one growing string would (with up to
  // twice its size held at a doubling).
  static constexpr size_t FirstBlockSize = 256;
  static constexpr size_t BlockSize = size_t(64) << 10;

  // Appends bytes of the element's text, as they stand in the part.
  void Append(std::string_view bytes);
  // Completes the text: puts head before what was appended (the start tag, which can only be
  // written once the content has shown which namespace declarations it needs) and gives back
  // the room the last block did not fill, which copies that block alone, once.
  void Finish(std::string_view head);
  // Forgets the text and frees its blocks.
  void Clear();

  // The text's size in bytes.
  size_t Size() const { return FSize; }
  bool Empty() const { return FSize == 0; }
  // The whole text, put together on request (the blocks are its pieces in order): the
  // bytes as they were given, UTF-8 where they were.
  std::string Text() const;

 private:
  std::vector<std::string> FBlocks;
  size_t FBlockRoom = 0;  // the bytes the last block was made for
  size_t FSize = 0;
};

}  // namespace moravex
