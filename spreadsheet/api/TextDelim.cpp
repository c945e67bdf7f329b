#include "spreadsheet/api/TextDelim.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/Pulse.h"
#include "spreadsheet/api/numfmt/ParsedFormatCache.h"
#include "spreadsheet/api/numfmt/VadNumberFormat.h"
#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/core/ValueText.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"
#include "spreadsheet/formula/FormulaRecord.h"
#include "spreadsheet/model/CellValueRecords.h"
#include "spreadsheet/model/SST.h"
#include "spreadsheet/workbook/Sheet.h"

namespace moravex {

namespace {

// What the export needs of one cell format: its number-format text, and whether a text
// value shows under it exactly as it is. That holds for a format of one section without
// "@" (the text is shown unchanged, only its colour may change) and for "@" itself; any
// other format may rewrite text, so its texts go through the number-format engine.
struct TFieldFormat {
  u16 Text;
  bool ShowsTextAsIs = true;

  explicit TFieldFormat(u16v text) : Text(text) {
    ShowsTextAsIs = Text == u"@" || Text.find_first_of(u";@") == u16::npos;
  }

  // The format split into sections, once per export and only for a format some cell
  // renders through the engine, instead of a lookup of its text for every cell.
  const TVadNumberFormat::TParsedFormat& Parsed() {
    if (!FParsed) FParsed = TVadNumberFormat::ParsedFormat(Text);
    return *FParsed;
  }

 private:
  std::shared_ptr<const TVadNumberFormat::TParsedFormat> FParsed;
};

// The formats of every cell format, looked up once per export rather than once per cell.
// Memory is bounded by the workbook's own table of cell formats.
class TFieldFormats {
 public:
  explicit TFieldFormats(const TXlsFile& book) : FBook(book) {}

  // A damaged file may name a cell format that does not exist; the cell then shows as the
  // default format does rather than failing the whole export.
  int32_t Clamped(int32_t xf) {
    if (FFormats.empty()) Load();
    return xf < 0 || static_cast<size_t>(xf) >= FFormats.size() ? 0 : xf;
  }
  // xf as Clamped returns it.
  TFieldFormat& operator[](int32_t xf) { return FFormats[static_cast<size_t>(xf)]; }

 private:
  void Load() {
    const int32_t count = FBook.Get_FormatCount();
    // Without any cell format the lookup raises, as asking for the default one does.
    if (count <= 0) FFormats.emplace_back(FBook.GetFormatString(0));
    FFormats.reserve(static_cast<size_t>(count));
    for (int32_t xf = 0; xf < count; ++xf) FFormats.emplace_back(FBook.GetFormatString(xf));
  }

  const TXlsFile& FBook;
  std::vector<TFieldFormat> FFormats;
};

// The texts of the numbers rendered last. A statement repeats many values down a column
// (every line of a day shows the same date) and rendering a number under its format is the
// dearest step of the export, so each export keeps a table of fixed size, keyed by the cell
// format and the value's kind and bits. The rendered text depends on nothing else while
// one export runs: the thread's settings and the workbook's options stay as they are.
class TRenderedNumbers {
 public:
  struct TSlot {
    uint64_t Bits = 0;
    int32_t XF = -1;  // -1: the slot holds nothing yet
    TCellValueKind Kind = TCellValueKind::Empty;
    u16 Text;
  };

  static bool Holds(TCellValueKind kind) {
    return kind == TCellValueKind::Number || kind == TCellValueKind::DateTime || kind == TCellValueKind::Boolean ||
           kind == TCellValueKind::Error;
  }
  // The one slot a value (of a kind Holds takes, and its stored number) can live in; its
  // text is the value's when Matches says so.
  TSlot& SlotOf(int32_t xf, TCellValueKind kind, double number) {
    const uint64_t key =
        std::bit_cast<uint64_t>(number) ^ (static_cast<uint64_t>(xf) << 40) ^ static_cast<uint64_t>(kind);
    return FSlots[(key * 0x9E3779B97F4A7C15ull) >> (64 - SlotBits)];
  }
  static bool Matches(const TSlot& slot, int32_t xf, TCellValueKind kind, double number) {
    return slot.XF == xf && slot.Kind == kind && slot.Bits == std::bit_cast<uint64_t>(number);
  }
  // Marks the slot as the value's; the caller renders the value into slot.Text, whose
  // buffer is reused once it is large enough.
  static void Claim(TSlot& slot, int32_t xf, TCellValueKind kind, double number) {
    slot.XF = xf;
    slot.Kind = kind;
    slot.Bits = std::bit_cast<uint64_t>(number);
  }

