// Private folders and environment for tests that touch the file system or read the XDG
// variables: each test works in a fresh folder of its own, removed again when the test ends,
// and leaves the environment as it found it, so that neither the user's files nor another
// test's are ever seen.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace moravex::testing {

// A fresh empty folder in the system's temporary folder, named "<prefix>-XXXXXX"; an empty
// path when none could be made (the caller fails the test).
inline std::filesystem::path MakeTempFolder(const std::string& prefix) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  return mkdtemp(tmpl.data()) != nullptr ? std::filesystem::path(tmpl) : std::filesystem::path();
}

// A fresh folder of MakeTempFolder that is removed with everything in it when the object
// goes. Throws std::runtime_error when no folder could be made, so no test ever writes into
// the current folder by mistake.
class TTempFolder {
 public:
  explicit TTempFolder(const std::string& prefix = "moravex-test") : FPath(MakeTempFolder(prefix)) {
    if (FPath.empty()) throw std::runtime_error("cannot make a temporary folder for " + prefix);
  }
  ~TTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return FPath / name; }

 private:
  std::filesystem::path FPath;
};

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary);
  f << bytes;
}

// Remembers environment variables (set or not) so that a test may change them freely.
class TSavedEnvironment {
 public:
  void Save(const char* name) {
    const char* v = getenv(name);
    FSaved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  // Puts every remembered variable back as it was.
  void Restore() {
    for (auto& [name, value] : FSaved)
      value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    FSaved.clear();
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};

}  // namespace moravex::testing
