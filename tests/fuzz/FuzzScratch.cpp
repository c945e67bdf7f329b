// The scratch folder of the fuzz targets (see FuzzTargets.h).
#include <fstream>

#include "FuzzTargets.h"
#include "TestFolders.h"

namespace moravex::fuzz {

std::filesystem::path ScratchFile(const std::string& name, std::string_view bytes) {
  // One folder for the whole run: a fuzzer calls this a million times.
  static const testing::TTempFolder folder("moravex-fuzz");
  const std::filesystem::path path = folder / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  FuzzCheck(static_cast<bool>(out), "the scratch file could be written");
  return path;
}

}  // namespace moravex::fuzz
