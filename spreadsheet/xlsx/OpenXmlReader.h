// The object through which every reader of an XLSX or XLSM workbook sees the file: it opens
// the package, finds its workbook part, selects one part at a time and walks the selected
// part's XML element by element, with typed attribute getters.
//
// Creation and the part operations live in OpenXmlReader.cpp; moving from tag to tag,
// alternate content, element names, attributes and element text in
// OpenXmlReaderElements.cpp.
//
// Element readers all follow one pattern: remember the element's raw name; an empty element
// ends at once (NextTag); otherwise NextTag and, until AtEndElement(rawName), handle the
// current child and leave the reader on the tag after it (FinishTag for a leaf read for its
// attributes, ReadValueAsString for a child read as text, a nested reader for a child with
// children, Skip for a child that is not read). Elements of the part's main namespace are
// named by their local name, others by namespace name, ":" and local name, so prefixes
// never matter.
//
// A part whose input ends inside an element cannot send a reader round its loop for ever
// nor read as complete: the reader counts the elements open, and input that ends while one
// is open raises XlsMessages 4 at once; once a move has found no further tag,
// AtEndElement(rawName) raises XlsMessages 4 too instead of looking again at the stale tag
// the XML reader leaves behind.
//
// Alternate content (markup compatibility) is resolved by NextTag alone: the operations
// that consume a whole element (Skip, GetXml, ReadValueAsString) leave an AlternateContent
// element right after it unresolved, to be passed over by the loader like any unknown one.
//
// Views (u16v) handed out by the name and attribute operations point into the XML
// reader's buffers: they stay valid until the reader moves (NextTag, AtEndElement with a
// name, FinishTag, Skip, ReadValueAsString, GetXml, a part selection). Copy what is kept.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Errors.h"
#include "platform/Stream.h"
#include "platform/TextUtils.h"
#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/core/CellAddress.h"
#include "spreadsheet/core/FileFormats.h"
#include "spreadsheet/core/VevoZedObject.h"
#include "spreadsheet/core/VevoZedTrace.h"
#include "spreadsheet/core/XlsCellRange.h"
#include "spreadsheet/crypto/EncryptionData.h"
#include "spreadsheet/xlsx/OpenXmlManager.h"
#include "spreadsheet/xlsx/xml/XmlAttributeSet.h"
#include "spreadsheet/xlsx/xml/XmlReader.h"

namespace moravex {

class TPackageReader;
class TPackagePartReader;

class TOpenXmlReader : public TOpenXmlManager {
 public:
  // The package's ZIP signature, the first bytes of a local file header.
  static constexpr uint8_t ZipSignature[4] = {0x50, 0x4B, 0x03, 0x04};
  // More alternate-content branches open at once than this is a damaged part.
  static constexpr int32_t MaxAlternateContentDepth = 100;

  // Opens the package held by stream (not owned; it must outlive the reader).
  // - checkSignature: when the first four bytes are not the ZIP signature (a shorter stream
  //   counts as zeros), nothing is opened, nothing is raised and NotAPackage() is true; the
  //   stream is left where it was.
  // - encryption: the password holder of this open, owned from now on and handed back by
  //   Get_Encryption(); may be null. An encrypted package is decrypted with its password
  //   (EncryptedDocReader.h) and the package read from the decrypted stream.
  // - fileName: only quoted in the missing-part message.
  // - errorActions, recoveryMode: decide whether a missing part raises (XlsMessages 88) or
  //   is traced.
  // - findMainPart: finds the workbook part through the package's officeDocument
  //   relationship, transitional first, then strict; isStrict receives which, and a strict
  //   package switches the reader to the strict namespace set. Neither: XlsMessages 4.
  // A stream that is no ZIP archive raises the ZIP reader's errors; an encrypted package
  // without a password holder XlsMessages 52, one that does not decrypt the errors of
  // EncryptedDocReader::Decrypt.
  TOpenXmlReader(TStream& stream, bool checkSignature, std::unique_ptr<TEncryptionData> encryption,
                 u16v fileName, TExcelFileErrorActions errorActions, bool recoveryMode, bool findMainPart,
                 bool& isStrict);
  ~TOpenXmlReader() override;
  TOpenXmlReader(const TOpenXmlReader&) = delete;
  TOpenXmlReader& operator=(const TOpenXmlReader&) = delete;

  // True when the signature check found no ZIP archive; the object must not be used then.
  bool NotAPackage() const { return FNotAPackage; }
  // The absolute part name of the workbook part, such as "/xl/workbook.xml".
  u16v MainPartName() const { return FMainPartName; }
  // The password holder given at creation (still owned here), or null.
  TEncryptionData* Get_Encryption() const { return FEncryption.get(); }

