// Where the data files that ship with the program stand (the bank directory, the version
// suffix "origin.txt"): an installed program keeps them in <prefix>/share/moravex/ next to
// <prefix>/bin/; a program run from its build folder finds them beside itself.
#pragma once

#include <filesystem>

namespace moravex {

// The folder of the running executable, with a trailing separator; empty when it cannot be
// found.
std::filesystem::path ExecutableFolder();

// The resources folder, with a trailing separator: the one a test installed, else
// <executable folder>/../share/moravex/ when that folder exists, else the executable's own
// folder.
std::filesystem::path ResourcesFolder();

// The file of that name in the resources folder.
std::filesystem::path ResourceFile(const std::filesystem::path& name);

// Makes ResourcesFolder() answer folder for the life of the scope (tests), then restores
// the previous answer.
class TResourcesFolderScope {
 public:
  explicit TResourcesFolderScope(std::filesystem::path folder);
  ~TResourcesFolderScope();
  TResourcesFolderScope(const TResourcesFolderScope&) = delete;
  TResourcesFolderScope& operator=(const TResourcesFolderScope&) = delete;

 private:
  std::filesystem::path FPrevious;
};

}  // namespace moravex
