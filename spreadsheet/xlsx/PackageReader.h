// The package reader: opens the parts of a workbook package held in a ZIP archive by their
// part names, tells each part's content type from "[Content_Types].xml", and reads the
// relationships of the package and of each part. Targets are handed out as written;
// resolving one against its source part is the caller's work.
//
// Content types are read at the first part opened; each part's relationships at their
// first use, then kept until the reader is freed. Errors are EVevoZedException:
// "Invalid file." for a content-type or relationship part of the wrong shape (one that
// ends before its closing tag included), "File doesn't have a valid content-type" for a
// part that no entry covers, the dictionary's "Key not found in uDictionary" and
// "Duplicated key in uDictionary" for missing parts, ids and repeated keys; the ZIP and
// XML readers' errors pass through.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/Stream.h"
#include "platform/TextUtils.h"
#include "spreadsheet/core/BufferedReadStream.h"
#include "spreadsheet/core/StringComparers.h"
#include "spreadsheet/core/UDictionary.h"
#include "spreadsheet/xlsx/zip/ZipReader.h"

namespace moravex {

struct TRelationship {
  enum class TTargetMode { Internal, External };
  u16 Id;
  u16 Target;                                      // as written: not resolved, not unescaped
  u16 Type;                                        // compared exactly
  TTargetMode TargetMode = TTargetMode::Internal;  // External only for exactly "External"
};

// The relationships of one part in the order of its relationship part, found by Id
// (compared exactly).
class TRelationships {
 public:
  // A repeated Id raises "Duplicated key in uDictionary".
  void Add(TRelationship r);
  // A missing Id raises "Key not found in uDictionary".
  const TRelationship& Get(u16v id) const { return FItems[size_t(FById.GetItem(u16(id)))]; }
  bool Contains(u16v id) const { return FById.ContainsKey(u16(id)); }
  const std::vector<TRelationship>& Items() const { return FItems; }
  std::vector<TRelationship> ByType(u16v type) const;
  // Sorted by Id with ordinal comparison: rId1, rId10, rId2.
  std::vector<TRelationship> SortedById() const;

 private:
  std::vector<TRelationship> FItems;
  TuDictionary<u16, int32_t> FById{&StringComparer::InvariantCulture()};
};

// Content types by file-name extension (defaults) and by part name (overrides), both
// without regard to case.
class TContentTypes {
 public:
  // Reads "[Content_Types].xml" from stream.
  void ReadContentTypes(TStream& stream);
  // The override for the absolute part name, else the default for its extension, else
  // "File doesn't have a valid content-type".
  u16 GetContentType(u16v partName) const;

 private:
  TuDictionary<u16, u16> FDefaults{&StringComparer::OrdinalIgnoreCase()};
  TuDictionary<u16, u16> FOverrides{&StringComparer::OrdinalIgnoreCase()};
};

// One opened part: its name, content type and stream, and its relationships (which belong
// to the package reader's cache and must not outlive it).
class TPackagePartReader {
 public:
  TPackagePartReader(u16 partName, u16 contentType, std::unique_ptr<TStream> stream,
                     const TRelationships& rels)
      : FPartName(std::move(partName)),
        FContentType(std::move(contentType)),
        FStream(std::move(stream)),
        FRels(rels) {}
  const u16& PartName() const { return FPartName; }
  const u16& ContentType() const { return FContentType; }
  TStream& GetStream() { return *FStream; }
  const TRelationships& Relations() const { return FRels; }
  const TRelationship& GetRelationship(u16v id) const { return FRels.Get(id); }
  std::vector<TRelationship> GetRelationshipsByType(u16v type) const { return FRels.ByType(type); }
  std::vector<TRelationship> GetAllRelations() const { return FRels.SortedById(); }

 private:
  u16 FPartName;
  u16 FContentType;
  std::unique_ptr<TStream> FStream;
  const TRelationships& FRels;
};

class TPackageReader {
 public:
  // Opens the archive in stream (the ZIP reader's errors, "Invalid zip file." among them).
  // The stream stays the caller's and must outlive the reader.
  explicit TPackageReader(TStream& stream);
  TPackageReader(const TPackageReader&) = delete;
  TPackageReader& operator=(const TPackageReader&) = delete;

  bool PartExists(u16v partName) const { return FZip.FileExists(Uri2ZipFileName(partName)); }
  // A new reader of the part, its content type and relationships attached. A missing part
  // raises "Key not found in uDictionary"; callers test PartExists first.
  std::unique_ptr<TPackagePartReader> GetPart(u16v partName);
  u16 GetContentType(u16v partName);
  // The relationships of a part ("" for the package), read on first use and cached under
  // the name exactly as given. A part without a relationship part has none.
  const TRelationships& GetRelations(u16v sourcePartName);
  const TRelationship& GetRelationship(u16v sourcePartName, u16v id) {
    return GetRelations(sourcePartName).Get(id);
  }
  std::vector<TRelationship> GetRelationshipsByType(u16v sourcePartName, u16v type) {
    return GetRelations(sourcePartName).ByType(type);
  }
  // The target of the package's first relationship of that type, made absolute; "" when none.
  u16 GetRelationshipByType(u16v type);

  // Part-name helpers.
  static u16 Uri2ZipFileName(u16v partName);  // drops one leading "/"
  static u16 MakeAbsolute(u16v name);         // "/" in front when missing ("" gives "/")
  static u16 GetExtension(u16v name);         // after the last "." (the whole name without one)
  // "/xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; "" (the package) "_rels/.rels".
  static u16 GetRelationsPath(u16v partName);

 private:
  void EnsureContentTypes();

  TBufferedReadStream FStream;
  TZippyReader FZip{true};
  std::unique_ptr<TContentTypes> FContentTypes;  // null until read
  std::unordered_map<u16, std::unique_ptr<TRelationships>> FRelations;
};

}  // namespace moravex
