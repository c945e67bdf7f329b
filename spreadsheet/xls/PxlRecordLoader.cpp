/*
 * Loads a workbook whose records start with a single type byte and carry no length: every record's
 * fixed size comes from kTypes for the file version, which the first BOF sets. Any text or formula
 * tokens follow the fixed part in the stream, with their counts taken from fields of that part.
 * CheckHeader checks the first five bytes and saves them; ReadRawHeader then replays them as the
 * first record's type. From there ReadRawHeader reads one type byte per record and ReadFixedPart
 * reads the fixed bytes. Convert rewrites each body into the BIFF8 layout the shared dispatcher
 * reads, except fonts, formats, XFs and sheet names, which go straight into the globals' tables.
 */
#include "spreadsheet/xls/PxlRecordLoader.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/Encoding.h"
#include "spreadsheet/core/BodyCursor.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/model/FormatRecord.h"
#include "spreadsheet/model/XFRecord.h"
#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/xls/Biff5FormulaConverter.h"
#include "spreadsheet/xls/RecordIds.h"

namespace moravex {

namespace {

namespace Ids = XlsRecordId;

// The BOF type byte, and where a BIFF8 FORMULA body keeps its token count word (20) and its tokens
// (22).
constexpr uint8_t kBofType = 0x09;
constexpr int32_t kFormulaCountAt = 20, kFormulaTokensAt = 22;
// Column widths of version 1 are pixels; a character of the default font is 7 pixels wide,
// and a width counts 256 units a character.
constexpr double kWidthUnitsPerPixel = 256.0 / 7.0;
// The page that CodePageOfRecord gives for the CODEPAGE word 367; version 1 text is decoded with
// it.
constexpr int32_t kAsciiCodePage = 20127;

// Length1 and Length2 are the only source of a record's size, since the stream stores none. A
// wrong entry would shift the framing of every record after it.
struct TPxlType {
  uint8_t Type;
  uint16_t Id;
  uint8_t Length1, Length2;  // the fixed part in version 1 and 2
};

// Sorted by type.
constexpr std::array<TPxlType, 24> kTypes = {{
    {0x01, Ids::Blank, 5, 5},        {0x03, Ids::Number, 13, 13},    {0x04, Ids::Label, 7, 7},
    {0x05, Ids::BoolErr, 7, 7},      {0x06, Ids::Formula, 16, 16},   {0x07, Ids::String, 2, 2},
    {0x08, Ids::Row, 8, 8},          {0x09, Ids::Bof, 4, 4},         {0x0A, Ids::Eof, 0, 0},
    {0x18, Ids::Name, 5, 7},         {0x1D, Ids::Selection, 9, 9},   {0x1E, Ids::Format, 1, 1},
    {0x25, Ids::DefaultRowHeight, 4, 4}, {0x2F, Ids::FilePass, 14, 14}, {0x31, Ids::Font, 15, 15},
    {0x3D, Ids::Window1, 4, 4},      {0x3E, Ids::Window2, 3, 5},     {0x41, Ids::Pane, 9, 9},
    {0x42, Ids::CodePage, 2, 2},     {0x55, Ids::DefColWidth, 6, 6}, {0x7D, Ids::ColInfo, 6, 9},
    {0x85, Ids::BoundSheet, 2, 2},   {0x8C, Ids::Country, 4, 4},     {0xE0, Ids::Xf, 22, 22},
}};

// A binary search, valid only while kTypes stays sorted by type. An unknown type throws with its
// value, since without a length the stream cannot be followed past it.
const TPxlType& TypeOf(uint8_t type) {
  const auto it = std::lower_bound(kTypes.begin(), kTypes.end(), type,
                                   [](const TPxlType& t, uint8_t value) { return t.Type < value; });
  if (it == kTypes.end() || it->Type != type) XlsMessages::ThrowException(TXlsErr::PxlUnknownToken, type);
  return *it;
}

// A record's fixed part, read field by field. The parts are sized by the table above, so a
// field past one is this loader's mistake in a layout; it is refused as a damaged record
// (reader message 14), the older formats' answer to a field past its record.
TBodyCursor Fields(std::span<const uint8_t> fixed) { return TBodyCursor(fixed, TXlsErr::ErrorReadingRecord); }

// A colour byte as the model's palette index: above 0x7F the automatic colour.
uint32_t Color(uint8_t c) { return c > 0x7F ? 64 : (c + 8u) & 0x7F; }

// A BIFF8 string with a 16-bit count (sizeOfCount 2) or an 8-bit one, always 16-bit characters.
void AppendString(TBytes& body, u16v text, size_t sizeOfCount) {
  // Writes the count's low byte, then its high byte when the count is 2 bytes, then option byte 1
  // and two bytes per character. For example, "Ab" with sizeOfCount 2 gives 02 00 01 41 00 62 00.
  body.push_back(static_cast<uint8_t>(text.size()));
  if (sizeOfCount == 2) body.push_back(static_cast<uint8_t>(text.size() >> 8));
  body.push_back(1);
  for (char16_t c : text) {
    body.push_back(static_cast<uint8_t>(c));
    body.push_back(static_cast<uint8_t>(c >> 8));
  }
}

// The BIFF8 XF body of a Pocket Excel XF; version 1 has two more bytes before its
// alignment and border bytes.
TBytes Biff8XF(TBodyCursor& in, int32_t version) {
  // d moves only the fields read at 2, 10 and 11. The pattern byte at 14 and the colour bytes at
  // 16–19 are read at the same offsets in both versions.
  const size_t d = version == 1 ? 2 : 0;
  auto byte = [&](size_t at) { return in.At(at).U8(); };
  TBytes xf(20, 0);
  TBodyWriter out(xf);
  out.U16At(0, in.At(0).U16());
  out.U16At(2, in.At(2 + d).U16());
  out.U8At(4, 1);
  out.U8At(9, 0xFC);
  const uint8_t a = byte(10 + d);
  // Keeps the low nibble and stores bits 4–5 less one, wrapped to two bits. For example, a = 0x25
  // gives 0x15, and a = 0x05 gives (0 − 1) & 3 = 3, so 0x35.
  out.U8At(6, (a & 0x0F) | (((((a >> 4) & 3) - 1) & 3) << 4));
  const uint8_t pattern = byte(14);
  // A pattern byte of 0xFF writes only the fixed bytes 18 and 19. Any other value becomes a
  // palette index through Color, with bit 0x80 set and 4 written at 17.
  if (pattern == 0xFF) {
    out.U8At(18, 0xC0);
    out.U8At(19, 0x20);
  } else {
    out.U8At(17, 4);
    out.U8At(18, Color(pattern) | 0x80);
    out.U8At(19, 0x20);
  }
  // Only version 2 reads colour bytes, packing two 7-bit indexes into each word. Version 1 writes
  // 0x2040, which is 64 << 7 | 64: Color's automatic index in both halves.
  if (version == 2) {
    out.U16At(14, (Color(byte(18)) << 7) | Color(byte(16)));
    out.U16At(12, (Color(byte(19)) << 7) | Color(byte(17)));
  } else {
    out.U16At(14, 0x2040);
    out.U16At(12, 0x2040);
  }
  // Bits 1 and 3 of the flag byte become bits 0 and 4 of byte 10; bits 0 and 2 become bits 0 and 4
  // of byte 11.
  const uint8_t b = byte(11 + d);
  if ((b & 2) != 0) out.U8At(10, 1);
  if ((b & 8) != 0) out.OrU8At(10, 0x10);
  if ((b & 1) != 0) out.OrU8At(11, 1);
  if ((b & 4) != 0) out.OrU8At(11, 0x10);
  return xf;
}

}  // namespace

// Size and position are read once here. After that FPosition is advanced by this loader's own
// reads and is never asked of the stream again.
TPxlRecordLoader::TPxlRecordLoader(TStream& stream, TLoadSettings settings, TExternSheetList& externSheets)
    : TBinRecordLoader(nullptr),
      FStream(stream),
      FSettings(std::move(settings)),
      FExternSheets(externSheets),
      FSize(stream.Size()),
      FPosition(stream.Position()) {}

TPxlRecordLoader::~TPxlRecordLoader() = default;

TWorkbookGlobals& TPxlRecordLoader::Globals() const {
  if (FGlobals == nullptr) XlsMessages::ThrowException(TXlsErr::InternalError);
  return *FGlobals;
}

// ---- framing ----

TBytes TPxlRecordLoader::ReadBytes(size_t count) {
  // A count of 0 reads nothing and returns an empty array.
  TBytes bytes(count);
  // A record the end of the stream cuts is damaged: "Stream read error", never zeros.
  if (count > 0) StreamReadAll(FStream, bytes.data(), static_cast<int64_t>(count));
  FPosition += static_cast<int64_t>(count);
  return bytes;
}

bool TPxlRecordLoader::CheckHeader() {
  // Fewer than five bytes left cannot hold the type byte and the two BOF words. Only versions
  // 0x0009, 0x010E and 0x010F with type 0x0005 are accepted, the same versions LoadBOFRecord turns
  // into file versions 1 and 2.
  if (FSize - FPosition < 5) return false;
  std::array<uint8_t, 5> head{};
  if (FStream.Read(head.data(), 5) != 5) return false;
  TBodyCursor in = Fields(head);
  const uint8_t recordType = in.U8();
  const uint16_t version = in.U16();
  const uint16_t type = in.U16();
  if (recordType != kBofType || (version != 0x0009 && version != 0x010E && version != 0x010F) || type != 0x0005)
    return false;
  FSavedBof.assign(head.begin(), head.end());
  FPosition += 5;
  return true;
}

bool TPxlRecordLoader::ReadRawHeader(TRawHeader& header) {
  header = TRawHeader{};
  header.Position = FPosition;
  uint8_t type = 0;
  // The saved BOF is replayed as the first record, reported at position 0, and no byte is read
  // from the stream for it.
  if (!FSavedBof.empty()) {
    type = Fields(FSavedBof).U8();
    header.Position = 0;
  } else {
    if (FPosition >= FSize) return false;
    type = Fields(ReadBytes(1)).U8();
  }
  const TPxlType& known = TypeOf(type);
  header.Id = known.Id;
  // Before any BOF, FFileVersion is 0 and Length1 applies; the BOF's own size is 4 in both
  // versions.
  header.Size = FFileVersion == 2 ? known.Length2 : known.Length1;
  return true;
}

void TPxlRecordLoader::SeekToRecord([[maybe_unused]] int64_t position) {
  // Every sheet-directory entry of this format says 0: a sheet that does not begin right
  // after the one before has no place to be found at. MoveToSheet refuses a position
  // behind the record in hand before it gets here.
  XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
}

TXlsRecord TPxlRecordLoader::ReadFixedPart(TRCX* rcx) {
  TXlsRecord record;
  record.Id = Get_HeaderId();
  if (!FSavedBof.empty()) {
    // The body is the four saved bytes after the type byte: the version word and the type word.
    record.Body = MakeDynArray(Fields(FSavedBof).At(1).Rest());
    FSavedBof.clear();
  } else if (!Get_Eof()) {
    record.Body = ReadBytes(Get_HeaderSize());
  }
  BeginRecordScratch(rcx, record.Body);
  return record;
}

u16 TPxlRecordLoader::ReadText(int32_t length) {
  if (FFileVersion == 2) {
    // The length counts characters, so version 2 reads 2 × length bytes, one 16-bit unit per
    // character.
    const TBytes units = ReadBytes(2 * static_cast<size_t>(length));
    TBodyCursor in = Fields(units);
    u16 text(static_cast<size_t>(length), u'\0');
    for (char16_t& c : text) c = static_cast<char16_t>(in.U16());
    return text;
  }
  // Version 1 text is 7-bit: a byte above 0x7F is no accented letter.
  const TBytes bytes = ReadBytes(static_cast<size_t>(length));
  return DecodeBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), kAsciiCodePage);
}

