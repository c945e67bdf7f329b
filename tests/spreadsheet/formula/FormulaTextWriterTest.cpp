// Formula text written from token lists built here directly, token by token, in reverse
// Polish order. The round trips through the text parser are tested with the parser.
#include "spreadsheet/formula/FormulaTextWriter.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <random>
#include <stdexcept>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/formula/ArrayRecords.h"
#include "spreadsheet/formula/FormulaTokens.h"
#include "spreadsheet/formula/FunctionCache.h"
#include "spreadsheet/formula/FunctionTable.h"
#include "spreadsheet/formula/ParsedTokenList.h"
#include "spreadsheet/formula/RefTokens.h"
#include "spreadsheet/formula/StructRef.h"
#include "SpreadsheetErrorCodes.h"
#include "FormulaTestWorkbook.h"

namespace moravex {
namespace {

using testing::ReaderErrorCode;
using testing::TFormulaTestWorkbook;

using TTokens = std::unique_ptr<TParsedTokenList>;

// Builds a token list in the order given, which is reverse Polish: operands come before the
// operator or call that uses them, so the writer reads the list like a stack and the test tables
// below spell formulas out back to front.
TTokens List(std::initializer_list<TBaseParsedToken*> tokens) {
  return std::make_unique<TParsedTokenList>(std::vector<TBaseParsedToken*>(tokens));
}

// Tokens as the decoder and the parser make them; shared ones come from the workbook's cache.
class TMake {
 public:
  // Holds the workbook's cache by reference; the fixture declares Wb before M, so the cache exists
  // when M is built and outlives it.
  explicit TMake(TFunctionCache& cache) : FCache(cache) {}

  // Operator tokens come from the builder by code; the tests show 0x03 to 0x0E write + - * / ^ & <
  // <= = >= > <>, 0x0F the space intersection, 0x10 the comma union, 0x11 the colon range, 0x12
  // unary plus, 0x13 unary minus and 0x14 percent.
  static TBaseParsedToken* Op(int32_t code) { return TParsedTokenListBuilder::GetParsedOp(code); }
  // Parentheses and missing arguments come from Instance() rather than being made with new like
  // the data tokens below.
  static TBaseParsedToken* Paren() { return TParenToken::Instance(); }
  static TBaseParsedToken* Miss() { return TMissingArgDataToken::Instance(); }
  static TBaseParsedToken* Num(double d) { return new TNumDataToken(d); }
  static TBaseParsedToken* Int(int32_t i) { return new TIntDataToken(i); }
  // The string is copied into a u16 for the token; a text with quotes is stored undoubled and the
  // writer doubles them.
  static TBaseParsedToken* Str(u16v s) { return new TStrDataToken(u16(s), u"", false); }
  static TBaseParsedToken* Bool(bool b) { return new TBoolDataToken(b); }
  static TBaseParsedToken* Err(TVadFormulaErrorValue e) { return new TErrDataToken(e); }
  // 0-based row and column; value class, as most references in cell formulas are.
  static TBaseParsedToken* Ref(int32_t row, int32_t col, bool rowAbs = false, bool colAbs = false) {
    // Row and column flags are passed separately, so Ref(6, 1, true, false) writes B$7.
    return new TRefToken(0x44, row, col, rowAbs, colAbs);
  }
  static TBaseParsedToken* Area(int32_t row1, int32_t col1, int32_t row2, int32_t col2, bool abs1 = false,
                                bool abs2 = false) {
    // abs1 makes both the row and the column of the first corner absolute, abs2 those of the
    // second; Area(0, 0, 4, 1) writes A1:B5.
    return new TAreaToken(0x25, row1, col1, abs1, abs1, row2, col2, abs2, abs2);
  }
  static TBaseParsedToken* Rows(int32_t row1, int32_t row2, bool abs1, bool abs2) {
    // Columns span 0 to the sheet's last column with relative column flags, which the writer shows
    // as whole rows: Rows(1, 3, true, true) writes $2:$4, and in R1C1 R2:R4.
    return new TAreaToken(0x25, row1, 0, abs1, false, row2, TVadConsts::Get_Max_Columns(), abs2, false);
  }
  static TBaseParsedToken* Cols(int32_t col1, int32_t col2, bool abs1, bool abs2) {
    // Rows span 0 to Get_Max_Rows(), the last 0-based row, so Cols(0, 0, false, false) writes A:A
    // and C in R1C1.
    return new TAreaToken(0x25, 0, col1, false, abs1, TVadConsts::Get_Max_Rows(), col2, false, abs2);
  }
  static TBaseParsedToken* Ref3d(int32_t externSheet, int32_t row, int32_t col) {
    // externSheet is an index returned by the workbook's AddLocalExternSheet or
    // AddExternalExternSheet; the tests also pass 0xFFFF, which writes #REF!.
    return new TRef3dToken(0x5A, externSheet, row, col, false, false);
  }
  // Space runs come from the cache; by the tests' texts kind 0 puts spaces and kind 1 line breaks
  // before the next token, kinds 2 and 3 before an opening parenthesis, kinds 4 and 5 before a
  // closing one, and kind 6 writes nothing.
  TBaseParsedToken* Space(int32_t kind, int32_t count) { return FCache.GetAttrSpaceToken(kind, count, false); }
  TBaseParsedToken* Func(u16v name, int32_t argCount) {
    // The count is cast to uint8_t, so it must stay within 0 to 255 to reach the token unchanged.
    return TParsedTokenListBuilder::GetParsedFormula(0x42, TXlsFunction::GetData(name),
                                                     static_cast<uint8_t>(argCount), &FCache);
  }
  // A call of function 255: its first operand is the function's name.
  TBaseParsedToken* UserCall(int32_t argCountWithName) {
    // argCountWithName counts the name operand too: MYADDIN(A1,2) takes UserCall(3), and a call
    // with no arguments UserCall(1).
    return TParsedTokenListBuilder::GetParsedFormula(0x42, TXlsFunction::GetData(255),
                                                     static_cast<uint8_t>(argCountWithName), &FCache);
  }
  TBaseParsedToken* Array(TFormulaValueArray2 values) {
    // Each array token is handed to the cache, as is done for array constants decoded from a file.
    auto* token = new TArrayDataToken(0x60, std::move(values));
    FCache.AddArrayToken(token);
    return token;
  }

