// The floor of the XLSX road as one process: the package read whole with one fread, the ZIP
// central directory walked, every part raw-inflated with zlib into a 256 KiB buffer, and the
// worksheet parts' XML scanned with memchr for the start of each tag. No reader of the
// package can do less and still see every cell.
//
//   bench_XlsxFloor INPUT OUTPUT
//
// Writes the inflated size and the tag count to OUTPUT (so a run also writes a new file,
// as the other programs do) and prints them.
#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

#include "WholeFile.h"
#include "XlsxSheetPart.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_XlsxFloor INPUT OUTPUT\n");
    return 2;
  }
  moravex::bench::TWholeFile file;
  if (!moravex::bench::ReadWholeFile(argv[1], file)) return 1;
  const std::string_view zip(file.Data.get(), file.Size);
  uint64_t inflated = 0, tags = 0;
  try {
    std::vector<char> chunk(256 * 1024);
    for (const moravex::bench::TZipPart& part : moravex::bench::AllParts(zip)) {
      const bool sheet = moravex::bench::IsSheetPart(part);
      inflated += moravex::bench::InflatePart(part, chunk, [&](std::string_view bytes) {
        if (sheet) tags += moravex::bench::CountTags(bytes);
      });
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return 1;
  std::fprintf(out, "%llu %llu\n", static_cast<unsigned long long>(inflated), static_cast<unsigned long long>(tags));
  std::fclose(out);
  std::printf("%llu %llu\n", static_cast<unsigned long long>(inflated), static_cast<unsigned long long>(tags));
  return tags > 0 ? 0 : 1;
}