// Reads tokenCount token bytes behind body (whose count word is at countAt) and rewrites them.
TBytes TPxlRecordLoader::ReadFormula(TBytes body, int32_t countAt, int32_t tokensAt, int32_t tokenCount) {
  // The tokens come from the stream right after the fixed part. body is cut or zero-padded to
  // tokensAt, and the count word is rewritten to the number actually read before the BIFF5
  // converter runs.
  const TBytes tokens = ReadBytes(static_cast<size_t>(tokenCount));
  body.resize(static_cast<size_t>(tokensAt));
  body.insert(body.end(), tokens.begin(), tokens.end());
  TBodyWriter(body).U16At(static_cast<size_t>(countAt), static_cast<uint32_t>(tokenCount));
  TBiff5FormulaSource source;
  source.ExternSheets = &FExternSheets;
  source.InFileSheets = nullptr;
  source.StringForm = FFileVersion;
  source.CodePage = TVadEncoding{1252};
  source.Version = 5;
  source.ThreeD = false;
  return TBiff5FormulaConverter::ConvertRecordBody(body, countAt, tokensAt, source);
}

int32_t TPxlRecordLoader::XF(uint16_t fileXF) const { return TBiff8XFMap::GetPxlCellXF2007(fileXF, FXFOffset); }

// ---- the section loaders' operations ----

