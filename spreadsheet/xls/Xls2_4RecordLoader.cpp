/*
 * Reads an Excel 2, 3 or 4 worksheet stream record by record and turns each record it knows into
 * the BIFF8 form the shared dispatcher loads into the sheet. CheckHeader checks the stream's first
 * BOF and keeps it, and ReadRawHeader and ReadRecord then replay it before framing the rest of the
 * stream from a read-ahead buffer. Prepare must come before any record that reaches the workbook
 * globals, since Globals() throws until then. LoadRecord sends each record through Load, which
 * gives it to the first section loader that knows its id. Fonts, XFs, formats, names and code
 * pages met among the cells go to the globals, and notes wait in FNotes until AfterLoaded. The
 * FRewritten and FMoved buffers are written over again for each record.
 */
#include "spreadsheet/xls/Xls2_4RecordLoader.h"

#include <algorithm>
#include <array>

#include "spreadsheet/core/BodyCursor.h"
#include "spreadsheet/core/ExcelColor.h"
#include "spreadsheet/core/StrOps.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/formula/Biff8FormulaDecoder.h"
#include "spreadsheet/formula/NameRecord.h"
#include "spreadsheet/model/SectionRecords.h"
#include "spreadsheet/model/CellXFMapping.h"
#include "spreadsheet/model/FontRecord.h"
#include "spreadsheet/model/FormatRecord.h"
#include "spreadsheet/model/StyleRecord.h"
#include "spreadsheet/model/XFRecord.h"
#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/xls/Biff2_4Records.h"
#include "spreadsheet/xls/Biff5FormulaConverter.h"
#include "spreadsheet/xls/OldCodePage.h"
#include "spreadsheet/xls/RecordIds.h"
#include "spreadsheet/xls/RecordRoutes.h"

