// Formula text read into tokens and written back, in the three ways text arrives: A1 and
// R1C1 as the workbook shows formulas, and SpreadsheetML as an XLSX file stores them (with
// structured references completed afterwards). Text either fails with a spreadsheet
// exception or parses; parsed text is written, and what is written must parse again.
//
// Input layout: a mode byte (value modulo 3: 0 A1, 1 R1C1, 2 SpreadsheetML), then the
// formula text as UTF-8.
#include <cstdio>
#include <memory>
#include <string>

#include "FuzzTargets.h"
#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/core/VevoZedException.h"
#include "spreadsheet/formula/FormulaTestWorkbook.h"
#include "spreadsheet/formula/FormulaTextConverter.h"
#include "spreadsheet/formula/FormulaTextWriter.h"
#include "spreadsheet/formula/PlainFormulaText.h"
#include "spreadsheet/formula/RefTokens.h"
#include "spreadsheet/formula/StructRef.h"

namespace moravex::fuzz {

namespace {

enum class TMode { A1 = 0, R1C1 = 1, Xlsx = 2 };

// The formula's cell, away from the sheet's edges so relative parts can point both ways.
constexpr int32_t BaseRow = 9;
constexpr int32_t BaseCol = 9;

// Text to tokens (null when the text is refused) and back to text.
std::unique_ptr<TParsedTokenList> Parse(testing::TFormulaTestWorkbook& wb, TMode mode, u16v text,
                                         std::string* error = nullptr) {
  TPendingStructRefList pending;
  TFormulaConvertTextToInternal converter(&wb.Workbook(), 1, text, true);
  if (mode == TMode::Xlsx) converter.SetReadingXlsx(&pending);
  converter.SetStartForRelativeRefs(BaseRow, BaseCol);
  try {
    converter.Parse();
    std::unique_ptr<TParsedTokenList> tokens = converter.GetTokens();
    pending.FixAll(wb.Workbook());
    return tokens;
  } catch (const EVevoZedException& e) {
    if (error != nullptr) *error = e.what();
    return nullptr;
  }
}

u16 Write(testing::TFormulaTestWorkbook& wb, TMode mode, const TParsedTokenList& tokens) {
  TFormulaTextOptions options;
  options.R1C1 = mode == TMode::R1C1;
  options.SpreadsheetML = mode == TMode::Xlsx;
  const u16 text = TFormulaConvertInternalToText::AsString(tokens, BaseRow, BaseCol, nullptr, wb.Workbook(), options);
  return mode == TMode::Xlsx ? u"=" + text : text;
}

}  // namespace

void FormulaTextFuzz(std::string_view bytes) {
  if (bytes.empty()) return;
  const auto mode = static_cast<TMode>(static_cast<uint8_t>(bytes[0]) % 3);
  const u16 text = Utf8ToUtf16(bytes.substr(1));
  testing::TFormulaTestWorkbook wb({u"Sheet1", u"Sheet2", u"My Sheet"});
  wb.AddName(u"Total");
  wb.AddName(u"Local", 1);
  wb.Settings().FormulaReferenceStyle = mode == TMode::R1C1 ? 1 : 0;

  const std::unique_ptr<TParsedTokenList> tokens = Parse(wb, mode, text);
  // A loader keeps text the quick scan accepts unparsed, so the parser must take all of it.
  if (mode != TMode::R1C1 && IsPlainArithmetic(text)) FuzzCheck(tokens != nullptr, "plain arithmetic parses");
  if (tokens == nullptr) return;
  // Two forms are written for display only and never read back: a reference through a
  // book number that names no external book (XLSX) has no external-sheet entry and is written
  // as the error text before the cell (#REF!A1); a table of another book is written after
  // the bare book name (Book.xlsx!Table1[Col]), which text reads as a sheet of this book; a
  // name of another book is written after the book's path ('C:\Data\Book.xls'!Total), which
  // text reads only when that book is open beside this one.
  for (int32_t i = 0; i < tokens->Count(); ++i) {
    const TBaseParsedToken* token = tokens->GetToken(i);
    const bool threeD = dynamic_cast<const TRef3dToken*>(token) != nullptr ||
                        dynamic_cast<const TArea3dToken*>(token) != nullptr;
    if (threeD && token->GetExternSheet() < 0) return;
    if (dynamic_cast<const TNameXToken*>(token) != nullptr &&
        wb.Workbook().GetSheetsFromExternSheet(token->GetExternSheet()).IsExternalBook)
      return;
    if (mode != TMode::Xlsx && dynamic_cast<const TStructRefToken*>(token) != nullptr &&
        token->GetExternSheet() >= 0)
      return;
  }
  const u16 written = Write(wb, mode, *tokens);
  // Written numbers may take more characters than typed ones (1e9): past the length limit
  // the second reading is refused for its length alone.
  if (static_cast<int32_t>(written.size()) >= TVadConsts::Get_Max_FormulaLen()) return;
  std::string error;
  if (Parse(wb, mode, written, &error) == nullptr) {
    // The text that failed, for the report of the run.
    std::fprintf(stderr, "read: %s\nwritten: %s\nerror: %s\n", Utf16ToUtf8(text).c_str(),
                 Utf16ToUtf8(written).c_str(), error.c_str());
    FuzzCheck(false, "written formula text parses again");
  }
}

}  // namespace moravex::fuzz

MORAVEX_FUZZ_TARGET(moravex::fuzz::FormulaTextFuzz)
