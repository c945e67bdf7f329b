// Structured references: the bracket text read into sections and columns, its errors, and
// the text written back. No table model is kept, so columns keep their names and ids -1.
#include "spreadsheet/formula/StructRef.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "spreadsheet/core/VadMessages.h"
#include "FormulaTestWorkbook.h"

namespace moravex {
namespace {

using testing::TFormulaTestWorkbook;

// A reference made while reading XLSX and completed as the reader completes it.
std::unique_ptr<TStructRefToken> Resolved(TFormulaTestWorkbook& wb, u16v table, u16v argsText) {
  // The last argument true leaves the bracket text unparsed, so no table has to exist yet; the
  // constructor call in ATableOfThisWorkbookMustExist passes false and parses at once, which fails
  // for an unknown table.
  auto token = std::make_unique<TStructRefToken>(&wb.Workbook(), -1, u16(table), argsText, u"=x", 0, true);
  // This second step reads the bracket text into Args, as the reader does once the workbook is
  // loaded, so every case below goes through the same path.
  token->EnsureArgsAfterReadingXlsx(wb.Workbook(), TPendingStructRef(token.get(), 1, 0, 0, u16(argsText)));
  return token;
}

// One expected outcome per input: the bracket text, the section bits, both column names and the
// text written back.
struct TArgsCase {
  const char* Text;
  // Read off the cases: 0x01 is #All, 0x02 #Headers, 0x04 #Data, 0x08 #Totals and 0x10 #This Row;
  // "[#Headers],[#Data]" gives 0x02|0x04 = 0x06.
  uint8_t Sections;
  const char* First;
  const char* Last;
  const char* Written;  // GetText with "#This Row" (the SpreadsheetML form)
};

TEST(StructRefTest, BracketTextGivesSectionsAndColumns) {
  TFormulaTestWorkbook wb;
  // The cases show that section keywords match in any case ("[#DATA]", "[#all]") and are written
  // in one spelling, and that a quote before "[", "]" or "'" keeps that character in the name.
  const TArgsCase cases[] = {
      {"Col", 0, "Col", "", "Table1[Col]"},
      {"[#This Row],[Col]", 0x10, "Col", "", "Table1[[#This Row],[Col]]"},
      {"@Col", 0x10, "Col", "", "Table1[[#This Row],[Col]]"},
      {"@[Col]", 0x10, "Col", "", "Table1[[#This Row],[Col]]"},
      {"[Col1]:[Col2]", 0, "Col1", "Col2", "Table1[[Col1]:[Col2]]"},
      {"[#Headers],[#Data],[A]:[B]", 0x06, "A", "B", "Table1[[#Headers],[#Data],[A]:[B]]"},
      {"[#DATA]", 0x04, "", "", "Table1[#Data]"},
      {"[#all]", 0x01, "", "", "Table1[#All]"},
      {"[#Totals]", 0x08, "", "", "Table1[#Totals]"},
      {"Col'[1']", 0, "Col[1]", "", "Table1[Col'[1']]"},
      {"[It''s]", 0, "It's", "", "Table1[It''s]"},
      {"", 0, "", "", "Table1[]"},
  };
  // Each case makes its own token, so one case's Args cannot carry into the next.
  for (const auto& c : cases) {
    const auto token = Resolved(wb, u"Table1", U(c.Text));
    EXPECT_EQ(token->Args.Sections, c.Sections) << c.Text;
    EXPECT_EQ(Utf16ToUtf8(token->Args.FirstColumnName), c.First) << c.Text;
    EXPECT_EQ(Utf16ToUtf8(token->Args.LastColumnName), c.Last) << c.Text;
    // With no table model, a name is never matched to a column, so both ids stay -1.
    EXPECT_EQ(token->Args.FirstColumnId, -1) << c.Text;
    EXPECT_EQ(token->Args.LastColumnId, -1) << c.Text;
    EXPECT_EQ(Utf16ToUtf8(token->GetText(true, wb.Workbook())), c.Written) << c.Text;
  }
}

TEST(StructRefTest, ThisRowIsWrittenAsAtOutsideSpreadsheetML) {
  TFormulaTestWorkbook wb;
  // With false, #This Row is written as "@", and a lone #This Row shrinks to "[@]".
  EXPECT_EQ(Resolved(wb, u"Table1", u"@Sales")->GetText(false, wb.Workbook()), u"Table1[@[Sales]]");
  EXPECT_EQ(Resolved(wb, u"Table1", u"[#This Row]")->GetText(false, wb.Workbook()), u"Table1[@]");
  // A column named with "@" is quoted only where "@" could mean the row.
  EXPECT_EQ(Resolved(wb, u"Table1", u"a'@b")->GetText(false, wb.Workbook()), u"Table1[a'@b]");
  // In the SpreadsheetML form "@" cannot mean the row, so the quote before it is dropped.
  EXPECT_EQ(Resolved(wb, u"Table1", u"a'@b")->GetText(true, wb.Workbook()), u"Table1[a@b]");
}

TEST(StructRefTest, SpacesAreKeptWhereTheyWere) {
  TFormulaTestWorkbook wb;
  // Spaces inside both outer brackets are trimmed from the name but remembered in OuterSpaces, so
  // GetText can put them back.
  const auto outer = Resolved(wb, u"Table1", u" Col ");
  EXPECT_TRUE(outer->Args.OuterSpaces);
  EXPECT_EQ(outer->Args.FirstColumnName, u"Col");
  EXPECT_EQ(outer->GetText(true, wb.Workbook()), u"Table1[ Col ]");
  const auto comma = Resolved(wb, u"Table1", u"[#Headers], [Col]");
  EXPECT_TRUE(comma->Args.SpaceAfterComma);
  EXPECT_EQ(comma->GetText(true, wb.Workbook()), u"Table1[[#Headers], [Col]]");
  // Around a table of the formula's own cell the name stays empty without a table model.
  EXPECT_EQ(Resolved(wb, u"", u"@Col")->GetText(true, wb.Workbook()), u"[[#This Row],[Col]]");
}

struct TBadCase {
  const char* Text;
  int Code;
  const char* Message;
};

// Positions count from the start of the rebuilt reference: "Table1[" takes 0..6, so in "[A]x" the
// "[A]" sits at 7..9 and "x" at 10.
TEST(StructRefTest, MalformedBracketTextRaisesWithThePositionInTheReference) {
  TFormulaTestWorkbook wb;
  const TBadCase cases[] = {
      {"[A]:[B]:[C]", 14, "Unexpected character \":\" at pos 14 on formula: \"Table1[[A]:[B]:[C]]\""},
      {",[A]", 14, "Unexpected character \",\" at pos 7 on formula: \"Table1[,[A]]\""},
      {"[A][B]", 14, "Unexpected character \"[\" at pos 10 on formula: \"Table1[[A][B]]\""},
      {"[A]x", 14, "Unexpected character \"x\" at pos 10 on formula: \"Table1[[A]x]\""},
      {"[A],[B", 18, "Missing closing square bracket on formula: \"Table1[[A],[B]\""},
  };
  for (const auto& c : cases) {
    try {
      Resolved(wb, u"Table1", U(c.Text));
      // Reached only if nothing was thrown; an exception of another type leaves the loop and fails
      // the test.
      ADD_FAILURE() << c.Text << " was accepted";
    } catch (const EVevoZedCoreException& e) {
      EXPECT_EQ(static_cast<int>(e.ErrorCode()), c.Code) << c.Text;
      EXPECT_EQ(std::string(e.what()), c.Message) << c.Text;
    }
  }
}

TEST(StructRefTest, ATableOfThisWorkbookMustExistWhenTheReferenceIsParsedAtOnce) {
  TFormulaTestWorkbook wb;
  try {
    // The 5 passed here is the position that the message reports.
    TStructRefToken token(&wb.Workbook(), -1, u"Sales", u"Col", u"=Sales[Col]", 5, false);
    ADD_FAILURE() << "a missing table was accepted";
  } catch (const EVevoZedCoreException& e) {
    EXPECT_EQ(std::string(e.what()), "Table \"Sales\" doesn't exist at pos 5 on formula: \"=Sales[Col]\"");
  }
  // A table of another book that is not open is no error: the names are kept.
  const int32_t other = wb.AddExternalExternSheet(u"C:\\dir\\Book.xlsx", u"Data");
  // The helper's sheet index points at another book that is not open, so the table is not looked
  // up and the bracket text is still read into sections and columns.
  const TStructRefToken external(&wb.Workbook(), other, u"Sales", u"[#Data],[Col]", u"=x", 0, false);
  EXPECT_EQ(external.Args.Sections, TStructRefArgs::Data);
  EXPECT_EQ(external.GetText(true, wb.Workbook()), u"Sales[[#Data],[Col]]");
}

TEST(StructRefTest, EscapingRoundTrips) {
  const u16 name = u"a#b'c[d]e@f";
  // With the last argument true, each of "#", "'", "[", "]" and "@" gets a quote before it, and
  // Unescape turns that text back into the name.
  EXPECT_EQ(TStructRefToken::Escape(false, name, true), u"a'#b''c'[d']e'@f");
  EXPECT_EQ(TStructRefToken::Unescape(TStructRefToken::Escape(false, name, true)), name);
  // With false, "#" is left as it is, so a section keyword can be written unchanged.
  EXPECT_EQ(TStructRefToken::Escape(false, u"#This Row", false), u"#This Row");
}

}  // namespace
}  // namespace moravex
