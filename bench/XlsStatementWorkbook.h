// A bank statement as a binary workbook, made byte by byte: the record stream a
// spreadsheet program writes for one sheet of statement columns, wrapped in a compound
// file of 512-byte sectors (with the extra FAT index sectors a file of this size needs).
//
// The sheet fills every cell of `rows` rows x 16 columns the way such programs store
// them: dates as RK integers under a date format (two side by side as one MULRK), payees,
// memos and other texts as shared strings (the table running over CONTINUE records),
// amounts as RK numbers in cents, debits and credits as NUMBER records, the running
// balance as a formula with its cached number, a direction formula with its cached text in
// a STRING record, a Boolean, and ROW records in blocks of 32. The bytes are the same at
// every run.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "GeneratedStatement.h"

namespace moravex::bench {

constexpr int kStatementColumns = 16;

// Little-endian building blocks of records and sectors.
class TBytesOut {
 public:
  std::string Bytes;

  void U8(uint32_t v) { Bytes += static_cast<char>(v & 0xFF); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void F64(double d) {
    const uint64_t bits = std::bit_cast<uint64_t>(d);
    U32(static_cast<uint32_t>(bits));
    U32(static_cast<uint32_t>(bits >> 32));
  }
  void Text(std::string_view latin1) { Bytes += latin1; }
  static void Patch32(std::string& b, size_t pos, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[pos + i] = static_cast<char>(v >> (8 * i));
  }
};

// One BIFF8 record: id, body size, body.
inline void Record(std::string& stream, uint16_t id, const std::string& body) {
  TBytesOut head;
  head.U16(id);
  head.U16(static_cast<uint32_t>(body.size()));
  stream += head.Bytes;
  stream += body;
}

// The shared-string table: every text once, in the order first met.
class TSharedStrings {
 public:
  uint32_t Index(const std::string& text) {
    ++FTotal;
    auto [it, added] = FIndex.emplace(text, static_cast<uint32_t>(FTexts.size()));
    if (added) FTexts.push_back(text);
    return it->second;
  }

  // The SST record and its CONTINUE records. A text is never cut: one that does not fit
  // the record in hand starts the next CONTINUE, as writers do with short texts.
  void Write(std::string& stream) const {
    constexpr size_t kMaxBody = 8224;
    TBytesOut body;
    body.U32(FTotal);
    body.U32(static_cast<uint32_t>(FTexts.size()));
    uint16_t id = 0x00FC;
    for (const std::string& t : FTexts) {
      if (body.Bytes.size() + 3 + t.size() > kMaxBody) {
        Record(stream, id, body.Bytes);
        body.Bytes.clear();
        id = 0x003C;
      }
      body.U16(static_cast<uint32_t>(t.size()));
      body.U8(0);  // 8-bit characters
      body.Text(t);
    }
    Record(stream, id, body.Bytes);
  }

