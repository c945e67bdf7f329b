// The bank statement workbook of XlsStatementWorkbook.h in the two older layouts the binary
// road still opens, made byte by byte the same way: an Excel 5 workbook (BIFF5: a "Book"
// stream in a compound file, 8-bit text in Windows-1252 and no shared-string table) and an
// Excel 2 worksheet (BIFF2: a bare record stream, its formats, fonts and XFs written before
// the cells, each cell carrying its XF in attribute bytes).
//
// Both hold `rows` rows x 10 columns from the same statement lines: the date and the posting
// date (BIFF5: one MULRK; BIFF2: NUMBERs), payee and memo as LABELs, a reference number
// (BIFF5: an RK integer; BIFF2: INTEGER), the amount (BIFF5: an RK number in cents; BIFF2:
// NUMBER), the running balance as a formula with its cached number, the type as a LABEL, a
// Boolean, and a direction formula with its cached text in a STRING record. BIFF5 rows end at
// 16,384, so the sheet stays below that. The bytes are the same at every run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "XlsStatementWorkbook.h"

namespace moravex::bench {

constexpr int kOlderStatementColumns = 10;

inline const char* const kOlderTitles[kOlderStatementColumns] = {
    "Date", "Posted", "Payee", "Description", "Ref", "Amount", "Balance", "Type", "Cleared", "Direction"};

// The tokens both formulas share in BIFF2 to BIFF5: a relative reference keeps its flags in
// the row word and has a one-byte column; a text constant has a one-byte length and no flags.
inline void OldRefV(TBytesOut& t, uint32_t row, uint32_t col) {
  t.U8(0x44);
  t.U16(row | 0xC000);  // relative row and column
  t.U8(col);
}

// =G<row>+F<row+1>: the balance above plus this line's amount.
inline std::string OldBalanceTokens(uint32_t row) {
  TBytesOut t;
  OldRefV(t, row - 1, 6);
  OldRefV(t, row, 5);
  t.U8(0x03);  // +
  return t.Bytes;
}

// =IF(F<row+1><0,"out","in"); BIFF2 numbers its functions in one byte, BIFF5 in two.
inline std::string OldDirectionTokens(uint32_t row, bool biff2) {
  TBytesOut t;
  OldRefV(t, row, 5);
  t.U8(0x1E);  // the integer 0
  t.U16(0);
  t.U8(0x09);  // <
  for (std::string_view word : {std::string_view("out"), std::string_view("in")}) {
    t.U8(0x17);
    t.U8(static_cast<uint32_t>(word.size()));
    t.Text(word);
  }
  t.U8(0x42);  // IF with 3 arguments
  t.U8(3);
  if (biff2)
    t.U8(1);
  else
    t.U16(1);
  return t.Bytes;
}

// ---- Excel 5 --------------------------------------------------------------------------------

inline std::string Biff5Bof(uint16_t kind) {
  TBytesOut b;
  b.U16(0x0500);
  b.U16(kind);  // 0x0005 globals, 0x0010 worksheet
  b.U16(0x0DBB);
  b.U16(0x07CC);
  return b.Bytes;
}

// XF in the BIFF5 layout: font, format, type and parent, alignment, used attributes, area
// (the automatic pattern colours), borders.
inline std::string Biff5XfBody(uint16_t font, uint16_t format, bool style) {
  TBytesOut b;
  b.U16(font);
  b.U16(format);
  b.U16(style ? 0xFFF5 : 0x0001);
  b.U8(0x20);  // bottom aligned
  b.U8(style ? 0 : 0xF8);
  b.U32(0x20C0);
  b.U32(0);
  return b.Bytes;
}

inline std::string Biff5Globals() {
  std::string s;
  Record(s, 0x0809, Biff5Bof(0x0005));
  {
    TBytesOut b;
    b.U16(1252);  // CODEPAGE
    Record(s, 0x0042, b.Bytes);
  }
  {
    TBytesOut b;  // WINDOW1: the first sheet active
    for (uint32_t v : {0u, 0u, 0x3000u, 0x1E00u, 0x0038u, 0u, 0u, 1u, 0x0258u}) b.U16(v);
    Record(s, 0x003D, b.Bytes);
  }
  {
    TBytesOut b;
    b.U16(0);  // DATEMODE: 1900
    Record(s, 0x0022, b.Bytes);
  }
  for (int i = 0; i < 5; ++i) {
    TBytesOut b;  // FONT: Arial 10, the fifth bold; the name 8-bit
    b.U16(200);
    b.U16(0);
    b.U16(0x7FFF);
    b.U16(i == 4 ? 700 : 400);
    b.U16(0);
    b.U8(0);
    b.U8(0);
    b.U8(0);
    b.U8(0);
    b.U8(5);
    b.Text("Arial");
    Record(s, 0x0031, b.Bytes);
  }
  for (const auto& [id, text] : {std::pair<uint16_t, std::string_view>{164, "mm/dd/yyyy"},
                                 std::pair<uint16_t, std::string_view>{165, "#,##0.00;-#,##0.00"}}) {
    TBytesOut b;
    b.U16(id);
    b.U8(static_cast<uint32_t>(text.size()));
    b.Text(text);
    Record(s, 0x041E, b.Bytes);
  }
  for (int i = 0; i < 15; ++i) Record(s, 0x00E0, Biff5XfBody(0, 0, true));
  Record(s, 0x00E0, Biff5XfBody(0, 0, false));    // 15 general
  Record(s, 0x00E0, Biff5XfBody(0, 164, false));  // 16 date
  Record(s, 0x00E0, Biff5XfBody(0, 165, false));  // 17 money
  Record(s, 0x00E0, Biff5XfBody(0, 1, false));    // 18 integer ("0")
  {
    TBytesOut b;  // STYLE: the built-in Normal style on XF 0
    b.U16(0x8000);
    b.U8(0);
    b.U8(0xFF);
    Record(s, 0x0293, b.Bytes);
  }
  return s;
}

class TBiff5SheetWriter {
 public:
  void Label(std::string& s, uint32_t row, uint32_t col, std::string_view text) {
    TBytesOut b;
    Cell(b, row, col, kXFGeneral);
    b.U16(static_cast<uint32_t>(text.size()));
    b.Text(text);
    Record(s, 0x0204, b.Bytes);
  }
  void Number(std::string& s, uint32_t row, uint32_t col, uint16_t xf, double value) {
    TBytesOut b;
    Cell(b, row, col, xf);
    b.F64(value);
    Record(s, 0x0203, b.Bytes);
  }
  void RkCell(std::string& s, uint32_t row, uint32_t col, uint16_t xf, uint32_t rk) {
    TBytesOut b;
    Cell(b, row, col, xf);
    b.U32(rk);
    Record(s, 0x027E, b.Bytes);
  }
  void TwoDates(std::string& s, uint32_t row, uint32_t col, int32_t a, int32_t b2) {
    TBytesOut b;  // MULRK
    b.U16(row);
    b.U16(col);
    for (int32_t day : {a, b2}) {
      b.U16(kXFDate);
      b.U32(TSheetWriter::Rk(day, false));
    }
    b.U16(col + 1);
    Record(s, 0x00BD, b.Bytes);
  }
  void Boolean(std::string& s, uint32_t row, uint32_t col, bool value) {
    TBytesOut b;
    Cell(b, row, col, kXFGeneral);
    b.U8(value ? 1 : 0);
    b.U8(0);
    Record(s, 0x0205, b.Bytes);
  }
  void Balance(std::string& s, uint32_t row, uint32_t col, double cached) {
    Formula(s, row, col, kXFMoney, [&](TBytesOut& b) { b.F64(cached); }, OldBalanceTokens(row));
  }
  void Direction(std::string& s, uint32_t row, uint32_t col, bool out) {
    Formula(s, row, col, kXFGeneral,
            [](TBytesOut& b) {
              b.U32(0);  // a text result: its text follows in a STRING record
              b.U32(0xFFFF0000u);
            },
            OldDirectionTokens(row, false));
    TBytesOut text;
    const std::string_view word = out ? "out" : "in";
    text.U16(static_cast<uint32_t>(word.size()));
    text.Text(word);
    Record(s, 0x0207, text.Bytes);
  }