std::unique_ptr<TxBaseRecord> TPxlRecordLoader::LoadxBaseRecord() {
  XlsMessages::ThrowException(TXlsErr::InternalError);
}

void TPxlRecordLoader::LoadUnsupportedRecord([[maybe_unused]] TMiscRecordList& records,
                                             [[maybe_unused]] int32_t& level) {
  XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
}

// FFileVersion is set by the first BOF only, and later BOFs keep it. Each BOF body is rebuilt as a
// 16-byte BIFF8 body: 0x0600 at 0, the file's type word at 2, and fixed values elsewhere. Any
// record other than a BOF is still consumed and gives a null result.
std::unique_ptr<TBOFRecord> TPxlRecordLoader::LoadBOFRecord() {
  TXlsRecord record = ReadFixedPart(nullptr);
  std::unique_ptr<TBOFRecord> bof;
  if (record.Id == Ids::Bof) {
    TBodyCursor in = Fields(record.Body);
    const uint16_t version = in.U16();
    if (FFileVersion == 0) {
      if (version == 0x0009)
        FFileVersion = 1;
      else if (version == 0x010E || version == 0x010F)
        FFileVersion = 2;
      else
        XlsMessages::ThrowException(TXlsErr::InvalidPxl);
    }
    TBytes body(16, 0);
    TBodyWriter out(body);
    out.U16At(0, 0x0600);
    out.U16At(2, in.U16());
    out.U16At(4, 0x18D3);
    out.U16At(6, 0x07CD);
    out.U8At(12, 0x06);
    out.U8At(13, 0x03);
    bof = std::make_unique<TBOFRecord>(Ids::Bof, std::move(body));
  }
  // The next header is read before the last id is recorded, so the dispatcher sees the id of the
  // record that was just loaded.
  ReadHeader();
  Dispatcher().SetLastId(record.Id);
  return bof;
}

