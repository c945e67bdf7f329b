// A small INI file held in memory and written back as a whole.
//
// Sections and keys are matched without regard to case (simple Unicode case folding, the
// same for every locale); their spelling is kept as first written. Values are text.
//
// Reading is tolerant: lines that are neither a section header, a comment nor a
// "key=value" line are skipped, and so are keys under a damaged header (a "[" line without
// "]") or before the first header. The first of two equal keys in a section wins. A value
// that starts and ends with a double quote is unquoted and its backslash escapes undone;
// writing quotes exactly the values that would not survive a plain line (line breaks and
// other control characters, blanks at either end, a leading quote), so every value reads
// back as it was written.
//
// Files are UTF-8 (a byte-order mark is honoured when reading; bytes that are not valid
// UTF-8 are read as windows-1252, as a file edited with an older editor would be) and are
// saved atomically: a failed save leaves the previous file in place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/TextUtils.h"

namespace moravex {

class TIniFile {
 public:
  // A settings file is a few kilobytes; anything far larger is not one, and reading it
  // whole would only waste memory.
  static constexpr std::uintmax_t MaxFileBytes = 16u * 1024u * 1024u;

  TIniFile() = default;

  // Replaces the content with the parsed text.
  void SetText(u16v text);
  // The content as file text: "[section]" then "key=value" lines, "\n" line ends, a blank
  // line between sections.
  u16 Text() const;

  // Replaces the content with the file's. A file that does not exist gives an empty
  // content. Throws EFileError when the path is not a regular file, is larger than
  // MaxFileBytes, or cannot be read; the content is then left unchanged.
  void LoadFromFile(const std::filesystem::path& path);
  // Writes Text() as UTF-8 through WriteFileAtomic; throws EFileError on failure. A path
  // that is a symbolic link to an existing file writes that file and keeps the link.
  void SaveToFile(const std::filesystem::path& path) const;

  void Clear();

  bool SectionExists(u16v section) const;
  bool ValueExists(u16v section, u16v key) const;
  // The value of key in section, or def when either is absent.
  u16 ReadString(u16v section, u16v key, u16v def) const;
  // Sets the value, adding the section and key at the end when absent. Throws
  // std::invalid_argument for a key that cannot be written as a line (empty, holding "="
  // or a control character, blanks at either end, or starting with "[", ";" or "#") or a
  // section name holding a control character or blanks at either end.
  void WriteString(u16v section, u16v key, u16v value);
  // Adds section, empty, at the end when absent (its header is written even without
  // keys). Throws std::invalid_argument for a name WriteString refuses.
  void EnsureSection(u16v section);
  void DeleteKey(u16v section, u16v key);
  void EraseSection(u16v section);

  // Section names and the keys of one section, in file order.
  std::vector<u16> Sections() const;
  std::vector<u16> Keys(u16v section) const;

 private:
  struct TSection {
    u16 Name;
    std::vector<std::pair<u16, u16>> Entries;     // key, value
    std::unordered_map<u16, size_t> Index;        // folded key -> position in Entries
  };

  const TSection* FindSection(u16v section) const;
  TSection* FindSection(u16v section);
  TSection& AddSection(u16v section);
  void ReindexSections();

  std::vector<TSection> FSections;
  std::unordered_map<u16, size_t> FIndex;  // folded section name -> position in FSections
};

}  // namespace moravex