 private:
  static void Cell(TBytesOut& b, uint32_t row, uint32_t col, uint16_t xf) {
    b.U16(row);
    b.U16(col);
    b.U16(xf);
  }
  template <class F>
  static void Formula(std::string& s, uint32_t row, uint32_t col, uint16_t xf, F&& result,
                      const std::string& tokens) {
    TBytesOut b;
    Cell(b, row, col, xf);
    result(b);
    b.U16(0);
    b.U32(0);
    b.U16(static_cast<uint32_t>(tokens.size()));
    b.Text(tokens);
    Record(s, 0x0006, b.Bytes);
  }
};

// The cells of one statement line in column order, in either layout: W gives Label, Number,
// Boolean, Balance and Direction; dates (columns 0 and 1) and numbers (reference and amount,
// columns 4 and 5) are written as the layout stores them.
template <class W, class Dates, class Numbers>
void WriteOlderRow(W& w, std::string& s, uint32_t r, const TStatementLine& line, int64_t& balance, Dates&& dates,
                   Numbers&& numbers) {
  dates(r, line);
  w.Label(s, r, 2, line.Payee);
  w.Label(s, r, 3, line.Memo);
  numbers(r, line);
  balance += line.Cents;
  if (r == 1)
    w.Number(s, r, 6, kXFMoney, balance / 100.0);
  else
    w.Balance(s, r, 6, balance / 100.0);
  w.Label(s, r, 7, line.Type);
  w.Boolean(s, r, 8, r % 3 != 0);
  w.Direction(s, r, 9, line.Cents < 0);
}

inline std::string Biff5StatementSheet(int rows) {
  std::string s;
  Record(s, 0x0809, Biff5Bof(0x0010));
  {
    TBytesOut b;  // DIMENSIONS (BIFF5: 16-bit rows)
    b.U16(0);
    b.U16(static_cast<uint32_t>(rows));
    b.U16(0);
    b.U16(kOlderStatementColumns);
    b.U16(0);
    Record(s, 0x0000, b.Bytes);
  }
  TBiff5SheetWriter w;
  uint32_t seed = 20240101;
  int64_t balance = 250000;
  for (int block = 0; block < rows; block += 32) {
    const int end = block + 32 < rows ? block + 32 : rows;
    for (int r = block; r < end; ++r) {
      std::string row = RowRecord(static_cast<uint32_t>(r));
      row[4] = static_cast<char>(kOlderStatementColumns);
      Record(s, 0x0208, row);
    }
    for (int r = block; r < end; ++r) {
      const uint32_t row = static_cast<uint32_t>(r);
      if (r == 0) {
        for (uint32_t c = 0; c < kOlderStatementColumns; ++c) w.Label(s, 0, c, kOlderTitles[c]);
        continue;
      }
      WriteOlderRow(
          w, s, row, MakeLine(r, seed), balance,
          [&](uint32_t rr, const TStatementLine& line) { w.TwoDates(s, rr, 0, line.Day, line.Day + 1); },
          [&](uint32_t rr, const TStatementLine& line) {
        w.RkCell(s, rr, 4, kXFInteger, TSheetWriter::Rk(static_cast<int32_t>(rr), false));
        w.RkCell(s, rr, 5, kXFMoney, TSheetWriter::Rk(static_cast<int32_t>(line.Cents), true));
      });
    }
  }
  {
    TBytesOut b;  // WINDOW2 (BIFF5: 10 bytes): selected, the sheet shown
    b.U16(0x06B6);
    b.U16(0);
    b.U16(0);
    b.U32(0x40);
    Record(s, 0x023E, b.Bytes);
  }
  Record(s, 0x000A, {});
  return s;
}

// The "Book" stream: globals (the sheet's BOUNDSHEET pointing at its BOF) and the worksheet.
inline std::string Biff5StatementStream(int rows) {
  std::string s = Biff5Globals();
  const size_t boundSheet = s.size();
  {
    TBytesOut b;  // BOUNDSHEET: visible worksheet "Statement", its name 8-bit; offset set below
    b.U32(0);
    b.U8(0);
    b.U8(0);
    b.U8(9);
    b.Text("Statement");
    Record(s, 0x0085, b.Bytes);
  }
  Record(s, 0x000A, {});
  TBytesOut::Patch32(s, boundSheet + 4, static_cast<uint32_t>(s.size()));
  return s + Biff5StatementSheet(rows);
}

inline std::string Biff5StatementWorkbook(int rows) {
  return CompoundFileWithWorkbook(Biff5StatementStream(rows), u"Book");
}

// ---- Excel 2 --------------------------------------------------------------------------------

// File XFs of the Excel 2 worksheet (the cell's attribute byte names one).
enum TBiff2XF : uint8_t { kXF2General = 0, kXF2Date = 1, kXF2Money = 2, kXF2Integer = 3 };

class TBiff2SheetWriter {
 public:
  void Label(std::string& s, uint32_t row, uint32_t col, std::string_view text) {
    TBytesOut b;
    Cell(b, row, col, kXF2General);
    b.U8(static_cast<uint32_t>(text.size()));
    b.Text(text);
    Record(s, 0x0004, b.Bytes);
  }
  // The money XF of the BIFF8 writer's numbering is mapped to the file's.
  void Number(std::string& s, uint32_t row, uint32_t col, uint16_t xf, double value) {
    TBytesOut b;
    Cell(b, row, col, xf == kXFMoney ? kXF2Money : xf == kXFDate ? kXF2Date : kXF2General);
    b.F64(value);
    Record(s, 0x0003, b.Bytes);
  }
  void Integer(std::string& s, uint32_t row, uint32_t col, uint32_t value) {
    TBytesOut b;
    Cell(b, row, col, kXF2Integer);
    b.U16(value);
    Record(s, 0x0002, b.Bytes);
  }
  void Boolean(std::string& s, uint32_t row, uint32_t col, bool value) {
    TBytesOut b;
    Cell(b, row, col, kXF2General);
    b.U8(value ? 1 : 0);
    b.U8(0);
    Record(s, 0x0005, b.Bytes);
  }
  void Balance(std::string& s, uint32_t row, uint32_t col, double cached) {
    Formula(s, row, col, kXF2Money, [&](TBytesOut& b) { b.F64(cached); }, OldBalanceTokens(row));
  }
  void Direction(std::string& s, uint32_t row, uint32_t col, bool out) {
    Formula(s, row, col, kXF2General,
            [](TBytesOut& b) {
              b.U32(0);  // a text result: its text follows in a STRING record
              b.U32(0xFFFF0000u);
            },
            OldDirectionTokens(row, true));
    TBytesOut text;
    const std::string_view word = out ? "out" : "in";
    text.U8(static_cast<uint32_t>(word.size()));
    text.Text(word);
    Record(s, 0x0007, text.Bytes);
  }

