// Walking the selected part: moving from tag to tag with markup-compatibility alternate
// content resolved, the end-of-element tests, passing over elements, element names,
// attributes and element text.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/Errors.h"
#include "platform/NumberText.h"
#include "spreadsheet/core/CellValueConvert.h"
#include "spreadsheet/core/NumberConvert.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/xlsx/OpenXmlNamespaces.h"
#include "spreadsheet/xlsx/OpenXmlReader.h"
#include "spreadsheet/xlsx/xml/XmlReader.h"

namespace moravex {

namespace {

using NS = TOpenXmlNamespaces;

// Extension namespaces whose Choices a reader at that generation understands.
constexpr u16v Namespaces2010[] = {NS::Drawing2010Namespace, NS::Spreadsheet2010Namespace};
constexpr u16v Namespaces2013[] = {NS::Spreadsheet2013Namespace, NS::TimeSlicerDrawingNamespace,
                                   NS::WebExtensionNamespace, NS::SlicerDrawingNamespace};

template <size_t N>
bool InSet(const u16v (&set)[N], u16v name) {
  for (u16v entry : set)
    if (entry == name) return true;
  return false;
}

[[noreturn]] void FileInvalid() { XlsMessages::ThrowException(TXlsErr::ExcelInvalid); }

// Names tested on every tag, as constant views: a literal would be measured again at every
// compare, which showed as a large share of a cell's cost.
constexpr u16v AlternateContentName = u"AlternateContent";
constexpr u16v ChoiceName = u"Choice";
constexpr u16v FallbackName = u"Fallback";
constexpr u16v FalseText = u"false";

bool IsRequiresBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The next whitespace-separated piece of text from pos on (empty when none is left).
u16v NextPiece(u16v text, size_t& pos) {
  while (pos < text.size() && IsRequiresBlank(text[pos])) ++pos;
  const size_t start = pos;
  while (pos < text.size() && !IsRequiresBlank(text[pos])) ++pos;
  return text.substr(start, pos - start);
}

// Equality of two texts by their bytes. Namespace names are long URIs compared on nearly
// every element, where the library's comparison goes character by character.
bool SameChars(u16v a, u16v b) {
  return a.size() == b.size() &&
         (a.data() == b.data() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

}  // namespace

// ---- Moving ----------------------------------------------------------------------------

bool TOpenXmlReader::NextTag() {
  if (IsEnd() || !ReadRaw()) return false;
  return ResolveTag();
}

bool TOpenXmlReader::ReadRaw() {
  if (!FXml->Read()) {
    PartEnded();
    return false;
  }
  CountTag();
  return true;
}

void TOpenXmlReader::PartEnded() {
  // The XML reader keeps the last tag as its current node; remembering that the part has
  // ended is what keeps a loop from meeting that stale tag again. An element still open
  // means the part was cut.
  FCurrent.Ended = true;
  if (FCurrent.Open > 0) FileInvalid();
}

void TOpenXmlReader::CountTag() {
  if (FXml->IsEndElement())
    --FCurrent.Open;
  else if (!FXml->IsEmptyElement())
    ++FCurrent.Open;
}

bool TOpenXmlReader::IsOpenStart() const { return !FXml->IsEndElement() && !FXml->IsEmptyElement(); }

void TOpenXmlReader::AfterWholeElement(bool wasOpen) {
  if (wasOpen) --FCurrent.Open;
  // The XML reader reads on after the element without telling whether it found a tag;
  // when it did not, the node it keeps looks like a start tag with no input left after it,
  // which a sound part never has either.
  if (IsOpenStart() && FXml->Eof())
    PartEnded();
  else
    CountTag();
}

bool TOpenXmlReader::ResolveTag() {
  if (!FXml->IsEndElement() && FXml->LocalName() == AlternateContentName) {
    if (FAcDepth > MaxAlternateContentDepth) FileInvalid();
    return ReadAlternateContent();
  }
  return CheckEndOfAlternateContent(true);
}

void TOpenXmlReader::NextTagOrFail() {
  if (!NextTag()) FileInvalid();
}

bool TOpenXmlReader::IsMarkupCompatibility(u16v localName) const {
  return FXml->LocalName() == localName && FXml->GetNamespace() == NS::MarkupCompatibilityNamespace;
}

// At an AlternateContent start tag: enters the first branch that this reader understands,
// so that its content reads as if it stood in place of the AlternateContent element, or
// passes over the whole element when no branch fits.
bool TOpenXmlReader::ReadAlternateContent() {
  if (FXml->IsEmptyElement()) return NextTag();
  const u16 rawName(FXml->Name());
  if (!NextTag()) return false;
  while (!AtEndElement(rawName)) {
    const bool isChoice = IsMarkupCompatibility(ChoiceName);
    if (!isChoice && !IsMarkupCompatibility(FallbackName)) {
      SkipElementRaw();
      continue;
    }
    u16 branchNamespace;
    if (isChoice) {
      const u16 requirements(FXml->GetAttribute(u"Requires"));
      if (!IsChoiceSupported(requirements)) {
        SkipElementRaw();
        continue;
      }
      // Only the drawing reader asks for the branch namespace; with several prefixes the
      // first one's stands for the branch.
      size_t pos = 0;
      const u16v first = NextPiece(requirements, pos);
      if (!first.empty()) branchNamespace = u16(FXml->LookupNamespace(first));
    }
    if (FXml->IsEmptyElement()) {
      // A branch without content: there is no branch end tag to wait for.
      return FinishAlternateContent();
    }
    ++FAcDepth;
    FAcBranchNamespaces.push_back(std::move(branchNamespace));
    return NextTag();
  }
  return true;  // no branch taken: the reader stands after the AlternateContent element
}

bool TOpenXmlReader::IsAcceptedNamespace(u16v namespaceName) const {
  switch (FAcLevel) {
    case TExcelFileFormat::v2003:
    case TExcelFileFormat::v2007:
      return false;
    case TExcelFileFormat::v2010:
      return InSet(Namespaces2010, namespaceName);
    case TExcelFileFormat::v2013:
    case TExcelFileFormat::v2016:
    case TExcelFileFormat::v2019:
      return InSet(Namespaces2010, namespaceName) || InSet(Namespaces2013, namespaceName);
  }
  return true;
}

bool TOpenXmlReader::IsChoiceSupported(u16v requirements) const {
  size_t pos = 0;
  for (u16v prefix = NextPiece(requirements, pos); !prefix.empty(); prefix = NextPiece(requirements, pos))
    if (!IsAcceptedNamespace(FXml->LookupNamespace(prefix))) return false;
  return true;  // a Choice that requires nothing suits every reader
}

// At the end tag of a taken branch. The other branches of its AlternateContent element are
// passed over whole, so a branch that holds an AlternateContent of its own cannot end the
// pass early and let the rest of that branch through as content.
bool TOpenXmlReader::CheckEndOfBranch(bool value) {
  if (!FXml->IsEndElement()) return value;
  if (!IsMarkupCompatibility(ChoiceName) && !IsMarkupCompatibility(FallbackName)) return value;
  --FAcDepth;
  FAcBranchNamespaces.pop_back();
  return FinishAlternateContent();
}

bool TOpenXmlReader::FinishAlternateContent() {
  if (!ReadRaw()) FileInvalid();
  while (!FXml->IsEndElement() || FXml->LocalName() != AlternateContentName) {
    if (FXml->IsEndElement()) FileInvalid();  // an end tag that closes no branch: damaged
    SkipElementRaw();
    if (FCurrent.Ended) FileInvalid();
  }
  return NextTag();
}

void TOpenXmlReader::SkipElementRaw() {
  if (!IsOpenStart()) {
    // The XML reader's skip would only read here, and could not tell that the input ended.
    ReadRaw();
    return;
  }
  FXml->Skip();
  AfterWholeElement(true);
}

bool TOpenXmlReader::AtEndElement() const {
  return IsEnd() || FXml->IsEndElement();
}

bool TOpenXmlReader::IsEndElementOf(u16v rawName) {
  if (!FXml) return true;
  if (FCurrent.Ended) FileInvalid();
  if (!CheckEndOfAlternateContent(true)) FileInvalid();
  if (!FXml->IsEndElement()) return false;
  if (FXml->Name() != rawName) FileInvalid();
  return true;
}

bool TOpenXmlReader::AtEndElementCore(u16v rawName, bool popAlternateContent) {
  if (!IsEndElementOf(rawName)) return false;
  if (FXml == nullptr) return true;
  if (popAlternateContent) PopAlternateContent();
  NextTag();
  return true;
}

std::string_view TOpenXmlReader::ScanWindow() const {
  return IsEnd() || FAcDepth > 0 ? std::string_view() : FXml->PendingBytes();
}

bool TOpenXmlReader::MainNamespaceIsDefaultAtWindow() const {
  return FXml && FXml->DefaultNamespaceAtInputIs(FCurrent.MainNamespace);
}

bool TOpenXmlReader::AtEndElement(u16v rawName) { return AtEndElementCore(rawName, false); }

bool TOpenXmlReader::AtEndElementAndPopAlternateContent(u16v rawName) {
  return AtEndElementCore(rawName, true);
}

void TOpenXmlReader::CheckEndElement(u16v rawName) {
  if (IsEnd() || !FXml->IsEndElement() || FXml->Name() != rawName) FileInvalid();
  NextTag();
}

void TOpenXmlReader::FinishTag() {
  if (IsEnd()) FileInvalid();
  // Leaves are passed once per cell or style entry: keep the name in a buffer that is
  // reused rather than in a new string each time.
  FLeafName.assign(FXml->Name());
  NextTagOrFail();
  if (FXml->IsEndElement() && FXml->Name() == FLeafName) NextTagOrFail();
}

void TOpenXmlReader::FinishTagAndIgnoreChildren() {
  if (IsEnd()) FileInvalid();
  if (FXml->IsEmptyElement()) {
    NextTagOrFail();
    return;
  }
  // The XML reader's skip passes the content without parsing or keeping it, counting
  // nested elements of the same name; the tag after the element is then treated as NextTag
  // treats a tag it has read.
  SkipElementRaw();
  if (FCurrent.Ended) FileInvalid();
  ResolveTag();
}

void TOpenXmlReader::Skip() {
  if (IsEnd()) FileInvalid();
  SkipElementRaw();
}

bool TOpenXmlReader::KeepXml(TFutureStorageRecord& into) {
  into.Clear();
  if (IsEnd()) FileInvalid();
  const int64_t left = KeptXmlBudget - FKeptXmlBytes - KeptRecordCost;
  // Once the budget is spent, every further element is passed over as any unread one is,
  // at the cost of a skip and no more.
  if (left <= 0) {
    SkipElementRaw();
    return false;
  }
  const bool wasOpen = IsOpenStart();
  const bool kept = FXml->ReadOuterXml(into, static_cast<size_t>(left));
  if (kept) FKeptXmlBytes += static_cast<int64_t>(into.Size()) + KeptRecordCost;
  AfterWholeElement(wasOpen);
  return kept;
}

void TOpenXmlReader::ReadValueAsString(u16& text, const TXmlReader::TTextLimit& limit) {
  text.clear();
  if (IsEnd()) FileInvalid();
  const bool wasOpen = IsOpenStart();
  FXml->ReadElementContentAsString(text, limit);
  AfterWholeElement(wasOpen);
}

bool TOpenXmlReader::TryReadValueAsBytes(std::string& bytes) {
  if (IsEnd()) return false;
  const bool wasOpen = IsOpenStart();
  if (!FXml->TryReadElementContentAsBytes(bytes)) return false;
  AfterWholeElement(wasOpen);
  return true;
}

bool TOpenXmlReader::TryReadPlainLeafToEnd(std::span<const std::string_view> path, std::string& bytes) {
  if (IsEnd() || FAcDepth > 0 || !FXml->TryReadPlainLeafToEnd(path, bytes)) return false;
  --FCurrent.Open;  // the children opened and closed; the element's end tag closes it
  return true;
}

void TOpenXmlReader::PushAlternateContent(TExcelFileFormat level) {
  FAcLevels.push_back(FAcLevel);
  FAcLevel = level;
}

void TOpenXmlReader::PopAlternateContent() {
  // A pop without its push would be a reader's own mistake; the level then stays.
  if (FAcLevels.empty()) return;
  FAcLevel = FAcLevels.back();
  FAcLevels.pop_back();
}

bool TOpenXmlReader::Get_Eof() const { return !FXml || FXml->Eof(); }

bool TOpenXmlReader::Get_IsSimpleTag() const { return FXml && FXml->IsEmptyElement(); }

// ---- Names -----------------------------------------------------------------------------

u16v TOpenXmlReader::RecordName() {
  if (!FXml) return {};
  const u16v ns = FXml->GetNamespace();
  if (SameChars(ns, FCurrent.MainNamespace)) return FXml->LocalName();
  FRecordName.assign(ns).append(u":").append(FXml->LocalName());
  return FRecordName;
}

u16v TOpenXmlReader::RecordNameNN() const { return FXml ? FXml->LocalName() : u16v(); }

u16v TOpenXmlReader::RecordRawName() const { return FXml ? FXml->Name() : u16v(); }

char16_t TOpenXmlReader::RecordNameChar() const { return FXml ? FXml->GetLocalNameChar() : u'\0'; }

u16v TOpenXmlReader::RecordNamespace() const { return FXml ? FXml->GetNamespace() : u16v(); }

// ---- Attributes ------------------------------------------------------------------------

int TOpenXmlReader::AttributeCount() const { return FXml ? FXml->AttributeCount() : 0; }

u16v TOpenXmlReader::GetAttribute(u16v name) const { return FXml ? FXml->GetAttribute(name) : u16v(); }

u16v TOpenXmlReader::GetAttribute(u16v name, u16v namespaceName) const {
  return FXml ? FXml->GetAttribute(name, namespaceName) : u16v();
}

void TOpenXmlReader::GetAttributes(const TXmlAttributeSet& set, u16v* values) const {
  if (FXml) {
    FXml->GatherAttributes(set, values);
    return;
  }
  for (size_t k = 0; k < set.Count(); ++k) values[k] = u16v();
}

bool TOpenXmlReader::GetAttributeBytes(const TXmlAttributeSet& set, std::string_view* values) const {
  return FXml && FXml->GatherAttributeBytes(set, values);
}

u16v TOpenXmlReader::GetRelationship(u16v name) const {
  return GetAttribute(name, Namespaces().RelationshipsNamespace);
}

bool TOpenXmlReader::ValueAsBool(u16v value, bool defaultValue) {
  if (value.empty()) return defaultValue;
  // A row's flags are nearly all written out as "false", several on every row: told at
  // once; every other text goes through the full conversion, which also refuses.
  if (value == FalseText) return false;
  return VadConvert::ToXlsxBoolean(value);
}

int32_t TOpenXmlReader::ValueAsInt(u16v value, int32_t defaultValue) {
  return value.empty() ? defaultValue : Convert::ToInt32(value);
}

double TOpenXmlReader::ValueAsDouble(u16v value, double defaultValue) {
  return value.empty() ? defaultValue : Convert::ToDouble(value, false);
}

int64_t TOpenXmlReader::GetAttributeAsLong(u16v name, int64_t defaultValue) const {
  const u16v value = GetAttribute(name);
  return value.empty() ? defaultValue : Convert::ToInt64(value);
}

namespace {

// Hexadecimal digits, at most 16 (8 without is64); false on any other text.
bool TryHex(u16v value, bool is64, int64_t& out) {
  const size_t maxDigits = is64 ? 16 : 8;
  if (value.empty() || value.size() > maxDigits) return false;
  uint64_t result = 0;
  for (const char16_t c : value) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return false;
    result = (result << 4) | static_cast<uint64_t>(digit);
  }
  // Sixteen digits keep their bit pattern: FFFFFFFFFFFFFFFF is -1.
  out = static_cast<int64_t>(result);
  return true;
}

}  // namespace

int64_t TOpenXmlReader::GetAttributeAsHex(u16v name, int64_t defaultValue, bool is64) const {
  const u16v value = GetAttribute(name);
  if (value.empty()) return defaultValue;
  int64_t result = 0;
  if (!TryHex(value, is64, result))
    throw EConvertError(u"'" + u16(value) + u"' is not a valid integer value");
  return result;
}

bool TOpenXmlReader::GetSettingAsBool(u16v name, bool defaultValue) const {
  bool result = defaultValue;
  return VadConvert::TryToXlsxBoolean(GetAttribute(name), result) ? result : defaultValue;
}

int32_t TOpenXmlReader::GetSettingAsInt(u16v name, int32_t defaultValue) const {
  int32_t result = defaultValue;
  return TryStrToInt(GetAttribute(name), result) ? result : defaultValue;
}

int64_t TOpenXmlReader::GetSettingAsLong(u16v name, int64_t defaultValue) const {
  int64_t result = defaultValue;
  return TryStrToInt64(GetAttribute(name), result) ? result : defaultValue;
}

double TOpenXmlReader::GetSettingAsDouble(u16v name, double defaultValue) const {
  double result = defaultValue;
  return Convert::TryToDouble(GetAttribute(name), false, result) && std::isfinite(result) ? result
                                                                                          : defaultValue;
}

int64_t TOpenXmlReader::GetSettingAsHex(u16v name, int64_t defaultValue, bool is64) const {
  int64_t result = defaultValue;
  return TryHex(GetAttribute(name), is64, result) ? result : defaultValue;
}

TCellAddress TOpenXmlReader::GetAttributeAsAddress(u16v name) const {
  const u16v value = GetAttribute(name);
  return value.empty() ? TCellAddress::Empty() : TCellAddress::Create(value);
}

TXlsCellRange TOpenXmlReader::GetAttributeAsRange(u16v name, bool oneBased) const {
  const u16v value = GetAttribute(name);
  if (value.empty()) return TXlsCellRange::Null();
  const TXlsCellRange range = TXlsCellRange::Create(value);
  return oneBased || range.IsNull() ? range : range.Dec();
}

TCellAddress TOpenXmlReader::GetSettingAsAddress(u16v name) const {
  TCellAddress address;
  return TCellAddress::TryCreate(GetAttribute(name), address) ? address : TCellAddress::Empty();
}

std::vector<TXlsCellRange> TOpenXmlReader::GetAttributeAsSeriesOfRanges(u16v name, bool oneBased) const {
  std::vector<TXlsCellRange> ranges;
  const u16v value = GetAttribute(name);
  size_t start = 0;
  while (start <= value.size() && !value.empty()) {
    size_t end = value.find(u' ', start);
    if (end == u16v::npos) end = value.size();
    const u16v piece = TrimView(value.substr(start, end - start));
    if (!piece.empty()) {
      const TXlsCellRange range = TXlsCellRange::Create(piece);
      ranges.push_back(oneBased || range.IsNull() ? range : range.Dec());
    }
    start = end + 1;
  }
  return ranges;
}

}  // namespace moravex
