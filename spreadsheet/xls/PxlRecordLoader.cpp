#include "spreadsheet/xls/PxlRecordLoader.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/Encoding.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/model/BodyCheck.h"
#include "spreadsheet/model/FormatRecord.h"
#include "spreadsheet/model/XFRecord.h"
#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/xls/Biff5FormulaConverter.h"
#include "spreadsheet/xls/RecordIds.h"

namespace moravex {

namespace {

namespace Ids = XlsRecordId;

constexpr uint8_t kBofType = 0x09;
constexpr int32_t kFormulaCountAt = 20, kFormulaTokensAt = 22;
// Column widths of version 1 are pixels; a character of the default font is 7 pixels wide,
// and a width counts 256 units a character.
constexpr double kWidthUnitsPerPixel = 256.0 / 7.0;
constexpr int32_t kAsciiCodePage = 20127;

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

const TPxlType& TypeOf(uint8_t type) {
  const auto it = std::lower_bound(kTypes.begin(), kTypes.end(), type,
                                   [](const TPxlType& t, uint8_t value) { return t.Type < value; });
  if (it == kTypes.end() || it->Type != type) XlsMessages::ThrowException(TXlsErr::PxlUnknownToken, type);
  return *it;
}

uint16_t Word(const TBytes& body, size_t at) { return static_cast<uint16_t>(body[at] | (body[at + 1] << 8)); }

void SetWord(TBytes& body, size_t at, uint32_t value) {
  body[at] = static_cast<uint8_t>(value);
  body[at + 1] = static_cast<uint8_t>(value >> 8);
}

// A colour byte as the model's palette index: above 0x7F the automatic colour.
uint32_t Color(uint8_t c) { return c > 0x7F ? 64 : (c + 8u) & 0x7F; }

// A BIFF8 string with a 16-bit count (sizeOfCount 2) or an 8-bit one, always 16-bit characters.
void AppendString(TBytes& body, u16v text, size_t sizeOfCount) {
  body.push_back(static_cast<uint8_t>(text.size()));
  if (sizeOfCount == 2) body.push_back(static_cast<uint8_t>(text.size() >> 8));
  body.push_back(1);
  for (char16_t c : text) {
    body.push_back(static_cast<uint8_t>(c));
    body.push_back(static_cast<uint8_t>(c >> 8));
  }
}

}  // namespace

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
  TBytes bytes(count);
  // A record the end of the stream cuts is damaged: "Stream read error", never zeros.
  if (count > 0) StreamReadAll(FStream, bytes.data(), static_cast<int64_t>(count));
  FPosition += static_cast<int64_t>(count);
  return bytes;
}

bool TPxlRecordLoader::CheckHeader() {
  if (FSize - FPosition < 5) return false;
  std::array<uint8_t, 5> head{};
  if (FStream.Read(head.data(), 5) != 5) return false;
  const uint16_t version = static_cast<uint16_t>(head[1] | (head[2] << 8));
  const uint16_t type = static_cast<uint16_t>(head[3] | (head[4] << 8));
  if (head[0] != kBofType || (version != 0x0009 && version != 0x010E && version != 0x010F) || type != 0x0005)
    return false;
  FSavedBof.assign(head.begin(), head.end());
  FPosition += 5;
  return true;
}

bool TPxlRecordLoader::ReadRawHeader(TRawHeader& header) {
  header = TRawHeader{};
  header.Position = FPosition;
  uint8_t type = 0;
  if (!FSavedBof.empty()) {
    type = FSavedBof[0];
    header.Position = 0;
  } else {
    if (FPosition >= FSize) return false;
    type = ReadBytes(1)[0];
  }
  const TPxlType& known = TypeOf(type);
  header.Id = known.Id;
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
    record.Body.assign(FSavedBof.begin() + 1, FSavedBof.end());
    FSavedBof.clear();
  } else if (!Get_Eof()) {
    record.Body = ReadBytes(Get_HeaderSize());
  }
  if (rcx != nullptr) {
    rcx->Row = record.Body.size() > 2 ? Word(record.Body, 0) : 0;
    rcx->Col = 0;
    rcx->XF = 0;
  }
  return record;
}