 private:
  static constexpr int SlotBits = 10;
  std::vector<TSlot> FSlots = std::vector<TSlot>(size_t{1} << SlotBits);
};

// The record of a formula cell, whose cached result the export shows without building
// the formula's text; nullptr for any other cell. The exact type is compared rather than
// searched for (dynamic_cast walks the class tree, once for every formula cell of the
// export); no record class derives from the formula record.
const TFormulaRecord* FormulaOf(const TCellRecord* record) {
  if (record == nullptr || !record->IsFormula() || typeid(*record) != typeid(TFormulaRecord)) return nullptr;
  return static_cast<const TFormulaRecord*>(record);
}

// The record of a NUMBER cell, nullptr for any other. The store keeps these records in a
// pool of a class of its own derived from the number record, so the record's id is asked
// instead of its exact type; no other record answers the number record's id.
const TNumberRecord* NumberOf(const TCellRecord* record) {
  if (record == nullptr || record->Get_GetId() != TNumberRecord::Id) return nullptr;
  return static_cast<const TNumberRecord*>(record);
}

// One row of the export; the walk goes over the row's cells in the store, in column order,
// and the delimiters of the columns between them are written without looking those
// columns up.
class TRowWriter {
 public:
  TRowWriter(TXmlStreamWriter& writer, const TXlsFile& workbook, char16_t delimiter, int32_t left,
             int32_t right, bool exportHidden)
      : FWriter(writer), FBook(workbook), FFormats(workbook), FDelimiter(delimiter), FLeft(left),
        FRight(right), FExportHidden(exportHidden),
        FColumnHidden(KeptColumns(left, right), Unknown) {}

  void Write(int32_t row) {
    // The query checks the row, the column and the open file before the store is read.
    const int32_t first = FBook.ColToIndex(row, FLeft);
    const std::span<const TCell> cells = RowCells(row);
    PrefetchAhead(row);
    // Positions before first lie left of the range; one past the last cell stands for the
    // column right, which ends the line.
    size_t index = first > 0 ? static_cast<size_t>(first - 1) : cells.size();
    int32_t next = FLeft;
    for (;; ++index) {
      const bool sentinel = index >= cells.size();
      const int32_t column = sentinel ? FRight : cells[index].Get_Col() + 1;
      if (column < FLeft) {
        if (sentinel) return;
        continue;
      }
      for (int32_t c = next; c < column && c <= FRight; ++c) EndColumn(c);
      if (column > FRight) return;  // the gap has ended the line
      next = column + 1;
      if (sentinel) {
        FWriter.Write(u'\n');
        return;
      }
      if (!Hidden(column)) WriteCell(cells[index]);
      EndColumn(column);
      if (column == FRight) return;
    }
  }

 private:
  std::span<const TCell> RowCells(int32_t row) {
    if (FCells == nullptr) FCells = &FBook.Workbook().Sheets().Get_Item(FBook.Get_ActiveSheet() - 1).Cells();
    if (row - 1 >= FCells->Get_Count()) return {};
    return FCells->Cells(row - 1).Cells;
  }

  // Each row's cells and the records of its number, formula and Boolean cells lie in
  // blocks of their own scattered over the heap, so reading each one waits for memory.
  // While this row is written that memory is asked for ahead: the cells two rows on, and
  // the records of the next row, whose cells were asked for one row earlier. A hint only:
  // it changes no result.
  void PrefetchAhead(int32_t row) {
    constexpr size_t CellsPerLine = 64 / sizeof(TCell);
    const std::span<const TCell> later = RowCells(row + 2);
    for (size_t i = 0; i < later.size(); i += CellsPerLine) __builtin_prefetch(&later[i]);
    for (const TCell& cell : RowCells(row + 1))
      if (cell.HasSlot()) __builtin_prefetch(FCells->RecordAddress(cell));
  }

  // Every cell asks for its column twice (for the cell and for its delimiter), so each
  // column's answer is kept once asked; asked only then, so that a column the workbook
  // refuses raises where the export reaches it, as before.
  bool Hidden(int32_t column) {
    if (FExportHidden) return false;
    const auto at = static_cast<size_t>(column - FLeft);
    if (at >= FColumnHidden.size()) return FBook.GetColHidden(column);
    uint8_t& known = FColumnHidden[at];
    if (known == Unknown) known = FBook.GetColHidden(column) ? IsHidden : IsShown;
    return known == IsHidden;
  }

  // What follows a column: the delimiter, or the line end after the last one. A hidden
  // column that is not exported drops its delimiter, never the line end.
  void EndColumn(int32_t column) {
    if (column >= FRight)
      FWriter.Write(u'\n');
    else if (!Hidden(column))
      FWriter.Write(FDelimiter);
  }

