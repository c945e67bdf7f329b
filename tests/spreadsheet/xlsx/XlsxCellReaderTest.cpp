// The cells of a worksheet part as the model holds them after reading: values of every
// type, positions, cell formats, formulas (plain, shared, array, with and without cached
// results), row records, and the failures of damaged cells.
#include "spreadsheet/xlsx/XlsxCellReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XlsxSheetTestFixture.h"
#include "spreadsheet/model/RowRecord.h"
#include "spreadsheet/model/SST.h"

namespace moravex {
namespace {

using namespace xlsxtest;

// One cell in A1 of row 1.
std::string OneCell(const std::string& attributes, const std::string& content) {
  const std::string open = "<c r=\"A1\"" + attributes;
  return Sheet("<row r=\"1\">" + (content.empty() ? open + "/>" : open + ">" + content + "</c>") + "</row>");
}

struct TValueCase {
  const char* Attributes;
  const char* Content;
  const char* Expected;
};

TEST(XlsxCellReader, ValuesOfEveryType) {
  const TValueCase cases[] = {
      {"", "<v>1.5E3</v>", "n:1500"},
      {" t=\"n\"", "<v>-2.5</v>", "n:-2.5"},
      {"", "<v>0.1</v>", "n:0.1"},  // no exact RK form: a NUMBER record
      {"", "<v>123456789012</v>", "n:123456789012"},
      {" t=\"zz\"", "<v>3</v>", "n:3"},  // an unknown type reads as a number
      {" t=\"S\"", "<v>1</v>", "n:1"},   // types are compared exactly
      {" t=\"b\"", "<v>true</v>", "b:TRUE"},
      {" t=\"b\"", "<v>0</v>", "b:FALSE"},
      {" t=\"e\"", "<v>#DIV/0!</v>", "e:7"},
      {" t=\"e\"", "<v>#N/A</v>", "e:42"},
      {" t=\"s\"", "<v>2</v>", "s:two"},
      {" t=\"d\"", "<v>2020-01-31T00:00:00</v>", "n:43861"},
      {" t=\"str\"", "<v>a &amp; b</v>", "s:a & b"},
      {" t=\"inlineStr\"", "<is><t> lead</t></is>", "s: lead"},
      // Runs join; phonetic text is not part of the value; a v beside is is ignored.
      {" t=\"inlineStr\"", "<is><r><rPr><b/></rPr><t>x</t></r><r><t xml:space=\"preserve\"> y</t></r>"
                           "<rPh sb=\"0\" eb=\"1\"><t>PH</t></rPh></is><v>9</v>", "s:x y"},
      {" t=\"inlineStr\"", "<is/>", "s:"},
      {"", "<v></v>", ""},
      {" t=\"s\"", "<v></v>", ""},
      {"", "<extLst><ext/></extLst>", ""},  // unknown children are passed over
  };
  for (const auto& c : cases) {
    TSheetFixture fx;
    const TSheet& sheet = fx.Load(OneCell(c.Attributes, c.Content));
    EXPECT_EQ(ValueAt(sheet, 0, 0), c.Expected) << c.Attributes << " " << c.Content;
  }
}

// The reader keeps one buffer for the inline strings of all cells: nothing of one cell's text
// or runs may reach the next, and equal texts share one entry of the table.
TEST(XlsxCellReader, InlineStringsOfConsecutiveCellsStayApart) {
  TSheetFixture fx;
  const int32_t entriesBefore = fx.Globals.SST().Get_Count();
  const TSheet& sheet = fx.Load(Sheet(
      "<row r=\"1\">"
      "<c r=\"A1\" t=\"inlineStr\"><is><r><rPr><b/></rPr><t>ab</t></r><r><t>&lt;c&gt;</t></r></is></c>"
      "<c r=\"B1\" t=\"inlineStr\"><is><t>ab&lt;c&gt;</t></is></c>"
      "<c r=\"C1\" t=\"inlineStr\"><v>9</v></c>"  // no "is": an empty text, not B1's
      "<c r=\"D1\" t=\"inlineStr\"><is><t>x_x000D_</t><rPh sb=\"0\" eb=\"1\"><t>PH</t></rPh></is></c>"
      "<c r=\"E1\" t=\"inlineStr\"><is><t>ab&lt;c&gt;</t></is></c>"
      "</row>"));
  EXPECT_EQ(ValueAt(sheet, 0, 0), "s:ab<c>");
  EXPECT_EQ(ValueAt(sheet, 0, 1), "s:ab<c>");
  EXPECT_EQ(ValueAt(sheet, 0, 2), "s:");
  EXPECT_EQ(ValueAt(sheet, 0, 3), "s:x\r");
  EXPECT_EQ(ValueAt(sheet, 0, 4), "s:ab<c>");
  const auto runsAt = [&](int32_t col) {
    TCellValue value;
    int32_t xf = 0;
    sheet.Cells().GetValue(0, col, -1, value, xf);
    return value.AsString().GetRuns().size();
  };
  EXPECT_EQ(runsAt(0), 1u);
  EXPECT_EQ(runsAt(1), 0u);
  // The rich text, the plain text, the empty text and the escaped one: four entries.
  EXPECT_EQ(fx.Globals.SST().Get_Count() - entriesBefore, 4);
}

// A plain ASCII inline string is keyed from the part's bytes, every other form through
// UTF-16: whichever way a text is read, and read as a shared string too, it is one entry
// with one user per cell.
TEST(XlsxCellReader, InlineTextsOfEveryFormAreTheEntryOfTheirText) {
  const struct {
    const char* Text;
    std::vector<const char*> Forms;
  } cases[] = {
      {"ab",
       {"<is><t>ab</t></is>", "<is><t xml:space=\"preserve\">ab</t></is>", "<is><t>a</t><t>b</t></is>",
        "<is><r><t>ab</t></r></is>", "<is><t>a</t><r><t>b</t></r></is>",
        "<is><t>ab</t><rPh sb=\"0\" eb=\"1\"><t>X</t></rPh></is>",
        "<is><phoneticPr fontId=\"1\"/><t>ab</t></is>", "<is><t>a&#98;</t></is>",
        "<is><t>a<!-- c -->b</t></is>", "<is><t><![CDATA[ab]]></t></is>", "<is><t>ab</t><!-- c --></is>",
        "<is>\n<t>ab</t>\n</is>"}},
      {"\xC3\xA9", {"<is><t>\xC3\xA9</t></is>", "<is><t>&#xE9;</t></is>"}},
      {"a & b", {"<is><t>a &amp; b</t></is>", "<is><t>a </t><t>&amp; b</t></is>"}},
      {"", {"<is><t></t></is>", "<is><t/></is>", "<is/>", "<is></is>", "<v>1</v>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    TSheetFixture fx({U(c.Text).c_str()});
    std::string row = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>";
    for (const char* form : c.Forms) row += std::string("<c t=\"inlineStr\">") + form + "</c>";
    const TSheet& sheet = fx.Load(Sheet(row + "</row>"));
    for (int32_t col = 0; col <= static_cast<int32_t>(c.Forms.size()); ++col)
      EXPECT_EQ(ValueAt(sheet, 0, col), std::string("s:") + c.Text) << col;
    const TSST& sst = fx.Globals.SST();
    EXPECT_EQ(sst.Get_Count(), 1);
    EXPECT_EQ(sst.Entry(0).RefCount(), static_cast<int32_t>(c.Forms.size()) + 1);
  }
}

// An inline string is read where its "is" is the sheet's own, however the cell is written:
// a cell in another default namespace holds none the reader takes, and shows empty.
TEST(XlsxCellReader, InlineTextsCountOnlyInTheSheetsNamespace) {
  TSheetFixture fx({});
  const TSheet& sheet =
      fx.Load(Sheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>ab</t></is></c>"
                    "<c r=\"B1\" t=\"inlineStr\" xmlns=\"urn:other\"><is><t>cd</t></is></c>"
                    "<x:c r=\"C1\" t=\"inlineStr\" xmlns:x=\"" + Main + "\"><x:is><x:t>ef</x:t></x:is></x:c>"
                    "<c r=\"D1\" t=\"inlineStr\" xmlns:x=\"urn:other\"><x:is><x:t>gh</x:t></x:is></c></row>"));
  EXPECT_EQ(ValueAt(sheet, 0, 0), "s:ab");
  EXPECT_EQ(ValueAt(sheet, 0, 1), "s:");
  EXPECT_EQ(ValueAt(sheet, 0, 2), "s:ef");
  EXPECT_EQ(ValueAt(sheet, 0, 3), "s:");
}

// Texts cut by the end of the reader's buffer take the general path, the rest the plain one:
// both must give the same text and meet in the same entries.
TEST(XlsxCellReader, InlineTextsAcrossBufferRefillsReadWhole) {
  constexpr int kTexts = 101, kCells = 3000;
  const auto text = [](int i) {
    return std::string("T").append(std::to_string(i % kTexts)).append(i % kTexts % 29, 'x');
  };
  std::string data;
  for (int i = 0; i < kCells; ++i)
    data += "<row r=\"" + std::to_string(i + 1) + "\"><c r=\"B" + std::to_string(i + 1) +
            "\" t=\"inlineStr\"><is><t>" + text(i) + "</t></is></c></row>";
  ASSERT_GT(data.size(), 100000u);  // several refills of the reader's buffer
  TSheetFixture fx({});
  const TSheet& sheet = fx.Load(Sheet(data));
  for (int i = 0; i < kCells; ++i) ASSERT_EQ(ValueAt(sheet, i, 1), "s:" + text(i)) << i;
  EXPECT_EQ(fx.Globals.SST().Get_Count(), kTexts);
}

TEST(XlsxCellReader, DatesFollowTheWorkbooksDateSystem) {
  TSheetFixture fx({}, true);
  const TSheet& sheet = fx.Load(OneCell(" t=\"d\"", "<v>2020-01-31T00:00:00</v>"));
  EXPECT_EQ(ValueAt(sheet, 0, 0), "n:42399");
}

TEST(XlsxCellReader, BlankCellsKeepTheirFormatAndCountAsColumns) {
  for (const char* cell : {"<c r=\"B2\" s=\"5\"/>", "<c r=\"B2\" s=\"5\"></c>", "<c r=\"B2\" s=\"5\"><v></v></c>"}) {
    TSheetFixture fx;
    const TSheet& sheet = fx.Load(Sheet(std::string("<row r=\"2\">") + cell + "</row>"));
    const TCellSeen seen = CellAt(sheet, 1, 1);
    EXPECT_EQ(seen.Value, "") << cell;
    EXPECT_EQ(seen.XF, 5) << cell;
    EXPECT_EQ(sheet.Cells().Get_ColCount(), 2) << cell;
  }
}

TEST(XlsxCellReader, PositionsComeFromTheRowAndTheColumnLettersOnly) {
  TSheetFixture fx;
  const TSheet& sheet = fx.Load(Sheet(
      "<row r=\"3\"><c r=\"C7\"><v>37</v></c><c r=\"$d99\"><v>4</v></c></row>"
      "<row r=\"4\"><c r=\"A4\"><v>0</v></c></row>"
      // No "r" on the row or its cells: row 5, columns from A on.
      "<row><c><v>1</v></c><c><v>2</v></c></row>"
      // A cell without "r" follows the cell before it; the later of two in a column wins.
      "<row r=\"7\"><c r=\"C7\"><v>3</v></c><c><v>4</v></c><c r=\"D7\"><v>5</v></c></row>"));
  EXPECT_EQ(ValueAt(sheet, 2, 2), "n:37");
  EXPECT_EQ(ValueAt(sheet, 2, 3), "n:4");
  EXPECT_EQ(ValueAt(sheet, 6, 2), "n:3");
  EXPECT_EQ(ValueAt(sheet, 4, 0), "n:1");
  EXPECT_EQ(ValueAt(sheet, 4, 1), "n:2");
  EXPECT_EQ(ValueAt(sheet, 6, 3), "n:5");
  EXPECT_EQ(sheet.Cells().Get_Count(), 7);
}

TEST(XlsxCellReader, FormatsPastTheTableAreTheDefaultFormat) {
  struct {
    const char* S;
    int32_t XF;
  } const cases[] = {{"3", 3}, {"7", 7}, {"8", 0}, {"65537", 0}, {"4294967299", 0}, {"-1", 0}};
  static_assert(TSheetFixture::XFCount == 8);
  for (const auto& c : cases) {
    TSheetFixture fx;
    const TSheet& sheet = fx.Load(OneCell(std::string(" s=\"") + c.S + "\"", "<v>1</v>"));
    EXPECT_EQ(CellAt(sheet, 0, 0).XF, c.XF) << c.S;
  }
}

// Plain texts are read from the part's bytes, anything else by the general conversions: a
// row and its cell written plainly and written with references (which only the general path
// reads) must load alike, and characters past ASCII must read as before, as text and as
// the number they are not.
TEST(XlsxCellReader, PlainAndGeneralTextsReadAlike) {
  const struct {
    const char* Plain;
    const char* General;
  } cases[] = {
      {"<row r=\"2\" s=\"3\" ht=\"20.5\" hidden=\"1\" customHeight=\"true\" outlineLevel=\"2\">"
       "<c r=\"B2\" s=\"3\"><v>-139.88</v></c><c r=\"C2\" t=\"s\"><v>2</v></c></row>",
       "<row r=\"&#50;\" s=\"&#51;\" ht=\"2&#48;.5\" hidden=\"&#49;\" customHeight=\"t&#114;ue\" outlineLevel=\"&#50;\">"
       "<c r=\"&#66;2\" s=\"&#51;\"><v>-139.&#56;8</v></c><c r=\"C2\" t=\"&#115;\"><v>&#50;</v></c></row>"},
      {"<row r=\"2\"><c r=\"B2\" t=\"str\"><v>\xC3\xA9 a\xFF</v></c></row>",
       "<row r=\"2\"><c r=\"B2\" t=\"str\"><v>&#xE9; a\xFF</v></c></row>"},
      {"<row r=\"2\"><c r=\"B2\"><v>1.5</v></c></row>", "<row r=\"2\"><c r=\"b2\"><v>1.5E0</v></c></row>"},
      {"<row r=\"2\"><c r=\"B2\" t=\"n\"><v>-0</v></c></row>",
       "<row r=\"2\"><c r=\"B2\" t=\"&#110;\"><v>-0</v></c></row>"},
      {"<row r=\"2\"><c r=\"B2\" t=\"d\"><v>2020-01-31</v></c></row>",
       "<row r=\"2\"><c r=\"B2\" t=\"d\"><v>2020-01-3&#49;</v></c></row>"},
  };
  for (const auto& c : cases) {
    TSheetFixture plainFx, generalFx;
    const TSheet& plain = plainFx.Load(Sheet(c.Plain));
    const TSheet& general = generalFx.Load(Sheet(c.General));
    for (int32_t col = 0; col < 4; ++col) {
      const TCellSeen p = CellAt(plain, 1, col), g = CellAt(general, 1, col);
      EXPECT_EQ(p.Value, g.Value) << c.Plain << " " << col;
      EXPECT_EQ(p.XF, g.XF) << c.Plain << " " << col;
    }
    const TRowRecord* p = plain.Cells().RowRecordOf(1);
    const TRowRecord* g = general.Cells().RowRecordOf(1);
    ASSERT_TRUE(p && g) << c.Plain;
    EXPECT_EQ(p->Height(), g->Height()) << c.Plain;
    EXPECT_EQ(p->IsHidden(), g->IsHidden()) << c.Plain;
    EXPECT_EQ(p->Options(), g->Options()) << c.Plain;
    EXPECT_EQ(p->XF(), g->XF()) << c.Plain;
  }
  TSheetFixture fx;
  EXPECT_EQ(ValueAt(fx.Load(OneCell(" t=\"str\"", "<v>\xC3\xA9</v>")), 0, 0), "s:\xC3\xA9");
  EXPECT_EQ(Failure(OneCell("", "<v>\xD9\xA1</v>")), "convert");  // an Arabic-Indic digit is no number here
  EXPECT_EQ(Failure(OneCell(" t=\"s\"", "<v>\xD9\xA1</v>")), "convert");
  EXPECT_EQ(Failure(Sheet("<row r=\"\xD9\xA1\"/>")), "convert");
}

TEST(XlsxCellReader, RowsWithoutCellsStillCount) {
  TSheetFixture fx;
  const TSheet& sheet = fx.Load(Sheet("<row r=\"1\"><c><v>1</v></c></row><row r=\"3\" hidden=\"1\" ht=\"20.5\" "
                                      "customHeight=\"1\"/>"));
  ASSERT_EQ(sheet.Cells().Get_Count(), 3);
  const TRowRecord* row = sheet.Cells().RowRecordOf(2);
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->IsHidden());
  EXPECT_EQ(row->Height(), 410);
}

// ---- formulas ----

TEST(XlsxCellReader, FormulaCachedResults) {
  const TValueCase cases[] = {
      {"", "<f>1+2</f><v>3</v>", "f:=1+2|n:3"},
      {"", "<f>=1+2</f><v>3</v>", "f:=1+2|n:3"},
      {" t=\"str\"", "<f>\"a\"&amp;\"x\"</f><v>ax</v>", "f:=\"a\"&\"x\"|s:ax"},
      {" t=\"b\"", "<f>TRUE()</f><v>1</v>", "f:=TRUE()|b:TRUE"},
      {" t=\"e\"", "<f>1/0</f><v>#DIV/0!</v>", "f:=1/0|e:7"},
      {" t=\"d\"", "<f>1</f><v>2020-01-31T00:00:00</v>", "f:=1|n:43861"},
      // No cached result: neither a missing nor an empty v reads as 0.
      {"", "<f>SUM(1,2)</f>", "f:=SUM(1,2)|"},
      {"", "<f>SUM(1,2)</f><v></v>", "f:=SUM(1,2)|"},
      {" t=\"str\"", "<f>\"\"</f><v></v>", "f:=\"\"|"},
      // An empty formula text leaves a plain cell.
      {"", "<f></f><v>7</v>", "n:7"},
      {"", "<f/><v>7</v>", "n:7"},
  };
  for (const auto& c : cases) {
    TSheetFixture fx;
    const TSheet& sheet = fx.Load(OneCell(c.Attributes, c.Content));
    EXPECT_EQ(ValueAt(sheet, 0, 0), c.Expected) << c.Attributes << " " << c.Content;
  }
}

// The cached number of a plain formula is read from the value's bytes when they are a plain
// decimal, else through the text: either way it must be the number, or the failure, that
// the same value gives a cell without formula.
TEST(XlsxCellReader, PlainFormulasTakeTheirCachedNumberAsACellDoes) {
  const char* values[] = {"2335.05", "-139.88", "0.1",     "007", "123456789012345678",
                          "3.0E2",   "1e400",   " 7",      "7 ",  "&#51;",
                          "1,5",     "abc",     "\xD9\xA1"};
  for (const char* v : values) {
    SCOPED_TRACE(v);
    for (const char* type : {"", " t=\"n\"", " t=\"d\""}) {
      const std::string plain = OneCell(type, std::string("<v>") + v + "</v>");
      const std::string formula = OneCell(type, std::string("<f>G2+F3</f><v>") + v + "</v>");
      const std::string failure = Failure(plain);
      ASSERT_EQ(Failure(formula), failure) << type;
      if (failure != "none") continue;
      TSheetFixture plainFx, formulaFx;
      EXPECT_EQ(ValueAt(formulaFx.Load(formula), 0, 0), "f:=G2+F3|" + ValueAt(plainFx.Load(plain), 0, 0))
          << type;
    }
  }
  // A cell keeps no sign on zero, a formula's result does: the general reading's -0.
  TSheetFixture fx;
  EXPECT_EQ(ValueAt(fx.Load(OneCell("", "<f>G2+F3</f><v>-0</v>")), 0, 0), "f:=G2+F3|n:-0");
}

TEST(XlsxCellReader, SharedFormulasMoveToEachCell) {
  TSheetFixture fx;
  const TSheet& sheet = fx.Load(Sheet(
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"0\">A1*2</f><v>2</v></c>"
      "<c r=\"C1\"><f t=\"shared\" si=\"1\" ref=\"C1:D1\">$A$1+B1</f><v>3</v></c>"
      "<c r=\"D1\"><f t=\"shared\" si=\"1\"/><v>5</v></c></row>"
      "<row r=\"2\"><c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>4</v></c></row>"
      // A text a writer left on a dependent cell is not what the cell computes.
      "<row r=\"3\"><c r=\"B3\"><f t=\"shared\" si=\"0\">Z9</f><v>6</v></c></row>"));
  EXPECT_EQ(ValueAt(sheet, 0, 1), "f:=A1*2|n:2");
  EXPECT_EQ(ValueAt(sheet, 1, 1), "f:=A2*2|n:4");
  EXPECT_EQ(ValueAt(sheet, 2, 1), "f:=A3*2|n:6");
  EXPECT_EQ(ValueAt(sheet, 0, 2), "f:=$A$1+B1|n:3");
  EXPECT_EQ(ValueAt(sheet, 0, 3), "f:=$A$1+C1|n:5");
}

TEST(XlsxCellReader, ArrayFormulasSpreadAndTakeTheFilesValues) {
  TSheetFixture fx;
  const TSheet& sheet = fx.Load(Sheet(
      "<row r=\"1\"><c r=\"C1\" s=\"2\"><f t=\"array\" ref=\"C1:C3\">A1:A3*2</f><v>2</v></c></row>"
      "<row r=\"2\"><c r=\"C2\" s=\"3\"><v>8</v></c><c r=\"D2\"><v>0.1</v></c></row>"));
  const std::string master = ValueAt(sheet, 0, 2);
  EXPECT_EQ(master.substr(0, 2), "f:") << master;
  EXPECT_EQ(master.substr(master.size() - 4), "|n:2") << master;
  // The file's value becomes the cached result of the spread cell, which keeps the formula.
  const TCellSeen c2 = CellAt(sheet, 1, 2);
  EXPECT_EQ(c2.Value, master.substr(0, master.size() - 1) + "8");
  EXPECT_EQ(c2.XF, 3);
  // A cell of the range the file does not list keeps the master's format, no result.
  const TCellSeen c3 = CellAt(sheet, 2, 2);
  EXPECT_EQ(c3.Value, master.substr(0, master.size() - 3));
  EXPECT_EQ(c3.XF, 2);
  // Cells outside the range are plain values.
  EXPECT_EQ(ValueAt(sheet, 1, 3), "n:0.1");
}

TEST(XlsxCellReader, DataTablesSpreadOverTheirRange) {
  TSheetFixture fx;
  const TSheet& sheet = fx.Load(Sheet(
      "<row r=\"2\"><c r=\"B2\"><f t=\"dataTable\" ref=\"B2:B3\" dt2D=\"0\" dtr=\"0\" r1=\"A1\"/><v>5</v></c></row>"
      "<row r=\"3\"><c r=\"B3\"><v>6</v></c></row>"));
  EXPECT_EQ(ValueAt(sheet, 1, 1).substr(0, 2), "f:");
  const std::string b3 = ValueAt(sheet, 2, 1);
  EXPECT_EQ(b3.substr(0, 2), "f:");
  EXPECT_EQ(b3.substr(b3.size() - 4), "|n:6");
}

// ---- failures ----

std::string ManyCellsWithoutR(int count) {
  std::string cells;
  for (int i = 0; i < count; ++i) cells += "<c/>";
  return Sheet("<row r=\"1\">" + cells + "</row>");
}

TEST(XlsxCellReader, DamagedCellsFailTheOpen) {
  struct {
    std::string Xml;
    const char* Expected;
  } const cases[] = {
      {Sheet("<row r=\"0\"/>"), "xls 37"},
      {Sheet("<row r=\"1048577\"><c><v>1</v></c></row>"), "xls 37"},
      {Sheet("<row r=\"-9223372036854775808\"/>"), "xls 37"},
      {Sheet("<row r=\"1048576\"/><row/>"), "xls 37"},
      {Sheet("<row r=\"x\"/>"), "convert"},
      {ManyCellsWithoutR(16385), "xls 38"},
      {OneCell("", "<v>1</v>").replace(OneCell("", "<v>1</v>").find("A1"), 2, "XFE1"), "core 26"},
      {OneCell("", "<v>1</v>").replace(OneCell("", "<v>1</v>").find("A1"), 2, "ABCD1"), "core 26"},
      {OneCell("", "<v>1</v>").replace(OneCell("", "<v>1</v>").find("A1"), 2, "11"), "core 26"},
      {OneCell("", "<v>1,5</v>"), "convert"},
      {OneCell("", "<v>1e999</v>"), "convert"},
      {OneCell(" t=\"s\"", "<v>3</v>"), "xls 4"},  // three shared strings: 0 to 2
      {OneCell(" t=\"s\"", "<v>-1</v>"), "xls 4"},
      {OneCell(" t=\"s\"", "<v>1.0</v>"), "convert"},
      {OneCell(" t=\"b\"", "<v>yes</v>"), "core 1"},
      {OneCell(" t=\"e\"", "<v>#BAD!</v>"), "core 104"},
      {OneCell(" t=\"s\"", "<f>1</f><v>0</v>"), "xls 4"},
      {OneCell(" t=\"inlineStr\"", "<f>1</f><v>x</v>"), "xls 4"},
      {OneCell("", "<f t=\"array\" ref=\"Sheet2!A1:A2\">1</f>"), "xls 4"},
      {OneCell("", "<f t=\"array\">1</f>"), "xls 4"},
      // 17 billion cells would be made one by one: refused before the first.
      {OneCell("", "<f t=\"array\" ref=\"A1:XFD1048576\">1</f>"), "xls 4"},
      {OneCell("", "<f t=\"array\" ref=\"A1:A1048577\">1</f>"), "core 26"},
      {OneCell("", "<f t=\"array\" ref=\"A1:B1\"></f><v>1</v>"), "core 0"},
      {OneCell("", "<f>SUM(</f>"), "core 20"},
  };
  for (const auto& c : cases) EXPECT_EQ(Failure(c.Xml), c.Expected) << c.Xml.substr(0, 300);
}

TEST(XlsxCellReader, SpreadFormulasOfASheetAreBoundedInAll) {
  // Each range alone is allowed; together they would make more records than any sheet of
  // real data holds. The second fails before any of its cells is made.
  const std::string rows =
      "<row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"A1:A2\">1</f></c>"
      "<c r=\"B1\"><f t=\"array\" ref=\"B1:B1048575\">1</f></c></row>";
  EXPECT_EQ(Failure(Sheet(rows)), "xls 4");
}

}  // namespace
}  // namespace moravex