u16 TPxlRecordLoader::ReadText(int32_t length) {
  if (FFileVersion == 2) {
    const TBytes raw = ReadBytes(2 * static_cast<size_t>(length));
    u16 text(static_cast<size_t>(length), u'\0');
    for (size_t k = 0; k < text.size(); ++k) text[k] = static_cast<char16_t>(raw[2 * k] | (raw[2 * k + 1] << 8));
    return text;
  }
  // Version 1 text is 7-bit: a byte above 0x7F is no accented letter.
  const TBytes raw = ReadBytes(static_cast<size_t>(length));
  return DecodeBytes(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()), kAsciiCodePage);
}

// Reads tokenCount token bytes behind body (whose count word is at countAt) and rewrites them.
TBytes TPxlRecordLoader::ReadFormula(TBytes body, int32_t countAt, int32_t tokensAt, int32_t tokenCount) {
  const TBytes tokens = ReadBytes(static_cast<size_t>(tokenCount));
  body.resize(static_cast<size_t>(tokensAt));
  body.insert(body.end(), tokens.begin(), tokens.end());
  SetWord(body, static_cast<size_t>(countAt), static_cast<uint32_t>(tokenCount));
  TBiff5FormulaSource source;
  source.ExternSheets = &FExternSheets;
  source.InFileSheets = nullptr;
  source.StringForm = FFileVersion;
  source.CodePage = TVadEncoding{1252};
  source.Version = 5;
  source.ThreeD = false;
  return TBiff5FormulaConverter::ConvertRecordBody(body, countAt, tokensAt, source);
}

int32_t TPxlRecordLoader::XF(const TBytes& fixed, size_t at) const {
  return TBiff8XFMap::GetPxlCellXF2007(Word(fixed, at), FXFOffset);
}

// ---- the section loaders' operations ----

std::unique_ptr<TxBaseRecord> TPxlRecordLoader::LoadxBaseRecord() {
  XlsMessages::ThrowException(TXlsErr::InternalError);
}

void TPxlRecordLoader::LoadUnsupportedRecord([[maybe_unused]] TMiscRecordList& records,
                                             [[maybe_unused]] int32_t& level) {
  XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
}

std::unique_ptr<TBOFRecord> TPxlRecordLoader::LoadBOFRecord() {
  TXlsRecord record = ReadFixedPart(nullptr);
  std::unique_ptr<TBOFRecord> bof;
  if (record.Id == Ids::Bof) {
    const uint16_t version = Word(record.Body, 0);
    if (FFileVersion == 0) {
      if (version == 0x0009)
        FFileVersion = 1;
      else if (version == 0x010E || version == 0x010F)
        FFileVersion = 2;
      else
        XlsMessages::ThrowException(TXlsErr::InvalidPxl);
    }
    TBytes body(16, 0);
    SetWord(body, 0, 0x0600);
    SetWord(body, 2, Word(record.Body, 2));
    SetWord(body, 4, 0x18D3);
    SetWord(body, 6, 0x07CD);
    body[12] = 0x06;
    body[13] = 0x03;
    bof = std::make_unique<TBOFRecord>(Ids::Bof, std::move(body));
  }
  ReadHeader();
  Dispatcher().SetLastId(record.Id);
  return bof;
}

void TPxlRecordLoader::LoadRecord(TWorkbookGlobals& globals) {
  TXlsRecord record = ReadFixedPart(nullptr);
  const uint16_t id = record.Id;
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
  if (LoadWorkbookTable(record)) return false;
  return ConvertCell(record) || ConvertSheetSetting(record);
}

