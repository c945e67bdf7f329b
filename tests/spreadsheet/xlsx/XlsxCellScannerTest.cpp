// The cells the cell reader takes straight from the part's bytes must read exactly as the
// general reading reads them (XlsxCellScanTwins.h).
#include "spreadsheet/xlsx/XlsxCellScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XlsxCellScanTwins.h"
#include "spreadsheet/xlsx/xml/XmlStreamReader.h"

namespace moravex {
namespace {

using namespace xlsxtest;

void ExpectSameReading(const std::string& sheetXml, const std::string& label) {
  const std::string general = ThroughGeneralReading(sheetXml);
  ASSERT_NE(general, sheetXml) << label;  // the case has cells to send aside
  EXPECT_EQ(ReadCells(sheetXml), ReadCells(general)) << label;
}

TEST(XlsxCellScanner, CellsReadAsTheGeneralReadingReadsThem) {
  const char* const rows[] = {
      // Values of every type, as writers write them.
      R"(<c r="A1" s="1" t="s"><v>1</v></c><c r="B1" s="2" t="n"><v>-44.24</v></c><c r="C1" t="b"><v>1</v></c>)",
      R"(<c r="A1" t="e"><v>#N/A</v></c><c r="B1" t="str"><v>text é</v></c><c r="C1" t="d"><v>2020-01-31T00:00:00</v></c>)",
      R"(<c r="A1" t="n"><v>1e3</v></c><c r="B1"><v> 7 </v></c><c r="C1"><v>-0</v></c><c r="D1"><v>0.1234567890123456789</v></c>)",
      // Inline strings, kept blanks, text past ASCII, an inline string under another type.
      R"(<c r="A1" t="inlineStr"><is><t>DEBIT</t></is></c><c r="B1" t="inlineStr"><is><t xml:space="preserve"> a </t></is></c>)",
      R"(<c r="A1" t="inlineStr"><is><t>Zürich</t></is></c><c r="B1" t="s"><is><t>x</t></is></c><c r="C1" t="inlineStr"><v>5</v></c>)",
      R"(<c r="A1" t="inlineStr"><is><t></t></is></c><c r="B1" t="inlineStr"></c><c r="C1" t="inlineStr"/>)",
      // Blank cells: empty tag, no content, empty value; formats in and out of the table.
      R"(<c r="A1" s="3"/><c r="B1" s="4"></c><c r="C1" s="5"><v></v></c><c r="D1" s="99"/><c r="E1" s=""/>)",
      // Unusual but sound spelling of the tags.
      R"(<c t="n" s="2" r="A1"><v>3</v></c><c r="B1"s="1"><v>4</v></c><c	r="C1"
         s="1" ><v>5</v></c>   <c r="D1" /><c r="E1"><v xml:space="preserve">6</v></c>)",
      // Formulas without attributes, alone or before a value: plain arithmetic, one after
      // another, with "=" written, of every value type, damaged.
      R"(<c r="A1"><f>B1*2</f><v>4</v></c><c r="B1" s="2"><f>C1+1</f><v>2</v></c><c r="C1"><f>=1+0.5</f></c>)",
      R"(<c r="A1" t="str"><f>B1</f><v>x</v></c><c r="B1" t="b"><f>C1</f><v>1</v></c><c r="C1" t="e"><f>1/0</f><v>#DIV/0!</v></c>)",
      R"(<c r="A1" t="d"><f>B1</f><v>2020-01-31T00:00:00</v></c><c r="B1"><f>C1</f><v></v></c><c r="C1"><f> D1 - 1 </f><v>2</v></c>)",
      R"(<c r="A1" t="s"><f>B1</f><v>1</v></c>)",
      R"(<c r="A1" t="inlineStr"><f>B1</f><is><t>x</t></is></c>)",
      R"(<c r="A1"><f>B1</f><v>abc</v></c><c r="B1"><v>1</v></c>)",
      // Formulas left to the general reading: not plain arithmetic, empty, with attributes,
      // after the value, with an escape or a text past ASCII, shared.
      R"(<c r="A1"><f>SUM(B1:C1)</f><v>3</v></c><c r="B1"><f></f><v>1</v></c><c r="C1"><v>2</v><f>B1+1</f></c>)",
      R"(<c r="A1"><f aca="false">B1+1</f><v>2</v></c><c r="B1"><f>C1&gt;1</f><v>1</v></c><c r="C1" t="str"><f>"é"</f><v>é</v></c>)",
      R"(<c r="A1"><f t="shared" ref="A1:A2" si="0">B1+1</f><v>2</v></c><c r="B1"><f>C1+1</f><v>1</v></c>)",
      // Cells the general reading must take: a formula, a reference, an escape, a comment,
      // blanks between tags, a repeated or unknown attribute, single quotes, no "r".
      R"(<c r="A1"><f>1+1</f><v>2</v></c><c r="B1"><v>3</v></c><c r="C1" t="str"><v>a&amp;b</v></c><c r="D1"><v>4</v></c>)",
      R"(<c r="A1" t="inlineStr"><is><t>a_x0041_</t></is></c><c r="B1"><v>1<!-- n --></v></c><c r="C1"> <v>2</v> </c>)",
      R"(<c r="A1" r="C1"><v>1</v></c><c r="D1" cm="1"><v>2</v></c><c r='E1'><v>3</v></c><c><v>4</v></c><c r="b1"><v>5</v></c>)",
      R"(<c r="A1" t="inlineStr"><is><r><t>run</t></r></is></c><c r="B1"><v>
1</v></c><c r="C1"><v>1)" "\r" R"(</v></c>)",
      // Damage: the failure is the general reading's.
      R"(<c r="A1"><v>abc</v></c><c r="B1"><v>1</v></c>)",
      R"(<c r="A1" s="x"><v>1</v></c>)",
      R"(<c r="A1"><v>1</c><c r="B1"><v>2</v></c>)",
      R"(<c r="A1"><v>1<is><t>x</t></is></c>)",
      R"(<c r="A1" t="b"><v>2</v></c>)",
      R"(<c r="A1"><v>1</v></c><c r="XFE1"><v>1</v></c>)",
  };
  for (const char* row : rows) {
    ExpectSameReading(Sheet(std::string("<row r=\"1\">") + row + "</row><row r=\"2\"><c r=\"A2\"><v>9</v></c></row>"),
                      row);
  }
}