 private:
  TFunctionCache& FCache;
};

// Converts the writer's UTF-16 text so EXPECT_EQ can compare it with narrow literals and print it
// on failure.
std::string Utf8(u16v s) { return Utf16ToUtf8(s); }

// Array formulas and data tables by their master cells.
class TFakeCells : public IFormulaCellSource {
 public:
  // The writer asks for the master's tokens when it meets an array-formula token; a master missing
  // from Arrays throws SharedFormulaNotFound, which ArrayFormulasAreWrittenFromTheirMasterCell
  // expects as code 40.
  const TParsedTokenList& ArrayFormula(int32_t row, int32_t col) const override {
    const auto found = Arrays.find({row, col});
    if (found == Arrays.end()) XlsMessages::ThrowException(TXlsErr::SharedFormulaNotFound);
    return *found->second;
  }
  // Same lookup for data tables, keyed by the cell that TTableToken points to.
  const TTableRecord& TableFormula(int32_t row, int32_t col) const override {
    const auto found = Tables.find({row, col});
    if (found == Tables.end()) XlsMessages::ThrowException(TXlsErr::SharedFormulaNotFound);
    return *found->second;
  }
  // Keys are the master cell's 0-based (row, column).
  std::map<std::pair<int32_t, int32_t>, TTokens> Arrays;
  std::map<std::pair<int32_t, int32_t>, std::unique_ptr<TTableRecord>> Tables;
};

class FormulaTextWriterTest : public ::testing::Test {
 protected:
  // Five sheets, so 0-based sheet 3 is "My Sheet" and sheet 4 is "O'Hara", the two names the
  // quoting tests need.
  FormulaTextWriterTest() : Wb({u"Sheet1", u"Sheet2", u"Sheet3", u"My Sheet", u"O'Hara"}), M(Wb.FunctionCache()) {}

  // row and col are the formula's own cell, against which relative references are resolved; a null
  // cells source leaves array and table tokens nothing to look up.
  std::string Text(const TTokens& tokens, int32_t row = 0, int32_t col = 0, const IFormulaCellSource* cells = nullptr) {
    return Utf8(TFormulaConvertInternalToText::AsString(*tokens, row, col, cells, Wb.Workbook()));
  }
  std::string Text(const TTokens& tokens, const TFormulaTextOptions& options, int32_t row = 0, int32_t col = 0,
                   const IFormulaCellSource* cells = nullptr) {
    return Utf8(TFormulaConvertInternalToText::AsString(*tokens, row, col, cells, Wb.Workbook(), options));
  }
  int ErrorOf(const TTokens& tokens, const IFormulaCellSource* cells = nullptr) {
    // The reader error code of writing at A1, for tests that expect a failure rather than text.
    return ReaderErrorCode([&] { TFormulaConvertInternalToText::AsString(*tokens, 0, 0, cells, Wb.Workbook()); });
  }

  // The message of the spreadsheet error that writing raises ("" when it raises none).
  std::string MessageOf(const TTokens& tokens, const TFormulaTextOptions& options) {
    // Only the spreadsheet exception is caught; any other exception leaves the test and fails it.
    try {
      TFormulaConvertInternalToText::AsString(*tokens, 0, 0, nullptr, Wb.Workbook(), options);
    } catch (const EVevoZedException& e) {
      return e.what();
    }
    return "";
  }

