// Opening the package and selecting its parts: creation, the workbook part and the parts
// the loaders reach from it, the part stack, and the raw bytes of parts.
#include "spreadsheet/xlsx/OpenXmlReader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/crypto/EncryptedDocReader.h"
#include "spreadsheet/xlsx/PackageReader.h"
#include "spreadsheet/xlsx/xml/XmlReader.h"

namespace moravex {

namespace {

// SelectWorkbook compares the main part's content type with these exactly. The macro-enabled
// template type counts as both macro-enabled and template.
constexpr u16v MacroEnabledWorkbookType = u"application/vnd.ms-excel.sheet.macroEnabled.main+xml";
constexpr u16v MacroEnabledTemplateType = u"application/vnd.ms-excel.template.macroEnabled.main+xml";
constexpr u16v TemplateType = u"application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml";

// Raises the reader's "file invalid" error, used when the package or its main relationship is
// absent or nothing is selected.
[[noreturn]] void FileInvalid() { XlsMessages::ThrowException(TXlsErr::ExcelInvalid); }

}  // namespace

// Starts with the transitional set; FindMainPart may switch it to strict. With checkSignature, a
// stream that does not begin with the zip signature sets FNotAPackage and leaves FPackage null, so
// later selections raise FileInvalid and package lookups return empty.
TOpenXmlReader::TOpenXmlReader(TStream& input, bool checkSignature, std::unique_ptr<TEncryptionData> encryption,
                               u16v fileName, TExcelFileErrorActions errorActions, bool recoveryMode,
                               bool findMainPart, bool& isStrict)
    : TOpenXmlManager(TOpenXmlNamespaces::GetNamespaces(false)),
      FEncryption(std::move(encryption)),
      FFileName(fileName),
      FErrorActions(errorActions),
      FRecoveryMode(recoveryMode) {
  // Set first, so every return path, including the early one, leaves a defined value.
  isStrict = false;
  const int64_t start = input.Position();
  const bool encrypted = EncryptedDocReader::IsValidFile(input);
  // IsValidFile reads from input, so the position is put back before Decrypt and before the
  // signature check read from the start.
  input.SetPosition(start);
  if (encrypted) {
    // An encrypted container with no encryption data is refused as a wrong password before
    // anything is decrypted.
    if (!FEncryption) XlsMessages::ThrowException(TXlsErr::InvalidPassword);
    FDecrypted = EncryptedDocReader::Decrypt(input, *FEncryption);
    input.SetPosition(start);
  }
  // Everything after this reads the decrypted copy when there is one.
  TStream& stream = FDecrypted ? *FDecrypted : input;
  if (checkSignature && !HasZipSignature(stream)) {
    FNotAPackage = true;
    return;
  }
  FPackage = std::make_unique<TPackageReader>(stream);
  // Without findMainPart, FMainPartName stays empty and the namespaces stay transitional.
  if (findMainPart) FindMainPart(isStrict);
}

TOpenXmlReader::~TOpenXmlReader() {
  // Each XML reader reads its part's stream: free the readers before the parts, and the
  // parts before the package whose archive they read.
  ClearSelection();
  while (!FPartStack.empty()) FPartStack.pop_back();
}

// Peeks at the first four bytes and restores the position, so the package reader later starts at
// the same place. Read may return fewer bytes than asked, so it loops until four arrive or Read
// returns zero or less.
bool TOpenXmlReader::HasZipSignature(TStream& stream) {
  const int64_t start = stream.Position();
  uint8_t head[4] = {0, 0, 0, 0};  // a shorter stream leaves zeros
  int64_t got = 0;
  while (got < 4) {
    const int64_t n = stream.Read(head + got, 4 - got);
    if (n <= 0) break;
    got += n;
  }
  stream.SetPosition(start);
  return std::memcmp(head, ZipSignature, sizeof head) == 0;
}

// Looks up the transitional officeDocument relationship first. Only when it is absent does it try
// the strict one, and finding that sets isStrict and the active namespace set. Finding neither
// raises FileInvalid.
void TOpenXmlReader::FindMainPart(bool& isStrict) {
  FMainPartName = FPackage->GetRelationshipByType(Namespaces().OfficeDocumentRelType);
  if (FMainPartName.empty()) {
    const TOpenXmlNamespaces& strict = TOpenXmlNamespaces::GetNamespaces(true);
    FMainPartName = FPackage->GetRelationshipByType(strict.OfficeDocumentRelType);
    if (FMainPartName.empty()) FileInvalid();
    isStrict = true;
    SetNamespaces(strict);
  }
}

// ---- Selection -------------------------------------------------------------------------

void TOpenXmlReader::ClearSelection() {
  // FXml points into FCurrent.Xml, so it is cleared before that reader is freed. The XML reader
  // goes before the part whose stream it reads.
  FXml = nullptr;
  FCurrent.Xml.reset();
  FCurrent.Part.reset();
  FCurrent.Ended = false;
  // A part left half-read must not count its open elements against the next one.
  FCurrent.Open = 0;
}

// The part and its XML reader are built in locals and moved in only once both exist. A failure
// therefore leaves the selection cleared, with only the main namespace recorded.
void TOpenXmlReader::Select(u16v partName, u16v mainNamespace) {
  ClearSelection();
  FCurrent.MainNamespace = u16(mainNamespace);
  if (!FPackage) FileInvalid();
  auto part = FPackage->GetPart(partName);
  auto xml = std::make_unique<TXmlReader>(part->GetStream());
  FCurrent.Part = std::move(part);
  FCurrent.Xml = std::move(xml);
  FXml = FCurrent.Xml.get();
}

// Raises FileInvalid when nothing is selected, for example after SelectWorkbookPart found no
// relationship.
const TPackagePartReader& TOpenXmlReader::CurrentPart() const {
  if (!FCurrent.Part) FileInvalid();
  return *FCurrent.Part;
}

u16v TOpenXmlReader::CurrentPartName() const { return CurrentPart().PartName(); }

// For example, a macro-enabled template sets both flags, while a plain workbook's content type
// sets neither.
void TOpenXmlReader::SelectWorkbook(bool& macroEnabled, bool& isTemplate) {
  Select(FMainPartName, Namespaces().MainNamespace);
  const u16v type = FCurrent.Part->ContentType();
  macroEnabled = type == MacroEnabledWorkbookType || type == MacroEnabledTemplateType;
  isTemplate = type == TemplateType || type == MacroEnabledTemplateType;
}

// Uses only the first relationship of the type from the workbook part. When there is none, the
// selection stays cleared with its namespace set, and callers get an empty part rather than an
// error.
void TOpenXmlReader::SelectWorkbookPart(u16v relationshipType, u16v mainNamespace) {
  ClearSelection();
  FCurrent.MainNamespace = u16(mainNamespace);
  if (!FPackage) FileInvalid();
  const std::vector<TRelationship> rels = FPackage->GetRelationshipsByType(FMainPartName, relationshipType);
  if (rels.empty()) return;  // the part reads as empty
  Select(ResolvePartUri(FMainPartName, rels.front().Target), mainNamespace);
}

void TOpenXmlReader::SelectSST() { SelectWorkbookPart(Namespaces().SharedStringsRelType, Namespaces().MainNamespace); }
void TOpenXmlReader::SelectStyles() { SelectWorkbookPart(Namespaces().StylesRelType, Namespaces().MainNamespace); }
void TOpenXmlReader::SelectConnections() {
  SelectWorkbookPart(Namespaces().ConnectionsRelType, Namespaces().MainNamespace);
}
void TOpenXmlReader::SelectXmlMap() { SelectWorkbookPart(Namespaces().XmlMapsRelType, Namespaces().MainNamespace); }

void TOpenXmlReader::SelectSheet(u16v relationshipId) { SelectPart(relationshipId, Namespaces().MainNamespace); }

// The id is looked up among the workbook part's relationships, not the current part's, and the
// target is resolved against the workbook part.
void TOpenXmlReader::SelectPart(u16v relationshipId, u16v mainNamespace) {
  if (!FPackage) FileInvalid();
  const u16 target = FPackage->GetRelationship(FMainPartName, relationshipId).Target;
  Select(ResolvePartUri(FMainPartName, target), mainNamespace);
}

// An empty name gives the same empty selection, with its namespace set, that SelectWorkbookPart
// leaves for a missing relationship.
void TOpenXmlReader::SelectMasterPartFromUri(u16v partName, u16v mainNamespace) {
  if (!partName.empty()) {
    Select(partName, mainNamespace);
    return;
  }
  ClearSelection();
  FCurrent.MainNamespace = u16(mainNamespace);
}

// The target is resolved against the current part before PushPart empties FCurrent. PopPart later
// restores that part with its reader where it stopped.
void TOpenXmlReader::SelectFromCurrentPartAndPush(u16v relationshipId, u16v mainNamespace) {
  const TPackagePartReader& part = CurrentPart();
  const u16 partName = ResolvePartUri(part.PartName(), part.GetRelationship(relationshipId).Target);
  PushPart();
  Select(partName, mainNamespace);
}

// Moves the whole selection onto the stack, including the reader position, the Ended flag and the
// open-element count.
void TOpenXmlReader::PushPart() {
  FPartStack.push_back(std::move(FCurrent));
  FCurrent = TSelection();
  FXml = nullptr;
}

// A pop without a matching push raises InternalError. The child selection is freed before the
// parent moves back, and FXml is pointed at the restored reader.
void TOpenXmlReader::PopPart() {
  if (FPartStack.empty()) XlsMessages::ThrowException(TXlsErr::InternalError);
  ClearSelection();
  FCurrent = std::move(FPartStack.back());
  FPartStack.pop_back();
  FXml = FCurrent.Xml.get();
}

// ---- Relationships and raw part data ---------------------------------------------------

std::vector<u16> TOpenXmlReader::GetUrisForCurrentPartRelationship(u16v relationshipType) {
  // With no part selected, the list is empty rather than an error. Each target is resolved against
  // the current part's name.
  std::vector<u16> uris;
  if (!FCurrent.Part) return uris;
  for (const TRelationship& rel : FCurrent.Part->GetRelationshipsByType(relationshipType))
    uris.push_back(ResolvePartUri(FCurrent.Part->PartName(), rel.Target));
  return uris;
}

u16 TOpenXmlReader::GetUriForRelationship(u16v relationshipType) {
  // With no package there is nothing to look up, so the result is empty.
  if (!FPackage) return u16();
  return FPackage->GetRelationshipByType(relationshipType);
}

u16 TOpenXmlReader::GetExternalLink(u16v relationshipId) {
  // The target is returned as written, without ResolvePartUri.
  return CurrentPart().GetRelationship(relationshipId).Target;
}

bool TOpenXmlReader::HasRelationship(u16v relationshipId) const {
  return FCurrent.Part != nullptr && FCurrent.Part->Relations().Contains(relationshipId);
}

// Follows the relationship named by an attribute of the current element. No part, no attribute or
// a "NULL" target each give an empty name with no error. target receives the raw target whenever a
// relationship was looked up.
u16 TOpenXmlReader::RelatedPartName(u16v attributeName, u16v namespaceName, u16& target) const {
  target.clear();
  if (!FCurrent.Part) return u16();
  const u16 id(GetAttribute(attributeName, namespaceName));
  if (id.empty()) return u16();
  target = FCurrent.Part->GetRelationship(id).Target;
  // Some writers name an absent part this way; it is no part and no error.
  if (target == u"NULL") return u16();
  return ExistingPartName(FCurrent.Part->PartName(), target);
}

// Returns the resolved name when the package holds it. Otherwise DealWithUnexistingPart either
// throws or reports the part, and the caller gets an empty name.
u16 TOpenXmlReader::ExistingPartName(u16v sourcePart, u16v target) const {
  u16 partName = ResolvePartUri(sourcePart, target);
  if (FPackage->PartExists(partName)) return partName;
  DealWithUnexistingPart(partName);
  return u16();
}

// The outputs are cleared first, so every path that finds no part leaves contentType and data
// empty. maxBytes caps how much of the part is inflated.
void TOpenXmlReader::GetRelationshipData(u16v attributeName, u16v namespaceName, u16& target, u16& contentType,
                                         TBytes& data, size_t maxBytes) {
  contentType.clear();
  data.clear();
  const u16 partName = RelatedPartName(attributeName, namespaceName, target);
  if (!partName.empty()) ReadPartData(partName, contentType, data, maxBytes);
}

// Caches by resolved part name, so a part referenced from many places is read once. A part that
// does not fit the remaining budget is cached with its content type but no Data, and later calls
// return that entry without trying again.
std::optional<TOpenXmlReader::TSharedPart> TOpenXmlReader::GetSharedRelationshipData(u16v attributeName,
                                                                                      u16v namespaceName) {
  u16 target;
  u16 partName = RelatedPartName(attributeName, namespaceName, target);
  if (partName.empty()) return std::nullopt;
  if (const auto known = FSharedParts.find(partName); known != FSharedParts.end()) return known->second;
  TSharedPart shared;
  shared.PartName = partName;
  const std::unique_ptr<TPackagePartReader> part = FPackage->GetPart(partName);
  shared.ContentType = part->ContentType();
  // The size the archive states bounds what the entry yields, so a part that fits is read
  // whole into room made for it at once, and one that does not is not read at all.
  TStream& stream = part->GetStream();
  const int64_t size = stream.Size();
  // Testing size against the budget minus the bytes used, rather than adding size to them, avoids
  // overflow. For example, with a budget of 100 and 70 used, a 30-byte part is read and a 31-byte
  // one is not. A negative size is never read.
  if (size >= 0 && size <= SharedPartsBudget - FSharedBytes) {
    TBytes data;
    data.reserve(static_cast<size_t>(size));
    ReadPartBytes(stream, data, static_cast<size_t>(size));
    // Counts the bytes that actually arrived, which may be fewer than size.
    FSharedBytes += static_cast<int64_t>(data.size());
    shared.Data = std::make_shared<const TBytes>(std::move(data));
  }
  // The key cannot already be present, because the lookup above returned early for it.
  return FSharedParts.emplace(std::move(partName), std::move(shared)).first->second;
}

void TOpenXmlReader::GetPartFromWorkbook(u16v relationshipType, u16& contentType, TBytes& data) {
  GetPart(FMainPartName, relationshipType, contentType, data);
}

// Unlike SelectWorkbookPart, a target missing from the package goes through
// DealWithUnexistingPart. No package, no relationship or a reported missing part all leave both
// outputs empty.
void TOpenXmlReader::GetPart(u16v sourcePart, u16v relationshipType, u16& contentType, TBytes& data) {
  contentType.clear();
  data.clear();
  if (!FPackage) return;
  const std::vector<TRelationship> rels = FPackage->GetRelationshipsByType(sourcePart, relationshipType);
  if (rels.empty()) return;
  const u16 partName = ExistingPartName(sourcePart, rels.front().Target);
  if (!partName.empty()) ReadPartData(partName, contentType, data, SIZE_MAX);
}

void TOpenXmlReader::ReadPartData(u16v partName, u16& contentType, TBytes& data, size_t maxBytes) {
  const std::unique_ptr<TPackagePartReader> part = FPackage->GetPart(partName);
  ReadPartBytes(part->GetStream(), data, maxBytes);
  contentType = part->ContentType();
}

// Bytes already in data count toward maxBytes. For example, with maxBytes 100000 and data empty,
// the first pass asks for 65536 bytes and the second for 34464.
void TOpenXmlReader::ReadPartBytes(TStream& stream, TBytes& data, size_t maxBytes) {
  // Read in blocks up to maxBytes or the end: the entry stream bounds what an entry may
  // inflate to, so the bytes never outgrow what the archive may hold, and nothing past
  // maxBytes is inflated.
  constexpr size_t Block = 65536;
  while (data.size() < maxBytes) {
    const size_t at = data.size();
    const size_t want = std::min(Block, maxBytes - at);
    // The buffer grows before each Read and shrinks to what arrived, so data.size() always equals
    // the number of bytes read. A short read continues the loop, and a result of zero or less ends
    // it.
    data.resize(at + want);
    const int64_t n = stream.Read(data.data() + at, static_cast<int64_t>(want));
    data.resize(at + static_cast<size_t>(n > 0 ? n : 0));
    if (n <= 0) break;
  }
}

void TOpenXmlReader::DealWithUnexistingPart(u16v partName) const {
  // Throws MissingPart naming the file and part when RaiseOnProblem says the error actions and
  // recovery mode call for it. Otherwise the part is skipped, and a missing-part error is written
  // only if the trace has listeners.
  if (RaiseOnProblem(FErrorActions, FRecoveryMode, TExcelFileErrorAction::RaiseOnXlsxMissingPart))
    XlsMessages::ThrowException(TXlsErr::MissingPart, FFileName, partName);
  if (TVevoZedTrace::Get_HasListeners())
    TVevoZedTrace::Write(std::make_unique<TXlsxMissingPartError>(
        XlsMessages::GetString(TXlsErr::MissingPart, FFileName, partName), FFileName, partName));
}

}  // namespace moravex
