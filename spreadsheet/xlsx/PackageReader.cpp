/*
 * Reads a workbook package held in a ZIP archive. The constructor opens the archive. The
 * content-types entry is parsed on first need and kept. Each part's relationship entry is parsed
 * on first request and kept in a map. GetPart joins these, giving a new part reader the part's ZIP
 * entry stream, its content type and its cached relationships. Both XML parsers walk the root's
 * child elements one tag at a time until the root's closing tag, and throw "Invalid file." on an
 * unexpected element.
 */
#include "spreadsheet/xlsx/PackageReader.h"

#include <algorithm>

#include "spreadsheet/core/VevoZedException.h"
#include "spreadsheet/xlsx/xml/XmlReader.h"

namespace moravex {

namespace {

[[noreturn]] void RaiseInvalidFile() { throw EVevoZedException("Invalid file."); }

// The next tag. Both parts are read in loops that end at their closing tag; input that
// ends before it would otherwise leave the reader on its last tag for ever.
void NextTag(TXmlReader& x) {
  if (!x.Read()) RaiseInvalidFile();
}

// Passes over the end tag of an element that was not written as an empty element.
void PassEndTag(TXmlReader& x) {
  if (!x.IsEmptyElement()) NextTag(x);
}

// Content types keep their empty part name empty, unlike part names in general.
u16 MakeAbsoluteKeepEmpty(u16v name) { return name.empty() ? u16() : TPackageReader::MakeAbsolute(name); }

// Parses one relationship part. The first tag must be the root. The loop stops at the next tag
// whose local name is "Relationships", which for well-formed input is the closing tag.
std::unique_ptr<TRelationships> ReadRelationships(TStream& stream) {
  auto rels = std::make_unique<TRelationships>();
  TXmlReader x(stream);
  NextTag(x);
  if (x.LocalName() != u"Relationships") RaiseInvalidFile();
  if (x.IsEmptyElement()) return rels;
  for (NextTag(x); x.LocalName() != u"Relationships"; NextTag(x)) {
    if (x.LocalName() != u"Relationship") RaiseInvalidFile();
    TRelationship r;
    r.Id = u16(x.GetAttribute(u"Id"));
    r.Target = u16(x.GetAttribute(u"Target"));
    r.Type = u16(x.GetAttribute(u"Type"));
    if (x.GetAttribute(u"TargetMode") == u"External") r.TargetMode = TRelationship::TTargetMode::External;
    // A relationship with an empty Id is dropped rather than added; a repeated non-empty Id throws
    // from Add.
    if (!r.Id.empty()) rels->Add(std::move(r));
    PassEndTag(x);
  }
  return rels;
}

}  // namespace

// ---- relationships ----

void TRelationships::Add(TRelationship r) {
  // The dictionary insert runs first, so a duplicate Id throws before FItems grows, and each
  // stored index keeps matching its item's position.
  FById.Add(r.Id, int32_t(FItems.size()));
  FItems.push_back(std::move(r));
}

std::vector<TRelationship> TRelationships::ByType(u16v type) const {
  std::vector<TRelationship> out;
  for (const TRelationship& r : FItems)
    if (r.Type == type) out.push_back(r);
  return out;
}

std::vector<TRelationship> TRelationships::SortedById() const {
  // Sorts a copy, so the file order that Items and ByType return is left as it was.
  std::vector<TRelationship> out = FItems;
  std::stable_sort(out.begin(), out.end(),
                   [](const TRelationship& a, const TRelationship& b) { return a.Id < b.Id; });
  return out;
}

// ---- content types ----

void TContentTypes::ReadContentTypes(TStream& stream) {
  TXmlReader x(stream);
  NextTag(x);
  if (x.LocalName() != u"Types") RaiseInvalidFile();
  if (x.IsEmptyElement()) return;
  // Default is keyed by extension and Override by absolute part name. A repeated key throws from
  // the dictionary, and any other element name is invalid.
  for (NextTag(x); x.LocalName() != u"Types"; NextTag(x)) {
    if (x.LocalName() == u"Default")
      FDefaults.Add(u16(x.GetAttribute(u"Extension")), u16(x.GetAttribute(u"ContentType")));
    else if (x.LocalName() == u"Override")
      FOverrides.Add(MakeAbsoluteKeepEmpty(x.GetAttribute(u"PartName")), u16(x.GetAttribute(u"ContentType")));
    else
      RaiseInvalidFile();
    PassEndTag(x);
  }
}

u16 TContentTypes::GetContentType(u16v partName) const {
  u16 type;
  // The override wins over the extension's default. With no override, "/xl/a.bin" falls back to
  // the default for "bin".
  if (FOverrides.TryGetValue(u16(partName), type)) return type;
  if (FDefaults.TryGetValue(TPackageReader::GetExtension(partName), type)) return type;
  throw EVevoZedException("File doesn't have a valid content-type");
}

// ---- package ----

TPackageReader::TPackageReader(TStream& stream) : FStream(stream) { FZip.Open(FStream); }

void TPackageReader::EnsureContentTypes() {
  // The parsed types are stored only after ReadContentTypes returns. A parse error therefore
  // leaves FContentTypes null, and the next call reads the entry again.
  if (FContentTypes) return;
  auto types = std::make_unique<TContentTypes>();
  auto s = FZip.GetFile(u"[Content_Types].xml");
  types->ReadContentTypes(*s);
  FContentTypes = std::move(types);
}

u16 TPackageReader::GetContentType(u16v partName) {
  EnsureContentTypes();
  // Overrides are stored absolute, so "xl/workbook.xml" and "/xl/workbook.xml" find the same
  // override.
  return FContentTypes->GetContentType(MakeAbsolute(partName));
}

std::unique_ptr<TPackagePartReader> TPackageReader::GetPart(u16v partName) {
  EnsureContentTypes();
  // The ZIP entry is fetched first, so a missing part fails before any content-type or
  // relationship lookup.
  auto stream = FZip.GetFile(Uri2ZipFileName(partName));
  u16 type = GetContentType(partName);
  const TRelationships& rels = GetRelations(partName);
  return std::make_unique<TPackagePartReader>(u16(partName), std::move(type), std::move(stream), rels);
}

const TRelationships& TPackageReader::GetRelations(u16v sourcePartName) {
  const u16 key(sourcePartName);
  // The key is the name as given, so "/xl/a.xml" and "xl/a.xml" make two entries, both read from
  // the same relationship entry.
  if (auto it = FRelations.find(key); it != FRelations.end()) return *it->second;
  const u16 entry = GetRelationsPath(sourcePartName);
  std::unique_ptr<TRelationships> rels;
  if (FZip.FileExists(entry)) {
    auto s = FZip.GetFile(entry);
    rels = ReadRelationships(*s);
  } else {
    rels = std::make_unique<TRelationships>();
  }
  // Each TRelationships is held through a unique_ptr, so it keeps its address when the map
  // rehashes and references held by part readers stay valid. Nothing is cached when parsing
  // throws.
  return *(FRelations[key] = std::move(rels));
}

u16 TPackageReader::GetRelationshipByType(u16v type) {
  // Searches the package's own relationships and returns the first match in file order.
  for (const TRelationship& r : GetRelations(u"").Items())
    if (r.Type == type) return MakeAbsolute(r.Target);
  return u16();
}

u16 TPackageReader::Uri2ZipFileName(u16v partName) {
  return u16(partName.starts_with(u'/') ? partName.substr(1) : partName);
}

u16 TPackageReader::MakeAbsolute(u16v name) {
  if (name.starts_with(u'/')) return u16(name);
  // Built by appending: GCC 12 at -O2 takes inserting "/" before a string for an
  // overlapping copy and warns (-Wrestrict), which it is not.
  u16 absolute;
  absolute.reserve(name.size() + 1);
  absolute += u'/';
  absolute += name;
  return absolute;
}

u16 TPackageReader::GetExtension(u16v name) {
  const size_t dot = name.rfind(u'.');
  return u16(dot == u16v::npos ? name : name.substr(dot + 1));
}

u16 TPackageReader::GetRelationsPath(u16v partName) {
  if (partName.empty()) return u"_rels/.rels";
  const size_t slash = partName.rfind(u'/');
  // For "/xl/worksheets/sheet1.xml", fileStart is just past the last "/", which gives
  // "/xl/worksheets/_rels/sheet1.xml.rels"; the leading "/" is then dropped. A name with no "/"
  // gets "_rels/" at its start.
  const size_t fileStart = slash == u16v::npos ? 0 : slash + 1;
  const u16 path =
      u16(partName.substr(0, fileStart)) + u"_rels/" + u16(partName.substr(fileStart)) + u".rels";
  return Uri2ZipFileName(path);
}

}  // namespace moravex