 private:
  std::vector<std::string> FTexts;
  std::unordered_map<std::string, uint32_t> FIndex;
  uint32_t FTotal = 0;
};

// Cell formats: the 16 XFs every workbook begins with (15 style XFs and the default cell
// XF), then the statement's own.
enum TStatementXF : uint16_t { kXFGeneral = 15, kXFDate = 16, kXFMoney = 17, kXFInteger = 18 };

inline std::string BofBody(uint16_t kind) {
  TBytesOut b;
  b.U16(0x0600);  // BIFF8
  b.U16(kind);    // 0x0005 globals, 0x0010 worksheet
  b.U16(0x0DBB);
  b.U16(0x07CC);
  b.U32(0);
  b.U32(0x06);
  return b.Bytes;
}

inline std::string XfBody(uint16_t font, uint16_t format, bool style) {
  TBytesOut b;
  b.U16(font);
  b.U16(format);
  b.U16(style ? 0xFFF5 : 0x0001);  // a style XF, or a locked cell XF whose parent is XF 0
  b.U8(0x20);                      // bottom aligned
  b.U8(0);
  b.U8(0);
  b.U8(style ? 0 : 0xF8);
  b.U32(0);
  b.U32(0);
  b.U16(0x20C0);  // the default pattern colours
  return b.Bytes;
}

inline std::string GlobalsBeforeSheets() {
  std::string s;
  Record(s, 0x0809, BofBody(0x0005));
  {
    TBytesOut b;
    b.U16(1200);  // CODEPAGE: UTF-16
    Record(s, 0x0042, b.Bytes);
  }
  {
    TBytesOut b;  // WINDOW1: the first sheet active
    b.U16(0);
    b.U16(0);
    b.U16(0x3000);
    b.U16(0x1E00);
    b.U16(0x0038);
    b.U16(0);
    b.U16(0);
    b.U16(1);
    b.U16(0x0258);
    Record(s, 0x003D, b.Bytes);
  }
  {
    TBytesOut b;
    b.U16(0);  // DATEMODE: 1900
    Record(s, 0x0022, b.Bytes);
  }
  for (int i = 0; i < 5; ++i) {
    TBytesOut b;  // FONT: Arial 10, the fifth bold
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
    b.U8(0);
    b.Text("Arial");
    Record(s, 0x0031, b.Bytes);
  }
  for (const auto& [id, text] : {std::pair<uint16_t, std::string_view>{164, "mm/dd/yyyy"},
                                 std::pair<uint16_t, std::string_view>{165, "#,##0.00;-#,##0.00"}}) {
    TBytesOut b;
    b.U16(id);
    b.U16(static_cast<uint32_t>(text.size()));
    b.U8(0);
    b.Text(text);
    Record(s, 0x041E, b.Bytes);
  }
  for (int i = 0; i < 15; ++i) Record(s, 0x00E0, XfBody(0, 0, true));
  Record(s, 0x00E0, XfBody(0, 0, false));    // 15 general
  Record(s, 0x00E0, XfBody(0, 164, false));  // 16 date
  Record(s, 0x00E0, XfBody(0, 165, false));  // 17 money
  Record(s, 0x00E0, XfBody(0, 1, false));    // 18 integer ("0")
  {
    TBytesOut b;  // STYLE: the built-in Normal style on XF 0
    b.U16(0x8000);
    b.U8(0);
    b.U8(0xFF);
    Record(s, 0x0293, b.Bytes);
  }
  return s;
}

// One statement line's values, from the shared statement generator's sequence.
struct TStatementLine {
  int32_t Day;  // serial day number
  std::string Payee, Memo, Category, Type;
  int64_t Cents;
  bool Check;
};

inline TStatementLine MakeLine(int i, uint32_t& seed) {
  static const char* const kCategories[] = {"Groceries", "Utilities", "Income", "Transfers",
                                            "Dining", "Fees", "Health", "Shopping"};
  seed = seed * 1664525u + 1013904223u;
  TStatementLine line;
  line.Day = 42005 + i / 20;  // 2015-01-01 on, twenty lines a day
  std::string merchant = kMerchants[(seed >> 8) % (sizeof(kMerchants) / sizeof(kMerchants[0]))];
  if (!merchant.empty() && merchant.front() == '"') merchant = merchant.substr(1, merchant.size() - 2);
  const size_t mark = merchant.find('%');
  line.Payee = merchant.substr(0, mark == std::string::npos ? merchant.size() : mark);
  while (!line.Payee.empty() && (line.Payee.back() == ' ' || line.Payee.back() == '#')) line.Payee.pop_back();
  if (mark != std::string::npos) merchant.replace(mark, 1, std::to_string(1000 + (seed >> 12) % 9000));
  line.Memo = merchant;
  line.Check = merchant.rfind("CHECK", 0) == 0;
  line.Category = kCategories[(seed >> 16) % 8];
  line.Cents = static_cast<int64_t>((seed >> 4) % 25000) + 1;
  // Most lines are money out; the deposits are larger, so the balance stays near its start.
  if ((seed >> 20) % 5 != 0)
    line.Cents = -line.Cents;
  else
    line.Cents *= 4;
  line.Type = line.Check ? "CHECK" : line.Cents < 0 ? "DEBIT" : "CREDIT";
  return line;
}

// The cell records of one row (row 0 is the header line).
class TSheetWriter {
 public:
  explicit TSheetWriter(TSharedStrings& sst) : FSst(sst) {}