void TPxlRecordLoader::LoadRecord(TWorkbookGlobals& globals) {
  TXlsRecord record = ReadFixedPart(nullptr);
  const uint16_t id = record.Id;
  // Every type in kTypes is either passed, converted, thrown on, or loaded by LoadWorkbookTable. A
  // false here therefore means the record is already in the globals' tables.
  if (Convert(record)) Dispatcher().LoadIntoWorkbook(std::move(record), globals);
  ReadHeader();
  Dispatcher().SetLastId(id);
}

void TPxlRecordLoader::LoadRecord(TSheet& sheet, TRCX& rcx) {
  TXlsRecord record = ReadFixedPart(&rcx);
  const uint16_t id = record.Id;
  if (Convert(record)) Dispatcher().LoadIntoSheet(std::move(record), sheet, rcx);
  ReadHeader();
  Dispatcher().SetLastId(id);
}

// ---- the records ----

bool TPxlRecordLoader::Convert(TXlsRecord& record) {
  // A BOF reaching this point is one not taken by LoadBOFRecord and is refused. EOF, CODEPAGE and
  // COUNTRY go to the dispatcher with their bodies unchanged.
  switch (record.Id) {
    case Ids::FilePass:
      XlsMessages::ThrowException(TXlsErr::FileIsPasswordProtected, FSettings.FileName);
    case Ids::Bof:
      XlsMessages::ThrowException(TXlsErr::InvalidPxl);
    case Ids::Eof:
    case Ids::CodePage:
    case Ids::Country:
      return true;
    default:
      break;
  }
  // LoadWorkbookTable calls Globals() for every record, sheet records included, so the globals
  // must be set before any record is converted or the load throws InternalError.
  if (LoadWorkbookTable(record)) return false;
  return ConvertCell(record) || ConvertSheetSetting(record);
}