// A cell is stored only once the tag after it has been read: damage right after a value that
// is no number fails as damage, whichever reading took the cell.
TEST(XlsxCellScanner, DamageAfterACellFailsBeforeItsValue) {
  for (const char* cut : {R"(<c r="A1"><v>abc</v></c><c r="B1")", R"(<c r="A1"><v>abc</v></c>)",
                          R"(<c r="A1"><v>1</v></c><c r="B1"><v>abc</v></c>)",
                          R"(<c r="A1"><f>1+1</f><v>x</v></c><c r="B1" )"}) {
    const std::string xml = "<worksheet xmlns=\"" + Main + "\"><sheetData><row r=\"1\">" + cut;
    EXPECT_EQ(Failure(xml), Failure(ThroughGeneralReading(xml))) << cut;
    EXPECT_NE(Failure(xml), "convert") << cut;
  }
}

// An unprefixed "is" is the cell's text only where the default namespace is the sheet's:
// declared on a row it holds for that row alone.
TEST(XlsxCellScanner, InlineStringsFollowTheDefaultNamespace) {
  const std::string cell = R"(<c r="A1" t="inlineStr"><is><t>shown</t></is></c>)";
  const std::string xml = "<x:worksheet xmlns:x=\"" + Main + "\"><x:sheetData>" +
                          "<x:row r=\"1\" xmlns=\"" + Main + "\">" + cell + "</x:row>" +
                          "<x:row r=\"2\" xmlns=\"urn:other\">" + cell + "</x:row>" +
                          "<x:row r=\"3\" xmlns=\"" + Main + "\">" + cell + "</x:row></x:sheetData></x:worksheet>";
  EXPECT_EQ(ReadCells(xml), ReadCells(ThroughGeneralReading(xml)));
  TSheetFixture fx;
  const TSheet& sheet = fx.Load(xml);
  EXPECT_EQ(ValueAt(sheet, 0, 0), "s:shown");
  EXPECT_EQ(ValueAt(sheet, 1, 0), "s:");
  EXPECT_EQ(ValueAt(sheet, 2, 0), "s:shown");
}

// Every cut of a cell by the end of the reader's buffer: the cell cut is left to the general
// reading, and the sheet reads the same.
TEST(XlsxCellScanner, CellsCutByTheBufferReadTheSame) {
  const std::string row = R"(<row r="1"><c r="A1" s="1" t="inlineStr"><is><t xml:space="preserve">ab </t></is></c>)"
                          R"(<c r="B1" s="2"><v>12.5</v></c><c r="C1" s="3"/></row>)";
  const std::string head = "<worksheet xmlns=\"" + Main + "\"><sheetData>";
  for (size_t cut = 0; cut <= row.size(); ++cut) {
    // Blanks before the row put the buffer's end at byte cut of it.
    const size_t pad = TXmlStreamReader::BlockSize - head.size() - cut;
    const std::string xml = head + std::string(pad, ' ') + row + "</sheetData></worksheet>";
    TSheetFixture fx;
    const TSheet& sheet = fx.Load(xml);
    ASSERT_EQ(CellAt(sheet, 0, 0).Value, "s:ab ") << cut;
    ASSERT_EQ(CellAt(sheet, 0, 1).Value, "n:12.5") << cut;
    ASSERT_EQ(CellAt(sheet, 0, 2).XF, 3) << cut;
    ASSERT_EQ(sheet.Cells().Get_ColCount(), 3) << cut;
  }
}

