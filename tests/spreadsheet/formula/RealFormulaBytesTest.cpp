// Formulas as three real writers store them (LibreOffice, gnumeric, xlwt; the files and their
// extracts in tests/fixtures/formula/, made by make_formula_fixtures.py, which describes the
// extract format): decoded, written as text and compared with an independent reader's text
// of the same bytes (xlrd 1.2). Cell formulas and defined names go through the decoder and
// the text writer directly; the cells of shared blocks and array formulas through the sheet
// loader and the cell store, as a loaded file exports them, so that each cell shows its own
// references.
//
// xlrd's text is the oracle where xlrd is reliable: references, operators, functions. Its
// known habits are undone by the rules of ExpectedFromXlrd; where it has no text or a wrong
// one, kXlrdGaps gives the text by hand with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../model/XlsFixture.h"
#include "FormulaTestWorkbook.h"
#include "platform/TextUtils.h"
#include "spreadsheet/core/CellAddress.h"
#include "spreadsheet/formula/ArrayRecords.h"
#include "spreadsheet/formula/Biff8FormulaDecoder.h"
#include "spreadsheet/formula/FormulaRecord.h"
#include "spreadsheet/formula/FormulaTextWriter.h"
#include "spreadsheet/formula/NameRecord.h"
#include "spreadsheet/formula/SharedFormulas.h"
#include "spreadsheet/model/CellList.h"
#include "spreadsheet/model/ExternNameRecord.h"
#include "spreadsheet/model/SupBookRecord.h"

namespace moravex {
namespace {

using testing::TFormulaTestWorkbook;
using testing::fixture_detail::Hex;
using testing::fixture_detail::Parse;

constexpr int32_t kFormulaId = 0x0006;
constexpr int32_t kSharedFormulaId = 0x04BC;
constexpr int32_t kArrayId = 0x0221;
constexpr int32_t kContinueId = 0x003C;

const char* const kWriters[] = {"libreoffice", "gnumeric", "xlwt"};

// One NAME, FORMULA, SHRFMLA or ARRAY line; Row and Col are the first cell of a range.
struct TStoredFormula {
  int32_t Id = 0;
  int32_t Sheet = -1, Row = -1, Col = -1;
  int32_t Index = 0, Scope = -1;  // NAME: 1-based position and scope sheet
  std::string Name;               // NAME
  int32_t Start = 0, Length = 0;  // the token bytes in Body
  TBytes Body;
  std::string Xlrd[2];  // A1 and R1C1; "-": xlrd made no text
};

struct TFormulaFixture {
  std::vector<std::string> Sheets;
  std::vector<std::pair<int32_t, TBytes>> Records;  // SUPBOOK, EXTERNNAME, EXTERNSHEET, CONTINUE
  std::vector<TStoredFormula> Names;
  std::vector<TStoredFormula> SheetRecords;  // FORMULA, SHRFMLA, ARRAY in file order
};

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string s; std::getline(in, s, '\t');) out.push_back(s);
  return out;
}

