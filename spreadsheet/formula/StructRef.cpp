/*
 * Reads and writes the bracket part of a structured table reference, such as
 * Table1[[#Headers],[Q1]:[Q3]], without a table model, so column ids stay -1 and columns are kept
 * by name. TArgsReader walks the text once with a single position. It turns section keywords into
 * flags and other items into first and last column names, and raises reader errors whose positions
 * FullParsePos shifts past the table name and bracket. GetText rebuilds the text through
 * TArgsWriter, which brackets items only when more than one is present or bare text would be
 * misread. Escape and Unescape mark special characters with an apostrophe.
 * TPendingStructRefList::FixAll parses the held texts of deferred tokens and empties the list.
 */
#include "spreadsheet/formula/StructRef.h"

#include "platform/RootCase.h"
#include "spreadsheet/core/StringHelpers.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/formula/FormulaWorkbook.h"

namespace moravex {

namespace {

// Bracket and separator characters come from TFormulaMessages, so the reader and writer agree with
// the rest of the formula text.
char16_t Tk(TFormulaToken token) { return TFormulaMessages::TokenChar(token); }

bool IsWhite(char16_t c) { return Char_IsWhitespace(c); }

struct TSectionKeyword {
  u16v Text;
  uint8_t Flag;
};
// The array order is also the order GetText writes sections in, whatever order they were read in.
constexpr TSectionKeyword SectionKeywords[] = {
    {u"#All", TStructRefArgs::All},       {u"#Headers", TStructRefArgs::Headers},
    {u"#Data", TStructRefArgs::Data},     {u"#Totals", TStructRefArgs::Totals},
    {u"#This Row", TStructRefArgs::ThisRow},
};

// Reads the bracket text of a reference into its arguments; knows the token only for the
// texts of its error messages.
class TArgsReader {
 public:
  TArgsReader(const TStructRefToken& token, u16v text, TStructRefArgs& args)
      : FToken(token), FText(text), FArgs(args) {}

  void Read() {
    // Every argument is reset first, so a second parse keeps nothing from the earlier text.
    FArgs = TStructRefArgs::Create();
    FArgs.FirstColumnId = -1;  // no table model: no column ids
    FArgs.LastColumnId = -1;
    // An empty text leaves only the reset arguments: no sections and no columns.
    if (FText.empty()) return;
    if (SkipWhitespace()) FArgs.OuterSpaces = true;
    // Text that is only whitespace stops here, with OuterSpaces set.
    if (FPos >= FText.size()) return;
    // After "@" the row section is set. A bracket then starts a list, as in @[Q1]; anything else
    // is one bare column name, as in @Q1.
    if (FText[FPos] == u'@') {
      ++FPos;
      FArgs.Sections |= TStructRefArgs::ThisRow;
      SkipWhitespace();
      if (FPos < FText.size() && FText[FPos] == Tk(TFormulaToken::WorkbookOpen)) ReadTags();
      else AnalyzeRef(RestAsColumnName(), false);
    } else if (FText[FPos] == Tk(TFormulaToken::WorkbookOpen) || FText[FPos] == Tk(TFormulaToken::FunctionSep) ||
               FText[FPos] == Tk(TFormulaToken::RangeSep)) {
      // A separator first is read as a list, which refuses it, rather than as a column name.
      ReadTags();
    } else {
      AnalyzeRef(RestAsColumnName(), false);
    }
    // Trailing whitespace also sets OuterSpaces; FText is not empty at this point, so back() has a
    // character to read.
    if (IsWhite(FText.back())) FArgs.OuterSpaces = true;
  }

 private:
  enum TKind { None = -1, Item = 0, Comma = 1, Colon = 2 };

  bool SkipWhitespace() {
    const size_t start = FPos;
    while (FPos < FText.size() && IsWhite(FText[FPos])) ++FPos;
    // True when at least one character was skipped; Read uses this to note a leading space.
    return FPos > start;
  }

  // The rest of the text as one column name; whitespace before the closing bracket is the
  // reference's outer space, not part of the name.
  u16 RestAsColumnName() {
    u16v rest = FText.substr(FPos);
    while (!rest.empty() && IsWhite(rest.back())) rest.remove_suffix(1);
    // Nothing is left to read once the name is taken, so Read goes straight to its trailing check.
    FPos = FText.size();
    return TStructRefToken::Unescape(rest);
  }

