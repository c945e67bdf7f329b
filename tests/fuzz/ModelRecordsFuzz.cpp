// The record decoders of the workbook model fed with damaged records, in any order, into
// one workbook's tables and one sheet's cell store: each record is decoded and stored or
// refused with a reader error (a short or inconsistent body, a row or column out of
// range, a duplicate sheet name), and the tables stay readable afterwards.
//
// Input layout: records one after another, each a kind byte, a length byte and that many
// bytes of body (the last one cut by the end of the input). A kind byte with bit 7 set
// makes the record a CONTINUE record of the one before it.
#include <memory>
#include <vector>

#include "FuzzTargets.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/model/BorderList.h"
#include "spreadsheet/model/CellList.h"
#include "spreadsheet/model/CellValueRecords.h"
#include "spreadsheet/model/ColumnInfo.h"
#include "spreadsheet/model/FontRecord.h"
#include "spreadsheet/model/FormatRecord.h"
#include "spreadsheet/model/MultiCellRecords.h"
#include "spreadsheet/model/RowRecord.h"
#include "spreadsheet/model/SST.h"
#include "spreadsheet/model/SheetDirectory.h"
#include "spreadsheet/model/StyleRecord.h"
#include "spreadsheet/model/XFExtRecord.h"
#include "spreadsheet/model/XFRecord.h"

namespace moravex::fuzz {

namespace {

// The reader errors a damaged record may end in.
bool IsReaderError(TXlsErr code) {
  switch (code) {
    case TXlsErr::ExcelInvalid:
    case TXlsErr::ErrorReadingRecord:
    case TXlsErr::InvalidRow:
    case TXlsErr::InvalidColumn:
    case TXlsErr::TooManyCustomFormats:
    // An XF whose stored fill pattern is 39 reads as a gradient fill without a gradient; the
    // fill table refuses it and the load fails with this message.
    case TXlsErr::GradientNull:
      return true;
    default:
      return static_cast<int>(code) == 15 || static_cast<int>(code) == 35;  // string too long, sheet name taken
  }
}

template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const EVevoZedXlsAdapterException& e) {
    if (!IsReaderError(e.ErrorCode())) std::fprintf(stderr, "reader message %d\n", static_cast<int>(e.ErrorCode()));
    FuzzCheck(IsReaderError(e.ErrorCode()), "only reader errors for damaged records");
  }
}

enum class TKind : uint8_t {
  SST, Number, RK, BoolErr, Blank, LabelSST, Label, MulRK, MulBlank, Row, XF, Font, Format, Style, StyleEx,
  XFExt, XFCRC, BoundSheet, TabId, ColInfo, Count
};

// One workbook's tables and one sheet's store, as a file reader fills them.
struct TWorkbook {
  TSST SST;
  TFontRecordList Fonts;
  TFormatRecordList Formats;
  TBorderList Borders;
  TPatternList Fills;
  TStyleRecordList Styles;
  TXFRecordList StyleXFs, CellXFs;
  TBiff8XFMap XFMap{StyleXFs, CellXFs};
  std::vector<std::unique_ptr<TXFExtRecord>> XFExts;
  TBoundSheetList Sheets;
  TCellList Cells{&SST, nullptr};
  TColInfoList Columns;

  TXFTables Tables() { return {&Fonts, &Borders, &Fills, &Formats, &Styles, &StyleXFs}; }
  void Add(TKind kind, std::unique_ptr<TxBaseRecord> r);
  void CheckReadable();
};