  void WriteCell(const TCell& cell) {
    const int32_t xf = FFormats.Clamped(cell.Get_XF());
    TFieldFormat& format = FFormats[xf];
    // Empty and format-only cells print nothing under any format.
    if (!cell.Get_HasValue() || cell.IsBlank()) return;
    // Shared strings and a formula's cached text are written from where they are stored.
    const TSST* sst = FCells->Get_SST();
    if (cell.IsSST() && sst != nullptr && format.ShowsTextAsIs) {
      const TSSTEntry& entry = sst->Entry(cell.SSTIndex());
      const std::optional<std::string_view> narrow = entry.NarrowText();
      if (narrow && FWriter.TryWritePlainField(*narrow, FDelimiter)) return;
      WriteField(entry.Text(FSSTText));
      return;
    }
    // Numbers, most of the rest, are read from the cell or its record as they are stored:
    // a cell value made for each would cost more than rendering many of them.
    if (cell.IsRK()) {
      WriteNumber(xf, format, DecodeRK(cell.RKValue()));
      return;
    }
    // A compact formula holds a number result, shown as a formula record's would be.
    if (const std::optional<TCompactFormula> compact = FCells->CompactFormulaOf(cell)) {
      WriteNumber(xf, format, compact->Result());
      return;
    }
    const TCellRecord* record = cell.IsSST() ? nullptr : FCells->Get_AsCell(cell);
    const TFormulaRecord* formula = FormulaOf(record);
    if (formula != nullptr) {
      const TFormulaValueKind kind = formula->ResultKind();
      if (kind == TFormulaValueKind::StringValue && format.ShowsTextAsIs) {
        WriteField(formula->ResultText());
        return;
      }
      if (kind == TFormulaValueKind::Number) {
        WriteNumber(xf, format, formula->ResultNumber());
        return;
      }
    } else if (const TNumberRecord* number = NumberOf(record)) {
      WriteNumber(xf, format, number->Value());
      return;
    }
    const TCellValue value = formula != nullptr ? TCellValue(formula->FormulaValue()) : ShownValue(cell);
    if (!TRenderedNumbers::Holds(value.Kind())) {
      Render(value, format, FText);
      WriteField(FText);
      return;
    }
    TRenderedNumbers::TSlot& slot = FRendered.SlotOf(xf, value.Kind(), value.NumberValue());
    if (!TRenderedNumbers::Matches(slot, xf, value.Kind(), value.NumberValue())) {
      TRenderedNumbers::Claim(slot, xf, value.Kind(), value.NumberValue());
      Render(value, format, slot.Text);
    }
    WriteField(slot.Text);
  }

  // A number value, the text TCellValue(number) renders to.
  void WriteNumber(int32_t xf, TFieldFormat& format, double number) {
    // Amounts and balances under "General" seldom repeat: such a number, when it is a short
    // decimal, is written from its bytes without a place in the table.
    if (FNarrowSeparator != 0) {
      char text[kShortDecimalMax];
      const size_t n = TVadNumberFormat::ShortGeneralText(number, format.Parsed(), FNarrowSeparator, text);
      if (n > 0 && FWriter.TryWritePlainField(std::string_view(text, n), FDelimiter)) return;
    }
    TRenderedNumbers::TSlot& slot = FRendered.SlotOf(xf, TCellValueKind::Number, number);
    if (!TRenderedNumbers::Matches(slot, xf, TCellValueKind::Number, number)) {
      TRenderedNumbers::Claim(slot, xf, TCellValueKind::Number, number);
      TUIColor color;
      TVadNumberFormat::FormatNumberInto(number, format.Parsed(), color, &FBook, slot.Text);
    }
    WriteField(slot.Text);
  }

  // A formula of another kind of record than the binary one still shows its cached result.
  TCellValue ShownValue(const TCell& cell) const {
    const TCellValue value = FCells->GetCellValue(cell);
    return value.IsFormula() ? TCellValue(value.ToSingleFormulaValue()) : value;
  }

  // The engine's text into text; the colour a section asks for has no place in delimited
  // text.
  void Render(const TCellValue& value, TFieldFormat& format, u16& text) const {
    TUIColor color;
    TVadNumberFormat::FormatValueInto(value, format.Parsed(), color, &FBook, text);
  }

  // Straight into the writer, quoted when the field holds a delimiter, a quote or a line
  // break: no copy of the field is made either way.
  void WriteField(u16v text) {
    if (FWriter.TryWritePlainField(text, FDelimiter)) return;
    if (!TextDelim::ContainsDelims(FDelimiter, text)) {
      FWriter.Write(text);
      return;
    }
    FWriter.Write(u'"');
    for (size_t quote = text.find(u'"'); quote != u16v::npos; quote = text.find(u'"')) {
      FWriter.Write(text.substr(0, quote + 1));  // the quote written once here ...
      FWriter.Write(u'"');                        // ... and doubled
      text.remove_prefix(quote + 1);
    }
    FWriter.Write(text);
    FWriter.Write(u'"');
  }

