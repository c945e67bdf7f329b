// A statement file's bytes split into lines piece by piece, into a list and into a line block,
// against the whole text decoded at once and split: every way must give the same lines. The
// first byte picks the code page and the size of the pieces, so that pieces of UTF-8 taken
// into the block as they are meet cuts at every place. The same bytes read from a file in
// pieces give the lines of the whole file read in the code page its bytes are read in, and so do
// UTF-8 bytes handed over in pieces.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <iterator>
#include <vector>

#include "FuzzTargets.h"
#include "platform/Encoding.h"
#include "platform/File.h"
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
  // UTF-8 handed over in pieces, as a sheet's text is saved into the window's lines.
  size_t markLength = 0;
  const int marked = DetectBom(bytes, markLength);
  if (codePage == CP_UTF8 && (marked == 0 || marked == CP_UTF8)) {
    TUtf8LineFeed feed;
    for (size_t at = 0; at < bytes.size(); at += chunk) feed.Take(bytes.substr(at, chunk));
    FuzzCheck(feed.Finish().Lines() == block.Lines(), "UTF-8 fed in pieces gives the lines of the whole text");
  }

  // A file in memory of its own, read through its descriptor's name.
  const int fd = memfd_create("statement", 0);
  if (fd < 0) return;
  const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (written) {
    TLineBlock wholeRead, read;
    DecodeLines(bytes, ReadingCodePage(bytes, codePage), wholeRead);
    TFileReader file("/proc/self/fd/" + std::to_string(fd));
    DecodeFileLines(file, codePage, read, chunk);
    FuzzCheck(read.Lines() == wholeRead.Lines(), "a file read in pieces gives the lines of the whole read");
  }
  ::close(fd);
}

}  // namespace moravex::fuzz

MORAVEX_FUZZ_TARGET(moravex::fuzz::StatementLinesFuzz)
