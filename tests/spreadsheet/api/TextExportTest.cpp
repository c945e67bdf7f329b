// The save road of the workbook object: the active sheet as delimited text, cell by cell
// as it displays, into a caller's stream.
#include <gtest/gtest.h>

#include <string>

#include "TestAmounts.h"
#include "TestSettings.h"
#include "WorkbookBuilder.h"
#include "platform/Encoding.h"
#include "spreadsheet/api/TextDelim.h"
#include "spreadsheet/api/numfmt/VadNumberFormat.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"

namespace moravex {
namespace {

using testing::BlankCell;
using testing::Cell;
using testing::FormulaCell;
using testing::OpenBook;
using testing::SharedCell;
using testing::TBookSpec;
using testing::TSheetSpec;

const std::string kBom = "\xEF\xBB\xBF";

class TextExportTest : public ::testing::Test {
 protected:
  // Numbers render with the invariant settings (decimal point "."), whatever the machine.
  TCurrentSettingsScope FSettings{TVevoZedFormatSettings::Invariant()};

  static std::string Export(const TBookSpec& book, char16_t delimiter = u';', int encoding = NoEncoding) {
    auto file = OpenBook(book);
    TMemoryStream out;
    file->Save(out, TFileFormats::Text, delimiter, encoding);
    return std::string(out.Bytes());
  }
  static TBookSpec OneSheet(TSheetSpec sheet, std::vector<u16> formats = {}) {
    TBookSpec book;
    book.Sheets = {std::move(sheet)};
    book.NumberFormats = std::move(formats);
    return book;
  }
};

TEST_F(TextExportTest, WritesTheUsedAreaOneLinePerRow) {
  struct TCase {
    const char* Name;
    TSheetSpec Sheet;
    std::string Expected;
  };
  const TCase cases[] = {
      {"gaps become empty fields; every line as wide as the used area",
       {u"S", {Cell(1, 1, 1.0), Cell(1, 3, u"x"), Cell(2, 2, 2.5)}},
       kBom + "1;;x\n;2.5;\n"},
      {"a sheet without cells: the byte-order mark only", {u"S", {}}, kBom},
      {"rows with row records but no cells anywhere: nothing either", TSheetSpec(u"S", {}).Tall({1, 2}), kBom},
      {"a row without cells but with a row record of its own prints its delimiters",
       TSheetSpec(u"S", {Cell(1, 1, u"a"), Cell(3, 3, u"c")}).Tall({2}),
       kBom + "a;;\n;;\n;;c\n"},
      {"hidden rows and columns are exported like visible ones",
       TSheetSpec(u"S", {Cell(1, 1, u"a"), Cell(1, 2, u"b"), Cell(2, 1, u"c")}).Hide({2}, {2}),
       kBom + "a;b\nc;\n"},
      {"format-only cells right of and below the values add no field and no line",
       {u"S", {Cell(1, 1, u"a"), BlankCell(1, 4), Cell(2, 2, 1.0), BlankCell(5, 1), BlankCell(9, 9)}},
       kBom + "a;\n;1\n"},
      {"a format-only cell inside the values prints an empty field",
       {u"S", {Cell(1, 1, u"a"), BlankCell(1, 2), Cell(1, 3, u"c")}}, kBom + "a;;c\n"},
      {"a sheet of formatting only: the byte-order mark only",
       TSheetSpec(u"S", {BlankCell(1, 1), BlankCell(3, 7)}).Tall({2, 5}), kBom},
      {"empty rows between values keep their lines, rows past the last value none",
       TSheetSpec(u"S", {Cell(1, 1, u"a"), Cell(3, 2, u"b"), BlankCell(6, 2)}).Tall({2, 4, 8}),
       kBom + "a;\n;\n;b\n"},
      {"Booleans and errors print their words",
       {u"S", {Cell(1, 1, true), Cell(1, 2, TVadFormulaErrorValue::ErrDiv0)}}, kBom + "TRUE;#DIV/0!\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Export(OneSheet(c.Sheet)), c.Expected);
  }
}

TEST_F(TextExportTest, QuotesOnlyFieldsThatHoldADelimiterAQuoteOrALineBreak) {
  struct TCase {
    u16 Text;
    std::string Field;
  };
  const TCase cases[] = {
      {u"a;b", "\"a;b\""},
      {u"a\"b", "\"a\"\"b\""},
      {u"a\rb", "\"a\rb\""},
      {u"a\nb", "\"a\nb\""},
      {u" padded ", " padded "},
      {u"a,b", "a,b"},  // the comma is no delimiter here
      {u"\"x\"", "\"\"\"x\"\"\""},    // quotes at both ends
      {u"a\"\"b;", "\"a\"\"\"\"b;\""},  // quotes side by side
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Text));
    EXPECT_EQ(Export(OneSheet({u"S", {Cell(1, 1, c.Text), Cell(1, 2, u"z")}})), kBom + c.Field + ";z\n");
  }
  EXPECT_EQ(Export(OneSheet({u"S", {Cell(1, 1, u"a,b")}}), u','), kBom + "\"a,b\"\n");
}

TEST_F(TextExportTest, CellsShowTheirNumberFormat) {
  // Cell format 1 "0.00", 2 "0%"; 99 names no cell format (a damaged file) and shows as
  // cell format 0 does instead of failing the export.
  const TSheetSpec sheet{u"S", {Cell(1, 1, 2.5, 1), Cell(1, 2, 0.25, 2), Cell(1, 3, 1234.5, 99), Cell(1, 4, 0.0)}};
  EXPECT_EQ(Export(OneSheet(sheet, {u"0.00", u"0%"})), kBom + "2.50;25%;1234.5;0\n");
}

// The export reads the cell store directly; every field must still be what the one-cell
// query shows for that cell.
std::string ExpectedFromQueries(const TXlsFile& file, char16_t delimiter) {
  u16 text;
  for (int32_t row = 1; row <= file.RowCount(); ++row) {
    for (int32_t col = 1; col <= file.ColCountOnlyData(); ++col) {
      int32_t xf = -1;
      TUIColor color;
      const u16 field = file.GetStringFromCell(row, col, xf, color).ToString();
      text += TextDelim::ContainsDelims(delimiter, field) ? TextDelim::QuotedStr(field, u'"') : field;
      text += col < file.ColCountOnlyData() ? delimiter : u'\n';
    }
  }
  return Utf16ToUtf8(text);
}

// A text shows unchanged under most formats, but a text section rewrites it; the text of a
// label, of a shared string (with formatting runs or without) and of a formula's result
// show alike.
TEST_F(TextExportTest, TextsShowAsTheirFormatsTextSectionSays) {
  struct TCase {
    u16 Format;
    std::string Field;
  };
  const TCase cases[] = {
      {u"", "txt"},
      {u"General", "txt"},
      {u"@", "txt"},
      {u"0.00", "txt"},
      {u"0.00;[Red]-0.00", "txt"},
      {u"[Blue]@", "txt"},
      {u"\"pre \"@", "pre txt"},
      {u"@\" post\"", "txt post"},
      {u"0;-0;0;\"in \"@", "in txt"},
      {u"0;-0;0;@@", "txttxt"},
  };
  const std::vector<TRTFRun> runs = {TRTFRun::Create(1, TVadFont{})};
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Format));
    const TBookSpec book = OneSheet({u"S",
                                     {Cell(1, 1, u"txt", 1), SharedCell(1, 2, u"txt", 1),
                                      SharedCell(1, 3, TRichString(u"txt", runs), 1),
                                      FormulaCell(1, 4, TSingleFormulaValue(u"txt"), 1)}},
                                    {c.Format});
    const std::string text = Export(book);
    EXPECT_EQ(text, kBom + c.Field + ";" + c.Field + ";" + c.Field + ";" + c.Field + "\n");
    EXPECT_EQ(text, kBom + ExpectedFromQueries(*OpenBook(book), u';'));
  }
}