// What the scan itself takes and refuses.
TEST(XlsxCellScanner, TakesOnlyWholePlainCells) {
  struct TCase {
    const char* Bytes;
    size_t Length;  // 0: refused
    int Depth;
  };
  const TCase cases[] = {
      {R"(<c r="A1"><v>1</v></c>)", 22, 2},
      {"\n  <c r=\"A1\"/>", 14, 1},
      {R"(<c></c><c>)", 7, 1},
      {R"(<c t="inlineStr"><is><t>a</t></is></c>)", 38, 3},
      {R"(<c r="A1"><v>1</v></c)", 0, 0},
      {R"(<c r="A1"><v>1</v>)", 0, 0},
      {R"(<c r="A1")", 0, 0},
      {R"(<col r="A1"/>)", 0, 0},
      {R"(<x:c r="A1"/>)", 0, 0},
      {R"(<c x:r="A1"/>)", 0, 0},
      {R"(<c r = "A1"/>)", 0, 0},
      {R"(<c r="A_1"/>)", 0, 0},
      {R"(<c r="A&#49;"/>)", 0, 0},
      {R"(<c r="A1"><v>1&lt;</v></c>)", 0, 0},
      {R"(<c r="A1"><v><![CDATA[1]]></v></c>)", 0, 0},
      {R"(<c r="A1"><is><t>a</t></is><v>1</v></c>)", 0, 0},
      {R"(<c r="A1"><v>1<is><t>a</t></is></c>)", 0, 0},
      {R"(<c r="A1"><f>B1+1</f><v>2</v></c>)", 33, 2},
      {R"(<c><f>1</f></c>)", 15, 2},
      {R"(<c><f></f><v>1</v></c>)", 0, 0},
      {R"(<c><f/><v>1</v></c>)", 0, 0},
      {R"(<c><f t="shared">1</f></c>)", 0, 0},
      {R"(<c><f>1</f><v>1</v>)", 0, 0},
      {R"(<c><f>1</f><f>1</f></c>)", 0, 0},
      {R"(<c><v>1</v><f>1</f></c>)", 0, 0},
      {"<c><f>\xC3\xA9</f></c>", 0, 0},
      {R"(<c><f>1&amp;1</f></c>)", 0, 0},
  };
  for (const TCase& c : cases) {
    TXlsxScannedCell cell;
    const bool taken = XlsxCellScanner::Scan(c.Bytes, cell);
    EXPECT_EQ(taken ? cell.Length : 0, c.Length) << c.Bytes;
    if (taken) {
      EXPECT_EQ(cell.Depth, c.Depth) << c.Bytes;
    }
  }
}

// The byte that ends a text, or that the general reading must decode, is found wherever it
// stands in the text, however long: in a value, an inline string, an attribute and a formula.
TEST(XlsxCellScanner, StopsAtTheFirstByteToLeaveWhereverItStands) {
  struct TForm {
    std::string Before, After;
    std::vector<std::string> Refused;  // bytes that leave the cell to the general reading
  };
  const TForm forms[] = {
      {"<c t=\"inlineStr\"><is><t>", "</t></is></c>", {"&amp;", "_x0041_", "\r", "<!--c-->"}},
      {"<c><v>", "</v></c>", {"&amp;", "_x0041_", "\r", "<![CDATA[1]]>"}},
      {"<c r=\"", "\"/>", {"&amp;", "_", "\"x=\"1"}},
      {"<c><f>", "</f><v>1</v></c>", {"&amp;", "_x0041_", "\r", "\xC3\xA9", "\x80", "\xFF"}},
  };
  for (const TForm& form : forms) {
    for (size_t length = 0; length <= 40; ++length) {
      const std::string text(length, '1');
      TXlsxScannedCell cell;
      const std::string plain = form.Before + text + form.After;
      const bool taken = XlsxCellScanner::Scan(plain, cell);
      // An empty formula is no formula: the general reading takes it.
      const bool expected = !(length == 0 && form.Before == "<c><f>");
      ASSERT_EQ(taken, expected) << plain;
      if (taken) {
        const std::string_view got = form.Before == "<c r=\"" ? cell.Ref : form.Before == "<c><f>" ? cell.Formula : cell.Text;
        ASSERT_EQ(got, text) << plain;
        ASSERT_EQ(cell.Length, plain.size()) << plain;
      }
      for (const std::string& refused : form.Refused) {
        const std::string bytes = form.Before + text + refused + text + form.After;
        ASSERT_FALSE(XlsxCellScanner::Scan(bytes, cell)) << bytes;
      }
    }
  }
}

}  // namespace
}  // namespace moravex