  // ---- Selecting parts (each replaces the current part and its XML reader) ----

  // The workbook part, read in the SpreadsheetML main namespace. macroEnabled and
  // isTemplate come from its content type.
  void SelectWorkbook(bool& macroEnabled, bool& isTemplate);
  // The first part the workbook part relates to with the shared-strings, styles,
  // connections or XML-maps type; with no such relationship nothing is selected, so the
  // part reads as empty (NextTag false at once).
  void SelectSST();
  void SelectStyles();
  void SelectConnections();
  void SelectXmlMap();
  void SelectWorkbookPart(u16v relationshipType, u16v mainNamespace);
  // The worksheet part of the workbook part's relationship with that id.
  void SelectSheet(u16v relationshipId);
  void SelectPart(u16v relationshipId, u16v mainNamespace);
  // The part of that absolute name; an empty name selects nothing.
  void SelectMasterPartFromUri(u16v partName, u16v mainNamespace);
  // Saves the current state (PushPart) and selects the target of the current part's
  // relationship with that id. The caller ends with PopPart.
  void SelectFromCurrentPartAndPush(u16v relationshipId, u16v mainNamespace);
  // PushPart saves the current part, its XML reader and main namespace and leaves nothing
  // selected; PopPart frees what is selected and restores the last saved state.
  void PushPart();
  void PopPart();

  // ---- Relationships and raw part data ----

  // The absolute part names of the current part's relationships of that type, in the
  // order of its relationship part.
  std::vector<u16> GetUrisForCurrentPartRelationship(u16v relationshipType);
  // The target of the first package-level relationship of that type, or empty.
  u16 GetUriForRelationship(u16v relationshipType);
  // The target, as written, of the current part's relationship with that id; an id the
  // part has no relationship for raises "Key not found in uDictionary".
  u16 GetExternalLink(u16v relationshipId);
  // Whether the current part has a relationship with that id (false with nothing selected).
  bool HasRelationship(u16v relationshipId) const;
  // The part named by the relationship id in the current element's attribute (name in
  // namespace): its target as written, content type and bytes. All stay empty when the
  // attribute is empty, nothing is selected, or the target is "NULL"; a missing part is
  // reported (XlsMessages 88 or the trace) and gives no bytes. Only the part's first
  // maxBytes bytes are read (all of a shorter part): the rest is never inflated.
  void GetRelationshipData(u16v attributeName, u16v namespaceName, u16& target, u16& contentType,
                           TBytes& data, size_t maxBytes = SIZE_MAX);

  // What the parts that every sheet may name and that are kept whole (the background
  // pictures) may hold together in one workbook.
  static constexpr int64_t SharedPartsBudget = int64_t(32) << 20;
  // A part read once per open and shared by every element that names it.
  struct TSharedPart {
    u16 PartName;  // absolute
    u16 ContentType;
    std::shared_ptr<const TBytes> Data;  // null when the part is past the budget
  };
  // The part named as GetRelationshipData names it, read at its first naming and handed to
  // every later one as it is. A part whose size (as the archive states it) does not fit in
  // what SharedPartsBudget leaves is not read: it comes with its name and content type and
  // no bytes. None where GetRelationshipData gives no part (a missing one reported as there).
  std::optional<TSharedPart> GetSharedRelationshipData(u16v attributeName, u16v namespaceName);
  // The first relationship of that type of the workbook part, or of sourcePart, read the
  // same way; no such relationship gives no bytes.
  void GetPartFromWorkbook(u16v relationshipType, u16& contentType, TBytes& data);
  void GetPart(u16v sourcePart, u16v relationshipType, u16& contentType, TBytes& data);

  // ---- Moving through the current part ----