  [[noreturn]] void Unexpected(char16_t c, size_t pos) const {
    // FullParsePos shifts the position to count from the start of the table name, and the message
    // shows the whole reference.
    TVadMessages::ThrowException(TVadErr::UnexpectedCharacter, c, FToken.FullParsePos(static_cast<int32_t>(pos)),
                                 FToken.GetTextWithArgs(FText));
  }

  u16 ReadBetweenBrackets() {
    ++FPos;  // "["
    u16 result;
    while (FPos < FText.size()) {
      const char16_t c = FText[FPos++];
      // The closing bracket is tested before the apostrophe, and an escaped character is appended
      // without that test, so "[a']b]" reads as a]b.
      if (c == Tk(TFormulaToken::WorkbookClose)) return result;
      if (c == u'\'') {
        if (FPos >= FText.size()) break;
        result += FText[FPos++];
      } else {
        result += c;
      }
    }
    // Running off the end without a closing bracket, or with an apostrophe as the last character,
    // raises MissingSquareBracket.
    TVadMessages::ThrowException(TVadErr::MissingSquareBracket, FToken.GetTextWithArgs(FText));
  }

  void ReadTags() {
    // previous holds the kind of the last token. colonSeen marks every item after the colon as the
    // range's second part.
    TKind previous = None;
    bool colonSeen = false;
    while (FPos < FText.size()) {
      SkipWhitespace();
      const size_t itemPos = FPos;
      TKind kind = Item;
      u16 itemText;
      if (FPos < FText.size()) {
        const char16_t c = FText[FPos];
        if (c == Tk(TFormulaToken::FunctionSep)) {
          kind = Comma;
          ++FPos;
          // Whitespace right after a comma is remembered, so GetText can write ", " again.
          if (FPos < FText.size() && IsWhite(FText[FPos])) FArgs.SpaceAfterComma = true;
        } else if (c == Tk(TFormulaToken::RangeSep)) {
          kind = Colon;
          ++FPos;
        } else if (c == Tk(TFormulaToken::WorkbookOpen)) {
          itemText = ReadBetweenBrackets();
        } else {
          Unexpected(c, itemPos);
        }
      }
      // A comma or colon must follow an item, only one colon is allowed, and two items need a
      // separator between them. For "[#Data],[Q1]:[Q3]" the items go to Sections, FirstColumnName
      // and LastColumnName in turn.
      if (kind == Comma && previous != Item) Unexpected(Tk(TFormulaToken::FunctionSep), itemPos);
      if (kind == Colon && (previous != Item || colonSeen)) Unexpected(Tk(TFormulaToken::RangeSep), itemPos);
      if (kind == Item && previous == Item) Unexpected(Tk(TFormulaToken::WorkbookOpen), itemPos);
      if (kind == Colon) colonSeen = true;
      if (kind == Item) AnalyzeRef(itemText, colonSeen);
      previous = kind;
      SkipWhitespace();
    }
  }

  void AnalyzeRef(const u16& text, bool secondPart) {
    const u16 lower = RootLowerCase(text);
    for (const auto& keyword : SectionKeywords) {
      // RootLowerCase makes the match ignore case, so "[#data]" sets the Data flag. A keyword
      // after the colon is still a section, not a last column.
      if (lower == RootLowerCase(keyword.Text)) {
        FArgs.Sections |= keyword.Flag;
        return;
      }
    }
    // A column: without a table model its id is unknown.
    if (secondPart) {
      FArgs.LastColumnName = text;
    } else {
      FArgs.FirstColumnId = -1;
      FArgs.FirstColumnName = text;
    }
    FArgs.LastColumnId = -1;
  }

  const TStructRefToken& FToken;
  u16v FText;
  TStructRefArgs& FArgs;
  size_t FPos = 0;
};

// Builds the bracket text item by item.
class TArgsWriter {
 public:
  TArgsWriter(bool useThisRowKeyword, bool spaceAfterComma)
      : FUseThisRow(useThisRowKeyword), FSpaceAfterComma(spaceAfterComma) {}