// Numbers repeat down a statement's columns; each cell still shows its own value under its
// own format, whatever kind of value shares its bits (TRUE and 1, an error and its code),
// and however many different values come between two equal ones.
TEST_F(TextExportTest, RepeatedValuesShowTheirOwnFormatAndKind) {
  TSheetSpec sheet{u"S", {}};
  for (int32_t row = 1; row <= 2400; ++row) {
    const double v = (row % 1200) * 0.5 - 100;
    sheet.Cells.push_back(Cell(row, 1, v, 1));
    sheet.Cells.push_back(Cell(row, 2, v));
    sheet.Cells.push_back(Cell(row, 3, v, 2));
    sheet.Cells.push_back(Cell(row, 4, row % 2 == 0));
    sheet.Cells.push_back(Cell(row, 5, row % 2 == 0 ? 1.0 : 0.0));
    sheet.Cells.push_back(Cell(row, 6, TVadFormulaErrorValue::ErrDiv0));
    sheet.Cells.push_back(Cell(row, 7, static_cast<double>(TVadFormulaErrorValue::ErrDiv0)));
    sheet.Cells.push_back(FormulaCell(row, 8, TSingleFormulaValue(v), 1));
  }
  const TBookSpec book = OneSheet(sheet, {u"0.00", u"#,##0.0;(#,##0.0)"});
  const std::string text = Export(book);
  EXPECT_EQ(text, kBom + ExpectedFromQueries(*OpenBook(book), u';'));
  // Spot checks that the oracle is not fooled along with the export.
  EXPECT_EQ(text.substr(0, kBom.size() + 45), kBom + "-99.50;-99.5;(99.5);FALSE;0;#DIV/0!;7;-99.50\n");
  EXPECT_NE(text.find("\n-100.00;-100;(100.0);TRUE;1;#DIV/0!;7;-100.00\n"), std::string::npos);
  EXPECT_NE(text.find("\n499.50;499.5;499.5;FALSE;0;#DIV/0!;7;499.50\n"), std::string::npos);
}