 private:
  // Row, column and the three attribute bytes: the XF, then format and font, alignment.
  static void Cell(TBytesOut& b, uint32_t row, uint32_t col, uint8_t xf) {
    b.U16(row);
    b.U16(col);
    b.U8(xf);
    b.U8(0);
    b.U8(0);
  }
  template <class F>
  static void Formula(std::string& s, uint32_t row, uint32_t col, uint8_t xf, F&& result,
                      const std::string& tokens) {
    TBytesOut b;
    Cell(b, row, col, xf);
    result(b);
    b.U8(0);  // recalculation flag
    b.U8(static_cast<uint32_t>(tokens.size()));
    b.Text(tokens);
    Record(s, 0x0006, b.Bytes);
  }
};

// The Excel 2 worksheet: its tables, then the cells row by row, each row after its ROW record.
inline std::string Biff2StatementWorksheet(int rows) {
  std::string s;
  {
    TBytesOut b;  // BOF: Excel 2 worksheet
    b.U16(2);
    b.U16(0x0010);
    Record(s, 0x0009, b.Bytes);
  }
  {
    TBytesOut b;  // DIMENSIONS
    b.U16(0);
    b.U16(static_cast<uint32_t>(rows));
    b.U16(0);
    b.U16(kOlderStatementColumns);
    Record(s, 0x0000, b.Bytes);
  }
  {
    TBytesOut b;
    b.U16(1252);  // CODEPAGE
    Record(s, 0x0042, b.Bytes);
  }
  {
    TBytesOut b;  // FONT: Arial 10
    b.U16(200);
    b.U16(0);
    b.U8(5);
    b.Text("Arial");
    Record(s, 0x0031, b.Bytes);
  }
  // FORMATs, numbered by their order: 0 General, 1 "0", 2 the date, 3 money.
  for (std::string_view text : {std::string_view("General"), std::string_view("0"),
                                std::string_view("mm/dd/yyyy"), std::string_view("#,##0.00;-#,##0.00")}) {
    TBytesOut b;
    b.U8(static_cast<uint32_t>(text.size()));
    b.Text(text);
    Record(s, 0x001E, b.Bytes);
  }
  for (uint32_t format : {0u, 2u, 3u, 1u}) {  // the file XFs of TBiff2XF
    TBytesOut b;
    b.U8(0);       // font 0
    b.U8(0);
    b.U8(format);  // format, unlocked, shown
    b.U8(0);       // general alignment, no borders
    Record(s, 0x0043, b.Bytes);
  }
  TBiff2SheetWriter w;
  uint32_t seed = 20240101;
  int64_t balance = 250000;
  for (int r = 0; r < rows; ++r) {
    const uint32_t row = static_cast<uint32_t>(r);
    {
      TBytesOut b;  // ROW: columns, default height, no attributes of its own
      b.U16(row);
      b.U16(0);
      b.U16(kOlderStatementColumns);
      b.U16(0x80FF);
      b.U16(0);
      b.U8(0);
      b.U16(0);
      Record(s, 0x0008, b.Bytes);
    }
    if (r == 0) {
      for (uint32_t c = 0; c < kOlderStatementColumns; ++c) w.Label(s, 0, c, kOlderTitles[c]);
      continue;
    }
    WriteOlderRow(
        w, s, row, MakeLine(r, seed), balance,
        [&](uint32_t rr, const TStatementLine& line) {
          w.Number(s, rr, 0, kXFDate, line.Day);
          w.Number(s, rr, 1, kXFDate, line.Day + 1);
        },
        [&](uint32_t rr, const TStatementLine& line) {
      w.Integer(s, rr, 4, rr);
      w.Number(s, rr, 5, kXFMoney, static_cast<double>(line.Cents) / 100.0);
    });
  }
  Record(s, 0x000A, {});
  return s;
}

}  // namespace moravex::bench
