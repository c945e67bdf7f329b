// Random sequences of editing operations on a small new workbook, then the workbook saved as
// delimited text. Each input byte pair picks an operation and its arguments; arguments run
// over a small area of the sheet, with now and then a value outside the grid or the
// operation's range. Partial formats, and copies of cells, columns and sheets from the
// workbook itself and from a second small workbook object, run among the rest. Every call
// must succeed or raise a numbered spreadsheet error, and the export keeps the shape the
// text writer promises.
#include <array>
#include <span>
#include <string>

#include "ExportShape.h"
#include "FuzzTargets.h"
#include "platform/Encoding.h"
#include "platform/Stream.h"
#include "spreadsheet/api/TextDelim.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/XlsMessages.h"

namespace moravex::fuzz {

namespace {

constexpr int32_t Rows = 70;
constexpr int32_t Cols = 30;

class TInput {
 public:
  explicit TInput(std::string_view bytes) : FBytes(bytes) {}
  bool Done() const { return FAt >= FBytes.size(); }
  uint8_t Byte() { return Done() ? 0 : static_cast<uint8_t>(FBytes[FAt++]); }
  // Mostly 1 .. limit; one time in sixteen a value outside the grid or the operation.
  int32_t Index(int32_t limit) {
    const uint8_t b = Byte();
    if ((b & 0xF0) == 0xF0) {
      static constexpr std::array<int32_t, 4> Odd = {0, -1, 1048577, 65532};
      return Odd[b & 3];
    }
    return 1 + b % limit;
  }
  // The corners of a range, read in this order whatever the compiler's order of arguments, so
  // that a saved input means the same range under every build that replays it.
  struct TArea {
    int32_t Row1, Col1, Row2, Col2;
    bool Large() const { return Row2 - Row1 > Rows || Row1 - Row2 > Rows; }
  };
  TArea Area() {
    TArea a{};
    a.Row1 = Index(Rows);
    a.Col1 = Index(Cols);
    a.Row2 = Index(Rows);
    a.Col2 = Index(Cols);
    return a;
  }
  u16 Text() {
    static constexpr std::array<const char16_t*, 16> Texts = {
        u"12%",   u"1.5%",     u"1e3",  u"true", u"=1+",      u"=A1+1",  u"7:30", u"7:30 PM",
        u"1/2/3", u"a\r\nb", u"$1,234.50", u"$0", u"-$5", u"", u"{=1}", u"=SUM(A1:B2)"};
    return Texts[Byte() % Texts.size()];
  }