namespace moravex {

namespace {

namespace Ids = XlsRecordId;

constexpr uint16_t kBiff8Version = 0x0600;
// The id and size words of a record header; ReadRawHeader takes this many bytes, and the saved
// BOF's body starts after them.
constexpr int64_t kHeaderSize = 4;
// How much of the stream is read ahead at a time.
constexpr size_t kReadAhead = 64 * 1024;
// A BIFF8 FORMULA's token count and first token; an ARRAY's.
constexpr int32_t kFormulaCountAt = 20, kFormulaTokensAt = 22;
constexpr int32_t kArrayCountAt = 12, kArrayTokensAt = 14;
// The last column of these sheets (256 columns).
constexpr int32_t kLastColumn = 0xFF;

// A record's body, read field by field: a field past its end is reader message 14.
TBodyCursor Fields(std::span<const uint8_t> body) { return TBodyCursor(body, TXlsErr::ErrorReadingRecord); }

// The ten built-in names of Excel 2, compared exactly: "print_area" is an ordinary name.
constexpr std::array<const char16_t*, 10> kBuiltInNames = {
    u"Consolidate_Area", u"Auto_Open", u"Auto_Close", u"Extract", u"Database",
    u"Criteria", u"Print_Area", u"Print_Titles", u"Recorder", u"Data_Form"};

// Gives the name's index in kBuiltInNames, or -1. For example, "Print_Area" gives 6 and
// "print_area" gives -1; LoadName then replaces the name with that one code character.
int32_t BuiltInCode(u16v name) {
  for (size_t k = 0; k < kBuiltInNames.size(); ++k)
    if (name == kBuiltInNames[k]) return static_cast<int32_t>(k);
  return -1;
}

}  // namespace

// FSize and FPosition start from the stream as it stands, so reading need not begin at offset
// zero. After this, FPosition moves only through Take and CheckHeader.
TXls2_4RecordLoader::TXls2_4RecordLoader(TStream& stream, TLoadSettings settings)
    : TBinRecordLoader(nullptr),
      FStream(stream),
      FSettings(std::move(settings)),
      FSize(stream.Size()),
      FPosition(stream.Position()) {}

TXls2_4RecordLoader::~TXls2_4RecordLoader() = default;

// ---- framing ----

const uint8_t* TXls2_4RecordLoader::Take(size_t count) {
  // The pointer points into FAhead and is valid only until the next read-ahead, which shifts and
  // resizes the buffer, so each caller copies or parses the bytes at once.
  if (FAhead.size() - FAheadAt < count) ReadAhead(count);
  const uint8_t* bytes = FAhead.data() + FAheadAt;
  FAheadAt += count;
  // FPosition counts the bytes handed out, not the bytes read from the stream; ReadAhead relies on
  // this to work out what is still unread.
  FPosition += static_cast<int64_t>(count);
  return bytes;
}

void TXls2_4RecordLoader::ReadAhead(size_t count) {
  // Drops the bytes already handed out, so the bytes still held move to the front.
  FAhead.erase(FAhead.begin(), FAhead.begin() + static_cast<std::ptrdiff_t>(FAheadAt));
  FAheadAt = 0;
  const size_t held = FAhead.size();
  // For example, with FSize 100000, FPosition 70000 and 1 byte held, 29999 bytes remain unread, so
  // a request for 4 reads min(29999, 65536) = 29999 more.
  const int64_t unread = FSize - FPosition - static_cast<int64_t>(held);
  // At least what is asked for, so that a body the end of the stream cuts fails in the
  // stream's read ("Stream read error"); no more than the stream holds.
  const auto ahead = static_cast<size_t>(std::clamp<int64_t>(unread, 0, static_cast<int64_t>(kReadAhead)));
  // count is larger than held here, because Take calls only when fewer than count bytes are held,
  // so the subtraction cannot wrap.
  const size_t more = std::max(count - held, ahead);
  FAhead.resize(held + more);
  StreamReadAll(FStream, FAhead.data() + held, static_cast<int64_t>(more));
}

// Reads the first header and a 4- or 6-byte body straight from the stream, not through Take. It
// accepts only the three old BOF ids, or the later BOF id with its version word as the file
// version.
bool TXls2_4RecordLoader::CheckHeader() {
  if (FSize - FPosition < 8) return false;
  // Ten bytes is the header plus the longest body accepted.
  std::array<uint8_t, 10> head{};
  if (FStream.Read(head.data(), 4) != 4) return false;
  TBodyCursor in = Fields(head);
  const uint16_t id = in.U16();
  const uint16_t size = in.U16();
  if (size != 4 && size != 6) return false;
  if (FStream.Read(head.data() + 4, size) != size) return false;
  switch (id) {
    case Ids::BofBiff2: FFileVersion = 2; break;
    case Ids::BofBiff3: FFileVersion = 3; break;
    case Ids::BofBiff4: FFileVersion = 4; break;
    case Ids::Bof: FFileVersion = in.U16(); break;
    default: return false;
  }
  // The BOF's type word is its body's second word, at byte 6 of head whatever the id.
  const uint16_t type = in.At(6).U16();
  // The flag is set before the worksheet check, so an Excel 4 workbook BOF leaves it true while
  // CheckHeader returns false.
  FExcel4Workbook = id == Ids::BofBiff4 && type == BofType::Excel4Workbook;
  if (type != BofType::Worksheet) return false;
  // Header and body are both kept, so that the first read replays them. FPosition moves past them
  // because they were read from the stream directly and FAhead is still empty.
  FSavedBof = MakeDynArray(in.At(0).Bytes(4 + size));
  FPosition += 4 + size;
  return true;
}

// A code page of 0 means the caller gave none, and 1252 is used until a CODEPAGE record sets one.
// A caller's code page is never replaced, because SetCodePageFromRecord returns early.
void TXls2_4RecordLoader::Prepare(TWorkbookGlobals& globals, int32_t codePage) {
  FGlobalsOf = &globals;
  FCallerCodePage = codePage != 0;
  FHasCodePage = true;
  FCodePage.CodePage = FCallerCodePage ? codePage : 1252;
}

bool TXls2_4RecordLoader::ReadRawHeader(TRawHeader& header) {
  header = TRawHeader{};
  // The saved BOF is not consumed here; ReadRecord clears it once it has taken the body. For
  // example, an 8-byte saved BOF reports Size 4.
  if (!FSavedBof.empty()) {
    // The BOF that the header check read comes first, as a 0x0809 BOF whatever its id.
    header.Id = Ids::Bof;
    header.Size = static_cast<uint16_t>(FSavedBof.size() - kHeaderSize);
    return true;
  }
  header.Position = FPosition;
  // Fewer than 4 bytes left: the stream has ended, with or without its EOF.
  if (FSize - FPosition < kHeaderSize) return false;
  // Consumes the 4 header bytes from the read-ahead buffer.
  TBodyCursor in = Fields(std::span<const uint8_t>(Take(kHeaderSize), kHeaderSize));
  header.Id = in.U16();
  header.Size = in.U16();
  return true;
}

// The loader only reads forward, so any seek is an internal error.
void TXls2_4RecordLoader::SeekToRecord([[maybe_unused]] int64_t position) {
  XlsMessages::ThrowException(TXlsErr::InternalError);
}

TXlsRecord TXls2_4RecordLoader::ReadRecord(TRCX* rcx) {
  TXlsRecord record;
  record.Id = Get_HeaderId();
  // The first record read is the saved BOF, whose body is the part after its 4 header bytes.
  if (!FSavedBof.empty()) {
    record.Body = MakeDynArray(Fields(FSavedBof).At(kHeaderSize).Rest());
    FSavedBof.clear();
  } else if (!Get_Eof()) {
    const auto size = static_cast<size_t>(RecordHeader().Get_Size());  // above 8233: message 4
    // The body that LoadRecord kept back from the previous record is passed in here before the new
    // bytes are copied.
    TakeSpareBody(FSpareBody, size, record.Body);
    const uint8_t* bytes = Take(size);
    record.Body.assign(bytes, bytes + size);
  }
  BeginRecordScratch(rcx, record.Body);
  // A FONTCOLOR colours the Excel 2 font right before it (its extension may stand between them).
  if (record.Id != Ids::FontColorBiff2 && record.Id != Ids::FontExtBiff2) FLastBiff2Font = nullptr;
  // The next header is read before this record is returned. ReadContinuations uses it, with the
  // lambda taking each header's size in bytes, to build record.Chain.
  ReadHeader();
  record.Chain = ReadContinuations([&] {
    const auto size = static_cast<size_t>(RecordHeader().Get_Size());
    const uint8_t* bytes = Take(size);
    return TBytes(bytes, bytes + size);
  });
  return record;
}

// ---- the section loaders' operations ----

TWorkbookGlobals& TXls2_4RecordLoader::Globals() const {
  // Prepare sets FGlobalsOf, so any global table used before it ends in an internal error.
  if (FGlobalsOf == nullptr) XlsMessages::ThrowException(TXlsErr::InternalError);
  return *FGlobalsOf;
}

// Only sheet records go through this loader, so this workbook-side operation throws.
std::unique_ptr<TxBaseRecord> TXls2_4RecordLoader::LoadxBaseRecord() {
  XlsMessages::ThrowException(TXlsErr::InternalError);
}

// The id is recorded before the check, so later records see the BOF as the last one read. The
// replayed BOF always has the BOF id, so the check passes for it.
std::unique_ptr<TBOFRecord> TXls2_4RecordLoader::LoadBOFRecord() {
  TXlsRecord record = ReadRecord(nullptr);
  Dispatcher().SetLastId(record.Id);
  if (record.Id != Ids::Bof) return nullptr;
  // A BIFF8 version word: the text of this stream is in BIFF8 strings.
  if (record.Body.size() >= 2 && Fields(record.Body).U16() == kBiff8Version && !FCallerCodePage) FHasCodePage = false;
  return TBOFRecord::CreateSheetFromBiff2_4();
}

// Workbook-level records are not loaded through this loader; asking for one is an internal error.
void TXls2_4RecordLoader::LoadRecord([[maybe_unused]] TWorkbookGlobals& globals) {
  XlsMessages::ThrowException(TXlsErr::InternalError);
}

void TXls2_4RecordLoader::LoadRecord(TSheet& sheet, TRCX& rcx) {
  TXlsRecord record = ReadRecord(&rcx);
  // The id is copied first, because Load may move the record into the dispatcher.
  const uint16_t id = record.Id;
  Load(record, sheet, rcx);
  // A body no record object took over comes back for the next read.
  FSpareBody = std::move(record.Body);
  // The id is recorded only after loading, so a record being loaded still sees the previous record
  // as the last one.
  Dispatcher().SetLastId(id);
}

// Records this loader does not know are already read and dropped in Load, so nothing is left to do
// here.
void TXls2_4RecordLoader::LoadUnsupportedRecord([[maybe_unused]] TMiscRecordList& records,
                                                [[maybe_unused]] int32_t& level) {}

void TXls2_4RecordLoader::FinishLoading(TWorkbookGlobals& globals) {
  globals.EnsureRequiredRecords(true);
  globals.MakeXFUnique();
  // The external sheets are registered last, once the sheet count is known.
  FExternSheets.RegisterReferences(globals.Get_SheetCount(), globals.References());
}

// ---- text and formulas ----

u16 TXls2_4RecordLoader::Text(const TBytes& body, int64_t at, bool length16) const {
  u16 text;
  // The length is a byte, or a word when length16 is true, at offset at, and the text after it is
  // decoded with the current encoding.
  StrOps::GetBiff5String(length16, body, at, Encoding(), text);
  return text;
}

// Copies the body's first prefix bytes and writes the string at textAt in BIFF8 form after them.
// For an Excel 2 LABEL, a prefix of 6 keeps the row, the column and two attribute bytes, and the
// text with its length byte starts at 7.
void TXls2_4RecordLoader::WithBiff8String(const TBytes& body, int32_t prefix, int64_t textAt, bool length16,
                                          TBytes& out) const {
  Fields(body).Require(static_cast<size_t>(std::max<int64_t>(prefix, textAt)));
  if (Encoding() != nullptr)
    Biff8StringBodyInto(body, static_cast<size_t>(prefix), static_cast<size_t>(textAt), length16, *Encoding(),
                        out);
  else
    StrOps::GetBiff8StringFromBiff5(length16, body, prefix, textAt, nullptr, out);
}

TBytes TXls2_4RecordLoader::WithBiff8String(const TBytes& body, int32_t prefix, int64_t textAt,
                                            bool length16) const {
  TBytes result;
  WithBiff8String(body, prefix, textAt, length16, result);
  return result;
}

// Builds the conversion context: the external sheets and the EXTERNSHEET names read so far, the
// version, and 3D references only for names. Without a known code page, strings are read as 1252.
void TXls2_4RecordLoader::ConvertFormula(const TBytes& body, int32_t countAt, int32_t tokensAt,
                                         int32_t version, bool threeD, TBytes& out) {
  TBiff5FormulaSource source;
  source.ExternSheets = &FExternSheets;
  source.InFileSheets = &FInFileSheets;
  source.StringForm = 1;
  source.CodePage = FHasCodePage ? FCodePage : TVadEncoding{1252};
  source.Version = version;
  source.ThreeD = threeD;
  FConverter.ConvertRecordBodyInto(body, countAt, tokensAt, source, out);
}

// ---- the record switch ----

void TXls2_4RecordLoader::Dispatch(uint16_t id, TBytes body, TSheet& sheet, TRCX& rcx) {
  TXlsRecord record;
  record.Id = id;
  record.Body = std::move(body);
  Dispatcher().LoadIntoSheet(std::move(record), sheet, rcx);
}

void TXls2_4RecordLoader::DispatchRewritten(TXlsRecord& record, uint16_t id, TBytes& rewritten, TSheet& sheet,
                                            TRCX& rcx) {
  record.Id = id;
  // The swap leaves the record's old body in the buffer, where the next rewrite writes over it.
  record.Body.swap(rewritten);
  // The continuations belong to the old body, so the rewritten record carries none.
  record.Chain.reset();
  Dispatcher().LoadIntoSheet(std::move(record), sheet, rcx);
}

void TXls2_4RecordLoader::Load(TXlsRecord& record, TSheet& sheet, TRCX& rcx) {
  const uint16_t id = record.Id;
  // Encrypted files are refused, and a CONTINUE on its own is invalid because ReadRecord already
  // gathers the continuations after a record.
  if (id == Ids::FilePass) XlsMessages::ThrowException(TXlsErr::UnsupportedEncryption);
  if (id == Ids::Continue) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
  if (PassedAsReadByBiff2_4(id)) {
    Dispatcher().LoadIntoSheet(std::move(record), sheet, rcx);
    return;
  }
  // The first loader that knows the id takes the record and returns true; the others are not
  // tried.
  if (LoadBiff2Cell(record, sheet, rcx) || LoadFormulaRecord(record, sheet, rcx) ||
      LoadWorkbookTable(record, sheet) || LoadSheetLayout(record, sheet, rcx) || LoadTextRecord(record, sheet, rcx))
    return;
  // Every other record (INDEX, DIMENSIONS, EXTERNCOUNT, EXTERNNAME, FORMATCOUNT, BOFs inside
  // the stream ...) is read and dropped.
}

bool TXls2_4RecordLoader::LoadBiff2Cell(TXlsRecord& record, TSheet& sheet, TRCX& rcx) {
  const TBytes& body = record.Body;
  // Row, column and the three attribute bytes come first in every Excel 2 cell; the XF is
  // the first attribute byte's.
  auto xf = [&] {
    TBodyCursor in = Fields(body);
    in.Require(7);
    return Biff2_4::XFOfAttributes(in.At(4).U8(), FIxfe);
  };
  switch (record.Id) {
    case Ids::BlankBiff2:
      Biff2_4::Cell2(body, xf(), 6, FRewritten);
      DispatchRewritten(record, Ids::Blank, FRewritten, sheet, rcx);
      return true;
    case Ids::IntegerBiff2: {
      // An Excel 2 INTEGER holds a 16-bit unsigned value at 7, which becomes a BIFF8 NUMBER; for
      // example, 300 is written as 300.0 at offset 6 of a 14-byte body.
      const double value = Fields(body).At(7).U16();
      TBytes& cell = FRewritten;
      Biff2_4::Cell2(body, xf(), 14, cell);
      TBodyWriter(cell).F64At(6, value);
      DispatchRewritten(record, Ids::Number, cell, sheet, rcx);
      return true;
    }
    case Ids::NumberBiff2:
    case Ids::BoolErrBiff2: {
      // The value follows the three attribute bytes: without the third it starts at 6, as
      // in BIFF8.
      const bool number = record.Id == Ids::NumberBiff2;
      const std::span<const uint8_t> value = Fields(body).At(7).Bytes(number ? 8 : 2);
      TBytes& cell = FRewritten;
      // A BIFF8 NUMBER is 14 bytes and a BOOLERR 8: row, column, XF and then the value copied from
      // offset 7.
      Biff2_4::Cell2(body, xf(), number ? 14 : 8, cell);
      TBodyWriter(cell).BytesAt(6, value);
      DispatchRewritten(record, number ? Ids::Number : Ids::BoolErr, cell, sheet, rcx);
      return true;
    }
    case Ids::LabelBiff2: {
      Fields(body).Require(7);
      TBytes& cell = FRewritten;
      WithBiff8String(body, 6, 7, false, cell);
      // The XF overwrites bytes 4 and 5, which held the first two attribute bytes copied with the
      // prefix.
      TBodyWriter(cell).U16At(4, static_cast<uint32_t>(xf()));
      DispatchRewritten(record, Ids::Label, cell, sheet, rcx);
      return true;
    }
    case Ids::RowBiff2:
      Biff2_4::Row2(body, FRewritten);
      DispatchRewritten(record, Ids::Row, FRewritten, sheet, rcx);
      return true;
    default:
      return false;
  }
}

bool TXls2_4RecordLoader::LoadFormulaRecord(TXlsRecord& record, TSheet& sheet, TRCX& rcx) {
  const TBytes& body = record.Body;
  switch (record.Id) {
    case Ids::FormulaBiff2: {
      // Row, column, two attribute bytes, the result and the recalculation byte; the token
      // count byte at 16 and the tokens from 17 move to the BIFF8 places.
      TBodyCursor in = Fields(body);
      in.Require(17);
      const std::span<const uint8_t> cell = in.Bytes(6);
      // The third attribute byte is dropped, so the result and the recalculation byte land at 6 to
      // 14.
      in.Skip(1);
      const std::span<const uint8_t> result = in.Bytes(9);
      const uint8_t count = in.U8();
      const std::span<const uint8_t> tokens = in.Rest();
      TBytes& moved = FMoved;
      // The buffer is zero-filled, so bytes 15 to 19 stay zero. For example, 5 token bytes make a
      // 27-byte body with the tokens at 22 to 26.
      moved.assign(kFormulaTokensAt + tokens.size(), 0);
      TBodyWriter out(moved);
      out.BytesAt(0, cell);
      out.BytesAt(6, result);
      // At(4) goes back to the first attribute byte, which the cursor has already passed.
      out.U16At(4, static_cast<uint32_t>(Biff2_4::XFOfAttributes(in.At(4).U8(), FIxfe)));
      out.U16At(kFormulaCountAt, count);
      out.BytesAt(kFormulaTokensAt, tokens);
      ConvertFormula(moved, kFormulaCountAt, kFormulaTokensAt, 2, false, FRewritten);
      DispatchRewritten(record, Ids::Formula, FRewritten, sheet, rcx);
      return true;
    }
    case Ids::FormulaBiff3:
    case Ids::FormulaBiff4: {
      TBodyCursor in = Fields(body);
      in.Require(18);
      // The first 16 bytes already sit where BIFF8 has them; only the count and tokens move 4
      // bytes later, leaving 16 to 19 zero.
      const std::span<const uint8_t> cell = in.Bytes(16);
      const uint16_t count = in.U16();
      const std::span<const uint8_t> tokens = in.Rest();
      TBytes& moved = FMoved;
      moved.assign(kFormulaTokensAt + tokens.size(), 0);
      TBodyWriter out(moved);
      out.BytesAt(0, cell);
      out.U16At(kFormulaCountAt, count);
      out.BytesAt(kFormulaTokensAt, tokens);
      const int32_t version = record.Id == Ids::FormulaBiff3 ? 3 : 4;
      ConvertFormula(moved, kFormulaCountAt, kFormulaTokensAt, version, false, FRewritten);
      DispatchRewritten(record, Ids::Formula, FRewritten, sheet, rcx);
      return true;
    }
    case Ids::ArrayBiff2:
    case Ids::ArrayBiff34: {
      const bool biff2 = record.Id == Ids::ArrayBiff2;
      TBodyCursor in = Fields(body);
      in.Require(biff2 ? 8 : 10);
      // The range, then an options byte (Excel 2) or word (Excel 3/4), go first; the count is a
      // byte in Excel 2 and a word later.
      const std::span<const uint8_t> range = in.Bytes(biff2 ? 7 : 8);
      const uint16_t count = biff2 ? in.U8() : in.U16();
      const std::span<const uint8_t> tokens = in.Rest();
      TBytes moved(kArrayTokensAt + tokens.size(), 0);
      TBodyWriter out(moved);
      out.BytesAt(0, range);
      out.U16At(kArrayCountAt, count);
      out.BytesAt(kArrayTokensAt, tokens);
      // Excel 3 and 4 share one ARRAY id, so the stream's own version picks the token form.
      const int32_t version = biff2 ? 2 : FFileVersion;
      ConvertFormula(moved, kArrayCountAt, kArrayTokensAt, version, false, FRewritten);
      // Both forms are sent under the Excel 3/4 ARRAY id.
      DispatchRewritten(record, Ids::ArrayBiff34, FRewritten, sheet, rcx);
      return true;
    }
    case Ids::StringBiff2:
    case Ids::String:
      // The later STRING has a length word, and the Excel 2 one has a length byte.
      WithBiff8String(body, 0, 0, record.Id == Ids::String, FRewritten);
      DispatchRewritten(record, Ids::String, FRewritten, sheet, rcx);
      return true;
    case Ids::TableBiff2:
    case Ids::TableTwoInputsBiff2:
      Dispatch(Ids::Table, Biff2_4::Table2(body, record.Id == Ids::TableTwoInputsBiff2), sheet, rcx);
      return true;
    default:
      return false;
  }
}

// Fonts, formats, XFs, styles and names: the globals' tables, written among the cells.
bool TXls2_4RecordLoader::LoadWorkbookTable(TXlsRecord& record, TSheet& sheet) {
  const TBytes& body = record.Body;
  switch (record.Id) {
    case Ids::FontBiff2:
    case Ids::FontBiff34: {
      const bool biff2 = record.Id == Ids::FontBiff2;
      auto font = std::make_unique<TFontRecord>(TFontRecord::FontId, Biff2_4::Font(body, biff2), Encoding());
      TFontRecord* added = font.get();
      Globals().Fonts().Add(std::move(font));
      // The font is remembered so that a following FONTCOLOR can colour it.
      if (biff2) FLastBiff2Font = added;
      return true;
    }
    case Ids::FontColorBiff2:
      if (FLastBiff2Font != nullptr) {
        FLastBiff2Font->SetColor(TExcelColor::FromBiff8ColorIndex(Biff2_4::ConvertColor(Fields(body).U16())),
                                 Globals().Fonts());
        // Cleared so that a second FONTCOLOR does not colour the same font again.
        FLastBiff2Font = nullptr;
      }
      return true;
    case Ids::FormatBiff2:
    case Ids::Format: {
      // Numbered by their order in the file, whatever index an Excel 4 FORMAT states.
      const u16 text = Text(body, record.Id == Ids::Format ? 2 : 0, false);
      Globals().Formats().SetBucket(TFormatRecord(text, FFormatCounter, FSettings));
      ++FFormatCounter;
      return true;
    }
    case Ids::XfBiff2:
    case Ids::XfBiff3:
    case Ids::XfBiff4:
    case Ids::Xf:
      LoadXF(record);
      return true;
    case Ids::Style:
      Globals().Styles().Add(std::make_unique<TStyleRecord>(record.Id, body, Globals().Biff8XFMap(), Encoding()));
      return true;
    case Ids::IxfeBiff2:
      // Later Excel 2 cells use this value to work out their XF, so it takes effect only for cells
      // after it.
      FIxfe = Fields(body).U16();
      return true;
    case Ids::Name:
    case Ids::NameBiff34:
      LoadName(record);
      return true;
    case Ids::ExternSheet:
      // Formula conversion looks these sheet names up through FInFileSheets, in the order read.
      FInFileSheets.Add(Text(body, 0, false));
      return true;
    case Ids::Note:
      LoadNote(body, sheet);
      return true;
    case Ids::CodePage:
      SetCodePageFromRecord(body);
      return true;
    case Ids::Window1:
      // A new window slot is added first, and the converted WINDOW1 then fills it.
      Globals().AddNewWindow1();
      Globals().SetLastWindow1(std::make_unique<TWindow1Record>(Ids::Window1, Biff2_4::Window1(body)));
      return true;
    case Ids::Obj:
    case Ids::ImData:
      // Drawing objects are kept as read; nothing of this program reads them.
      sheet.MiscRecords().Add(std::make_unique<TxBaseRecord>(record.Id, std::move(record.Body), record.Chain));
      return true;
    default:
      return false;
  }
}

void TXls2_4RecordLoader::LoadXF(const TXlsRecord& record) {
  TBiff8XFMap* map = Globals().Biff8XFMap();
  // XFs are only added to an existing map; without one the load stops with an internal error.
  if (map == nullptr) XlsMessages::ThrowException(TXlsErr::InternalError);
  auto add = [&](const TBytes& xf) {
    // Every format is built from its BIFF5 form and counted in FXFCount.
    map->Add(TXFRecord::CreateFromBiff5(xf, Globals().Borders(), Globals().Patterns(), map));
    ++FXFCount;
  };
  switch (record.Id) {
    case Ids::XfBiff2:
      // The first Excel 2 XF makes three: the workbook's style, a default cell format and
      // its own, so that file XF k is model XF k + 2.
      if (FXFCount == 0) {
        // For example, a file with four Excel 2 XFs gives six model XFs, and file XF 0 becomes
        // model XF 2, the offset LoadColumnDefault adds as well.
        add(Biff2_4::XF2(record.Body, true, true));
        add(Biff2_4::XF2(record.Body, false, true));
      }
      add(Biff2_4::XF2(record.Body, false, false));
      break;
    case Ids::XfBiff3:
      add(Biff2_4::XF3(record.Body));
      break;
    case Ids::XfBiff4:
      add(Biff2_4::XF4(record.Body));
      break;
    default:
      // An XF with the later id is already in BIFF5 form and is added as read.
      add(record.Body);
      break;
  }
}

void TXls2_4RecordLoader::LoadName(const TXlsRecord& record) {
  const TBytes& body = record.Body;
  const bool biff2 = record.Id == Ids::Name;
  // Excel 2 has one fewer header byte because its formula size is a byte, not a word.
  const size_t nameAt = biff2 ? 5 : 6;
  TBodyCursor in = Fields(body);
  in.Require(nameAt);
  // Excel 2: flags, the macro kind and its key; Excel 3/4: the options word's low byte, one
  // byte more and the key.
  const uint8_t flags = in.U8();
  const uint8_t kind = in.U8();
  const uint8_t key = in.U8();
  const int32_t nameLength = in.U8();
  const int32_t formulaSize = biff2 ? in.U8() : in.U16();
  u16 name;
  if (nameLength > 0) StrOps::GetBiff5String(false, body, static_cast<int64_t>(nameAt), Encoding(), nameLength, name);

  int32_t options = 0;
  u16 shortcut;
  if (biff2) {
    // In Excel 2 these flag bits are turned into option bits one by one. A key becomes the
    // shortcut only when the macro kind is not 1.
    if ((flags & 2) != 0) {
      options |= 0x08;
      if (kind == 1) options |= 0x02;
      else if (key != 0) shortcut = u16(1, static_cast<char16_t>(key));
    }
    if ((flags & 4) != 0) options |= 0x10;
    // For example, "Print_Area" becomes the single character 6, with the 0x20 bit set.
    if (const int32_t code = BuiltInCode(name); code >= 0) {
      name = u16(1, static_cast<char16_t>(code));
      options |= 0x20;
    }
  } else {
    // In Excel 3 and 4 the low byte of the options word is used as read.
    options = flags;
    if (key != 0) shortcut = u16(1, static_cast<char16_t>(key));
  }

  TParsedTokenList tokens;
  const size_t formulaAt = nameAt + static_cast<size_t>(nameLength);
  // A body that ends at the name gives an empty formula. For example, an Excel 2 name of 10
  // characters puts the formula at 15.
  if (body.size() > formulaAt) {
    // The tokens (and the values of their array constants after them) behind a count word.
    const std::span<const uint8_t> tokenBytes = in.At(formulaAt).Rest();
    TBytes formula(2 + tokenBytes.size(), 0);
    TBodyWriter out(formula);
    out.U16At(0, static_cast<uint32_t>(formulaSize));
    out.BytesAt(2, tokenBytes);
    TBytes converted;
    // The size is written as a count word before the tokens, and the array values after them ride
    // along. Names are converted with 3D references, and decoding starts after the converted count
    // word.
    ConvertFormula(formula, 0, 2, biff2 ? 2 : FFileVersion, true, converted);
    tokens = TFormulaConvertBiff8ToInternal::Decode(Globals().FormulaServices(), -1, -1, converted, 2,
                                                    Fields(converted).U16(), true, false)
                 .Tokens;
  }
  // A name with the 0x20 bit gets sheet index 0, and any other name gets -1.
  const int32_t sheetIndex = (options & 0x20) != 0 ? 0 : -1;
  Globals().Names().Add(std::make_unique<TNameRecord>(Ids::Name, std::move(tokens), options, name, sheetIndex,
                                                     TNameTexts::Of(shortcut, u"", u"", u"", u"", u"")));
}

// NOTE: row, column, the note's length, then its text (the rest of the body).
void TXls2_4RecordLoader::LoadNote(const TBytes& body, TSheet& sheet) {
  TBodyCursor in = Fields(body);
  in.Require(6);
  const uint16_t row = in.U16();
  const uint16_t col = in.U16();
  u16 text;
  // The text is the rest of the body after byte 6; the length word at 4 is not read, and
  // Require(6) keeps the length from going negative.
  StrOps::GetBiff5String(false, body, 6, Encoding(), static_cast<int32_t>(body.size() - 6), text);
  // Notes are only collected here and reach the sheets in AfterLoaded.
  FNotes.Add(sheet, row, col, std::move(text));
}

void TXls2_4RecordLoader::AfterLoaded() { FNotes.MoveToSheets(); }

// A CODEPAGE record also restores FHasCodePage after a BIFF8 BOF cleared it, unless the caller
// gave the code page.
void TXls2_4RecordLoader::SetCodePageFromRecord(const TBytes& body) {
  if (FCallerCodePage) return;
  const uint16_t codePage = Fields(body).U16();
  FHasCodePage = true;
  FCodePage.CodePage = CodePageOfRecord(codePage);
}

bool TXls2_4RecordLoader::LoadSheetLayout(TXlsRecord& record, TSheet& sheet, TRCX& rcx) {
  const TBytes& body = record.Body;
  switch (record.Id) {
    // Each layout record is rebuilt into its BIFF8 counterpart and sent on; page breaks keep their
    // id.
    case Ids::ColWidthBiff2:
      Dispatch(Ids::ColInfo, Biff2_4::ColWidth2(body), sheet, rcx);
      return true;
    case Ids::ColInfo:
      Dispatch(Ids::ColInfo, Biff2_4::ColInfo34(body), sheet, rcx);
      return true;
    case Ids::ColumnDefaultBiff2:
      LoadColumnDefault(body, sheet);
      return true;
    case Ids::DefaultRowHeightBiff2:
      Dispatch(Ids::DefaultRowHeight, Biff2_4::DefaultRowHeight2(body), sheet, rcx);
      return true;
    case Ids::Window2Biff2:
      Dispatch(Ids::Window2, Biff2_4::Window2For2(body), sheet, rcx);
      return true;
    case Ids::Window2:
      Dispatch(Ids::Window2, Biff2_4::Window2For34(body), sheet, rcx);
      return true;
    case Ids::Setup:
      Dispatch(Ids::Setup, Biff2_4::Setup(body), sheet, rcx);
      return true;
    case Ids::VerticalPageBreaks:
    case Ids::HorizontalPageBreaks:
      Dispatch(record.Id, Biff2_4::PageBreaks(body), sheet, rcx);
      return true;
    default:
      return false;
  }
}

// Columns f to e - 1 (none when e <= f), each with its 3 attribute bytes.
void TXls2_4RecordLoader::LoadColumnDefault(const TBytes& body, TSheet& sheet) {
  TBodyCursor in = Fields(body);
  const int32_t first = in.U16();
  const int32_t end = in.U16();
  // For example, first 2 and end 4 cover columns 2 and 3 and need 6 bytes; equal or reversed
  // bounds do nothing.
  if (end <= first) return;
  in.Require(3 * static_cast<size_t>(end - first));
  for (int32_t c = first; c < end; ++c) {
    // Only the low six bits of the first attribute byte give the XF. A value of 0 leaves the
    // column alone, and 5 becomes model XF 7.
    const int32_t x = in.U8() & 0x3F;
    in.Skip(2);
    if (x == 0) continue;
    // A column past 255 is reported using c + 1.
    if (c > kLastColumn) XlsMessages::ThrowException(TXlsErr::InvalidColumn, c + 1);
    sheet.SetColFormat(c, MapCellXF(Globals().Biff8XFMap(), x + 2), false);
  }
}

bool TXls2_4RecordLoader::LoadTextRecord(TXlsRecord& record, TSheet& sheet, TRCX& rcx) {
  const TBytes& body = record.Body;
  switch (record.Id) {
    case Ids::Label:
      // An Excel 3/4 LABEL keeps row, column and XF and has a length word before its text, which
      // is rewritten in BIFF8 form.
      WithBiff8String(body, 6, 6, true, FRewritten);
      DispatchRewritten(record, Ids::Label, FRewritten, sheet, rcx);
      return true;
    case Ids::Header:
    case Ids::Footer:
      Dispatch(record.Id, WithBiff8String(body, 0, 0, false), sheet, rcx);
      return true;
    case Ids::FileSharing:
      // The first four bytes of FILESHARING are kept as they are, and its string follows them.
      Dispatch(record.Id, WithBiff8String(body, 4, 4, false), sheet, rcx);
      return true;
    case Ids::WriteAccess: {
      // Kept only as a record of who wrote the file: a BIFF8 user name in its 112 bytes.
      TBytes access = WithBiff8String(body, 0, 0, false);
      // resize pads a shorter body with spaces and cuts a longer one at 112 bytes.
      access.resize(112, 0x20);
      Dispatch(record.Id, std::move(access), sheet, rcx);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace moravex