bool TPxlRecordLoader::ConvertCell(TXlsRecord& record) {
  const TBytes fixed = record.Body;
  TBytes& body = record.Body;
  auto cell = [&](size_t size) {
    body.assign(size, 0);
    std::copy_n(fixed.begin(), 2, body.begin());
    body[2] = fixed[2];
    SetWord(body, 4, static_cast<uint32_t>(XF(fixed, 3)));
  };
  switch (record.Id) {
    case Ids::Blank:
      cell(6);
      return true;
    case Ids::Number:
      cell(14);
      std::copy_n(fixed.begin() + 5, 8, body.begin() + 6);
      return true;
    case Ids::BoolErr:
      cell(8);
      body[6] = fixed[5];
      body[7] = fixed[6];
      return true;
    case Ids::Label: {
      const u16 text = ReadText(Word(fixed, 5));
      cell(6);
      AppendString(body, text, 2);
      return true;
    }
    case Ids::Formula: {
      cell(kFormulaTokensAt);
      std::copy_n(fixed.begin() + 5, 8, body.begin() + 6);
      body[14] = fixed[13] & 0x5B;
      body = ReadFormula(std::move(body), kFormulaCountAt, kFormulaTokensAt, Word(fixed, 14));
      return true;
    }
    case Ids::String: {
      const u16 text = ReadText(FFileVersion == 2 ? Word(fixed, 0) : fixed[0]);
      body.clear();
      AppendString(body, text, 2);
      return true;
    }
    case Ids::Row: {
      body.assign(16, 0);
      SetWord(body, 0, Word(fixed, 0));
      SetWord(body, 6, FFileVersion == 1 ? (Word(fixed, 2) * 15u) & 0xFFFF : Word(fixed, 2));
      body[12] = (fixed[4] & 1) != 0 ? 0xE0 : 0xC0;
      SetWord(body, 14, static_cast<uint32_t>(XF(fixed, 6)));
      return true;
    }
    default:
      return false;
  }
}