  void Label(std::string& s, uint32_t row, uint32_t col, const std::string& text) {
    TBytesOut b;
    Cell(b, row, col, kXFGeneral);
    b.U32(FSst.Index(text));
    Record(s, 0x00FD, b.Bytes);
  }
  void Number(std::string& s, uint32_t row, uint32_t col, uint16_t xf, double value) {
    TBytesOut b;
    Cell(b, row, col, xf);
    b.F64(value);
    Record(s, 0x0203, b.Bytes);
  }
  // An RK integer, or with hundredths an integer number of hundredths.
  static uint32_t Rk(int32_t value, bool hundredths) {
    return (static_cast<uint32_t>(value) << 2) | 2u | (hundredths ? 1u : 0u);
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
      b.U32(Rk(day, false));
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
  // =J<row>+G<row+1> (0-based rows: the balance above plus this line's amount).
  void Balance(std::string& s, uint32_t row, uint32_t col, double cached) {
    TBytesOut t;
    RefV(t, row - 1, 9);
    RefV(t, row, 6);
    t.U8(0x03);  // +
    Formula(s, row, col, kXFMoney, [&](TBytesOut& b) { b.F64(cached); }, t.Bytes);
  }
  // =IF(G<row+1><0,"out","in"), its cached text in the STRING record after it.
  void Direction(std::string& s, uint32_t row, uint32_t col, bool out) {
    TBytesOut t;
    RefV(t, row, 6);
    t.U8(0x1E);  // the integer 0
    t.U16(0);
    t.U8(0x09);  // <
    for (std::string_view word : {std::string_view("out"), std::string_view("in")}) {
      t.U8(0x17);
      t.U8(static_cast<uint32_t>(word.size()));
      t.U8(0);
      t.Text(word);
    }
    t.U8(0x42);  // IF with 3 arguments
    t.U8(3);
    t.U16(1);
    Formula(s, row, col, kXFGeneral,
            [](TBytesOut& b) {
              b.U32(0);  // a text result: its text follows in a STRING record
              b.U32(0xFFFF0000u);
            },
            t.Bytes);
    TBytesOut text;
    const std::string_view word = out ? "out" : "in";
    text.U16(static_cast<uint32_t>(word.size()));
    text.U8(0);
    text.Text(word);
    Record(s, 0x0207, text.Bytes);
  }

 private:
  static void Cell(TBytesOut& b, uint32_t row, uint32_t col, uint16_t xf) {
    b.U16(row);
    b.U16(col);
    b.U16(xf);
  }
  static void RefV(TBytesOut& t, uint32_t row, uint32_t col) {
    t.U8(0x44);
    t.U16(row);
    t.U16(col | 0xC000);  // relative row and column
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

  TSharedStrings& FSst;
};

inline void WriteStatementRow(TSheetWriter& w, std::string& s, uint32_t r, const TStatementLine& line,
                              int64_t& balance) {
  w.TwoDates(s, r, 0, line.Day, line.Day + 1);
  w.Label(s, r, 2, line.Payee);
  w.Label(s, r, 3, line.Memo);
  w.Label(s, r, 4, line.Category);
  w.RkCell(s, r, 5, kXFInteger, TSheetWriter::Rk(static_cast<int32_t>(r), false));
  w.RkCell(s, r, 6, kXFMoney, TSheetWriter::Rk(static_cast<int32_t>(line.Cents), true));
  w.Number(s, r, 7, kXFMoney, line.Cents < 0 ? -line.Cents / 100.0 : 0.0);
  w.Number(s, r, 8, kXFMoney, line.Cents > 0 ? line.Cents / 100.0 : 0.0);
  balance += line.Cents;
  if (r == 1)
    w.Number(s, r, 9, kXFMoney, balance / 100.0);
  else
    w.Balance(s, r, 9, balance / 100.0);
  w.Label(s, r, 10, "USD");
  w.Label(s, r, 11, "CHK-004821");
  w.Number(s, r, 12, kXFInteger, 240000000000.0 + r * 7);
  w.Label(s, r, 13, line.Type);
  w.Boolean(s, r, 14, r % 3 != 0);
  w.Direction(s, r, 15, line.Cents < 0);
}

inline std::string RowRecord(uint32_t row) {
  TBytesOut b;
  b.U16(row);
  b.U16(0);
  b.U16(kStatementColumns);
  b.U16(0x00FF);
  b.U16(0);
  b.U16(0);
  b.U32(0x000F0100);
  return b.Bytes;
}

// The worksheet substream: a header line and rows - 1 statement lines.
inline std::string StatementSheet(int rows, TSharedStrings& sst) {
  static const char* const kTitles[kStatementColumns] = {
      "Date", "Posted", "Payee", "Description", "Category", "Ref", "Amount", "Debit",
      "Credit", "Balance", "Currency", "Account", "Transaction ID", "Type", "Cleared", "Direction"};
  std::string s;
  Record(s, 0x0809, BofBody(0x0010));
  {
    TBytesOut b;  // DIMENSIONS
    b.U32(0);
    b.U32(static_cast<uint32_t>(rows));
    b.U16(0);
    b.U16(kStatementColumns);
    b.U16(0);
    Record(s, 0x0200, b.Bytes);
  }
  {
    TBytesOut b;  // COLINFO: wider text columns
    b.U16(2);
    b.U16(3);
    b.U16(30 * 256);
    b.U16(kXFGeneral);
    b.U16(0);
    b.U16(0);
    Record(s, 0x007D, b.Bytes);
  }
  TSheetWriter w(sst);
  uint32_t seed = 20240101;
  int64_t balance = 250000;
  for (int block = 0; block < rows; block += 32) {
    const int end = block + 32 < rows ? block + 32 : rows;
    for (int r = block; r < end; ++r) Record(s, 0x0208, RowRecord(static_cast<uint32_t>(r)));
    for (int r = block; r < end; ++r) {
      if (r == 0) {
        for (uint32_t c = 0; c < kStatementColumns; ++c) w.Label(s, 0, c, kTitles[c]);
        continue;
      }
      WriteStatementRow(w, s, static_cast<uint32_t>(r), MakeLine(r, seed), balance);
    }
  }
  {
    TBytesOut b;  // WINDOW2: selected, the sheet shown
    b.U16(0x06B6);
    b.U16(0);
    b.U16(0);
    b.U32(0x40);
    b.U16(0);
    b.U16(0);
    b.U32(0);
    Record(s, 0x023E, b.Bytes);
  }
  Record(s, 0x000A, {});
  return s;
}

// The whole "Workbook" stream: globals (with the sheet's directory entry pointing at its
// BOF) and the one worksheet.
inline std::string StatementWorkbookStream(int rows) {
  TSharedStrings sst;
  const std::string sheet = StatementSheet(rows, sst);
  std::string s = GlobalsBeforeSheets();
  const size_t boundSheet = s.size();
  {
    TBytesOut b;  // BOUNDSHEET: visible worksheet "Statement"; its offset is set below
    b.U32(0);
    b.U8(0);
    b.U8(0);
    b.U8(9);
    b.U8(0);
    b.Text("Statement");
    Record(s, 0x0085, b.Bytes);
  }
  sst.Write(s);
  Record(s, 0x000A, {});
  TBytesOut::Patch32(s, boundSheet + 4, static_cast<uint32_t>(s.size()));
  return s + sheet;
}

// A compound file of 512-byte sectors holding one stream, named "Workbook" (BIFF8) or "Book"
// (BIFF5), of at least 4096 bytes (so no mini stream is needed). Layout: header, FAT sectors, the FAT index
// (DIFAT) sectors past the 109 the header holds, one directory sector, the stream.
inline std::string CompoundFileWithWorkbook(const std::string& workbook,
                                            std::u16string_view streamName = u"Workbook") {
  constexpr uint32_t kSector = 512, kPerFat = kSector / 4, kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE,
                     kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC;
  const uint32_t data = static_cast<uint32_t>((workbook.size() + kSector - 1) / kSector);
  uint32_t fat = 1, dif = 0;
  for (;;) {
    dif = fat > 109 ? (fat - 109 + 126) / 127 : 0;
    const uint32_t need = (fat + dif + 1 + data + kPerFat - 1) / kPerFat;
    if (need <= fat) break;
    fat = need;
  }
  const uint32_t dir = fat + dif, first = dir + 1;
  std::vector<uint32_t> table(static_cast<size_t>(fat) * kPerFat, kFree);
  for (uint32_t i = 0; i < fat; ++i) table[i] = kFatSect;
  for (uint32_t i = 0; i < dif; ++i) table[fat + i] = kDifSect;
  table[dir] = kEnd;
  for (uint32_t i = 0; i < data; ++i) table[first + i] = i + 1 < data ? first + i + 1 : kEnd;

  TBytesOut h;
  h.Text(std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  h.Bytes.append(16, '\0');
  h.U16(0x3E);
  h.U16(3);
  h.U16(0xFFFE);
  h.U16(9);
  h.U16(6);
  h.Bytes.append(10, '\0');
  h.U32(fat);
  h.U32(dir);
  h.U32(0);
  h.U32(4096);
  h.U32(kEnd);  // no mini FAT
  h.U32(0);
  h.U32(dif ? fat : kEnd);
  h.U32(dif);
  for (uint32_t i = 0; i < 109; ++i) h.U32(i < fat ? i : kFree);

  TBytesOut body;
  for (uint32_t v : table) body.U32(v);
  for (uint32_t d = 0; d < dif; ++d) {
    for (uint32_t k = 0; k < 127; ++k) {
      const uint32_t n = 109 + d * 127 + k;
      body.U32(n < fat ? n : kFree);
    }
    body.U32(d + 1 < dif ? fat + d + 1 : kEnd);
  }
  const auto entry = [&body](std::u16string_view name, uint8_t type, uint32_t child, uint32_t start,
                             uint32_t size) {
    const size_t at = body.Bytes.size();
    for (char16_t c : name) body.U16(c);
    body.Bytes.resize(at + 64, '\0');
    body.U16(name.empty() ? 0 : static_cast<uint32_t>(2 * name.size() + 2));
    body.U8(type);
    body.U8(1);  // black
    body.U32(0xFFFFFFFF);
    body.U32(0xFFFFFFFF);
    body.U32(child);
    body.Bytes.append(16 + 4 + 16, '\0');  // class id, state bits, times
    body.U32(start);
    body.U32(size);
    body.U32(0);
  };
  entry(u"Root Entry", 5, 1, kEnd, 0);
  entry(streamName, 2, 0xFFFFFFFF, first, static_cast<uint32_t>(workbook.size()));
  entry(u"", 0, 0xFFFFFFFF, 0, 0);
  entry(u"", 0, 0xFFFFFFFF, 0, 0);
  std::string file = h.Bytes + body.Bytes + workbook;
  file.resize(static_cast<size_t>(first + data + 1) * kSector, '\0');
  return file;
}

// The statement workbook of `rows` rows (the header line included).
inline std::string StatementWorkbook(int rows) {
  return CompoundFileWithWorkbook(StatementWorkbookStream(rows));
}

}  // namespace moravex::bench