bool TPxlRecordLoader::ConvertCell(TXlsRecord& record) {
  // A copy, because body is overwritten in place while the cursor still reads the file's fields.
  const TBytes fixed = record.Body;
  TBodyCursor in = Fields(fixed);
  TBytes& body = record.Body;
  TBodyWriter out(body);
  // Row, column byte and XF, in front of every cell; the cursor is then at the value.
  auto cell = [&](size_t size) {
    // Row word and column byte go to 0–2, byte 3 stays 0 and the mapped XF goes to 4. The cursor
    // is left at offset 5 of the fixed part.
    body.assign(size, 0);
    out.BytesAt(0, in.At(0).Bytes(3));
    out.U16At(4, static_cast<uint32_t>(XF(in.U16())));
  };
  switch (record.Id) {
    case Ids::Blank:
      cell(6);
      return true;
    case Ids::Number:
      cell(14);
      out.BytesAt(6, in.Bytes(8));
      return true;
    case Ids::BoolErr:
      cell(8);
      out.BytesAt(6, in.Bytes(2));
      return true;
    case Ids::Label: {
      // The character count sits after the XF at 5; its text follows the fixed part in the stream.
      const u16 text = ReadText(in.At(5).U16());
      cell(6);
      AppendString(body, text, 2);
      return true;
    }
    case Ids::Formula: {
      // The fixed part is 16 bytes: row, column and XF (5), result (8), option byte (1) and token
      // count (2). The options are masked to 0x5B and land at 14, and the tokens go to 22.
      cell(kFormulaTokensAt);
      out.BytesAt(6, in.Bytes(8));
      out.U8At(14, in.U8() & 0x5B);
      const uint16_t tokenCount = in.U16();
      body = ReadFormula(std::move(body), kFormulaCountAt, kFormulaTokensAt, tokenCount);
      return true;
    }
    case Ids::String: {
      // Both versions have a 2-byte fixed part, but version 1 reads only its first byte as the
      // length.
      const u16 text = ReadText(FFileVersion == 2 ? in.U16() : in.U8());
      body.clear();
      AppendString(body, text, 2);
      return true;
    }
    case Ids::Row: {
      const uint16_t row = in.U16();
      const uint16_t height = in.U16();
      const uint8_t flags = in.U8();
      const uint16_t xf = in.At(6).U16();
      body.assign(16, 0);
      out.U16At(0, row);
      // Version 1 heights are multiplied by 15 and cut to 16 bits, so 20 becomes 300. Bit 0 of the
      // flags chooses 0xE0 over 0xC0 for byte 12.
      out.U16At(6, FFileVersion == 1 ? (height * 15u) & 0xFFFF : height);
      out.U8At(12, (flags & 1) != 0 ? 0xE0 : 0xC0);
      out.U16At(14, static_cast<uint32_t>(XF(xf)));
      return true;
    }
    default:
      return false;
  }
}