bool TPxlRecordLoader::ConvertSheetSetting(TXlsRecord& record) {
  const TBytes fixed = record.Body;
  TBytes& body = record.Body;
  switch (record.Id) {
    case Ids::Selection:
      body.assign(15, 0);
      body[0] = 3;
      SetWord(body, 1, Word(fixed, 6));
      SetWord(body, 3, fixed[8]);
      SetWord(body, 7, 1);
      SetWord(body, 9, Word(fixed, 0));
      SetWord(body, 11, Word(fixed, 3));
      body[13] = fixed[2];
      body[14] = fixed[5];
      return true;
    case Ids::DefaultRowHeight:
      body.assign(4, 0);
      SetWord(body, 0, (fixed[0] & 1) != 0 ? 2 : 0);
      SetWord(body, 2, Word(fixed, 2));
      return true;
    case Ids::Window1:
      body.assign(18, 0);
      SetWord(body, 10, Word(fixed, 2));
      body[8] = 0x38;
      SetWord(body, 16, 600);
      return true;
    case Ids::Window2: {
      body.assign(18, 0);
      std::copy_n(fixed.begin(), 3, body.begin() + 2);
      uint32_t options = 0;
      if (FFileVersion == 2) {
        if ((fixed[3] & 8) != 0) options |= 8;
        if ((fixed[4] & 1) != 0) options |= 0x100;
      }
      SetWord(body, 0, options + 0xB6);
      SetWord(body, 6, 64);
      return true;
    }
    case Ids::Pane:
      body.push_back(0);
      return true;
    case Ids::DefColWidth:
      body.assign(2, 0);
      body[0] = fixed[3];
      return true;
    case Ids::ColInfo:
      body.assign(12, 0);
      if (FFileVersion == 1) {
        SetWord(body, 0, Word(fixed, 0));
        SetWord(body, 2, Word(fixed, 0));
        const double width = (Word(fixed, 2) & 0x3FFF) * kWidthUnitsPerPixel + 0.00001;
        SetWord(body, 4, static_cast<uint32_t>(width) & 0xFFFF);
        SetWord(body, 6, static_cast<uint32_t>(XF(fixed, 4)));
        body[8] = (Word(fixed, 2) & 0x4000) != 0 ? 1 : 0;
      } else {
        std::copy_n(fixed.begin(), 6, body.begin());
        SetWord(body, 6, static_cast<uint32_t>(XF(fixed, 6)));
        body[8] = fixed[8] & 1;
      }
      return true;
    case Ids::Name: {
      const size_t d = FFileVersion == 2 ? 2 : 0;
      const int32_t nameLength = fixed[d];
      const int32_t tokenCount = Word(fixed, d + 1);
      uint32_t sheet = Word(fixed, d + 3);
      if (sheet == 0xFFFF) sheet = 0;
      const u16 name = ReadText(nameLength);
      const bool wide = std::any_of(name.begin(), name.end(), [](char16_t c) { return c > 0xFF; });
      body.assign(15, 0);
      SetWord(body, 0, FFileVersion == 2 ? fixed[0] & 1 : 0);
      body[3] = static_cast<uint8_t>(nameLength);
      SetWord(body, 6, sheet);
      SetWord(body, 8, sheet);
      body[14] = wide ? 1 : 0;
      for (char16_t c : name) {
        body.push_back(static_cast<uint8_t>(c));
        if (wide) body.push_back(static_cast<uint8_t>(c >> 8));
      }
      const int32_t tokensAt = static_cast<int32_t>(body.size());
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
  const TBytes& fixed = record.Body;
  TWorkbookGlobals& globals = Globals();
  switch (record.Id) {
    case Ids::Format: {
      const u16 text = ReadText(fixed[0]);
      globals.Formats().SetBucket(std::make_unique<TFormatRecord>(text, FFormatCounter, FSettings));
      ++FFormatCounter;
      return true;
    }
    case Ids::Font: {
      const u16 name = ReadText(fixed[14]);
      TBytes body(fixed.begin(), fixed.begin() + 14);
      SetWord(body, 4, Color(fixed[4]));
      AppendString(body, name, 1);
      globals.Fonts().Add(std::make_unique<TFontRecord>(TFontRecord::FontId, body, nullptr));
      return true;
    }
    case Ids::BoundSheet: {
      const u16 name = ReadText(fixed[1]);
      globals.BoundSheets().AddFromFile(std::make_unique<TBoundSheetRecord>(0, name, 0));
      return true;
    }
    case Ids::Xf: {
      const size_t d = FFileVersion == 1 ? 2 : 0;
      TBytes xf(20, 0);
      SetWord(xf, 0, Word(fixed, 0));
      SetWord(xf, 2, Word(fixed, 2 + d));
      xf[4] = 1;
      xf[9] = 0xFC;
      const uint8_t a = fixed[10 + d];
      xf[6] = static_cast<uint8_t>((a & 0x0F) | (((((a >> 4) & 3) - 1) & 3) << 4));
      if (fixed[14] == 0xFF) {
        xf[18] = 0xC0;
        xf[19] = 0x20;
      } else {
        xf[17] = 4;
        xf[18] = static_cast<uint8_t>(Color(fixed[14]) | 0x80);
        xf[19] = 0x20;
      }
      if (FFileVersion == 2) {
        SetWord(xf, 14, (Color(fixed[18]) << 7) | Color(fixed[16]));
        SetWord(xf, 12, (Color(fixed[19]) << 7) | Color(fixed[17]));
      } else {
        SetWord(xf, 14, 0x2040);
        SetWord(xf, 12, 0x2040);
      }
      const uint8_t b = fixed[11 + d];
      if ((b & 2) != 0) xf[10] = 1;
      if ((b & 8) != 0) xf[10] |= 0x10;
      if ((b & 1) != 0) xf[11] |= 1;
      if ((b & 4) != 0) xf[11] |= 0x10;
      globals.CellXF().Add(TXFRecord::CreateFromBiff8(xf, globals.Borders(), globals.Patterns(), nullptr));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace moravex
