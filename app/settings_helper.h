// The user's settings: one INI file per user, every value in section "main", each change
// written to disk at once so that nothing is lost when the program ends abnormally.
//
// This unit does not use Qt; the window shows its failures through the handler below.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "platform/StringList.h"
#include "platform/TextUtils.h"

namespace moravex {

class TStorage {
 public:
  // Receives the text of the first failure to create the settings folder, read the file or
  // write it.
  using TFailureHandler = std::function<void(const u16& message)>;

  TStorage() = default;
  // Writes unsaved changes (errors are swallowed: the program is ending) and releases the
  // file. The failure handler is not called from here.
  ~TStorage();
  TStorage(const TStorage&) = delete;
  TStorage& operator=(const TStorage&) = delete;

  // Releases a file already assigned (writing it first when it holds unsaved changes),
  // loads the named file into memory and writes it at once, which creates it when it does
  // not exist. A file that exists but cannot be read is never overwritten: the store then
  // keeps its values in memory only. Every file written holds at least the header of
  // section "main", so the file is never zero bytes, even before the first setting.
  void AssignFile(const std::filesystem::path& fileName);

  // The value of key in "main"; def when the key is absent, its text does not parse, or no
  // file is assigned. Reading never touches the disk.
  u16 ReadString(u16v key, u16v def) const;
  int32_t ReadInteger(u16v key, int32_t def) const;
  // Any integer; non-zero is true.
  bool ReadBoolean(u16v key, bool def) const;
  double ReadFloat(u16v key, double def) const;
  TDateTime ReadDate(u16v key, TDateTime def) const;

  // Set key in "main" and write the file at once; nothing happens when no file is assigned.
  void WriteString(u16v key, u16v value);
  void WriteInteger(u16v key, int32_t value);
  void WriteBoolean(u16v key, bool value);  // "1" or "0"
  // Written with "." whatever the locale. Throws std::invalid_argument for a value that is
  // not finite.
  void WriteFloat(u16v key, double value);
  // The date part only, as "yyyy-mm-dd". Throws std::invalid_argument outside years 1-9999.
  void WriteDate(u16v key, TDateTime value);

  // Clears list and adds the stored items 0 .. count-1 of section "main_" + key, skipping
  // empty ones. With no file the list is left unchanged.
  void ReadStringList(u16v key, TStringList& list) const;
  // An empty list deletes key from "main"; otherwise key gets the count and section
  // "main_" + key is rewritten with the items under 0, 1, 2 ...
  void WriteStringList(u16v key, const TStringList& list);

  void DeleteValue(u16v key);
  bool ValueStored(u16v key) const;

  // Writes the file when one is assigned.
  void Flush();
  // Reads the file again from disk, picking up changes made by another program. When
  // changes of ours are still unsaved it first tries to write them, and when that fails it
  // keeps the memory copy rather than lose them.
  void Reload();

  // The assigned path (empty when none) and its folder with a trailing separator.
  const std::filesystem::path& FileName() const { return FIniFileName; }
  std::filesystem::path StorageFolder() const;

  // A store that cannot reach its file keeps working in memory and reports the first
  // failure once: to the handler when one is set, else to the next handler that is set.
  void SetOnFailure(TFailureHandler handler);
  bool Failed() const { return FFailed; }
  const u16& FailureMessage() const { return FFailureMessage; }

 private:
  friend void InitStorage(u16v productName);

  void Assign(const std::filesystem::path& fileName, const u16& setupFailure);
  void Changed();
  bool Save();  // true when the file was written
  void Fail(const u16& message);

  std::filesystem::path FIniFileName;
  bool FAssigned = false;
  TIniFile FIni;
  bool FDirty = false;     // memory holds changes the file does not
  bool FReadable = true;   // false: the file exists but could not be read, so never write it
  bool FFailed = false;
  bool FFailureReported = false;
  u16 FFailureMessage;
  TFailureHandler FOnFailure;
};

// The product's store and the maker-wide store ("zentrovar.ini", which the converter
// itself never reads or writes a key of); each is made on first call, without a file.
TStorage& Storage();
TStorage& ZentrovarStorage();

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config, with a trailing separator.
std::filesystem::path UserConfigFolder();

// Finds the folders and assigns the files of both stores. The product file is
// productName + ".ini" directly in the configuration folder when it already stands there,
// else in its "Zentrovar" folder (created when missing); "zentrovar.ini" follows the same
// rule on its own. Failures do not raise: each store reports them (see SetOnFailure).
void InitStorage(u16v productName);

}  // namespace moravex