 private:
  std::string_view FBytes;
  size_t FAt = 0;
};

// A partial format from the input: a few parts of a format that differs from format 0 in
// each of them, and which of them apply.
void PartialFormat(TXlsFile& book, TInput& in, TVadFormat& format, TVadApplyFormat& apply) {
  format = book.GetFormat(0);
  format.Font.Style = TVadFontStyles::Bold;
  format.Font.Name = u"Courier New";
  format.Format = in.Text();
  format.HAlignment = THVadAlignment::Right;
  format.WrapText = true;
  format.Borders = TVadBorders::Create();
  format.Borders.SetAllBorders(TVadBorderStyle::Thin, TExcelColor::FromIndex(in.Index(60)));
  format.FillPattern = TVadFillPattern(TVadPatternStyle::Solid, TExcelColor::FromRgb(0x336699), TExcelColor::Get_Automatic());
  const uint8_t parts = in.Byte();
  apply.Font.Style = (parts & 1) != 0 ? TVadFontStyles::Bold : 0;
  apply.Font.Name = (parts & 2) != 0;
  apply.NumberFormat = (parts & 4) != 0;
  apply.HAlignment = (parts & 8) != 0;
  apply.WrapText = (parts & 16) != 0;
  apply.Borders.SetAllMembers((parts & 32) != 0);
  apply.FillPattern = (parts & 64) != 0;
}

// The other workbook object copies come from: two sheets with a value, a text, a formula
// between them and a format of its own.
void FillOther(TXlsFile& other) {
  other.NewFile(2);
  TVadFormat format = other.GetFormat(0);
  format.Format = u"0.000";
  format.Font.Name = u"Times New Roman";
  const int32_t xf = other.AddFormat(format);
  other.SetCellValue(1, 1, TCellValue(2.5), xf);
  other.SetCellValue(1, 2, TCellValue(TRichString(u"text")));
  other.SetCellValue(2, 1, TCellValue(TFormula::Create(u"=A1*2+Sheet2!B2")));
  other.SetColWidth(1, 2, 3000);
  other.SetColFormat(2, xf);
  other.Set_ActiveSheet(2);
  other.SetCellValue(2, 2, TCellValue(4.0));
  other.MergeCells(3, 3, 4, 4);
  other.Set_ActiveSheet(1);
}

// `large` tells that a range reaching far past the small area (to row 65,532, say) has been
// formatted: every cell of it is stored, and copying such a sheet again and again is merely
// large work that would run past the time limit, so sheets are no longer copied after it.
void RunOne(TXlsFile& book, TXlsFile& other, TInput& in, bool& large) {
  switch (in.Byte() % 32) {
    case 0: book.SetCellValue(in.Index(Rows), in.Index(Cols), TCellValue(double(in.Byte()) / 7)); break;
    case 1: book.SetCellFromString(in.Index(Rows), in.Index(Cols), in.Text()); break;
    case 2: book.SetCellValue(in.Index(Rows), in.Index(Cols), TCellValue(in.Text())); break;
    case 3: book.MergeCells(in.Index(Rows), in.Index(Cols), in.Index(Rows), in.Index(Cols)); break;
    case 4: book.UnMergeCells(in.Index(Rows), in.Index(Cols), in.Index(Rows), in.Index(Cols)); break;
    case 5:
      if (!large) book.InsertAndCopySheets(in.Index(4) - 1, in.Index(4), in.Index(2));
      break;
    case 6: book.DeleteSheet(in.Index(3)); break;
    case 7: book.Set_ActiveSheet(in.Index(4)); break;
    case 8: book.SetRowHeight(in.Index(Rows), in.Byte() * 40); break;
    case 9: book.SetColWidth(in.Index(Cols), in.Index(Cols), in.Byte() * 200); break;
    case 10: book.SetRowHidden(in.Index(Rows), (in.Byte() & 1) != 0); break;
    case 11: book.SetColHidden(in.Index(Cols), (in.Byte() & 1) != 0); break;
    case 12: {
      TVadFormat format = book.GetFormat(0);
      format.WrapText = (in.Byte() & 1) != 0;
      format.Format = in.Text();
      book.SetCellFormat(in.Index(Rows), in.Index(Cols), book.AddFormat(format));
      break;
    }
    case 13: {
      const TInput::TArea a = in.Area();
      large = large || a.Large();
      book.SetCellFormat(a.Row1, a.Col1, a.Row2, a.Col2, in.Index(4) - 1);
      break;
    }
    case 14: book.SetRowFormat(in.Index(Rows), in.Index(4) - 1); break;
    case 15: book.SetColFormat(in.Index(Cols), in.Index(4) - 1); break;
    case 16: book.InsertHPageBreak(in.Index(Rows) - 1); break;
    case 17: book.KeepRowsTogether(in.Index(Rows), in.Index(Rows), in.Index(3) - 1, (in.Byte() & 1) != 0); break;
    case 18: book.ClearSheet(in.Index(4)); break;
    case 19: book.SetCellValue(in.Index(Rows), in.Index(Cols), TCellValue(TFormula::Create(in.Text()))); break;
    case 20: book.Set_ScreenScaling(in.Index(600)); break;
    case 21: book.SetSheetVisible(in.Index(4), in.Index(4) - 1); break;
    case 22:
      book.NewFile(in.Index(3));
      large = false;
      break;
    case 23:
    case 24:
    case 25: {
      TVadFormat format;
      TVadApplyFormat apply;
      PartialFormat(book, in, format, apply);
      const uint8_t which = in.Byte() % 3;
      if (which == 0) {
        const TInput::TArea a = in.Area();
        large = large || a.Large();
        book.SetCellFormat(a.Row1, a.Col1, a.Row2, a.Col2, format, apply, (in.Byte() & 1) != 0);
      } else if (which == 1)
        book.SetRowFormat(in.Index(Rows), format, apply);
      else
        book.SetColFormat(in.Index(Cols), in.Index(Cols), format, apply);
      break;
    }
    case 26:
    case 27: {
      TXlsFile* source = (in.Byte() & 1) != 0 ? &other : nullptr;
      book.CopyCell(source, in.Index(3), in.Index(3), in.Index(Rows), in.Index(Cols), in.Index(Rows),
                    in.Index(Cols), static_cast<TCellCopyMode>(in.Byte() % 3));
      break;
    }
    case 28: book.CopyColFormats(&other, in.Index(2), in.Index(Cols), in.Index(Cols), in.Index(Cols)); break;
    case 29: {
      if (large) break;
      if ((in.Byte() & 1) != 0) {
        book.InsertAndCopySheets(in.Index(3) - 1, in.Index(4), in.Index(2), &other);
      } else {
        const std::array<int32_t, 3> sheets = {in.Index(3), in.Index(3), in.Index(3)};
        book.InsertAndCopySheets(std::span<const int32_t>(sheets.data(), 1 + in.Byte() % 3), in.Index(4),
                                 (in.Byte() & 1) != 0 ? &other : &book);
      }
      break;
    }
    case 30: {
      switch (in.Byte() % 4) {
        case 0: book.Set_SheetCodeName(in.Text()); break;
        case 1: book.Set_WriteAccess(in.Text()); break;
        case 2: book.Set_SharedWorkbookProtectionOptions({(in.Byte() & 1) != 0, in.Byte()}); break;
        default: book.Set_PreserveModifiedDate((in.Byte() & 1) != 0); break;
      }
      break;
    }
    default: {
      int32_t index = 0;
      book.CellMergedNext(in.Index(Rows), in.Index(Cols), index);
      book.CellMergedBounds(in.Index(Rows), in.Index(Cols));
      break;
    }
  }
}

}  // namespace

void WorkbookEditingFuzz(std::string_view bytes) {
  TInput in(bytes);
  TXlsFile book;
  book.NewFile(1 + in.Byte() % 3);
  TXlsFile other;
  FillOther(other);
  bool large = false;
  for (int32_t step = 0; step < 200 && !in.Done(); ++step) {
    try {
      RunOne(book, other, in, large);
    } catch (const EVevoZedCoreException&) {
    } catch (const EVevoZedXlsAdapterException&) {
    }
  }
  TMemoryStream text;
  book.Save(text, TFileFormats::Text, u',', CP_UTF8);
  const TXlsCellRange area = TextDelim::ValueArea(book);
  CheckExportShape(text.Bytes(), area.Bottom, area.Right);
}

}  // namespace moravex::fuzz

MORAVEX_FUZZ_TARGET(moravex::fuzz::WorkbookEditingFuzz)
