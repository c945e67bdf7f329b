/*
 * Finds the running executable's folder and, from it, the folder of the shipped data files.
 * TResourcesFolderScope can set a process-wide override and restores the previous one when it
 * ends. Non-empty folders returned here end in a separator.
 */
#include "app/Resources.h"

#include <QCoreApplication>

#include <system_error>
#include <utility>

namespace moravex {

namespace fs = std::filesystem;

namespace {

fs::path& Override() {
  static fs::path folder;
  return folder;
}

// Normalises the path, then appending an empty element adds the trailing separator:
// "/usr/bin/../share/moravex" becomes "/usr/share/moravex/". An empty path stays empty.
fs::path WithSeparator(const fs::path& folder) {
  if (folder.empty()) return folder;
  return folder.lexically_normal() / "";
}

}  // namespace

fs::path ExecutableFolder() {
  std::error_code ec;
  // The kernel's link names the file actually running, whatever the current folder or
  // argv[0] say.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && self.has_parent_path()) return WithSeparator(self.parent_path());
  if (QCoreApplication::instance() != nullptr) {
    const QString dir = QCoreApplication::applicationDirPath();
    if (!dir.isEmpty()) return WithSeparator(fs::path(dir.toStdString()));
  }
  return fs::path();
}

fs::path ResourcesFolder() {
  if (!Override().empty()) return Override();
  const fs::path exe = ExecutableFolder();
  if (exe.empty()) return exe;
  const fs::path installed = WithSeparator(exe / ".." / "share" / "moravex");
  std::error_code ec;
  if (fs::is_directory(installed, ec)) return installed;
  return exe;
}

fs::path ResourceFile(const fs::path& name) { return ResourcesFolder() / name; }

// std::exchange keeps the earlier override, so nested scopes unwind in reverse order; an empty
// folder switches the override off.
TResourcesFolderScope::TResourcesFolderScope(fs::path folder)
    : FPrevious(std::exchange(Override(), WithSeparator(folder))) {}

TResourcesFolderScope::~TResourcesFolderScope() { Override() = std::move(FPrevious); }

}  // namespace moravex