// Amounts under a format of "General" alone skip the choice of a section; they, their
// neighbours under formats that must not skip it, and numbers that are no short decimals
// show as the one-cell query shows them, with a decimal point and with a decimal comma
// (quoted when the comma delimits too).
TEST_F(TextExportTest, GeneralNumbersShowAsTheQueryShowsThem) {
  const std::vector<u16> formats = {u"General",       u"general", u"General;(General)", u"General;-General;\"nil\"",
                                    u"[Red]General", u"[>100]General", u"0.00"};
  std::vector<double> values = {-1234.5, 0,   -0.0,   0.0001, 0.00012, 1e-5,       123456789012.345, 99999999999999.9,
                                1e15,    1e20, 1.0 / 3, 2.675, -0.1 + 0.3, 1234567890.12345};
  for (const double v : testing::SampleAmounts(4321, 300)) values.push_back(v);
  TSheetSpec sheet{u"S", {}};
  for (size_t i = 0; i < values.size(); ++i) {
    const auto row = static_cast<int32_t>(i + 1);
    for (int32_t xf = 0; xf <= static_cast<int32_t>(formats.size()); ++xf)
      sheet.Cells.push_back(Cell(row, xf + 1, values[i], xf));
    sheet.Cells.push_back(FormulaCell(row, static_cast<int32_t>(formats.size()) + 2, TSingleFormulaValue(values[i]), 1));
  }
  const TBookSpec book = OneSheet(sheet, formats);
  const TVevoZedFormatSettings german(u"de_DE", testing::GermanSettings());
  for (const TVevoZedFormatSettings* settings : {&TVevoZedFormatSettings::Invariant(), &german}) {
    const TCurrentSettingsScope scope(*settings);
    for (const char16_t delimiter : {u';', u','}) {
      SCOPED_TRACE(static_cast<int>(delimiter));
      const std::string text = Export(book, delimiter);
      EXPECT_EQ(text, kBom + ExpectedFromQueries(*OpenBook(book), delimiter));
      // That the oracle is not fooled along with the export.
      const std::string first = settings == &german ? (delimiter == u',' ? "\"-1234,5\"" : "-1234,5") : "-1234.5";
      EXPECT_EQ(text.substr(kBom.size(), first.size() * 2 + 1), first + static_cast<char>(delimiter) + first);
    }
  }
}