TFormulaFixture LoadFixture(const std::string& writer) {
  std::ifstream in(std::string(MORAVEX_FIXTURES) + "/formula/" + writer + ".formulas.txt");
  EXPECT_TRUE(in) << writer;
  TFormulaFixture out;
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = Fields(line);
    const std::string& tag = f[0];
    if (tag == "SHEET" && f.size() == 3) {
      out.Sheets.push_back(f[2]);
    } else if (tag == "RECORD" && f.size() == 3) {
      out.Records.emplace_back(Parse<int32_t>(f[1], 16), Hex(f[2]));
    } else if (tag == "NAME" && f.size() == 9) {
      TStoredFormula n;
      n.Id = TNameRecord::NameRecordId;
      n.Index = Parse<int32_t>(f[1]);
      n.Scope = Parse<int32_t>(f[2]);
      n.Name = f[3];
      n.Start = Parse<int32_t>(f[4]);
      n.Length = Parse<int32_t>(f[5]);
      n.Body = Hex(f[6]);
      n.Xlrd[0] = f[7];
      n.Xlrd[1] = f[8];
      out.Names.push_back(std::move(n));
    } else if (tag == "FORMULA" && f.size() == 9) {
      out.SheetRecords.push_back({kFormulaId, Parse<int32_t>(f[1]), Parse<int32_t>(f[2]), Parse<int32_t>(f[3]), 0, -1,
                                  "", Parse<int32_t>(f[4]), Parse<int32_t>(f[5]), Hex(f[6]), {f[7], f[8]}});
    } else if ((tag == "SHRFMLA" || tag == "ARRAY") && f.size() == 9) {
      out.SheetRecords.push_back({tag == "ARRAY" ? kArrayId : kSharedFormulaId, Parse<int32_t>(f[1]),
                                  Parse<int32_t>(f[2]), Parse<int32_t>(f[4]), 0, -1, "", Parse<int32_t>(f[6]),
                                  Parse<int32_t>(f[7]), Hex(f[8]), {"-", "-"}});
    } else {
      ADD_FAILURE() << writer << ": bad line: " << line;
    }
  }
  return out;
}

// A workbook holding the fixture's sheets, external references and defined names, loaded as
// a file reader loads them (names decoded in file order).
void LoadGlobals(TFormulaTestWorkbook& wb, const TFormulaFixture& fixture) {
  for (const std::string& sheet : fixture.Sheets) wb.AddSheet(U(sheet));
  for (const auto& [id, body] : fixture.Records) {
    ASSERT_NE(id, kContinueId) << "these small files keep their references in one record";
    if (id == TSupBookRecord::RecordId) {
      wb.LoadSupBook(body);
    } else if (id == TExternNameRecord::RecordId) {
      wb.References().AddExternName(std::make_unique<TExternNameRecord>(id, body));
    } else {
      wb.References().AddExternRef(TExternSheetRecord(id, body));
    }
  }
  for (const TStoredFormula& name : fixture.Names) {
    const int32_t position =
        wb.Names().AddName(TNameRecord::CreateFromBiff8(wb.Workbook(), TNameRecord::NameRecordId, name.Body));
    EXPECT_EQ(position, name.Index - 1) << name.Name;
    // A built-in name keeps its one-character code; xlrd gives the name the code stands for.
    const TNameRecord& loaded = wb.Name(position);
    const bool builtIn = (loaded.OptionFlags() & 0x0020) != 0;
    EXPECT_EQ(Utf16ToUtf8(builtIn ? TNameRecord::BuiltInName(loaded.Get_Name()) : loaded.Get_Name()), name.Name);
    EXPECT_EQ(loaded.SheetIndex(), name.Scope) << name.Name;
  }
}

using TRules = std::vector<std::pair<std::regex, const char*>>;

// The text with every rule applied outside string constants.
std::string OutsideStrings(const std::string& text, const TRules& rules) {
  std::string out;
  size_t from = 0;
  bool inString = false;
  while (from <= text.size()) {
    const size_t quote = std::min(text.find('"', from), text.size());
    std::string part = text.substr(from, quote - from);
    if (!inString)
      for (const auto& [pattern, replacement] : rules) part = std::regex_replace(part, pattern, replacement);
    out += part;
    if (quote < text.size()) out += '"';
    inString = !inString;
    from = quote + 1;
  }
  return out;
}

// xlrd writes absolute references after a sheet prefix in A1 style even when asked for
// R1C1: $B$3 becomes R3C2 (no formula here holds such text inside a string constant).
std::string AbsoluteSheetRefsAsR1C1(const std::string& text) {
  static const std::regex kAbsolute(R"(([!:])(\$[A-Z]+\$[0-9]+))");
  std::string out;
  auto last = text.cbegin();
  for (std::sregex_iterator it(text.begin(), text.end(), kAbsolute), end; it != end; ++it) {
    const std::smatch& m = *it;
    const TCellAddress a = TCellAddress::Create(U(m[2].str()));
    out.append(last, m[0].first).append(m[1].str());
    out += "R" + std::to_string(a.Row()) + "C" + std::to_string(a.Col());
    last = m[0].second;
  }
  return out.append(last, text.cend());
}