  void Append(u16v item, bool isColumn, bool rangeSecond) {
    const u16 escaped = TStructRefToken::Escape(FUseThisRow, item, isColumn);
    const u16 bracketed = u"[" + escaped + u"]";
    if (FCount == 0) {
      // Alone, a column is written bare (Table1[Col]) unless the bare text would read as
      // something else: outer spaces, or a first ":" or "," that starts a list.
      const bool needsBrackets =
          !item.empty() && (IsWhite(item.front()) || IsWhite(item.back()) ||
                            item.front() == Tk(TFormulaToken::RangeSep) ||
                            item.front() == Tk(TFormulaToken::FunctionSep));
      if (needsBrackets) {
        FText = bracketed;
        FFirstBracketed = true;
      } else {
        FText = escaped;
        // A bare "@" is remembered so that the next item joins it without a comma, as in @[Q1].
        FFirstIsAt = !isColumn && item == u"@";
      }
    } else {
      // The first item was written bare; when a second arrives it is bracketed, unless it is "@".
      // So "#Headers" becomes "[#Headers]" before ",[Q1]" is added.
      if (FCount == 1 && !FFirstBracketed && !FFirstIsAt) {
        FText = u"[" + FText + u"]";
        FFirstBracketed = true;
      }
      if (rangeSecond) FText += Tk(TFormulaToken::RangeSep);
      else if (!(FFirstIsAt && FCount == 1)) FText += FSpaceAfterComma ? u", " : u",";
      FText += bracketed;
    }
    ++FCount;
  }

  const u16& Text() const { return FText; }

