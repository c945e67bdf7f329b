// Random sequences of editing operations on a small new workbook, then the workbook saved as
// delimited text. Each input byte pair picks an operation and its arguments; arguments run
// over a small area of the sheet, with now and then a value outside the grid or the
// operation's range. Every call must succeed or raise a numbered spreadsheet error, and the
// export keeps the shape the text writer promises.
#include <array>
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

constexpr int32_t Rows = 70;
constexpr int32_t Cols = 30;

void RunOne(TXlsFile& book, TInput& in) {
  switch (in.Byte() % 24) {
    case 0: book.SetCellValue(in.Index(Rows), in.Index(Cols), TCellValue(double(in.Byte()) / 7)); break;
    case 1: book.SetCellFromString(in.Index(Rows), in.Index(Cols), in.Text()); break;
    case 2: book.SetCellValue(in.Index(Rows), in.Index(Cols), TCellValue(in.Text())); break;
    case 3: book.MergeCells(in.Index(Rows), in.Index(Cols), in.Index(Rows), in.Index(Cols)); break;
    case 4: book.UnMergeCells(in.Index(Rows), in.Index(Cols), in.Index(Rows), in.Index(Cols)); break;
    case 5: book.InsertAndCopySheets(in.Index(4) - 1, in.Index(4), in.Index(2)); break;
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
    case 13: book.SetCellFormat(in.Index(Rows), in.Index(Cols), in.Index(Rows), in.Index(Cols), in.Index(4) - 1); break;
    case 14: book.SetRowFormat(in.Index(Rows), in.Index(4) - 1); break;
    case 15: book.SetColFormat(in.Index(Cols), in.Index(4) - 1); break;
    case 16: book.InsertHPageBreak(in.Index(Rows) - 1); break;
    case 17: book.KeepRowsTogether(in.Index(Rows), in.Index(Rows), in.Index(3) - 1, (in.Byte() & 1) != 0); break;
    case 18: book.ClearSheet(in.Index(4)); break;
    case 19: book.SetCellValue(in.Index(Rows), in.Index(Cols), TCellValue(TFormula::Create(in.Text()))); break;
    case 20: book.Set_ScreenScaling(in.Index(600)); break;
    case 21: book.SetSheetVisible(in.Index(4), in.Index(4) - 1); break;
    case 22: book.NewFile(in.Index(3)); break;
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
  for (int32_t step = 0; step < 200 && !in.Done(); ++step) {
    try {
      RunOne(book, in);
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
