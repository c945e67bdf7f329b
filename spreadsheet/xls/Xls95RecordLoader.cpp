#include "spreadsheet/xls/Xls95RecordLoader.h"

#include <algorithm>
#include <array>

#include "platform/Encoding.h"
#include "spreadsheet/core/BodyCursor.h"
#include "spreadsheet/core/StrOps.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/model/FontRecord.h"
#include "spreadsheet/model/SectionRecords.h"
#include "spreadsheet/model/XFRecord.h"
#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/xls/Biff2_4Records.h"
#include "spreadsheet/xls/Biff5FormulaConverter.h"
#include "spreadsheet/xls/OldCodePage.h"
#include "spreadsheet/xls/RecordIds.h"
#include "spreadsheet/xls/RecordRoutes.h"
#include "spreadsheet/xls/ole2/Ole2File.h"

namespace moravex {

namespace {

namespace Ids = XlsRecordId;

constexpr uint16_t kChartObject = 5;
constexpr uint16_t kBuiltInStyle = 0x8000;
// A NAME is one of the built-in names (Print_Area ...), its name one byte of code.
constexpr uint16_t kBuiltInName = 0x0020;
// A column's width counts as set by the user (COLINFO options).
constexpr uint8_t kUserWidth = 0x02;

// A record's body, read field by field: a field past its end is reader message 14.
TBodyCursor Fields(std::span<const uint8_t> body) { return TBodyCursor(body, TXlsErr::ErrorReadingRecord); }

// The 8-bit string at pos (a 1- or 2-byte length, then the bytes), decoded; its bytes must
// lie in the body.
u16 Biff5String(const TBytes& body, size_t pos, bool length16, const TVadEncoding& codePage) {
  u16 text;
  StrOps::GetBiff5String(length16, body, static_cast<int64_t>(pos), &codePage, text);
  return text;
}

// The body with the 8-bit string at prefix rewritten as a BIFF8 string with a 2-byte count.
TBytes Biff8StringBody(const TBytes& body, int32_t prefix, bool length16, const TVadEncoding& codePage) {
  TBytes result;
  if (!body.empty())
    Biff8StringBodyInto(body, static_cast<size_t>(prefix), static_cast<size_t>(prefix), length16, codePage,
                        result);
  return result;
}

// The code page of a font's character set; 0 for the workbook's own.
int32_t CharSetCodePage(uint8_t charSet) {
  switch (charSet) {
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 238: return 1250;
    default: return 0;
  }
}

// WINDOW2: options, top row and left column carried over; the grid colour automatic.
TBytes Window2(const TBytes& body) {
  TBytes result = MakeDynArray(Fields(body).Bytes(6));
  TBodyWriter(result).PutU16(0x40);
  result.resize(18, 0);
  return result;
}

// RSTRING: row, column, XF, a 2-byte length and the bytes, a 1-byte run count and 2-byte
// runs (character, font) become the BIFF8 string and 4-byte runs.
TBytes RString(const TBytes& body, const TVadEncoding& codePage) {
  TBodyCursor in = Fields(body);
  TBytes result = MakeDynArray(in.Bytes(6));
  const std::span<const uint8_t> text = in.Bytes(in.U16());
  const size_t runs = in.U8();
  in.Require(2 * runs);
  AppendBiff8String(result, 2, text, codePage);
  TBodyWriter out(result);
  out.PutU16(static_cast<uint32_t>(runs));
  for (size_t i = 0; i < 2 * runs; ++i) out.PutU16(in.U8());  // character, font
  return result;
}

// BOUNDSHEET: stream offset, options, then the name with a 1-byte count.
TBytes BoundSheet(const TBytes& body, const TVadEncoding& codePage) {
  TBodyCursor in = Fields(body);
  in.Require(7);
  TBytes result = MakeDynArray(in.Bytes(6));
  AppendBiff8String(result, 1, Biff5String(body, 6, false, codePage));
  return result;
}

// STYLE: a user style's name gets the BIFF8 string; a built-in style is the same.
TBytes Style(const TBytes& body, const TVadEncoding& codePage) {
  if ((Fields(body).U16() & kBuiltInStyle) != 0) return body;
  return Biff8StringBody(body, 2, false, codePage);
}

}  // namespace

TXls95RecordLoader::TXls95RecordLoader(TOle2File& file, TWorkbookGlobals& globals, int32_t codePage)
    : TBinRecordLoader(nullptr),
      FFile(file),
      FGlobals(globals),
      FCallerCodePage(codePage != 0),
      FDefaultCodePage{codePage != 0 ? DecodableCodePage(codePage) : CP_ANSI} {}

TXls95RecordLoader::~TXls95RecordLoader() = default;

// ---- framing ----

bool TXls95RecordLoader::ReadRawHeader(TRawHeader& header) { return ReadHeaderInPlace(FFile, header); }

int64_t TXls95RecordLoader::Get_StreamSize() const { return FFile.Get_Length(); }

void TXls95RecordLoader::SeekToRecord(int64_t position) { FFile.Set_Position(position); }

void TXls95RecordLoader::SkipBody() {
  if (Get_Eof()) return;
  FFile.Read(nullptr, RecordHeader().Get_Size());  // cut by the stream's end: message 13
}

TXlsRecord TXls95RecordLoader::ReadRecord(TRCX* rcx) {
  TXlsRecord record;
  record.Id = Get_HeaderId();
  if (!Get_Eof()) {
    const auto size = static_cast<size_t>(RecordHeader().Get_Size());
    TakeSpareBody(FSpareBody, size, record.Body);
    FFile.ReadInto(record.Body, size);
  }
  BeginRecordScratch(rcx, record.Body);
  ReadHeader();
  record.Chain = ReadContinuations([&] {
    TBytes body;
    FFile.ReadInto(body, static_cast<size_t>(RecordHeader().Get_Size()));
    return body;
  });
  return record;
}

// ---- text ----

TVadEncoding TXls95RecordLoader::CellCodePage(const TBytes& body, size_t xfAt) {
  // A workbook whose texts are Unicode stores a cell's text so whatever its font.
  if (body.size() < xfAt + 2 || FDefaultCodePage.AsciiOneByte) return FDefaultCodePage;
  const TBiff8XFMap* map = FGlobals.Biff8XFMap();
  const int32_t xf = Fields(body).At(xfAt).U16();
  if (map == nullptr || xf >= map->Get_Count()) return FDefaultCodePage;
  if (FXFCodePages.size() != static_cast<size_t>(map->Get_Count()))
    FXFCodePages.assign(static_cast<size_t>(map->Get_Count()), -1);
  int32_t& cached = FXFCodePages[static_cast<size_t>(xf)];
  if (cached < 0) {
    bool isStyle = false;
    const int32_t index = map->GetXF2007(xf, isStyle);
    const TXFRecordList& list = isStyle ? FGlobals.StyleXF() : FGlobals.CellXF();
    const int32_t font = index < list.Count() ? list[index]->FontIndex : 0;
    const int32_t page = CharSetCodePage(FGlobals.Fonts().GetFont(font).CharSet);
    cached = page != 0 && IsCodePageSupported(page) ? page : 0;
  }
  return cached == 0 ? FDefaultCodePage : TVadEncoding{cached};
}

void TXls95RecordLoader::ConvertFormula(TXlsRecord& record, int32_t countAt, int32_t tokensAt,
                                        const TVadEncoding& codePage) {
  TBiff5FormulaSource source;
  source.ExternSheets = &FExternSheets;
  source.CodePage = codePage;
  FConverter.ConvertRecordBodyInto(record.Body, countAt, tokensAt, source, FRewritten);
  record.Body.swap(FRewritten);
}

void TXls95RecordLoader::ConvertString(TXlsRecord& record, size_t prefix, const TVadEncoding& codePage) {
  if (record.Body.empty()) return;
  Biff8StringBodyInto(record.Body, prefix, prefix, true, codePage, FRewritten);
  record.Body.swap(FRewritten);
}

// ---- the section loaders' operations ----

std::unique_ptr<TBOFRecord> TXls95RecordLoader::LoadBOFRecord() {
  TXlsRecord record = ReadRecord(nullptr);
  Dispatcher().SetLastId(record.Id);
  if (record.Id != Ids::Bof) return nullptr;
  return TBOFRecord::CreateFromBiff5(record.Body);
}

void TXls95RecordLoader::LoadUnsupportedRecord(TMiscRecordList& records, int32_t& level) {
  const uint16_t id = Get_HeaderId();
  TBytes body;
  if (!Get_Eof()) FFile.ReadInto(body, static_cast<size_t>(RecordHeader().Get_Size()));
  ReadHeader();
  if (id == Ids::Bof) {
    records.Add(TBOFRecord::CreateFromBiff5(body));
    ++level;
  } else if (id == Ids::Eof) {
    records.Add(std::make_unique<TEOFRecord>(id, TBytes()));
    --level;
  }
  Dispatcher().SetLastId(id);
}

std::unique_ptr<TxBaseRecord> TXls95RecordLoader::LoadxBaseRecord() {
  // Only BIFF8 drawings pull records through this; Excel 5 files have none.
  XlsMessages::ThrowException(TXlsErr::InternalError);
}

void TXls95RecordLoader::LoadRecord(TWorkbookGlobals& globals) {
  TXlsRecord record = ReadRecord(nullptr);
  const uint16_t id = record.Id;
  LoadGlobalsRecord(record, globals);
  // A body no record object took over comes back for the next read.
  FSpareBody = std::move(record.Body);
  Dispatcher().SetLastId(id);
}

void TXls95RecordLoader::LoadRecord(TSheet& sheet, TRCX& rcx) {
  TXlsRecord record = ReadRecord(&rcx);
  const uint16_t id = record.Id;
  LoadSheetRecord(record, sheet, rcx);
  FSpareBody = std::move(record.Body);
  Dispatcher().SetLastId(id);
}

bool TXls95RecordLoader::LoadCommonRecord(TXlsRecord& record, bool inGlobals, TWorkbookGlobals& globals) {
  switch (record.Id) {
    case Ids::FilePass:
      XlsMessages::ThrowException(TXlsErr::UnsupportedEncryption);
    case Ids::Continue:
      XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
    case Ids::CodePage: {
      const uint16_t codePage = Fields(record.Body).U16();
      if (!FCallerCodePage) {
        FDefaultCodePage = Biff5EncodingOfRecord(codePage);
        FXFCodePages.clear();
      }
      if (inGlobals) Dispatcher().LoadIntoWorkbook(std::move(record), globals);
      return true;
    }
    case Ids::Font:
      if (inGlobals) globals.Fonts().Add(std::make_unique<TFontRecord>(record.Id, record.Body, &FDefaultCodePage));
      return true;
    case Ids::Xf:
      if (inGlobals && globals.Biff8XFMap() != nullptr)
        globals.Biff8XFMap()->Add(
            TXFRecord::CreateFromBiff5(record.Body, globals.Borders(), globals.Patterns(), globals.Biff8XFMap()));
      FXFCodePages.clear();
      return true;
    default:
      return false;
  }
}

void TXls95RecordLoader::LoadGlobalsRecord(TXlsRecord& record, TWorkbookGlobals& globals) {
  if (LoadCommonRecord(record, true, globals)) return;
  const TVadEncoding& page = FDefaultCodePage;
  switch (record.Id) {
    case Ids::BoundSheet: record.Body = BoundSheet(record.Body, page); break;
    case Ids::Style: record.Body = Style(record.Body, page); break;
    case Ids::Format: record.Body = Biff8StringBody(record.Body, 2, false, page); break;
    case Ids::FileSharing: record.Body = Biff8StringBody(record.Body, 4, false, page); break;
    case Ids::WriteAccess: record.Body = Biff8StringBody(record.Body, 0, false, page); break;
    case Ids::Name: record.Body = Name(record.Body); break;
    default:
      if (!PassedAsReadByBiff5(record.Id)) return;  // read and dropped
  }
  Dispatcher().LoadIntoWorkbook(std::move(record), globals);
}

void TXls95RecordLoader::LoadSheetRecord(TXlsRecord& record, TSheet& sheet, TRCX& rcx) {
  if (LoadCommonRecord(record, false, sheet.Globals())) return;
  const TVadEncoding& page = FDefaultCodePage;
  switch (record.Id) {
    case Ids::Label: ConvertString(record, 6, CellCodePage(record.Body, 4)); break;
    case Ids::RString: record.Body = RString(record.Body, CellCodePage(record.Body, 4)); break;
    case Ids::String: ConvertString(record, 0, page); break;
    case Ids::Formula:
    case Ids::FormulaBiff4: ConvertFormula(record, 20, 22, CellCodePage(record.Body, 4)); break;
    case Ids::Array:
    case Ids::ArrayBiff34: ConvertFormula(record, 12, 14, page); break;
    case Ids::ShrFmla: ConvertFormula(record, 8, 10, page); break;
    case Ids::Header:
    case Ids::Footer: record.Body = Biff8StringBody(record.Body, 0, false, page); break;
    case Ids::WriteAccess: record.Body = Biff8StringBody(record.Body, 0, false, page); break;
    // Excel 5 writes its page breaks as Excel 2 to 4 did: a count, then a row (column) each.
    case Ids::VerticalPageBreaks:
    case Ids::HorizontalPageBreaks: record.Body = Biff2_4::PageBreaks(record.Body); break;
    case Ids::Window2: record.Body = Window2(record.Body); break;
    case Ids::ColInfo:
      Fields(record.Body).Require(10);
      TBodyWriter(record.Body).OrU8At(8, kUserWidth);
      break;
    case Ids::Note: LoadNote(record.Body, sheet); return;
    case Ids::Obj:
      if (record.Body.size() >= 6 && Fields(record.Body).At(4).U16() == kChartObject) SkipChart();
      return;
    default:
      if (!PassedAsReadByBiff5(record.Id)) return;  // read and dropped (IMDATA, DIMENSIONS, INDEX ...)
  }
  Dispatcher().LoadIntoSheet(std::move(record), sheet, rcx);
}

// An embedded chart's substream follows its OBJ record: skipped whole, BOF to EOF.
void TXls95RecordLoader::SkipChart() {
  if (Get_HeaderId() != Ids::Bof || Get_Eof()) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
  SkipBody();
  int32_t level = 1;
  // Each turn consumes a header, so the walk ends with the stream.
  while (level > 0) {
    ReadHeader();
    if (Get_Eof()) return;  // a stream cut inside the chart ends as if its EOFs were there
    const uint16_t id = Get_HeaderId();
    SkipBody();
    if (id == Ids::Bof) ++level;
    if (id == Ids::Eof) --level;
  }
  ReadHeader();
}

// NAME: the Excel 5 header is BIFF8's; the name gets an option byte, the formula BIFF8
// tokens, and the menu, description, help and status texts (never shown) are dropped.
TBytes TXls95RecordLoader::Name(const TBytes& body) {
  constexpr size_t kHead = 14;
  TBodyCursor in = Fields(body);
  // The header's first 10 bytes are kept, the 4 of the texts dropped here zeroed.
  TBytes result = MakeDynArray(in.Bytes(kHead).first(10));
  result.resize(kHead, 0);
  const bool builtIn = (in.At(0).U16() & kBuiltInName) != 0;
  const size_t nameLength = in.At(3).U8();
  const size_t tokens = in.U16();
  const size_t textBytes = in.At(10).U8() + in.U8() + in.U8() + in.U8();
  const u16 name = NameText(in.At(kHead), builtIn, nameLength, tokens, textBytes);
  if (name.size() > 0xFF) in.Fail();
  TBodyWriter out(result);
  out.U8At(3, static_cast<uint32_t>(name.size()));
  AppendBiff8String(result, 0, name);
  if (in.Remaining() == 0) {
    out.U16At(4, 0);
    return result;
  }
  const size_t tokensAt = in.Position();
  TBiff5FormulaSource source;
  source.ExternSheets = &FExternSheets;
  source.CodePage = FDefaultCodePage;
  TBiff5FormulaConverter converter;
  if (tokens > in.Remaining()) in.Fail();
  converter.LoadBiff5(body, static_cast<int32_t>(tokensAt), static_cast<int32_t>(tokensAt + tokens), source);
  const size_t at = result.size();
  result.resize(at + static_cast<size_t>(converter.Get_Size()));
  converter.CopyToPtr(result, static_cast<int64_t>(at));
  out.U16At(4, static_cast<uint32_t>(converter.Get_Size() - converter.Get_ExtraSize()));
  return result;
}

// A NAME's name at the cursor, which moves past it: length is its length byte, tokens the
// size of the formula after it, textBytes the lengths of the four texts after that.
u16 TXls95RecordLoader::NameText(TBodyCursor& in, bool builtIn, size_t length, size_t tokens, size_t textBytes) {
  // A built-in name is the one byte of its code (Print_Area is 6), no text in a code page.
  if (builtIn && length == 1) return u16(1, in.U8());
  if (!FDefaultCodePage.AsciiOneByte) return TVadEncoding::GetString(FDefaultCodePage, in.Bytes(length));
  // A workbook declaring UTF-16LE counts a name's characters, not its bytes as in every other
  // text: a name of printable ASCII takes a byte a character, any other two. The body's size
  // tells them apart where nothing follows the formula; elsewhere the first bytes do.
  TBodyCursor ahead = in;
  const bool wide = (textBytes == 0 && in.Remaining() == 2 * length + tokens) ||
                    (in.Fits(length) && !TVadEncoding::IsPrintableAscii(ahead.Bytes(length)));
  if (!wide) return TVadEncoding::GetString(FDefaultCodePage, in.Bytes(length));
  return TVadEncoding::GetString(TVadEncoding{CP_UTF16LE}, in.Bytes(2 * length));
}

// NOTE: row, column, the note's length, then its text (at most 2,048 characters a record).
void TXls95RecordLoader::LoadNote(const TBytes& body, TSheet& sheet) {
  TBodyCursor in = Fields(body);
  const uint16_t row = in.U16();
  const uint16_t col = in.U16();
  // The first record's length is the whole note's; a record holds only its own part.
  const size_t stated = in.U16();
  const size_t length = std::min(stated, in.Remaining());
  FNotes.Add(sheet, row, col, TVadEncoding::GetString(FDefaultCodePage, in.Bytes(length)));
}

void TXls95RecordLoader::FinishLoading(TWorkbookGlobals& globals) {
  FExternSheets.RegisterReferences(globals.Get_SheetCount(), globals.References());
}

void TXls95RecordLoader::AfterLoaded() { FNotes.MoveToSheets(); }

}  // namespace moravex