  // Moves to the next start, empty or end tag, resolving alternate content so that the
  // taken branch reads as if it stood in place of the AlternateContent element. False when
  // nothing is selected or the part has no further tag.
  bool NextTag();
  // True when nothing is selected, the part has ended, or the current tag is an end tag.
  bool AtEndElement() const;
  // The loop test of an element reader: false on any tag but an end tag; on an end tag,
  // which must be rawName's (else XlsMessages 4), moves past it and gives true. After the
  // part has ended, or when it ends right after a branch, XlsMessages 4.
  bool AtEndElement(u16v rawName);
  // The same test without the move: on rawName's end tag true, and the tag stays current.
  bool IsEndElementOf(u16v rawName);
  // The same, restoring the alternate-content level first (worksheet root).
  bool AtEndElementAndPopAlternateContent(u16v rawName);
  // The current end tag must be rawName's (else XlsMessages 4); then NextTag.
  void CheckEndElement(u16v rawName);
  // Moves past a leaf element whose attributes have been read: past an empty tag, or past
  // a start tag and its end tag; on a start tag with children it stops at the first child.
  void FinishTag();
  // Moves past the current element and everything inside it.
  void FinishTagAndIgnoreChildren();
  // Passes over the current element and everything inside it with the XML reader's skip,
  // which neither parses nor keeps what it passes; the current tag is the one after the
  // element (not resolved as alternate content, as after GetXml).
  void Skip();
  // What the elements a workbook keeps as raw XML only for saving may hold together in one
  // workbook (each counted by its text and KeptRecordCost). The elements kept are those no
  // reader of the model knows, such as a sheet's custom views and properties: a few
  // kilobytes in the files writers make, so 8 MiB keeps every one of them, while a small
  // package cannot make an open hold more than that of text nothing reads (the program has
  // no workbook writer).
  static constexpr int64_t KeptXmlBudget = int64_t(8) << 20;
  // What a kept element costs beside its text: its record and the owner's slot for it, so
  // that a multitude of tiny elements is bounded too.
  static constexpr int64_t KeptRecordCost = 64;
  // Keeps the current element as self-contained XML text in into (TXmlReader::ReadOuterXml)
  // when it fits in what KeptXmlBudget leaves; the current tag is then the one after the
  // element. An element that does not fit is passed over as Skip passes it, and into stays
  // empty: false. Only for elements that are kept; an element that is dropped is passed
  // over with Skip.
  bool KeepXml(TFutureStorageRecord& into);
  // Text content of the current element (references and escapes decoded); the current tag
  // is then the one after the element's end. A child element raises "Invalid XML file.".
  // A text past limit is refused as soon as it passes it (TXmlReader::TTextLimit).
  void ReadValueAsString(u16& text, const TXmlReader::TTextLimit& limit = {});
  // Its common case as bytes (TXmlReader::TryReadElementContentAsBytes): plain text right
  // before the end tag goes to bytes as UTF-8 and the reader moves as ReadValueAsString
  // would. False, with nothing consumed, for any other content: ReadValueAsString serves.
  bool TryReadValueAsBytes(std::string& bytes);
  // On the start tag of an element whose whole content is one plain leaf, "<leaf>text</leaf>"
  // (TXmlReader::TryReadPlainLeafToEnd): the leaf's text to bytes, and the reader stands on
  // the element's end tag, as it would after ReadValueAsString on the leaf. False, with
  // nothing consumed, for anything else, and inside an alternate-content branch.
  bool TryReadPlainLeafToEnd(std::string_view leaf, std::string& bytes) {
    return TryReadPlainLeafToEnd(std::span<const std::string_view>(&leaf, 1), bytes);
  }
  // The same through nested children, each alone in its parent ({"is", "t"}).
  bool TryReadPlainLeafToEnd(std::span<const std::string_view> path, std::string& bytes);

  // For a reader that scans the commonest elements of a part from its bytes: the bytes after
  // the current tag (TXmlReader::PendingBytes), empty when nothing is selected, the part has
  // ended or an alternate-content branch is open (its end must be seen by NextTag).
  std::string_view ScanWindow() const;
  // Passes over the first count bytes of the window, whole elements depth levels deep at
  // most (TXmlReader::PassScannedElements); the current tag stays, NextTag reads on.
  void PassScanned(size_t count, int depth) { FXml->PassScannedElements(count, depth); }
  // Whether unprefixed elements at the window's start stand in the part's main namespace.
  bool MainNamespaceIsDefaultAtWindow() const;

  // Saves the alternate-content level and sets another; PopAlternateContent restores it.
  void PushAlternateContent(TExcelFileFormat level);
  void PopAlternateContent();
  TExcelFileFormat AlternateContentLevel() const { return FAcLevel; }

  // True when nothing is selected or the XML reader has consumed all its input.
  bool Get_Eof() const;
  // The current tag is an empty-element tag ("/>").
  bool Get_IsSimpleTag() const;

  // ---- Names of the current element ----

  // The local name when the element is in the main namespace, else namespace name, ":"
  // and local name. An undeclared prefix raises "Namespace not found.".
  u16v RecordName();
  u16v RecordNameNN() const;
  u16v RecordLocalName() const { return RecordNameNN(); }
  // The qualified name as written.
  u16v RecordRawName() const;
  // The character of a one-character local name, else 0.
  char16_t RecordNameChar() const;
  u16v RecordNamespace() const;
  // The namespace whose elements are named by their local names alone.
  u16v MainNamespace() const { return FCurrent.MainNamespace; }

