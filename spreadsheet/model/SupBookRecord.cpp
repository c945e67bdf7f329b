/*
 * Reads and builds SUPBOOK record bodies. The own-workbook and add-in kinds are fixed 4-byte
 * bodies, told apart by the marker word at offset 2. External books and DDE/OLE links hold a sheet
 * count followed by counted strings that may run on into CONTINUE records. Book-name and
 * sheet-name queries parse those strings again on each call through ReadStrings, and appends write
 * new names into the last record of the chain before raising the count word at 0. File names are
 * stored with single control characters in place of drive, root, folder and parent marks, and
 * cached external cell values live beside the body in per-sheet hash maps made on first request.
 */
#include "spreadsheet/model/SupBookRecord.h"

#include <unordered_map>

#include "spreadsheet/core/BitOps.h"
#include "spreadsheet/core/ExcelString.h"
#include "spreadsheet/core/VevoZedException.h"
#include "spreadsheet/core/VevoZedTrace.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/model/CellRecord.h"
#include "spreadsheet/model/ExcelStringReader.h"
#include "spreadsheet/model/SheetDirectory.h"

namespace moravex {

namespace {

// Bodies of exactly this many bytes are the fixed kinds; IsLocal and IsAddin test the size before
// they look at the marker word.
constexpr int32_t kKindMarkerSize = 4;
constexpr uint16_t kLocalMarker = 0x0401;
constexpr uint16_t kAddinMarker = 0x3A01;
// External-book and link bodies start their strings right after the 2-byte sheet count.
constexpr int32_t kStringsOffset = 2;
const u16 kRefError = u"#REF!";
const u16 kInvalid = u"INVALID";

// File-name marks of the stored form.
constexpr char16_t kEncoded = 0x01;   // the name is encoded; also "drive follows"
constexpr char16_t kRoot = 0x02;      // "\" at the start
constexpr char16_t kFolder = 0x03;    // "\" between folders
constexpr char16_t kParent = 0x04;    // "..\"
constexpr char16_t kNetwork = u'@';   // after kEncoded: "\\"
constexpr char16_t kEmptyName = 0x00;
// Has the same value as kRoot, but BookName checks it only as the first character of the name,
// where EncodeFileName never puts it because its output starts with kEncoded or kEmptyName.
constexpr char16_t kThisWorkbook = 0x02;  // as the first character of the whole name

// Stores text with a 2-byte character count, grows body by the string's whole stored size and
// copies the string in at the old end.
void AppendString(TBytes& body, u16v text) {
  const TExcelString s = TExcelString::Create(2, text, false);
  const size_t at = body.size();
  body.resize(at + static_cast<size_t>(s.TotalSize()));
  s.CopyToPtr(body, static_cast<int64_t>(at));
}

bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

}  // namespace

// ---- TReferenceGlobals ----

int32_t TReferenceGlobals::SheetCount() const { return Sheets == nullptr ? 0 : Sheets->Count(); }

// TSupBookRecord::SheetName calls this only for a sheet below SheetCount(), and that count is 0
// when Sheets is null.
u16 TReferenceGlobals::SheetName(int32_t sheet) const { return Sheets->Sheets().GetSheetName(sheet); }

// ---- cached external values ----

struct TExternalSheetData::TImpl {
  std::unordered_map<uint64_t, std::unique_ptr<TCellRecord>> Cells;
  // Puts the row in the high 32 bits and the column in the low 32. The casts through uint32_t stop
  // a negative column from sign-extending into the row half. For example, row 1 and column 2 give
  // 0x0000000100000002.
  static uint64_t Key(int32_t row, int32_t col) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) | static_cast<uint32_t>(col);
  }
};

TExternalSheetData::TExternalSheetData() : FImpl(std::make_unique<TImpl>()) {}
TExternalSheetData::~TExternalSheetData() = default;