void TWorkbook::Add(TKind kind, std::unique_ptr<TxBaseRecord> r) {
  const TBytes& body = r->Data();
  const auto row = [&] { return r->GetWord(0); };
  const auto col = [&] { return r->GetWord(2); };
  const auto xf = [&] { return r->GetWord(4); };
  switch (kind) {
    case TKind::SST: SST.Load(*r); break;
    case TKind::Number: Cells.AddRecord(row(), col(), xf(), std::make_unique<TNumberRecord>(*r)); break;
    case TKind::RK: Cells.AddRecord(row(), col(), xf(), std::make_unique<TRKRecord>(*r)); break;
    case TKind::BoolErr: Cells.AddRecord(row(), col(), xf(), std::make_unique<TBoolErrRecord>(*r)); break;
    case TKind::Blank: Cells.AddRecord(TCell::CreateBlank(col(), xf()), row()); break;
    case TKind::LabelSST: {
      const int32_t c = col(), x = xf(), rw = row();
      Cells.AddRecord(TCell::CreateSST(c, x, SST.AttachToSST(r->GetCardinal(6))), rw);
      break;
    }
    case TKind::Label: Cells.AddRecord(row(), col(), xf(), std::make_unique<TLabelRecord>(*r)); break;
    case TKind::MulRK:
    case TKind::MulBlank: {
      std::unique_ptr<TContinueRecord> none;
      std::unique_ptr<TMultipleValueRecord> m;
      if (kind == TKind::MulRK) m = std::make_unique<TMulRKRecord>(body, none, &XFMap);
      else m = std::make_unique<TMulBlankRecord>(body, none, &XFMap);
      Cells.AddMultipleCells(*m);
      break;
    }
    case TKind::Row: Cells.EmplaceRowRecord(row(), *r, &XFMap); break;
    case TKind::XF: XFMap.Add(TXFRecord::CreateFromBiff8(body, Borders, Fills, &XFMap)); break;
    case TKind::Font: Fonts.Add(std::make_unique<TFontRecord>(TFontRecord::FontId, body, nullptr)); break;
    case TKind::Format: Formats.SetBucket(std::make_unique<TFormatRecord>(body)); break;
    case TKind::Style:
      Styles.Add(std::make_unique<TStyleRecord>(TStyleRecord::StyleId, body, &XFMap, nullptr));
      break;
    case TKind::StyleEx: {
      TStyleExRecord ex(TStyleExRecord::StyleExId, body);
      (void)ex.Get_Name();
      (void)ex.Get_XFProps();
      Styles.AddStyleEx(ex);
      break;
    }
    case TKind::XFExt: XFExts.push_back(std::make_unique<TXFExtRecord>(TXFExtRecord::XFExtId, body)); break;
    case TKind::XFCRC: (void)TXFCRCRecord(body); break;
    case TKind::BoundSheet:
      Sheets.AddFromFile(std::make_unique<TBoundSheetRecord>(TBoundSheetRecord::RecordId, body));
      break;
    case TKind::TabId: Sheets.AddTabIdFromFile(*r); break;
    case TKind::ColInfo: Columns.AddBiff8Record(TColInfoRecord(TColInfoRecord::RecordId, body, &XFMap)); break;
    case TKind::Count: break;
  }
}

// Everything stored reads back: every cell's value, formats, fonts, sheet names; then the
// end of loading and a move of the store into a new one.
void TWorkbook::CheckReadable() {
  TXFTables tables = Tables();
  Guarded([&] { XFMap.AddExt(XFExts, tables); });
  for (int32_t r = 0; r < Cells.Get_Count(); ++r) {
    const auto& row = Cells.Cells(r);
    for (int32_t i = 0; i < row.Count(); ++i) {
      TCellValue v;
      int32_t xf = -2;
      Guarded([&] { Cells.GetValue(r, -1, i, v, xf); });
    }
  }
  FuzzCheck(Cells.Get_ColCount() <= 16384, "columns stay within the sheet");
  for (int32_t c = 0; c < 300; ++c) (void)Columns.GetXF(c);
  FuzzCheck(Columns.Get_ColCount() <= 16384, "column runs stay within the sheet");
  for (int32_t k = 0; k < Sheets.Count(); ++k) Guarded([&] { (void)Sheets.Sheets().GetSheetName(k); });
  Sheets.CheckTabId();
  for (int64_t id = 0; id < 200; ++id) (void)Formats.Format(id);
  for (int32_t f = 0; f < Fonts.Count() + 2; ++f) (void)Fonts.GetFont(f);
  Cells.DeleteEmptyRowRecords(255, 0, nullptr);
  TCellList moved(&SST, nullptr);
  moved.MergeFromPxlCells(Cells);
  FuzzCheck(Cells.Get_Count() == 0, "a merged store is left empty");
}

}  // namespace

void ModelRecordsFuzz(std::string_view bytes) {
  TWorkbook book;
  std::unique_ptr<TxBaseRecord> pending;
  TKind pendingKind = TKind::Count;
  TxBaseRecord* last = nullptr;
  const auto flush = [&] {
    if (pending != nullptr) Guarded([&] { book.Add(pendingKind, std::move(pending)); });
    pending.reset();
  };
  for (size_t i = 0; i + 1 < bytes.size();) {
    const uint8_t kindByte = static_cast<uint8_t>(bytes[i]);
    const size_t n = std::min<size_t>(static_cast<uint8_t>(bytes[i + 1]), bytes.size() - i - 2);
    TBytes body(bytes.begin() + static_cast<std::ptrdiff_t>(i + 2),
                bytes.begin() + static_cast<std::ptrdiff_t>(i + 2 + n));
    i += 2 + n;
    if ((kindByte & 0x80) != 0 && pending != nullptr) {
      last->AddContinue(std::make_unique<TContinueRecord>(0x003C, std::move(body)));
      last = last->Continuation();
      continue;
    }
    flush();
    pendingKind = static_cast<TKind>((kindByte & 0x7F) % static_cast<uint8_t>(TKind::Count));
    pending = std::make_unique<TxBaseRecord>(0, std::move(body));
    last = pending.get();
  }
  flush();
  book.CheckReadable();
}

}  // namespace moravex::fuzz

MORAVEX_FUZZ_TARGET(moravex::fuzz::ModelRecordsFuzz)