  // ---- Attributes of the current start tag (an empty value counts as absent) ----

  // How many attributes the current start tag has: with none, every lookup gives its default.
  int AttributeCount() const;
  // The attribute of that local name, whatever its prefix; or of that local name in that
  // namespace. Empty when absent.
  u16v GetAttribute(u16v name) const;
  u16v GetAttribute(u16v name, u16v namespaceName) const;
  // A set of attributes by local name in one pass over the tag, for the readers of elements
  // met by the thousand (rows, cells): values (room for set.Count()) gets at k what
  // GetAttribute(set.Name(k)) gives.
  void GetAttributes(const TXmlAttributeSet& set, u16v* values) const;
  // The same as bytes (TXmlReader::GatherAttributeBytes), for a caller that parses them
  // without UTF-16; false when only GetAttributes can give them.
  bool GetAttributeBytes(const TXmlAttributeSet& set, std::string_view* values) const;
  // The attribute of that name in the relationships namespace (r:id).
  u16v GetRelationship(u16v name) const;
  bool HasAttribute(u16v name) const { return !GetAttribute(name).empty(); }
  // "1", "true", "on" / "0", "false", "off", exact case; another text raises core error 1.
  bool GetAttributeAsBool(u16v name, bool defaultValue) const {
    return ValueAsBool(GetAttribute(name), defaultValue);
  }
  // Decimal integers; a text that is not one raises EConvertError.
  int32_t GetAttributeAsInt(u16v name, int32_t defaultValue) const {
    return ValueAsInt(GetAttribute(name), defaultValue);
  }
  int64_t GetAttributeAsLong(u16v name, int64_t defaultValue) const;
  // A number with "." as decimal point and no thousands separators, whatever the machine's
  // settings ("1,5" raises EConvertError).
  double GetAttributeAsDouble(u16v name, double defaultValue) const {
    return ValueAsDouble(GetAttribute(name), defaultValue);
  }
  // The same conversions of a value already taken (GetAttributes); empty gives the default.
  static bool ValueAsBool(u16v value, bool defaultValue);
  static int32_t ValueAsInt(u16v value, int32_t defaultValue);
  static double ValueAsDouble(u16v value, double defaultValue);
  // Hexadecimal digits, so FF0000FF gives 4278190335. Without is64 the value must fit 32
  // bits. A text that is not hexadecimal (or too large) raises EConvertError.
  int64_t GetAttributeAsHex(u16v name, int64_t defaultValue, bool is64 = true) const;
  // A1 text; TCellAddress::Empty() when absent; bad text raises core error 26.
  TCellAddress GetAttributeAsAddress(u16v name) const;
  // A1 range text, 0-based unless oneBased; TXlsCellRange::Null() when absent.
  TXlsCellRange GetAttributeAsRange(u16v name, bool oneBased) const;
  // The cell as a setting: a damaged text reads as absent, without raising, so that a file
  // repeating a damaged reference costs no more than one repeating a sound one.
  TCellAddress GetSettingAsAddress(u16v name) const;
  // Ranges separated by spaces (empty pieces dropped), each as GetAttributeAsRange.
  std::vector<TXlsCellRange> GetAttributeAsSeriesOfRanges(u16v name, bool oneBased) const;

  // ---- Attributes of settings that decide no cell ----
  //
  // The one rule for the settings of the workbook and worksheet parts that decide nothing
  // of a cell's text: the workbook's flags and book extension, protection and file
  // sharing, the calculation options, workbook and sheet views, page setup, margins, print
  // options, header and footer, page breaks, sheet properties, format properties and
  // columns. A value a writer damaged there ("True", "maybe", " 1", "big") reads as the
  // setting's default: a flag no one reads must not refuse a workbook whose cells are
  // sound. Where a value decides a cell's text (what a cell holds and how it is formatted,
  // the date system, a recalculation asked for on load, the sheet directory and the
  // active tab, defined names) the getters above serve and a damaged value fails the open.
  // These read a value as the getters above do but refuse a damaged one without raising:
  // an element a file repeats by the million may carry a damaged setting each time, and
  // must cost no more than a sound one.
  bool GetSettingAsBool(u16v name, bool defaultValue) const;
  int32_t GetSettingAsInt(u16v name, int32_t defaultValue) const;
  int64_t GetSettingAsLong(u16v name, int64_t defaultValue) const;
  // A value that is no finite number (NaN, INF) is damaged too.
  double GetSettingAsDouble(u16v name, double defaultValue) const;
  int64_t GetSettingAsHex(u16v name, int64_t defaultValue, bool is64 = true) const;