 private:
  bool FUseThisRow;
  bool FSpaceAfterComma;
  u16 FText;
  int32_t FCount = 0;
  bool FFirstBracketed = false;
  bool FFirstIsAt = false;
};

}  // namespace

// ---- TPendingStructRefList

void TPendingStructRefList::FixAll(IFormulaWorkbook& workbook) {
  // Each pending token is completed through its own EnsureArgsAfterReadingXlsx. Clearing
  // afterwards means a second FixAll finds nothing to do.
  for (const auto& item : FItems) item->Token->EnsureArgsAfterReadingXlsx(workbook, *item);
  FItems.clear();
}

// ---- TStructRefToken

TStructRefToken::TStructRefToken(IFormulaWorkbook* workbook, int32_t externSheet, u16 tableName, u16v argsText,
                                 u16v formulaText, int32_t position, bool deferred)
    : TBaseParsedToken(0), ExternSheet(externSheet), TableName(std::move(tableName)) {
  Args.FirstColumnId = -1;
  Args.LastColumnId = -1;
  // With deferred set, the bracket text is not read here, and Args holds only the cleared column
  // ids.
  if (!deferred) GetParsedArgs(workbook, argsText, formulaText, position);
}

TStructRefToken::TStructRefToken([[maybe_unused]] IFormulaWorkbook* workbook, int32_t externSheet, u16 tableName,
                                 const TStructRefArgs& args)
    : TBaseParsedToken(0), ExternSheet(externSheet), TableName(std::move(tableName)), Args(args) {
  // Column ids come from the table model, which this reader does not keep.
}

IFormulaWorkbook* TStructRefToken::GetTableXls(IFormulaWorkbook& workbook) const {
  // A negative ExternSheet means no external-sheet entry, so the table is looked up in this
  // workbook.
  if (ExternSheet < 0) return &workbook;
  const TSheetsOfExternSheet sheets = workbook.GetSheetsFromExternSheet(ExternSheet);
  if (!sheets.IsExternalBook) return &workbook;
  IFormulaWorkbook* other = workbook.GetSupportingFile(sheets.BookName);
  // A missing external book is recorded as unsupported (code 4 with its name), and null is
  // returned.
  if (other == nullptr) workbook.AddUnsupported(4, sheets.BookName);
  return other;
}

void TStructRefToken::GetParsedArgs(IFormulaWorkbook* workbook, u16v argsText, u16v formulaText, int32_t position) {
  IFormulaWorkbook* tableBook = workbook != nullptr ? GetTableXls(*workbook) : nullptr;
  const bool hasTable = tableBook != nullptr && tableBook->GetTable(TableName) != nullptr;
  // The table must exist when the lookup stayed in this workbook or there is no entry. A null
  // workbook also throws, since tableBook then equals it. An external book that is absent, or
  // lacks the table, does not stop the parse.
  if (!hasTable && (tableBook == workbook || ExternSheet < 0))
    TVadMessages::ThrowException(TVadErr::TableNotFound, TableName, position, formulaText);
  ParseArgs(argsText);
}

void TStructRefToken::ParseArgs(u16v text) { TArgsReader(*this, text, Args).Read(); }

void TStructRefToken::EnsureArgsAfterReadingXlsx(IFormulaWorkbook& workbook, const TPendingStructRef& pending) {
  // Row and column are passed one higher than stored in the pending entry.
  if (TableName.empty()) TableName = workbook.GetTableName(pending.Sheet, pending.Row + 1, pending.Col + 1);
  // Called only for its side effect: a missing external book is recorded as unsupported, and the
  // returned workbook is not used.
  GetTableXls(workbook);
  ParseArgs(pending.ArgsText);
}

u16 TStructRefToken::GetTextWithArgs(u16v text) const {
  u16 result = TableName;
  result += Tk(TFormulaToken::WorkbookOpen);
  // Blank bracket text is dropped, so "  " gives Table1[].
  if (!TrimView(text).empty()) result += text;
  result += Tk(TFormulaToken::WorkbookClose);
  return result;
}

int32_t TStructRefToken::FullParsePos(int32_t position) const {
  // Adds the name's length plus 1 for the opening bracket: in Sales[...], position 3 of the
  // bracket text is position 9 of the reference.
  return position + static_cast<int32_t>(TableName.size()) + 1;
}

u16 TStructRefToken::Escape(bool useThisRowKeyword, u16v text, bool isColumn) {
  // Only column names are escaped; keywords and "@" are written as given. An apostrophe goes
  // before #, ', [ and ], and before @ only when useThisRowKeyword is false: Q#1 becomes Q'#1.
  if (!isColumn) return u16(text);
  u16 result;
  for (const char16_t c : text) {
    if (c == u'#' || c == u'\'' || c == u'[' || c == u']' || (c == u'@' && !useThisRowKeyword)) result += u'\'';
    result += c;
  }
  return result;
}

u16 TStructRefToken::Unescape(u16v text) {
  u16 result;
  for (size_t i = 0; i < text.size(); ++i) {
    // An apostrophe is dropped and the next character kept as it is, so "a''b" gives a'b; a lone
    // apostrophe at the end is dropped.
    if (text[i] == u'\'') {
      if (++i >= text.size()) break;
    }
    result += text[i];
  }
  return result;
}

u16 TStructRefToken::GetText(bool useThisRowKeyword, [[maybe_unused]] IFormulaWorkbook& workbook) const {
  // Without a table model the stored column names are written; a table would give the
  // names of the columns by their ids.
  TArgsWriter writer(useThisRowKeyword, Args.SpaceAfterComma);
  // Sections Headers and Data, first column Q1 and no space after commas give
  // Table1[[#Headers],[#Data],[Q1]].
  for (const auto& keyword : SectionKeywords) {
    if ((Args.Sections & keyword.Flag) == 0) continue;
    // Without the keyword, the this-row section is written as "@".
    if (keyword.Flag == TStructRefArgs::ThisRow && !useThisRowKeyword) writer.Append(u"@", false, false);
    else writer.Append(keyword.Text, false, false);
  }
  // A last column is written only together with a first one, after a colon: [Q1]:[Q3].
  if (!Args.FirstColumnName.empty()) {
    writer.Append(Args.FirstColumnName, true, false);
    if (!Args.LastColumnName.empty()) writer.Append(Args.LastColumnName, true, true);
  }
  u16 text = writer.Text();
  // One space goes on each end, whatever number of spaces was read.
  if (Args.OuterSpaces) text = u" " + text + u" ";
  return GetTextWithArgs(text);
}

}  // namespace moravex