// What this program writes where xlrd writes text: "=" and xlrd's text with its habits undone.
// style: 0 A1, 1 R1C1.
std::string ExpectedFromXlrd(const std::string& xlrd, int32_t style) {
  static const TRules kRules = {
      // A function newer than the format is stored as a call of function 255 whose first
      // argument is its "_xlfn." name; xlrd shows that call, the decoder the function.
      {std::regex(R"(CALL_ADDIN\(_xlfn\.([A-Z][A-Z0-9.]*),)"), "$1("},
      {std::regex(R"(CALL_ADDIN\(_xlfn\.([A-Z][A-Z0-9.]*)\))"), "$1()"},
      // xlrd reads every number as a float and prints 2 as 2.0.
      {std::regex(R"((\d)\.0(?![0-9]))"), "$1"},
      // xlrd quotes each sheet of a range of sheets; the prefix is quoted as one ('A:B C'!).
      {std::regex(R"(([A-Za-z_][A-Za-z0-9_.]*):'((?:[^']|'')*)'!)"), "'$1:$2'!"},
  };
  static const TRules kA1Rules = {
      // xlrd writes a relative 3-D reference to one cell as a range of that cell...
      {std::regex(R"(!(\$?[A-Z]+\$?[0-9]+):\1(?![0-9]))"), "!$1"},
      // ... and a whole column as rows 1 to 65536 of the old sheet size.
      {std::regex(R"((\$?[A-Z]+)\$1:(\$?[A-Z]+)\$65536)"), "$1:$2"},
  };
  static const TRules kR1C1Rules = {  // the same two habits in R1C1 style
      {std::regex(R"(!(R(?:\[-?[0-9]+\]|[0-9]+)?C(?:\[-?[0-9]+\]|[0-9]+)?):\1(?![0-9\[]))"), "!$1"},
      {std::regex(R"(R1(C(?:\[-?[0-9]+\]|[0-9]+)?):R65536\1(?![0-9\[]))"), "$1"},
  };
  // xlrd writes error constants as string constants, and an add-in function's name, called
  // through an external name, as a string constant too.
  static const TRules kQuoted = {
      {std::regex(R"x("(#NULL!|#DIV/0!|#VALUE!|#REF!|#NAME\?|#NUM!|#N/A)")x"), "$1"},
      {std::regex(R"x(CALL_ADDIN\("([A-Z][A-Z0-9.]*)",)x"), "$1("},
  };
  std::string text = xlrd;
  for (const auto& [pattern, replacement] : kQuoted) text = std::regex_replace(text, pattern, replacement);
  text = OutsideStrings(OutsideStrings(text, kRules), style == 0 ? kA1Rules : kR1C1Rules);
  return "=" + (style == 0 ? text : AbsoluteSheetRefsAsR1C1(text));
}

// Where xlrd has no text or a wrong one: the expected text by hand (R1C1: null when the same
// as A1). Where: "<sheet>!<cell>" for a cell, "name <name>" for a defined name.
struct TXlrdGap {
  const char* Writer;
  const char* Where;
  const char* Expected;
  const char* ExpectedR1C1;
  const char* Why;
};

const TXlrdGap kXlrdGaps[] = {
    {"libreoffice", "Main!E13", "=1-(2-3)", nullptr,
     "xlrd ignores stored parentheses and drops these, changing the formula"},
    {"gnumeric", "Main!E13", "=1-(2-3)", nullptr, "as above"},
    {"gnumeric", "Main!E10", "=(-2)^2", nullptr,
     "gnumeric stores the constant -2 and parentheses; xlrd ignores stored parentheses"},
    {"gnumeric", "Main!E11", "=(2^3)^2", nullptr, "as above"},
    {"libreoffice", "Main!E20", "=SUM(#REF!)", nullptr,
     "LibreOffice stores the whole row 2:2 as an area error token; xlrd writes an error operand as ?"},
    {"libreoffice", "Main!E22", "=SUM('My Sheet'!B2:C3)", "=SUM('My Sheet'!R[-20]C[-3]:R[-19]C[-2])",
     "xlrd fails on a relative 3-D area (it passes no base cell)"},
    {"gnumeric", "Main!E22", "=SUM('My Sheet'!B2:C3)", "=SUM('My Sheet'!R[-20]C[-3]:R[-19]C[-2])", "as above"},
    {"xlwt", "Main!E13", "=SUM('My Sheet'!B2:C3)", "=SUM('My Sheet'!R[-11]C[-3]:R[-10]C[-2])", "as above"},
    {"libreoffice", "Main!E23", "=SUM('Data:My Sheet'!A1:A1)", "=SUM('Data:My Sheet'!R[-22]C[-4]:R[-22]C[-4])",
     "as above (LibreOffice stores an area of one cell)"},
    {"libreoffice", "Main!E27", "=Local+1", nullptr, "xlrd prefixes a sheet's own name with the sheet even on that sheet"},
    {"gnumeric", "Main!E27", "=Local+1", nullptr, "as above"},
    {"libreoffice", "Main!E34", "=SUM({1,2;3,4})", nullptr, "xlrd does not decode array constants"},
    {"gnumeric", "Main!E34", "=SUM({1,2;3,4})", nullptr, "as above"},
    {"gnumeric", "name _xlfn.SUMIFS", "", nullptr, "an empty name formula: xlrd writes ?, the program no text"},
    {"gnumeric", "name _xlfn.COUNTIFS", "", nullptr, "as above"},
    {"gnumeric", "name _xlfn.IFERROR", "", nullptr, "as above"},
};

std::string CellWhere(const TFormulaFixture& fixture, int32_t sheet, int32_t row, int32_t col) {
  return fixture.Sheets[sheet] + "!" + Utf16ToUtf8(TCellAddress::Create(row + 1, col + 1).CellRef());
}

// The expected text in a style, or false when there is none (xlrd made none and no gap is
// listed). used collects the gaps that served.
bool Expected(const std::string& writer, const std::string& where, const TStoredFormula& f, int32_t style,
              std::string& expected, std::set<const TXlrdGap*>& used) {
  for (const TXlrdGap& gap : kXlrdGaps)
    if (writer == gap.Writer && where == gap.Where) {
      expected = style == 1 && gap.ExpectedR1C1 != nullptr ? gap.ExpectedR1C1 : gap.Expected;
      used.insert(&gap);
      return true;
    }
  const std::string& xlrd = f.Xlrd[style];
  if (xlrd == "-" || xlrd == "?") return false;
  expected = ExpectedFromXlrd(xlrd, style);
  return true;
}

// The master cell a FORMULA's tokens point at when they are one tExp token.
bool ExpMaster(const TStoredFormula& f, int32_t& row, int32_t& col) {
  if (f.Length != 5 || f.Body.size() < static_cast<size_t>(f.Start + 5) || f.Body[f.Start] != 0x01) return false;
  row = f.Body[f.Start + 1] | f.Body[f.Start + 2] << 8;
  col = f.Body[f.Start + 3] | f.Body[f.Start + 4] << 8;
  return true;
}

const char* const kStyles[] = {"A1", "R1C1"};

class RealFormulaBytesTest : public ::testing::TestWithParam<const char*> {};

// Cell formulas that stand alone and the defined names: the decoder's tokens written as text,
// in both reference styles.
TEST_P(RealFormulaBytesTest, StoredFormulasReadAsTheIndependentReaderReadsThem) {
  const std::string writer = GetParam();
  const TFormulaFixture fixture = LoadFixture(writer);
  TFormulaTestWorkbook wb({});
  LoadGlobals(wb, fixture);
  std::set<const TXlrdGap*> used;
  for (int32_t style : {0, 1}) {
    wb.Settings().FormulaReferenceStyle = style;
    const std::string context = writer + " (" + kStyles[style] + "): ";
    for (const TStoredFormula& name : fixture.Names) {
      std::string expected;
      if (!Expected(writer, "name " + name.Name, name, style, expected, used)) {
        ADD_FAILURE() << context << "no expected text for name " << name.Name;
        continue;
      }
      // As seen from cell F6, like the extract (a relative reference needs a cell).
      const u16 text =
          TFormulaConvertInternalToText::AsString(wb.Name(name.Index - 1).Tokens(), 5, 5, nullptr, wb.Workbook());
      EXPECT_EQ(Utf16ToUtf8(text), expected) << context << "name " << name.Name;
    }
    for (const TStoredFormula& f : fixture.SheetRecords) {
      int32_t masterRow = 0, masterCol = 0;
      if (f.Id != kFormulaId || ExpMaster(f, masterRow, masterCol)) continue;
      const std::string where = CellWhere(fixture, f.Sheet, f.Row, f.Col);
      std::string expected;
      if (!Expected(writer, where, f, style, expected, used)) {
        ADD_FAILURE() << context << "no expected text for " << where;
        continue;
      }
      const TBiff8DecodeResult decoded =
          TTokenManipulator::CreateFromBiff8(wb.Workbook(), f.Row, f.Col, f.Body, f.Start, f.Length, false);
      const u16 text = TFormulaConvertInternalToText::AsString(*decoded.Tokens, f.Row, f.Col, nullptr, wb.Workbook());
      EXPECT_EQ(Utf16ToUtf8(text), expected) << context << where;
    }
  }
  // A gap that no longer serves means the files changed: look at the list again.
  for (const TXlrdGap& gap : kXlrdGaps)
    EXPECT_TRUE(writer != gap.Writer || used.count(&gap)) << writer << ": unused gap " << gap.Where;
}

// The decoder sizes a formula's block from its token bytes before it makes the tokens. For
// every stored formula of the three writers (jumps, memory tokens, texts, names, areas and
// calls among them), the room asked for holds every owned token, and the tokens are the same
// as those of a list in its own block.
TEST_P(RealFormulaBytesTest, EveryOwnedTokenIsMadeInTheRoomItsSizingAsked) {
  const std::string writer = GetParam();
  const TFormulaFixture fixture = LoadFixture(writer);
  TFormulaTestWorkbook wb({});
  LoadGlobals(wb, fixture);
  struct TRoom {
    std::unique_ptr<std::byte, void (*)(std::byte*)> Memory{nullptr, [](std::byte* p) { ::operator delete(p); }};
    size_t Bytes = 0;
    static void* Lend(size_t bytes, void* context) {
      auto* room = static_cast<TRoom*>(context);
      EXPECT_EQ(room->Memory, nullptr) << "asked twice";
      room->Memory.reset(static_cast<std::byte*>(::operator new(bytes)));
      room->Bytes = bytes;
      return room->Memory.get();
    }
  };
  std::vector<TStoredFormula> all = fixture.Names;
  all.insert(all.end(), fixture.SheetRecords.begin(), fixture.SheetRecords.end());
  int32_t owned = 0;
  for (const TStoredFormula& f : all) {
    const std::string where = writer + " " + (f.Name.empty() ? CellWhere(fixture, f.Sheet, f.Row, f.Col) : f.Name);
    const bool relative3d = f.Id != kFormulaId;
    TRoom room;  // declared first: the list in it goes before it
    const TBiff8DecodedTokens inRoom = TFormulaConvertBiff8ToInternal::Decode(
        wb.Workbook(), f.Row, f.Col, f.Body, f.Start, f.Length, relative3d, false, &TRoom::Lend, &room);
    const TBiff8DecodeResult ownBlock = TFormulaConvertBiff8ToInternal::ParseRPN(
        wb.Workbook(), f.Row, f.Col, f.Body, f.Start, f.Length, relative3d, false);
    EXPECT_TRUE(inRoom.Tokens.SameTokens(ownBlock.Tokens.get())) << where;
    EXPECT_EQ(inRoom.ExtraDataEnd, ownBlock.ExtraDataEnd) << where;
    for (int32_t i = 0; i < inRoom.Tokens.Count(); ++i) {
      const TBaseParsedToken* token = inRoom.Tokens.GetToken(i);
      if (token->IsStatic()) continue;
      ++owned;
      const auto* at = reinterpret_cast<const std::byte*>(token);
      EXPECT_TRUE(at >= room.Memory.get() && at < room.Memory.get() + room.Bytes) << where << " token " << i;
    }
  }
  EXPECT_GT(owned, 20) << writer;  // the check had tokens to look at
}

// Cells of shared blocks and array formulas, loaded as a file reader loads a sheet: each
// cell's value carries its own text, in both reference styles.
TEST_P(RealFormulaBytesTest, SharedAndArrayCellsShowTheirOwnReferences) {
  const std::string writer = GetParam();
  const TFormulaFixture fixture = LoadFixture(writer);
  TFormulaTestWorkbook wb({});
  LoadGlobals(wb, fixture);
  std::vector<std::unique_ptr<TCellList>> sheets;
  std::vector<std::unique_ptr<TSheetFormulaLoader>> loaders;
  for (size_t i = 0; i < fixture.Sheets.size(); ++i) {
    sheets.push_back(std::make_unique<TCellList>(nullptr, nullptr));
    loaders.push_back(std::make_unique<TSheetFormulaLoader>(wb.Workbook(), 1));
  }
  std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t> masterKinds;  // (sheet, row, col) -> record id
  for (const TStoredFormula& f : fixture.SheetRecords) {
    TSheetFormulaLoader& loader = *loaders[f.Sheet];
    if (f.Id == kFormulaId) {
      auto record = TFormulaRecord::CreateFromBiff8(wb.Workbook(), f.Body);
      TFormulaRecord& stored = *record;
      sheets[f.Sheet]->AddRecord(f.Row, f.Col, 15, std::move(record));
      loader.FormulaRead(stored);
    } else if (f.Id == kSharedFormulaId) {
      loader.SharedFormulaRead(f.Body);
      masterKinds[{f.Sheet, f.Row, f.Col}] = f.Id;
    } else {
      loader.ArrayRead(kArrayId, f.Body);
      masterKinds[{f.Sheet, f.Row, f.Col}] = f.Id;
    }
  }
  int32_t sharedCells = 0, arrayCells = 0;
  std::set<const TXlrdGap*> used;
  for (int32_t style : {0, 1}) {
    wb.Settings().FormulaReferenceStyle = style;
    const std::string context = writer + " (" + kStyles[style] + "): ";
    for (const TStoredFormula& f : fixture.SheetRecords) {
      int32_t masterRow = 0, masterCol = 0;
      if (f.Id != kFormulaId || !ExpMaster(f, masterRow, masterCol)) continue;
      const std::string where = CellWhere(fixture, f.Sheet, f.Row, f.Col);
      const auto master = masterKinds.find({f.Sheet, masterRow, masterCol});
      ASSERT_NE(master, masterKinds.end()) << context << where << " points at no stored master";
      std::string expected;
      if (!Expected(writer, where, f, style, expected, used)) {
        ADD_FAILURE() << context << "no expected text for " << where;
        continue;
      }
      const bool isArray = master->second == kArrayId;
      (isArray ? arrayCells : sharedCells)++;
      if (isArray) expected = "{" + expected + "}";
      TCellValue value;
      int32_t xf = -1;
      sheets[f.Sheet]->GetValue(f.Row, f.Col, -1, value, xf);
      ASSERT_TRUE(value.IsFormula()) << context << where;
      EXPECT_EQ(Utf16ToUtf8(value.AsFormula().Text), expected) << context << where;
    }
  }
  // The files must hold what this test is about: LibreOffice stores a shared block, and
  // LibreOffice and gnumeric array formulas of one cell and of a block.
  if (writer == "libreoffice") {
    EXPECT_GE(sharedCells, 8);
  }
  if (writer != "xlwt") {
    EXPECT_GE(arrayCells, 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, RealFormulaBytesTest, ::testing::ValuesIn(kWriters));

}  // namespace
}  // namespace moravex