 private:
  // One selected part. The XML reader reads the part reader's stream, so it is declared
  // after it and freed first.
  struct TSelection {
    std::unique_ptr<TPackagePartReader> Part;
    std::unique_ptr<TXmlReader> Xml;
    u16 MainNamespace;
    bool Ended = false;  // a move found no further tag in this part
    int32_t Open = 0;    // elements started and not yet ended
  };

  static bool HasZipSignature(TStream& stream);
  void FindMainPart(bool& isStrict);

  void ClearSelection();
  // Makes the part of that absolute name current with a new XML reader.
  void Select(u16v partName, u16v mainNamespace);
  u16v CurrentPartName() const;
  const TPackagePartReader& CurrentPart() const;
  // Missing-part handling of the raw-data operations.
  void DealWithUnexistingPart(u16v partName) const;
  // The absolute name of the part the current element's relationship attribute names; empty
  // where GetRelationshipData reads nothing (target receives the target as written).
  u16 RelatedPartName(u16v attributeName, u16v namespaceName, u16& target) const;
  // The absolute name of the part at target (relative to sourcePart); empty, once reported,
  // when the package lacks it.
  u16 ExistingPartName(u16v sourcePart, u16v target) const;
  // Reads the content type and the first maxBytes bytes of an existing part into data.
  void ReadPartData(u16v partName, u16& contentType, TBytes& data, size_t maxBytes);
  // Appends what stream yields, up to maxBytes bytes in data, inflating no further.
  static void ReadPartBytes(TStream& stream, TBytes& data, size_t maxBytes);

  // NextTag's work on a tag the XML reader has just read: alternate content and branch ends.
  bool ResolveTag();
  // The XML reader's Read, counting open elements; false when the part has ended.
  bool ReadRaw();
  // Notes the end of the part's input; XlsMessages 4 when an element is still open.
  void PartEnded();
  void CountTag();
  bool IsOpenStart() const;
  // After the XML reader has consumed a whole element (wasOpen: it had content) and read on.
  void AfterWholeElement(bool wasOpen);
  bool ReadAlternateContent();
  bool IsChoiceSupported(u16v requirements) const;
  bool IsAcceptedNamespace(u16v namespaceName) const;
  // The end of a taken branch: passes over the rest of its AlternateContent element.
  // Outside every branch, which is nearly every tag of a part, it only gives value back:
  // that test is inline because it runs for every tag and every end-of-element test.
  bool CheckEndOfAlternateContent(bool value) { return FAcDepth <= 0 ? value : CheckEndOfBranch(value); }
  bool CheckEndOfBranch(bool value);
  // From a branch's end (or an empty branch) past the end of its AlternateContent element.
  bool FinishAlternateContent();
  // Passes over the current element with the XML reader alone, noting an ended part.
  void SkipElementRaw();
  bool IsMarkupCompatibility(u16v localName) const;
  bool AtEndElementCore(u16v rawName, bool popAlternateContent);
  bool IsEnd() const { return !FXml || FCurrent.Ended; }
  // A NextTag that must find a tag (XlsMessages 4 otherwise).
  void NextTagOrFail();

  std::unique_ptr<TEncryptionData> FEncryption;
  // The decrypted package of an encrypted one, which the package reads instead of the input.
  std::unique_ptr<TStream> FDecrypted;
  u16 FFileName;
  TExcelFileErrorActions FErrorActions;
  bool FRecoveryMode;
  bool FNotAPackage = false;
  u16 FMainPartName;
  std::unique_ptr<TPackageReader> FPackage;
  TSelection FCurrent;
  TXmlReader* FXml = nullptr;  // FCurrent.Xml.get(), read on every move
  std::vector<TSelection> FPartStack;
  // The shared parts read so far, by absolute name, and the bytes they hold together.
  std::map<u16, TSharedPart> FSharedParts;
  int64_t FSharedBytes = 0;
  // What the elements kept so far cost against KeptXmlBudget.
  int64_t FKeptXmlBytes = 0;
  u16 FRecordName;  // RecordName's text for an element outside the main namespace
  u16 FLeafName;    // FinishTag's copy of the element's name

  TExcelFileFormat FAcLevel = TExcelFileFormat::v2007;
  std::vector<TExcelFileFormat> FAcLevels;
  int32_t FAcDepth = 0;
  std::vector<u16> FAcBranchNamespaces;
};

}  // namespace moravex
