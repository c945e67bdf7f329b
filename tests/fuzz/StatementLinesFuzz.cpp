// A statement file's bytes split into lines piece by piece, into a list and into a line block,
// against the whole text decoded at once and split: every way must give the same lines. The
// first byte picks the code page and the size of the pieces, so that pieces of UTF-8 taken
// into the block as they are meet cuts at every place.
#include <cstdint>
#include <iterator>
#include <vector>

#include "FuzzTargets.h"
#include "platform/Encoding.h"
#include "platform/StringList.h"
#include "statement/LineBlock.h"
#include "statement/StatementLines.h"

namespace moravex::fuzz {

void StatementLinesFuzz(std::string_view bytes) {
  if (bytes.empty()) return;
  constexpr int kCodePages[] = {CP_UTF8, CP_UTF8, CP_ANSI, 932};
  const auto choice = static_cast<unsigned char>(bytes[0]);
  bytes.remove_prefix(1);
  const int codePage = kCodePages[choice % std::size(kCodePages)];
  const size_t chunk = size_t{1} + choice / std::size(kCodePages) % 64;
  TStringList whole;
  whole.SetText(DecodeText(bytes, codePage));
  TStringList list;
  DecodeLines(bytes, codePage, list, chunk);
  FuzzCheck(list.Items() == whole.Items(), "the list holds the lines of the whole text");
  TLineBlock block;
  DecodeLines(bytes, codePage, block, chunk);
  FuzzCheck(block.Lines() == whole.Items(), "the block holds the lines of the whole text");
}

}  // namespace moravex::fuzz

MORAVEX_FUZZ_TARGET(moravex::fuzz::StatementLinesFuzz)