bool TPxlRecordLoader::ConvertSheetSetting(TXlsRecord& record) {
  const TBytes fixed = record.Body;
  TBodyCursor in = Fields(fixed);
  TBytes& body = record.Body;
  TBodyWriter out(body);
  switch (record.Id) {
    case Ids::Selection: {
      // Nine fixed bytes: active row and column, reference row and column, pane word and active
      // reference byte. They become a body with one range (count 1 at 7), its rows at 9 and 11 and
      // its columns at 13 and 14.
      const uint16_t activeRow = in.U16();
      const uint8_t activeCol = in.U8();
      const uint16_t refRow = in.U16();
      const uint8_t refCol = in.U8();
      const uint16_t pane = in.U16();
      const uint8_t activeRef = in.U8();
      body.assign(15, 0);
      out.U8At(0, 3);
      out.U16At(1, pane);
      out.U16At(3, activeRef);
      out.U16At(7, 1);
      out.U16At(9, activeRow);
      out.U16At(11, refRow);
      out.U8At(13, activeCol);
      out.U8At(14, refCol);
      return true;
    }
    case Ids::DefaultRowHeight: {
      // Bit 0 of the options becomes flag 2; the height is read at offset 2 and is never scaled.
      const uint8_t options = in.U8();
      const uint16_t height = in.At(2).U16();
      body.assign(4, 0);
      out.U16At(0, (options & 1) != 0 ? 2 : 0);
      out.U16At(2, height);
      return true;
    }
    case Ids::Window1: {
      // Only the width is taken from the file. Every other field gets a fixed value.
      const uint16_t width = in.At(2).U16();
      body.assign(18, 0);
      out.U16At(10, width);
      out.U8At(8, 0x38);
      out.U16At(16, 600);
      return true;
    }
    case Ids::Window2: {
      // Version 2's fixed part has two more bytes after the three copied to 2–4: bit 3 of the
      // first sets Frozen, and bit 0 of the second sets FrozenNoSplit.
      body.assign(18, 0);
      out.BytesAt(2, in.Bytes(3));
      uint32_t options = TWindow2Record::DefaultOptions;
      if (FFileVersion == 2) {
        if ((in.U8() & 8) != 0) options |= TWindow2Options::Frozen;
        if ((in.U8() & 1) != 0) options |= TWindow2Options::FrozenNoSplit;
      }
      out.U16At(0, options);
      out.U16At(6, TWindow2Record::AutomaticGridColorIndex);
      return true;
    }
    case Ids::Pane:
      out.PutU8(0);
      return true;
    case Ids::DefColWidth: {
      // Only the byte at offset 3 is kept, as the low byte of a 2-byte body.
      const uint8_t width = in.At(3).U8();
      body.assign(2, 0);
      out.U8At(0, width);
      return true;
    }
    case Ids::ColInfo:
      body.assign(12, 0);
      if (FFileVersion == 1) {
        const uint16_t col = in.U16();
        const uint16_t width = in.U16();
        out.U16At(0, col);
        out.U16At(2, col);
        // Pixels are the low 14 bits, times 256/7. The small addend keeps a width that lands on a
        // whole unit, such as 7 px giving 256, from truncating one below. For example, 64 px gives
        // 2340.57, stored as 2340. Bit 0x4000 sets byte 8.
        const double units = (width & 0x3FFF) * kWidthUnitsPerPixel + 0.00001;
        out.U16At(4, static_cast<uint32_t>(units) & 0xFFFF);
        out.U16At(6, static_cast<uint32_t>(XF(in.U16())));
        out.U8At(8, (width & 0x4000) != 0 ? 1 : 0);
      } else {
        out.BytesAt(0, in.Bytes(6));
        out.U16At(6, static_cast<uint32_t>(XF(in.U16())));
        out.U8At(8, in.U8() & 1);
      }
      return true;
    case Ids::Name: {
      // Version 2 puts an option byte and one more before the name's length.
      const uint32_t hidden = FFileVersion == 2 ? in.U8() & 1 : 0;
      // Version 2 keeps the hidden bit from its first byte and skips two bytes. A sheet word of
      // 0xFFFF becomes 0 and is written at both 6 and 8.
      in.At(FFileVersion == 2 ? 2 : 0);
      const uint8_t nameLength = in.U8();
      const int32_t tokenCount = in.U16();
      uint32_t sheet = in.U16();
      if (sheet == 0xFFFF) sheet = 0;
      const u16 name = ReadText(nameLength);
      // The name is written one byte per character unless any character lies above 0xFF, and
      // option byte 14 records which form was used.
      const bool wide = std::any_of(name.begin(), name.end(), [](char16_t c) { return c > 0xFF; });
      body.assign(15, 0);
      out.U16At(0, hidden);
      out.U8At(3, nameLength);
      out.U16At(6, sheet);
      out.U16At(8, sheet);
      out.U8At(14, wide ? 1 : 0);
      for (char16_t c : name) {
        out.PutU8(c);
        if (wide) out.PutU8(static_cast<uint32_t>(c) >> 8);
      }
      const int32_t tokensAt = static_cast<int32_t>(body.size());
      // The name's text comes before the formula tokens in the stream, so ReadText must run first.
      // The tokens go right after the name, with their count at 4.
      body = ReadFormula(std::move(body), 4, tokensAt, tokenCount);
      return true;
    }
    default:
      return false;
  }
}