  TXmlStreamWriter& FWriter;
  const TXlsFile& FBook;
  TFieldFormats FFormats;
  TRenderedNumbers FRendered;
  u16 FText;  // the text of the last cell rendered outside FRendered, its buffer reused
  u16 FSSTText;  // a shared string kept one byte a character, widened; its buffer reused
  const TCellList* FCells = nullptr;
  char16_t FDelimiter;
  // The engine's decimal separator as a byte, read once (the settings stay as they are while
  // one export runs); 0 when it is no ASCII character, and every number takes the engine.
  char FNarrowSeparator = NarrowSeparator(TVevoZedFormatSettings::Current().ActiveRecord().DecimalSeparator);
  int32_t FLeft, FRight;
  bool FExportHidden;
  static constexpr uint8_t Unknown = 0, IsShown = 1, IsHidden = 2;
  std::vector<uint8_t> FColumnHidden;  // by column - FLeft, from FLeft on

  static char NarrowSeparator(char16_t separator) {
    return separator > 0 && separator < 0x80 ? static_cast<char>(separator) : 0;
  }

  // The columns whose answers are kept: the range's, as far as a sheet has columns (a
  // range past them fails where it is reached, and costs no memory before).
  static size_t KeptColumns(int32_t left, int32_t right) {
    const int64_t count = std::min<int64_t>(int64_t{right} - left + 1, int64_t{TVadConsts::Get_Max_Columns()} + 1);
    return count > 0 ? static_cast<size_t>(count) : 0;
  }
};

}  // namespace

TXlsCellRange TextDelim::ValueArea(const TXlsFile& workbook) {
  (void)workbook.RowCount();  // raises when no file is open
  const TCellList& store = workbook.Workbook().Sheets().Get_Item(workbook.Get_ActiveSheet() - 1).Cells();
  TXlsCellRange area = TXlsCellRange::Create(1, 1, 0, 0);
  for (int32_t row = store.Get_Count() - 1; row >= 0; --row) {
    const TRowCells& cells = store.Cells(row).Cells;
    // From the right, down to the first cell with a value or to the columns already in.
    for (size_t i = cells.size(); i-- > 0;) {
      const TCell& cell = cells[i];
      if (cell.Get_Col() < area.Right) break;
      if (!cell.Get_HasValue() || cell.IsBlank()) continue;
      if (area.Bottom == 0) area.Bottom = row + 1;
      area.Right = cell.Get_Col() + 1;
      break;
    }
  }
  return area;
}

void TextDelim::Write(TXmlStreamWriter& writer, const TXlsFile& workbook, char16_t delimiter,
                      bool exportHiddenRowsAndColumns, TCellList* consumed) {
  WriteRows(writer, workbook, delimiter, TXlsCellRange::Null(), exportHiddenRowsAndColumns, consumed);
}

void TextDelim::Write(TXmlStreamWriter& writer, const TXlsFile& workbook, char16_t delimiter,
                      const TXlsCellRange& range, bool exportHiddenRowsAndColumns) {
  WriteRows(writer, workbook, delimiter, range, exportHiddenRowsAndColumns, nullptr);
}

void TextDelim::WriteRows(TXmlStreamWriter& writer, const TXlsFile& workbook, char16_t delimiter,
                          const TXlsCellRange& range, bool exportHiddenRowsAndColumns, TCellList* consumed) {
  TXlsCellRange area = range;
  if (area.IsNull()) area = ValueArea(workbook);
  TRowWriter rows(writer, workbook, delimiter, area.Left, area.Right, exportHiddenRowsAndColumns);
  for (int32_t row = area.Top; row <= area.Bottom; ++row) {
    Pulse();
    if (exportHiddenRowsAndColumns || !workbook.GetRowHidden(row)) rows.Write(row);
    if (consumed != nullptr) consumed->ReleaseRowsBefore(row);  // 0-based rows 0 .. row - 1
  }
}

bool TextDelim::ContainsDelims(char16_t delimiter, u16v text) {
  // Every field of the export passes here, and nearly all its characters (digits,
  // letters) lie above the four sought, so one comparison clears each of them.
  const char16_t highest = std::max(delimiter, u'"');  // '"' lies above CR and LF
  for (const char16_t c : text)
    if (c <= highest && (c == delimiter || c == u'"' || c == u'\r' || c == u'\n')) return true;
  return false;
}

u16 TextDelim::QuotedStr(u16v text, char16_t quote) {
  u16 result;
  result.reserve(text.size() + 2);
  result += quote;
  for (const char16_t c : text) {
    if (c == quote) result += quote;
    result += c;
  }
  result += quote;
  return result;
}

}  // namespace moravex