  TFormulaTestWorkbook Wb;
  TMake M;
};

// Options for SpreadsheetML text, which the tests show written without the leading "=".
TFormulaTextOptions SpreadsheetML() {
  TFormulaTextOptions options;
  options.SpreadsheetML = true;
  return options;
}

// Options forcing R1C1 references, independent of the workbook's settings.
TFormulaTextOptions R1C1() {
  TFormulaTextOptions options;
  options.R1C1 = true;
  return options;
}

TEST_F(FormulaTextWriterTest, OperatorsKeepTheOrderOfTheirOperandsAndTheParenthesesTheyWereGiven) {
  struct TCase {
    TTokens Tokens;
    const char* Expected;
  };
  // The writer adds no parentheses by precedence: it writes only the paren tokens present, so
  // 1+2*3 needs none and (1+2)*3 needs one after the addition.
  TCase cases[] = {
      {List({M.Int(1), M.Int(2), M.Int(3), M.Op(0x05), M.Op(0x03)}), "=1+2*3"},
      {List({M.Int(1), M.Int(2), M.Op(0x03), M.Paren(), M.Int(3), M.Op(0x05)}), "=(1+2)*3"},
      {List({M.Int(2), M.Op(0x13), M.Int(2), M.Op(0x07)}), "=-2^2"},
      {List({M.Int(2), M.Int(3), M.Int(2), M.Op(0x07), M.Op(0x07)}), "=2^3^2"},
      {List({M.Int(8), M.Int(2), M.Op(0x04), M.Int(1), M.Op(0x04)}), "=8-2-1"},
      {List({M.Int(8), M.Int(2), M.Int(1), M.Op(0x04), M.Paren(), M.Op(0x04)}), "=8-(2-1)"},
      {List({M.Int(50), M.Op(0x14)}), "=50%"},
      {List({M.Ref(0, 0), M.Op(0x12)}), "=+A1"},
      {List({M.Int(1), M.Paren(), M.Paren()}), "=((1))"},
      {List({M.Ref(0, 0), M.Ref(0, 1), M.Op(0x11)}), "=A1:B1"},
      {List({M.Area(0, 0, 1, 1), M.Area(0, 1, 2, 2), M.Op(0x0F)}), "=A1:B2 B1:C3"},
      {List({M.Ref(0, 0), M.Ref(0, 1), M.Op(0x10), M.Paren(), M.Func(u"SUM", 1)}), "=SUM((A1,B1))"},
  };
  // Every case is written at cell A1 with the workbook's default settings.
  for (const TCase& c : cases) EXPECT_EQ(Text(c.Tokens), c.Expected);

  // Each binary operator code writes its own text.
  const std::pair<int32_t, const char*> operators[] = {
      {0x03, "=1+2"},  {0x04, "=1-2"},  {0x05, "=1*2"},  {0x06, "=1/2"}, {0x07, "=1^2"},  {0x08, "=1&2"},
      {0x09, "=1<2"},  {0x0A, "=1<=2"}, {0x0B, "=1=2"},  {0x0C, "=1>=2"}, {0x0D, "=1>2"}, {0x0E, "=1<>2"},
  };
  for (const auto& [code, expected] : operators) {
    // The code is streamed so a failure names the operator.
    EXPECT_EQ(Text(List({M.Int(1), M.Int(2), M.Op(code)})), expected) << code;
  }
}

TEST_F(FormulaTextWriterTest, ConstantsAreWrittenAsFormulaTextReadsThem) {
  // Quotes inside a string constant are doubled when written; the empty string writes as two
  // quotes.
  EXPECT_EQ(Text(List({M.Str(u"He said \"hi\"")})), "=\"He said \"\"hi\"\"\"");
  EXPECT_EQ(Text(List({M.Str(u"")})), "=\"\"");
  EXPECT_EQ(Text(List({M.Bool(true), M.Bool(false), M.Op(0x0B)})), "=TRUE=FALSE");

  // The number cases pin the writer's switch to exponent form: 0.001 writes 1E-03 while 0.0011
  // stays plain, and 1E15 writes 1E+15 while 1E15 - 1 keeps all fifteen digits.
  const std::pair<double, const char*> numbers[] = {
      {0, "=0"},           {123.5, "=123.5"},        {-0.25, "=-0.25"},       {0.001, "=1E-03"},
      {0.0011, "=0.0011"}, {1E15, "=1E+15"},          {1E15 - 1, "=999999999999999"}, {1.5E20, "=1.5E+20"},
  };
  for (const auto& [value, expected] : numbers) EXPECT_EQ(Text(List({M.Num(value)})), expected) << value;

  const std::pair<TVadFormulaErrorValue, const char*> errors[] = {
      {TVadFormulaErrorValue::ErrNull, "=#NULL!"},   {TVadFormulaErrorValue::ErrDiv0, "=#DIV/0!"},
      {TVadFormulaErrorValue::ErrValue, "=#VALUE!"}, {TVadFormulaErrorValue::ErrRef, "=#REF!"},
      {TVadFormulaErrorValue::ErrName, "=#NAME?"},   {TVadFormulaErrorValue::ErrNum, "=#NUM!"},
      {TVadFormulaErrorValue::ErrNA, "=#N/A"},       {TVadFormulaErrorValue::ErrGettingData, "=#GETTING_DATA"},
  };
  for (const auto& [error, expected] : errors) EXPECT_EQ(Text(List({M.Err(error)})), expected);
}

TEST_F(FormulaTextWriterTest, StringConstantsOverTheGivenLimitFail) {
  TFormulaTextOptions limited;
  // With a limit of 3, "a\"c" passes because its stored text has 3 characters even though it is
  // written as 5.
  limited.MaxStringLength = 3;
  EXPECT_EQ(Text(List({M.Str(u"a\"c")}), limited), "=\"a\"\"c\"");  // the limit counts the stored text
  const TTokens tooLong = List({M.Str(u"abcd")});
  // "abcd" has 4 stored characters, over the limit of 3, so the core error 165 is raised.
  EXPECT_EQ(testing::CoreErrorCode([&] {
              TFormulaConvertInternalToText::AsString(*tooLong, 0, 0, nullptr, Wb.Workbook(), limited);
            }),
            165);
  EXPECT_EQ(Text(tooLong), "=\"abcd\"");  // no limit unless one is given

  // Texts inside array constants have the same limit; the message shows the text as written.
  using V = TSingleFormulaValue;
  // MessageOf returns the exception's what() text, compared here word for word.
  EXPECT_EQ(MessageOf(List({M.Array({{V(1.0), V(u"a\"cde")}})}), limited),
            "String constant \"a\"\"cde in formula \"\" is too long. (max 255 chars)");
}

TEST_F(FormulaTextWriterTest, ReferencesInA1AndR1C1) {
  struct TCase {
    TTokens Tokens;
    int32_t Row, Col;  // the formula's cell
    const char* A1;
    const char* R1C1;
  };
  // Relative offsets come from the formula's cell: Ref(2, 1) written at row 1, column 3 gives row
  // offset 2 - 1 = 1 and column offset 1 - 3 = -2, so R[1]C[-2]; a zero offset is written as bare
  // R or C, as in RC[4].
  TCase cases[] = {
      {List({M.Ref(1, 2, true, true)}), 0, 0, "=$C$2", "=R2C3"},
      {List({M.Ref(6, 1, true, false)}), 0, 0, "=B$7", "=R7C[1]"},
      {List({M.Ref(2, 1)}), 1, 3, "=B3", "=R[1]C[-2]"},
      {List({M.Ref(4, 7)}), 4, 3, "=H5", "=RC[4]"},
      {List({M.Ref(0, 26, false, true)}), 0, 0, "=$AA1", "=RC27"},
      {List({M.Area(0, 0, 4, 1)}), 0, 0, "=A1:B5", "=RC:R[4]C[1]"},
      {List({M.Rows(1, 1, true, true)}), 0, 0, "=$2:$2", "=R2"},
      {List({M.Rows(1, 3, true, true)}), 0, 0, "=$2:$4", "=R2:R4"},
      {List({M.Rows(1, 1, false, false)}), 0, 0, "=2:2", "=R[1]"},
      {List({M.Rows(1, 1, true, false)}), 0, 0, "=$2:2", "=R2:R[1]"},
      {List({M.Cols(0, 0, false, false)}), 0, 0, "=A:A", "=C"},
      {List({M.Cols(1, 1, true, true)}), 0, 0, "=$B:$B", "=C2"},
      {List({M.Cols(0, 2, false, false)}), 0, 1, "=A:C", "=C[-1]:C[1]"},
      // The whole sheet is a row range.
      {List({M.Rows(0, TVadConsts::Get_Max_Rows(), false, false)}), 0, 0, "=1:1048576", "=R:R[1048575]"},
      // Outside the sheet, and deleted references.
      {List({M.Ref(TVadConsts::Get_Max_Rows() + 1, 0, true, true)}), 0, 0, "=#REF!", "=#REF!"},
      {List({new TRefToken(0x4A, 0, 0, false, false)}), 0, 0, "=#REF!", "=#REF!"},
      {List({new TAreaToken(0x2B, 0, 0, false, false, 1, 1, false, false)}), 0, 0, "=#REF!", "=#REF!"},
  };
  // Each case is checked in both reference styles at the same cell.
  for (const TCase& c : cases) {
    EXPECT_EQ(Text(c.Tokens, c.Row, c.Col), c.A1) << c.A1;
    EXPECT_EQ(Text(c.Tokens, R1C1(), c.Row, c.Col), c.R1C1) << c.R1C1;
  }
}

TEST_F(FormulaTextWriterTest, RelativeOffsetTokensResolveAgainstTheFormulasCell) {
  // Shared formulas and names hold offsets: one row up and two columns right of the cell.
  const TTokens tokens = List({new TRefNToken(0x4C, -1, 2, false, false, 2),
                               new TAreaNToken(0x2D, 0, 0, false, false, 1, 0, false, false, 2), M.Op(0x03)});
  EXPECT_EQ(Text(tokens, 5, 0), "=C5+A6:A7");
  EXPECT_EQ(Text(tokens, 9, 1), "=D9+B10:B11");
}

TEST_F(FormulaTextWriterTest, TheWorkbooksReferenceStyleChoosesR1C1OnlyOutsideSpreadsheetML) {
  const TTokens tokens = List({M.Ref(0, 0)});
  // Style 1 turns the default text into R1C1: A1 written from B2 is one row and one column back,
  // R[-1]C[-1].
  Wb.Settings().FormulaReferenceStyle = 1;
  EXPECT_EQ(Text(tokens, 1, 1), "=R[-1]C[-1]");
  TFormulaTextOptions both = SpreadsheetML();
  both.R1C1 = true;
  // SpreadsheetML wins over the R1C1 option: the text stays in A1 style and has no leading "=".
  EXPECT_EQ(Text(tokens, both, 1, 1), "A1");
}

TEST_F(FormulaTextWriterTest, SheetPrefixesAreQuotedWhereFormulaTextNeedsIt) {
  // Names with a space or an apostrophe are quoted and the apostrophe doubled; a sheet range is
  // quoted as a whole, and an external file's name is bracketed inside its path.
  const std::pair<int32_t, const char*> cases[] = {
      {Wb.AddLocalExternSheet(1), "=Sheet2!A1"},
      {Wb.AddLocalExternSheet(3), "='My Sheet'!A1"},
      {Wb.AddLocalExternSheet(4), "='O''Hara'!A1"},
      {Wb.AddLocalExternSheet(0, 2), "='Sheet1:Sheet3'!A1"},
      {Wb.AddExternalExternSheet(u"C:\\dir\\Book.xls", u"Data"), "='C:\\dir\\[Book.xls]Data'!A1"},
  };
  for (const auto& [externSheet, expected] : cases) EXPECT_EQ(Text(List({M.Ref3d(externSheet, 0, 0)})), expected);

  // The same sheet again finds the existing entry rather than adding another.
  const int32_t sheet2 = Wb.AddLocalExternSheet(1);
  EXPECT_EQ(Text(List({new TArea3dToken(0x3B, sheet2, 0, 0, true, true, 2, 1, true, true)})), "=Sheet2!$A$1:$B$3");
  // A deleted reference keeps its sheet.
  EXPECT_EQ(Text(List({new TArea3dToken(0x3D, sheet2, 0, 0, false, false, 1, 1, false, false)})), "=Sheet2!#REF!");
  EXPECT_EQ(Text(List({new TRef3dToken(0x3C, sheet2, 0, 0, false, false)})), "=Sheet2!#REF!");
}

TEST_F(FormulaTextWriterTest, SheetsThatNoLongerExistReadAsRefErrors) {
  // The entry's sheet lies past the workbook's sheets.
  const int32_t gone = Wb.AddLocalExternSheet(7);
  // Sheet 7 is past the five sheets; the entry is still added, but its name is written as a quoted
  // #REF! while the cell part stays.
  EXPECT_EQ(Text(List({M.Ref3d(gone, 0, 0)})), "='#REF!'!A1");
  // 0xFFFF stands for no entry at all: the whole reference is the error.
  EXPECT_EQ(Text(List({M.Ref3d(0xFFFF, 0, 0)})), "=#REF!");
  EXPECT_EQ(Text(List({new TArea3dToken(0x3B, 0xFFFF, 0, 0, false, false, 1, 1, false, false)})), "=#REF!");
  // A deleted reference to a sheet that is gone: SpreadsheetML writes the bare error.
  Wb.LoadExternSheets({{static_cast<uint16_t>(Wb.References().LocalSupBook()), 0xFFFF, 0xFFFF}});
  const int32_t removed = Wb.References().Get_ExternRefsCount() - 1;
  const TTokens deleted = List({new TRef3dToken(0x3C, removed, 0, 0, false, false)});
  EXPECT_EQ(Text(deleted, SpreadsheetML()), "#REF!");
  EXPECT_EQ(Text(deleted), "='#REF!'!#REF!");
  // Past the entry table: the query's own error, which the cell shows as =#N/A.
  EXPECT_EQ(ErrorOf(List({M.Ref3d(Wb.References().Get_ExternRefsCount() + 3, 0, 0)})), 31);
}

TEST_F(FormulaTextWriterTest, NamesOfTheWorkbookAndOfOtherBooks) {
  const int32_t total = Wb.AddName(u"Total");
  // Name tokens store the 1-based position, so the 0-based position returned by AddName gets + 1.
  EXPECT_EQ(Text(List({new TNameToken(0x43, total + 1), M.Int(2), M.Op(0x05)})), "=Total*2");
  // A position outside the name list fails like any damaged formula.
  EXPECT_EQ(ErrorOf(List({new TNameToken(0x43, total + 2)})), 31);

  const int32_t data = Wb.AddExternalExternSheet(u"Book.xls", u"Data");
  // EnsureExternName returns a 0-based index and the NameX token takes it + 1; the expected text
  // shows the name in capitals, as RATE.
  const int32_t rate = Wb.Workbook().EnsureExternName(data, u"Rate");
  EXPECT_EQ(Text(List({new TNameXToken(0x39, data, rate + 1)})), "=[Book.xls]Data!RATE");
}

TEST_F(FormulaTextWriterTest, FunctionCallsWriteTheirArgumentsInCallOrder) {
  struct TCase {
    TTokens Tokens;
    const char* Expected;
  };
  // Missing-argument tokens leave an empty slot between commas, as in IF(A1,,2); nested calls
  // consume the operands nearest to them first.
  TCase cases[] = {
      {List({M.Ref(0, 0), M.Ref(0, 1), M.Func(u"SUM", 2)}), "=SUM(A1,B1)"},
      {List({M.Ref(0, 0), M.Miss(), M.Int(2), M.Func(u"IF", 3)}), "=IF(A1,,2)"},
      {List({M.Func(u"PI", 0)}), "=PI()"},
      {List({M.Ref(0, 0), M.Ref(0, 0), M.Func(u"SUM", 1), M.Int(1), M.Func(u"MAX", 2), M.Func(u"ABS", 1)}),
       "=ABS(MAX(SUM(A1),1))"},
      // Attributes: the sum attribute is SUM of one argument; if, goto and volatile write nothing.
      {List({M.Area(0, 0, 2, 0), TAttrSumToken::Instance()}), "=SUM(A1:A3)"},
      {List({TAttrVolatileToken::Instance(), M.Func(u"NOW", 0)}), "=NOW()"},
      {List({M.Ref(0, 0), new TAttrOptIfToken(4), M.Int(1), new TAttrGotoToken(7), M.Int(2), new TAttrGotoToken(7),
             M.Func(u"IF", 3)}),
       "=IF(A1,1,2)"},
      // Memory tokens announce a sub-expression that follows them.
      {List({new TMemFuncToken(0x29, 3), M.Ref(0, 0), M.Ref(1, 1), M.Op(0x11)}), "=A1:B2"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Text(c.Tokens), c.Expected);
}

TEST_F(FormulaTextWriterTest, FutureFunctionsCarryTheirPrefixOnlyInSpreadsheetML) {
  // AGGREGATE gets the _xlfn. prefix only in SpreadsheetML.
  const TTokens aggregate = List({M.Int(9), M.Int(4), M.Area(0, 0, 2, 0), M.Func(u"AGGREGATE", 3)});
  EXPECT_EQ(Text(aggregate), "=AGGREGATE(9,4,A1:A3)");
  EXPECT_EQ(Text(aggregate, SpreadsheetML()), "_xlfn.AGGREGATE(9,4,A1:A3)");
  // IFERROR is newer than the binary format but SpreadsheetML stores it plainly; old
  // functions stay as they are.
  EXPECT_EQ(Text(List({M.Ref(0, 0), M.Int(0), M.Func(u"IFERROR", 2)}), SpreadsheetML()), "IFERROR(A1,0)");
  EXPECT_EQ(Text(List({M.Ref(0, 0), M.Func(u"SUM", 1)}), SpreadsheetML()), "SUM(A1)");
}

TEST_F(FormulaTextWriterTest, UserDefinedCallsAreNamedByTheirFirstOperand) {
  int32_t externSheet = 0;
  int32_t nameIndex = 0;
  // Fills externSheet and nameIndex with the add-in entry; the NameX token below takes nameIndex +
  // 1.
  Wb.AddAddinExternName(u"MYADDIN", externSheet, nameIndex);
  EXPECT_EQ(Text(List({new TNameXToken(0x39, externSheet, nameIndex + 1), M.Ref(0, 0), M.Int(2), M.UserCall(3)})),
            "=MYADDIN(A1,2)");
  const int32_t macro = Wb.AddName(u"MyMacro");
  EXPECT_EQ(Text(List({new TNameToken(0x43, macro + 1), M.UserCall(1)})), "=MyMacro()");

  // A function registered with the workbook shows its display name.
  class TWorkbookWithFunction : public TFormulaWorkbookServices {
   public:
    using TFormulaWorkbookServices::TFormulaWorkbookServices;
    // Only MYADDIN has a display name; any other name returns false.
    bool GetUserDefinedFunctionDisplayName(u16v internalName, u16& displayName) const override {
      if (internalName != u"MYADDIN") return false;
      displayName = u"Shipping.Cost";
      return true;
    }
  };
  // Built over the same sheets, names, references and cache as Wb, so the add-in entry added
  // through Wb resolves here too.
  TWorkbookWithFunction registered(Wb.Sheets(), Wb.Names(), Wb.References(), Wb.FunctionCache());
  // The space token sits before B1 and so is written inside the parentheses before it, giving
  // Shipping.Cost( B1).
  const TTokens call = List({M.Ref(0, 0), new TNameXToken(0x39, externSheet, nameIndex + 1), M.Space(0, 1),
                             M.Ref(0, 1), M.UserCall(2), M.Op(0x03)});
  EXPECT_EQ(Utf8(TFormulaConvertInternalToText::AsString(*call, 0, 0, nullptr, registered)),
            "=A1+Shipping.Cost( B1)");
}

TEST_F(FormulaTextWriterTest, StructuredReferencesKeepTheirNamesAndTakeTheBookOfTheirEntry) {
  TStructRefArgs sales;
  sales.FirstColumnName = u"Sales";
  const auto token = [&](int32_t externSheet) {
    // An externSheet of -1 gives the table name with no book in front of it.
    return new TStructRefToken(&Wb.Workbook(), externSheet, u"Table1", sales);
  };
  EXPECT_EQ(Text(List({token(-1), M.Func(u"SUM", 1)})), "=SUM(Table1[Sales])");
  const int32_t book = Wb.AddExternalExternSheet(u"C:\\dir\\Book.xls", u"Data");
  EXPECT_EQ(Text(List({token(book)})), "='C:\\dir\\Book.xls'!Table1[Sales]");
  // SpreadsheetML writes the book as [1] instead of its quoted path.
  EXPECT_EQ(Text(List({token(book)}), SpreadsheetML()), "[1]!Table1[Sales]");
}

TEST_F(FormulaTextWriterTest, WhitespaceGoesToTheTokenThatFollowsIt) {
  struct TCase {
    TTokens Tokens;
    const char* Expected;
  };
  // Each run is written before the text of the token that follows it in the list, whichever token
  // that is: an operator, a parenthesis, a reference or a function name.
  TCase cases[] = {
      {List({M.Ref(0, 0), M.Ref(0, 1), M.Int(2), M.Space(0, 1), M.Op(0x05), M.Op(0x03)}), "=A1+B1 *2"},
      {List({M.Ref(0, 0), M.Ref(0, 1), M.Int(2), M.Space(1, 2), M.Op(0x05), M.Op(0x03)}), "=A1+B1\n\n*2"},
      {List({M.Space(0, 1), M.Ref(0, 0), M.Space(4, 1), M.Paren()}), "=( A1 )"},
      {List({M.Ref(0, 0), M.Space(2, 1), M.Paren()}), "= (A1)"},
      {List({M.Ref(0, 0), M.Space(3, 1), M.Space(5, 2), M.Paren()}), "=\n(A1\n\n)"},
      {List({M.Space(0, 3), M.Ref(0, 0), M.Ref(0, 1), M.Op(0x03)}), "=   A1+B1"},
      // Runs add up in token order; kind 6 (before the whole formula) writes nothing.
      {List({M.Space(0, 1), M.Space(1, 1), M.Space(6, 4), M.Int(1)}), "= \n1"},
      {List({M.Ref(0, 0), M.Space(0, 1), M.Op(0x13)}), "= -A1"},
      {List({M.Ref(0, 0), M.Space(0, 1), M.Op(0x14)}), "=A1 %"},
      {List({M.Ref(0, 0), M.Space(0, 2), M.Func(u"ABS", 1)}), "=  ABS(A1)"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Text(c.Tokens), c.Expected);
}

TEST_F(FormulaTextWriterTest, ArrayConstantsWriteRowsAndItemsByKind) {
  using V = TSingleFormulaValue;
  // Columns are separated by commas and rows by semicolons.
  EXPECT_EQ(Text(List({M.Array({{V(1.0), V(2.0)}, {V(3.0), V(4.0)}})})), "={1,2;3,4}");
  // An empty value writes an empty item between commas.
  EXPECT_EQ(Text(List({M.Array({{V(1.0), V(), V(0.5)}})})), "={1,,0.5}");
  EXPECT_EQ(Text(List({M.Array({{V(u"a\"b"), V(true), V(TVadFormulaErrorValue::ErrNA)}})})),
            "={\"a\"\"b\",TRUE,#N/A}");
  // A short row gets empty items up to the first row's length.
  EXPECT_EQ(Text(List({M.Array({{V(1.0), V(2.0)}, {V(3.0)}})})), "={1,2;3,}");
  // An array item holding an address has no constant text and fails with code 10.
  EXPECT_EQ(ErrorOf(List({M.Array({{V(TAddress())}})})), 10);
}

TEST_F(FormulaTextWriterTest, ArrayFormulasAreWrittenFromTheirMasterCell) {
  TFakeCells cells;
  cells.Arrays[{0, 2}] = List({M.Area(0, 0, 2, 0), M.Area(0, 1, 2, 1), M.Op(0x05), M.Func(u"SUM", 1)});
  // The cell token points to the master at row 0, column 2; its tokens are written relative to the
  // formula's own cell, so in R1C1 A1 seen from row 1, column 2 is R[-1]C[-2].
  const TTokens cell = List({new TExp_Token(0, 2)});
  EXPECT_EQ(Text(cell, 1, 2, &cells), "{=SUM(A1:A3*B1:B3)}");
  EXPECT_EQ(Text(cell, SpreadsheetML(), 1, 2, &cells), "SUM(A1:A3*B1:B3)");
  EXPECT_EQ(Text(cell, R1C1(), 1, 2, &cells), "{=SUM(R[-1]C[-2]:R[1]C[-2]*R[-1]C[-1]:R[1]C[-1])}");
  // With no cell source the writer writes the placeholder " <Ref> " instead of failing.
  EXPECT_EQ(Text(cell), " <Ref> ");  // no sheet to find the master in
  // A cell that points to no array formula fails with the store's error.
  EXPECT_EQ(ErrorOf(List({new TExp_Token(5, 5)}), &cells), 40);
}

TEST_F(FormulaTextWriterTest, AnArrayFormulaThatPointsToAMasterAgainFails) {
  // Damaged files can hold a master whose own tokens point to itself or to another master;
  // following them would never end.
  TFakeCells cells;
  // A master pointing to itself, the direct loop.
  cells.Arrays[{0, 0}] = List({new TExp_Token(0, 0)});
  // A master whose own tokens point to another master, the indirect case.
  cells.Arrays[{3, 3}] = List({M.Ref(0, 0), new TExp_Token(0, 0), M.Op(0x03)});
  EXPECT_EQ(ErrorOf(List({new TExp_Token(0, 0)}), &cells), 10);
  EXPECT_EQ(ErrorOf(List({new TExp_Token(3, 3)}), &cells), 10);
}

TEST_F(FormulaTextWriterTest, DataTablesWriteTheirInputCells) {
  TFakeCells cells;
  // One table per column 1 to 4 of row 1, matching the TTableToken(1, col) of each case below; the
  // last has -1 inputs, which the expected text shows as #REF!.
  cells.Tables[{1, 1}] = std::make_unique<TTableRecord>(0x236, 0, 1, 1, 3, 3, 0, 1, -1, -1);
  cells.Tables[{1, 2}] = std::make_unique<TTableRecord>(0x236, 0x04, 1, 2, 3, 3, 0, 0, -1, -1);
  cells.Tables[{1, 3}] = std::make_unique<TTableRecord>(0x236, 0x08, 1, 3, 3, 3, 0, 0, 0, 1);
  cells.Tables[{1, 4}] = std::make_unique<TTableRecord>(0x236, 0x08, 1, 4, 3, 3, -1, -1, 0, 1);
  const std::pair<int32_t, const char*> cases[] = {
      {1, "{=TABLE(,B1)}"}, {2, "{=TABLE(A1,)}"}, {3, "{=TABLE(A1,B1)}"}, {4, "{=TABLE(#REF!,B1)}"}};
  for (const auto& [col, expected] : cases) {
    EXPECT_EQ(Text(List({new TTableToken(1, col)}), 2, 2, &cells), expected);
  }
  // Input cells come out absolute in R1C1, so A1 and B1 are R1C1 and R1C2.
  EXPECT_EQ(Text(List({new TTableToken(1, 3)}), R1C1(), 2, 2, &cells), "{=TABLE(R1C1,R1C2)}");
  // Object formulas have no table to look at.
  EXPECT_EQ(Text(List({new TTableObjToken(1, 3)}), 2, 2, &cells), " <Table> ");
}

TEST_F(FormulaTextWriterTest, ModesOfTheLeadingEqualSign) {
  // An empty list writes the empty string, not a lone "=".
  EXPECT_EQ(Text(List({})), "");  // an empty formula has no "=" either
  // A lone missing argument writes nothing after the "=".
  EXPECT_EQ(Text(List({M.Miss()})), "=");
  TFormulaTextOptions bare;
  bare.NoLeadingEqual = true;
  EXPECT_EQ(Text(List({M.Ref(0, 0)}), bare), "A1");
  // Operands left over: only the last one is the formula.
  EXPECT_EQ(Text(List({M.Ref(0, 0), M.Ref(0, 1)})), "=B1");
}

TEST_F(FormulaTextWriterTest, DamagedTokenListsFailWithTheUnsupportedTokenError) {
  struct TCase {
    TTokens Tokens;
    const char* What;
  };
  // Each case lacks an operand or uses a code the writer cannot turn into text; all must fail with
  // code 10 rather than read past the stack.
  TCase cases[] = {
      {List({M.Op(0x03)}), "an operator without operands"},
      {List({M.Ref(0, 0), M.Op(0x03)}), "a second operand missing"},
      {List({M.Op(0x13)}), "a unary operator without operand"},
      {List({M.Paren()}), "parentheses around nothing"},
      {List({TAttrSumToken::Instance()}), "the sum attribute without operand"},
      {List({M.Ref(0, 0), M.Func(u"SUM", 2)}), "a call with fewer operands than arguments"},
      {List({M.UserCall(0)}), "a user-defined call without its name"},
      {List({M.Int(1), M.UserCall(2)}), "a user-defined call missing an operand"},
      {List({new TUnsupportedToken(0, 0x18)}), "a code without text form"},
      {List({new TUnsupportedToken(0, 0x00)}), "code 0"},
      {List({new TUnsupportedToken(0, 0x44)}), "a reference code on a token that is no reference"},
      {List({new TUnsupportedToken(2, 0x21)}), "a function code on a token that is no function"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ErrorOf(c.Tokens), 10) << c.What;

  // A name of an entry the table does not have fails as the query does.
  EXPECT_THROW(Text(List({new TNameXToken(0x39, 99, 1)})), EVevoZedException);

  // The message gives the unsupported code in hexadecimal.
  EXPECT_EQ(MessageOf(List({new TUnsupportedToken(0, 0x18)}), TFormulaTextOptions()),
            "Error reading formula, Token Id: 0x18 is not supported");
}

// Only the spreadsheet exception family leaves the writer, whatever goes wrong below it: the
// formula record shows such a cell as =#N/A instead of failing the whole export.
TEST_F(FormulaTextWriterTest, FailuresOfOtherKindsLeaveAsTheUnsupportedTokenError) {
  class TFailingWorkbook : public TFormulaWorkbookServices {
   public:
    using TFormulaWorkbookServices::TFormulaWorkbookServices;
    // Throws a standard-library exception, not a spreadsheet one, from inside the writer's name
    // lookup.
    bool GetUserDefinedFunctionDisplayName(u16v, u16&) const override { throw std::out_of_range("index"); }
  };
  TFailingWorkbook failing(Wb.Sheets(), Wb.Names(), Wb.References(), Wb.FunctionCache());
  const int32_t name = Wb.AddName(u"MyMacro");
  const TTokens call = List({new TNameToken(0x43, name + 1), M.UserCall(1)});
  // The out_of_range from the override comes out as the spreadsheet error with code 10.
  EXPECT_EQ(ReaderErrorCode([&] { TFormulaConvertInternalToText::AsString(*call, 0, 0, nullptr, failing); }), 10);
}

// Token lists in any order (what a damaged file or a decoding fault can hand over) give a text
// or a spreadsheet exception: never another exception, a crash or a read out of bounds.
TEST_F(FormulaTextWriterTest, ArbitraryTokenSequencesFailOnlyWithSpreadsheetErrors) {
  TFakeCells cells;
  // A master at (0, 0) that points back to itself, so random array-formula tokens can hit the loop
  // check.
  cells.Arrays[{0, 0}] = List({M.Ref(0, 0), new TExp_Token(0, 0), M.Op(0x03)});
  const int32_t name = Wb.AddName(u"Total");
  const int32_t sheet = Wb.AddLocalExternSheet(1);
  // A fixed seed, so every run writes the same 3000 lists.
  std::mt19937 random(15);
  // Returns 0 to n - 1 by modulo.
  const auto pick = [&random](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
  const auto any = [&]() -> TBaseParsedToken* {
    switch (pick(18)) {
      case 0: return M.Int(pick(100));
      case 1: return M.Ref(pick(5), pick(5));
      case 2: return M.Area(0, 0, pick(5), pick(5));
      // Binary codes 0x03 to 0x11.
      case 3: return M.Op(0x03 + pick(15));
      // Unary codes 0x12 to 0x14.
      case 4: return M.Op(0x12 + pick(3));
      case 5: return M.Paren();
      case 6: return M.Miss();
      case 7: return M.Space(pick(7), pick(4));
      case 8: return M.Func(u"SUM", pick(4));
      case 9: return M.UserCall(pick(4));
      // Only name + 1 is the 1-based position of Total; the other two are not.
      case 10: return new TNameToken(0x23, name + pick(3));
      // Half the time the valid Sheet2 entry, half the time 0xFFFF.
      case 11: return M.Ref3d(pick(2) == 0 ? sheet : 0xFFFF, 0, 0);
      // Points to (0, 0), the looping master, or to (0, 1), which Arrays does not hold.
      case 12: return new TExp_Token(0, pick(2));
      case 13: return TAttrSumToken::Instance();
      case 14: return M.Str(u"\"");
      // The second row is empty, so the short-row padding is exercised.
      case 15: return M.Array({{TSingleFormulaValue(1.0)}, {}});
      case 16: return new TTableToken(0, 0);
      // Codes 0 to 0x7F on any of three classes, covering codes with no text form.
      default: return new TUnsupportedToken(pick(3), pick(0x80));
    }
  };
  int32_t written = 0;
  for (int32_t round = 0; round < 3000; ++round) {
    std::vector<TBaseParsedToken*> tokens;
    const int32_t length = 1 + pick(10);
    for (int32_t i = 0; i < length; ++i) tokens.push_back(any());
    // A new list each round, built from this round's tokens.
    const TParsedTokenList list(std::move(tokens));
    try {
      TFormulaConvertInternalToText::AsString(list, 1, 1, &cells, Wb.Workbook());
      ++written;
    } catch (const EVevoZedException&) {
    }
  }
  // At least one list must be written to text, so the loop does not pass merely by rejecting
  // everything.
  EXPECT_GT(written, 0);  // the sequences are not all refused at the first token
}

}  // namespace
}  // namespace moravex