void TExternalSheetData::Add(int32_t row, int32_t col, std::unique_ptr<TCellRecord> cell) {
  // A second Add for the same cell replaces the earlier record and frees it.
  FImpl->Cells[TImpl::Key(row, col)] = std::move(cell);
}

const TCellRecord* TExternalSheetData::Get(int32_t row, int32_t col) const {
  const auto it = FImpl->Cells.find(TImpl::Key(row, col));
  return it == FImpl->Cells.end() ? nullptr : it->second.get();
}

int32_t TExternalSheetData::Count() const { return static_cast<int32_t>(FImpl->Cells.size()); }

// Numbers outside 0..MaxSheet give null and do not grow the set.
TExternalSheetData* TSheetDataSet::GetSheet(int32_t sheet) {
  if (sheet < 0 || sheet > MaxSheet) return nullptr;
  const auto at = static_cast<size_t>(sheet);
  // The vector grows only up to the requested sheet. Sheet 5 on an empty set makes six slots, and
  // slots 0-4 stay null until they are asked for.
  if (at >= FSheets.size()) FSheets.resize(at + 1);
  if (FSheets[at] == nullptr) FSheets[at] = std::make_unique<TExternalSheetData>();
  return FSheets[at].get();
}

// ---- TSupBookRecord: construction ----

TSupBookRecord::~TSupBookRecord() = default;

std::unique_ptr<TSupBookRecord> TSupBookRecord::CreateLocal(int32_t sheetCount) {
  TBytes body(kKindMarkerSize);
  // The cast cuts the count to 16 bits.
  BitOps::SetWord(body, 0, static_cast<uint16_t>(sheetCount));
  BitOps::SetWord(body, 2, kLocalMarker);
  return std::make_unique<TSupBookRecord>(RecordId, std::move(body));
}

std::unique_ptr<TSupBookRecord> TSupBookRecord::CreateAddin() {
  TBytes body(kKindMarkerSize);
  // Add-in bodies carry a sheet count of 1.
  BitOps::SetWord(body, 0, 1);
  BitOps::SetWord(body, 2, kAddinMarker);
  return std::make_unique<TSupBookRecord>(RecordId, std::move(body));
}

std::unique_ptr<TSupBookRecord> TSupBookRecord::CreateExternalRef(u16v fileName, u16v sheet) {
  TBytes body(kStringsOffset);
  // The count is 1 with a sheet and 0 without, so it matches the number of names appended below.
  BitOps::SetWord(body, 0, sheet.empty() ? 0 : 1);
  AppendString(body, EncodeFileName(fileName));
  if (!sheet.empty()) AppendString(body, TSheetNameList::MakeValidSheetName(sheet));
  return std::make_unique<TSupBookRecord>(RecordId, std::move(body));
}

std::unique_ptr<TSupBookRecord> TSupBookRecord::CreateOleOrDdeLink(u16v application, u16v topic) {
  TBytes body(kStringsOffset);
  BitOps::SetWord(body, 0, 0);
  // Example: application "App" and topic "C:\t.xls" give "App", then 0x03, then the encoded topic
  // 0x01 0x01 'C' "t.xls".
  u16 link(application);
  link += kFolder;
  link += EncodeFileName(topic);
  AppendString(body, link);
  return std::make_unique<TSupBookRecord>(RecordId, std::move(body));
}

std::unique_ptr<TxBaseRecord> TSupBookRecord::MakeCopy(int32_t id, TBytes data) const {
  auto copy = std::make_unique<TSupBookRecord>(id, std::move(data));
  // Extern names are rebuilt from their id and data so the copy owns its own records. Kept XML is
  // copied too, and the copy starts without cached sheet values.
  for (int32_t i = 0; i < FExternNames.Count(); ++i) {
    const TExternNameRecord* name = FExternNames[i];
    copy->FExternNames.Add(std::make_unique<TExternNameRecord>(name->Get_GetId(), name->Data()));
  }
  copy->FFutureStorage = FFutureStorage;
  return copy;
}