// A range of the sheet: cells left and right of it are skipped, columns past the used area
// and rows past the last row print empty fields.
TEST_F(TextExportTest, ARangeWritesOnlyItsColumnsAndRows) {
  const TSheetSpec sheet{u"S",
                         {Cell(1, 1, u"a"), Cell(1, 2, u"b"), Cell(1, 3, u"c"), Cell(1, 4, u"d"), Cell(1, 5, u"e"),
                          Cell(2, 3, u"x"), Cell(3, 1, u"left"), Cell(3, 6, u"right")}};
  auto file = OpenBook(OneSheet(sheet));
  struct TCase {
    TXlsCellRange Range;
    std::string Expected;
  };
  const TCase cases[] = {
      {TXlsCellRange::Create(1, 2, 4, 4), "b;c;d\n;x;\n;;\n;;\n"},
      {TXlsCellRange::Create(1, 4, 1, 8), "d;e;;;\n"},
      {TXlsCellRange::Create(3, 6, 3, 6), "right\n"},
      {TXlsCellRange::Create(2, 3, 2, 3), "x\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expected);
    TMemoryStream out;
    {
      TXmlStreamWriter writer(out, CP_ANSI, 0x2000, true);
      TextDelim::Write(writer, *file, u';', c.Range, true);
    }
    EXPECT_EQ(out.Bytes(), c.Expected);
  }
}

TEST_F(TextExportTest, ZerosVanishWhenTheSheetHidesThem) {
  TSheetSpec sheet{u"S", {Cell(1, 1, 0.0), Cell(1, 2, 3.0), Cell(1, 3, 0.0, 1)}};
  sheet.HideZeros = true;
  EXPECT_EQ(Export(OneSheet(sheet, {u"0.00"})), kBom + ";3;\n");
}

// The cached result prints, never the formula text; a formula without one prints nothing,
// also when the workbook asks for a full recalculation on load (there is no calculation
// engine to give it one).
TEST_F(TextExportTest, FormulasPrintTheirCachedResult) {
  for (const bool fullCalcOnLoad : {false, true}) {
    SCOPED_TRACE(fullCalcOnLoad);
    TBookSpec book = OneSheet({u"S",
                               {FormulaCell(1, 1, TSingleFormulaValue(7.0)),
                                FormulaCell(1, 2, TSingleFormulaValue(u"t")),
                                FormulaCell(1, 3, testing::TFormulaCell::None()), Cell(1, 4, u"end")}});
    book.FullCalcOnLoad = fullCalcOnLoad;
    auto file = OpenBook(book);
    EXPECT_EQ(file->Get_NeedsRecalc(), fullCalcOnLoad);
    TMemoryStream out;
    file->Save(out, TFileFormats::Text, u';', NoEncoding);
    EXPECT_EQ(out.Bytes(), kBom + "7;t;;end\n");
    EXPECT_FALSE(file->Get_NeedsRecalc());
  }
}

TEST_F(TextExportTest, EncodesInTheChosenCodePage) {
  const TBookSpec book = OneSheet({u"S", {Cell(1, 1, u"Caf\u00e9"), Cell(1, 2, u"\u65e5"), Cell(1, 3, u"\xD83D")}});
  struct TCase {
    const char* Name;
    int Encoding;
    std::string Expected;
  };
  const TCase cases[] = {
      // No byte-order mark in an ANSI page; characters it lacks, and a lone surrogate
      // anywhere, become "?".
      {"ANSI", CP_ANSI, "Caf\xE9;?;?\n"},
      {"UTF-8", CP_UTF8, kBom + "Caf\xC3\xA9;\xE6\x97\xA5;?\n"},
      {"Japanese", 932, "Caf?;\x93\xFA;?\n"},
      {"UTF-16LE", CP_UTF16LE,
       std::string("\xFF\xFE" "C\0a\0f\0\xE9\0;\0\xE5\x65;\0\x3D\xD8\n\0", 20)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Export(book, u';', c.Encoding), c.Expected);
  }
}

TEST_F(TextExportTest, WritesAtTheStreamsPositionAndTheMarkOnlyAtItsStart) {
  auto file = OpenBook(OneSheet({u"S", {Cell(1, 1, u"a")}}));
  TMemoryStream out("head");
  out.SetPosition(4);
  file->Save(out, TFileFormats::Text, u';', CP_UTF8);
  EXPECT_EQ(out.Bytes(), "heada\n");
  EXPECT_EQ(out.Position(), 6);  // not rewound
}

TEST_F(TextExportTest, ExportsTheActiveSheet) {
  TBookSpec book;
  book.Sheets = {{u"One", {Cell(1, 1, u"first")}}, {u"Two", {Cell(1, 1, u"second")}}};
  book.StoredActiveSheet = 1;
  auto file = OpenBook(book);
  EXPECT_EQ(file->Get_ActiveSheet(), 2);
  TMemoryStream out;
  file->Save(out, TFileFormats::Text, u';', CP_ANSI);
  EXPECT_EQ(out.Bytes(), "second\n");
  file->Set_ActiveSheet(1);
  out.Clear();
  file->Save(out, TFileFormats::Text, u';', CP_ANSI);
  EXPECT_EQ(out.Bytes(), "first\n");
}

// Leaving hidden rows and columns out (the export itself always includes them) drops their
// fields and delimiters but never a line end, also when the last column is hidden.
TEST_F(TextExportTest, LeavingHiddenColumnsOutKeepsEveryLineEnd) {
  TSheetSpec sheet{u"S", {Cell(1, 1, u"a"), Cell(1, 2, u"b"), Cell(1, 3, u"c"), Cell(2, 1, u"d"), Cell(3, 3, u"e")}};
  sheet.HiddenRows = {2};
  sheet.HiddenCols = {2, 3};
  auto file = OpenBook(OneSheet(sheet));
  TMemoryStream out;
  {
    TXmlStreamWriter writer(out, CP_ANSI, 0x2000, true);
    TextDelim::Write(writer, *file, u';', false);
  }
  EXPECT_EQ(out.Bytes(), "a;\n;\n");
}

// A code page the platform cannot write fails before any byte reaches the stream.
TEST_F(TextExportTest, AnUnknownCodePageWritesNothing) {
  auto file = OpenBook(OneSheet({u"S", {Cell(1, 1, u"a")}}));
  TMemoryStream out;
  EXPECT_ANY_THROW(file->Save(out, TFileFormats::Text, u';', 99999));
  EXPECT_EQ(out.Size(), 0);
}

}  // namespace
}  // namespace moravex
