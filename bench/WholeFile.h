// A file read whole with one fread into a buffer left uninitialised, as the floors read
// their input: the least any reader of the file can do.
#pragma once

#include <cstdio>
#include <memory>

namespace moravex::bench {

struct TWholeFile {
  std::unique_ptr<char[]> Data;
  size_t Size = 0;
};

// False when the file cannot be opened, is empty or does not read whole.
inline bool ReadWholeFile(const char* path, TWholeFile& file) {
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) return false;
  long length = -1;
  if (std::fseek(in, 0, SEEK_END) == 0) length = std::ftell(in);
  bool read = length > 0 && std::fseek(in, 0, SEEK_SET) == 0;
  if (read) {
    file.Size = static_cast<size_t>(length);
    file.Data.reset(new char[file.Size]);
    read = std::fread(file.Data.get(), 1, file.Size, in) == file.Size;
  }
  std::fclose(in);
  return read;
}

}  // namespace moravex::bench