// ---- TSupBookRecord: kinds and texts ----

bool TSupBookRecord::IsLocal() const { return Get_DataSize() == kKindMarkerSize && GetWord(2) == kLocalMarker; }

bool TSupBookRecord::IsAddin() const { return Get_DataSize() == kKindMarkerSize && GetWord(2) == kAddinMarker; }

bool TSupBookRecord::NeedsSavingXlsx() const {
  // The own-workbook kind is not saved as a link. For the other kinds, an empty book name or one
  // that cannot be read also means there is nothing to save.
  if (IsLocal()) return false;
  try {
    return !BookName().empty();
  } catch (const EVevoZedException&) {
    return false;  // nothing a writer could save as a link
  }
}

int32_t TSupBookRecord::SheetCount() const { return GetWord(0); }

std::vector<u16> TSupBookRecord::ReadStrings(int32_t maxCount) const {
  std::vector<u16> strings;
  // Reading walks the CONTINUE chain without changing the record.
  TxBaseRecord* record = const_cast<TSupBookRecord*>(this);
  int32_t pos = kStringsOffset;
  // Raises before reading when the body cannot hold the count. Each read continues from pos, so
  // the strings come in stored order until maxCount; a read past the data raises as well.
  if (Get_DataSize() < kStringsOffset) XlsMessages::ThrowException(TXlsErr::ErrorReadingRecord);
  while (static_cast<int32_t>(strings.size()) < maxCount) strings.push_back(ReadExcelString(2, record, pos, true).Text);
  return strings;
}

u16 TSupBookRecord::BookName() const {
  // The fixed kinds hold no strings.
  if (IsLocal() || IsAddin()) return u16();
  u16 name = ReadStrings(1).front();
  if (name.empty()) return name;
  // Example: the stored name 0x01 0x01 'C' "t.xls" loses its leading 0x01 and decodes to
  // "C:\t.xls".
  switch (name[0]) {
    case kEmptyName:
    case kThisWorkbook:
      return u16();
    case kEncoded:
      return DecodeFileName(u16v(name).substr(1));
    default:
      return name;
  }
}

u16 TSupBookRecord::SheetName(int32_t sheet, const TReferenceGlobals& globals) const {
  if (sheet < 0) return kRefError;
  if (IsLocal()) return sheet >= globals.SheetCount() ? kRefError : globals.SheetName(sheet);
  // For an external book the count word limits the sheet number before any string is read.
  if (sheet >= SheetCount()) return kRefError;
  try {
    // String 0 is the file name, so sheet k is string k+1. Sheet 0 reads two strings and takes the
    // last one.
    return ReadStrings(sheet + 2).back();
  } catch (const EVevoZedException& e) {
    // The report carries the sheet number counted from 1.
    if (TVevoZedTrace::Get_HasListeners())
      TVevoZedTrace::Write(std::make_unique<TRecoveryInvalidNameError>(
          XlsMessages::GetString(TXlsErr::FileHasInvalidName), globals.FileName, sheet + 1, e.Message()));
    return kInvalid;
  }
}

// ---- TSupBookRecord: sheets of an external book ----

void TSupBookRecord::AppendSheetName(u16v name) {
  const int32_t count = SheetCount() + 1;
  // The count word has 16 bits. Going past MaxSheets raises with the new count and the limit.
  if (count > MaxSheets) XlsMessages::ThrowException(TXlsErr::TooManySheets, count, MaxSheets);
  // New names go at the very end of the stored strings, after any CONTINUE records.
  TxBaseRecord* last = this;
  while (last->Continuation() != nullptr) last = last->Continuation();
  // The name is appended to the last record of the chain, while the count is written into word 0
  // of this first record.
  AppendString(last->Data(), name);
  SetWord(0, static_cast<uint16_t>(count));
}

