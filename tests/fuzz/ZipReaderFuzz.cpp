// A ZIP archive from outside: its directory listed, every entry opened by name and read to
// its end in uneven pieces, with a seek back and forth in between. Damaged archives may
// only fail with the reader's own errors, never crash, hang or inflate beyond its limits.
#include <algorithm>
#include <array>
#include <string>

#include "FuzzTargets.h"
#include "platform/Stream.h"
#include "spreadsheet/core/VevoZedException.h"
#include "spreadsheet/xlsx/zip/ZipReader.h"

namespace moravex::fuzz {

namespace {

void ReadEntry(TStream& s) {
  std::array<uint8_t, 1500> buf{};
  const int64_t size = s.Size();
  int64_t pos = 0, step = 0;
  for (int64_t n; (n = s.Read(buf.data(), 500 + (step++ % 3) * 500)) > 0;) {
    pos += n;
    FuzzCheck(pos <= size, "an entry never yields more than its size");
    if (step == 2) {
      // Back to the start and forward again, as the parser may ask.
      s.Seek(0, TSeekOrigin::soBeginning);
      s.Seek(pos, TSeekOrigin::soBeginning);
    }
  }
}

}  // namespace

void ZipReaderFuzz(std::string_view bytes) {
  TMemoryStream input(bytes);
  TZippyReader zip(true);
  try {
    if (!zip.TryOpen(input)) return;
  } catch (const ERangeError&) {
    return;
  }
  for (const auto& f : zip.Files()) {
    try {
      FuzzCheck(zip.FileExists(f->FileName), "every listed entry is found by its name");
      auto s = zip.GetFile(f->FileName);
      ReadEntry(*s);
    } catch (const EVevoZedException&) {
      // Bad local headers, methods, sizes, deflate data and limits all raise this family.
    }
  }
}

}  // namespace moravex::fuzz

MORAVEX_FUZZ_TARGET(moravex::fuzz::ZipReaderFuzz)