// Fonts, formats, XFs and the sheet directory go into the workbook's tables here: the
// dispatcher's forms of them read BIFF8 numbering, which this format's XFs do not have.
bool TPxlRecordLoader::LoadWorkbookTable(TXlsRecord& record) {
  TBodyCursor in = Fields(record.Body);
  TWorkbookGlobals& globals = Globals();
  switch (record.Id) {
    case Ids::Format: {
      const u16 text = ReadText(in.U8());
      // FFormatCounter numbers the formats in file order.
      globals.Formats().SetBucket(TFormatRecord(text, FFormatCounter, FSettings));
      ++FFormatCounter;
      return true;
    }
    case Ids::Font: {
      // The name's length is at 14, after the 14 bytes copied as the font body. The colour at 4 is
      // mapped through Color and the name is appended with an 8-bit count.
      const u16 name = ReadText(in.At(14).U8());
      TBytes body = MakeDynArray(in.At(0).Bytes(14));
      TBodyWriter(body).U16At(4, Color(in.At(4).U8()));
      AppendString(body, name, 1);
      globals.Fonts().Add(std::make_unique<TFontRecord>(TFontRecord::FontId, body, nullptr));
      return true;
    }
    case Ids::BoundSheet: {
      const u16 name = ReadText(in.At(1).U8());
      // Every directory entry is given position 0, and SeekToRecord refuses to seek to such a
      // position.
      globals.BoundSheets().AddFromFile(std::make_unique<TBoundSheetRecord>(0, name, 0));
      return true;
    }
    case Ids::Xf:
      globals.CellXF().Add(
          TXFRecord::CreateFromBiff8(Biff8XF(in, FFileVersion), globals.Borders(), globals.Patterns(), nullptr));
      return true;
    default:
      return false;
  }
}

}  // namespace moravex