int32_t TSupBookRecord::EnsureExternalSheet(u16v name) {
  // An empty name stands for the book itself, so nothing is appended.
  if (name.empty()) return BookItself;
  const u16 valid = TSheetNameList::MakeValidSheetName(name);
  const int32_t count = SheetCount();
  // Reads the file name plus count sheet names; index i+1 holds sheet i. Names are compared in
  // their made-valid form.
  const std::vector<u16> strings = ReadStrings(count + 1);
  for (int32_t i = 0; i < count; ++i)
    if (SameText(strings[static_cast<size_t>(i) + 1], valid)) return i;
  AppendSheetName(valid);
  // The new name takes position count, the old sheet count. For example, a book with three sheets
  // gives a new name position 3.
  return count;
}

void TSupBookRecord::AddExternalSheets(const std::vector<u16>& names) {
  // Positions matter (cached values refer to sheets by position), so every name is appended.
  for (const u16& name : names) AppendSheetName(TSheetNameList::MakeValidSheetName(name));
}

TExternalSheetData* TSupBookRecord::GetSheet(int32_t sheet) {
  // The set is created on the first request, even when the requested sheet number is out of range
  // and the result is null.
  if (FSheetData == nullptr) FSheetData = std::make_unique<TSheetDataSet>();
  return FSheetData->GetSheet(sheet);
}

// ---- file names ----

u16 TSupBookRecord::DecodeFileName(u16v encoded) {
  u16 name;
  for (size_t i = 0; i < encoded.size(); ++i) {
    const char16_t c = encoded[i];
    // 0x01 starts a two-character unit: followed by '@' it becomes "\\", and followed by any other
    // character that character is a drive letter, written as "X:\". A lone 0x01 at the very end is
    // dropped.
    if (c == kEncoded) {
      if (i + 1 >= encoded.size()) continue;
      const char16_t next = encoded[++i];
      if (next == kNetwork) {
        name += u"\\\\";
      } else {
        name += next;
        name += u":\\";
      }
    } else if (c == kRoot || c == kFolder) {
      name += u'\\';
    } else if (c == kParent) {
      name += u"..\\";
    } else if (c >= 0x20) {
      name += c;
    }
  }
  return name;
}

u16 TSupBookRecord::EncodeFileName(u16v fileName) {
  // An empty name is stored as a single 0x00, which BookName reads back as empty.
  if (fileName.empty()) return u16(1, kEmptyName);
  u16 path(fileName);
  // Forward slashes become backslashes first, so "C:/a/b.xls" is encoded as "C:\a\b.xls" would be.
  for (char16_t& c : path)
    if (c == u'/') c = u'\\';
  u16 encoded(1, kEncoded);
  // A name with no folder separator is stored as 0x01 followed by the plain text, so "b.xls"
  // becomes 0x01 "b.xls".
  if (path.find(u'\\') == u16::npos) return encoded + path;
  size_t i = 0;
  // Example: "\\srv\s\f" becomes 0x01 0x01 '@' "srv" 0x03 "s" 0x03 "f".
  if (path.starts_with(u"\\\\")) {
    encoded += kEncoded;
    encoded += kNetwork;
    i = 2;
  } else if (path.size() >= 2 && path[1] == u':' && IsDriveLetter(path[0])) {
    encoded += kEncoded;
    encoded += path[0];
    // Skips "C:\" (3 characters) or a bare "C:" (2 characters).
    i = path.size() > 2 && path[2] == u'\\' ? 3 : 2;
  } else if (path[0] == u'\\') {
    encoded += kRoot;
    i = 1;
  }
  // Each "..\" becomes one 0x04, and every other backslash becomes 0x03. For example, "..\x\f"
  // becomes 0x01 0x04 "x" 0x03 "f".
  while (i < path.size()) {
    if (u16v(path).substr(i).starts_with(u"..\\")) {
      encoded += kParent;
      i += 3;
    } else {
      encoded += path[i] == u'\\' ? kFolder : path[i];
      ++i;
    }
  }
  return encoded;
}

}  // namespace moravex
