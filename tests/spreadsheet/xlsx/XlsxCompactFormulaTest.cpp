// Plain arithmetic formulas with a number result are kept compact in the cell store until a
// record is asked for. Every case is read twice, once with every formula kept as its full
// record (TKeepFormulaTokens) and once as a user's open reads it: the values, the formula
// list, the tokens and the outcome of edits must agree.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "XlsxSheetTestFixture.h"
#include "spreadsheet/formula/FormulaRecord.h"
#include "spreadsheet/formula/FormulaSource.h"

namespace moravex {
namespace {

using namespace xlsxtest;

const TCell& CellOf(const TSheet& sheet, int32_t row, int32_t col) {
  const TCellAndRowRecordList& entry = sheet.Cells().Cells(row);
  int32_t index = 0;
  EXPECT_TRUE(entry.Find(col, index));
  return entry.Get_Item(index);
}

// Loads sheetXml into fx, every formula a full record when keep is set.
TSheet& LoadSheet(TSheetFixture& fx, const std::string& sheetXml, bool keep) {
  std::optional<TKeepFormulaTokens> keeping;
  if (keep) keeping.emplace();
  return fx.Load(sheetXml);
}

struct TResultCase {
  const char* Name;
  std::string Cell;  // the c element of B1; A1 holds 1
  bool Compact;
  const char* Value;  // B1 as CellAt describes it, or the failure of the open
};

TEST(XlsxCompactFormula, OnlyNumberResultsStayCompactAndEveryResultReadsAsItsRecord) {
  const TResultCase cases[] = {
      {"number", "<c r=\"B1\"><f>A1*2</f><v>2</v></c>", true, "f:=A1*2|n:2"},
      {"date", "<c r=\"B1\" t=\"d\"><f>A1+1</f><v>1900-01-02</v></c>", true, "f:=A1+1|n:2"},
      {"number before its formula", "<c r=\"B1\"><v>2.5</v><f>A1*2.5</f></c>", true, "f:=A1*2.5|n:2.5"},
      {"text", "<c r=\"B1\" t=\"str\"><f>A1*2</f><v>x</v></c>", false, "f:=A1*2|s:x"},
      {"Boolean", "<c r=\"B1\" t=\"b\"><f>A1*2</f><v>1</v></c>", false, "f:=A1*2|b:TRUE"},
      {"error", "<c r=\"B1\" t=\"e\"><f>A1/0</f><v>#DIV/0!</v></c>", false, "f:=A1/0|e:7"},
      {"empty value", "<c r=\"B1\"><f>A1*2</f><v></v></c>", false, "f:=A1*2|"},
      {"no value", "<c r=\"B1\"><f>A1*2</f></c>", false, "f:=A1*2|"},
      {"second formula element wins", "<c r=\"B1\"><f>SUM(A1)</f><f>A1+3</f><v>4</v></c>", true, "f:=A1+3|n:4"},
      {"a shared string result", "<c r=\"B1\" t=\"s\"><f>A1*2</f><v>0</v></c>", false, "xls 4"},
      {"a result that is no number", "<c r=\"B1\"><f>A1*2</f><v>two</v></c>", false, "convert"},
  };
  for (const TResultCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string xml = Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c>" + c.Cell + "</row>");
    const std::string failure = Failure(xml);
    if (failure != "none") {
      EXPECT_EQ(failure, c.Value);
      continue;
    }
    TSheetFixture keptFx, compactFx;
    const TSheet& kept = LoadSheet(keptFx, xml, true);
    const TSheet& compact = LoadSheet(compactFx, xml, false);
    EXPECT_FALSE(kept.Cells().CompactFormulaOf(CellOf(kept, 0, 1)).has_value());
    EXPECT_EQ(compact.Cells().CompactFormulaOf(CellOf(compact, 0, 1)).has_value(), c.Compact);
    EXPECT_EQ(ValueAt(compact, 0, 1), c.Value);
    EXPECT_EQ(ValueAt(kept, 0, 1), c.Value);
    EXPECT_EQ(CellAt(compact, 0, 1).XF, CellAt(kept, 0, 1).XF);
  }
}

// A column repeating one formula row by row shares one stored text; texts of other shapes,
// absolute rows, long row numbers and numbers that follow no letters must read back as
// written, each for its own row.
TEST(XlsxCompactFormula, TextsReadBackForTheirOwnRows) {
  const char* texts[] = {"G1+F2", "G2+F3", "G3+F4", "$G$3+F$4*2", "A1048576-B1", "XFD9+10",
                         "G4+F5", "(A1+A2)*1.25", "G6+F7", "-B9/3+A1"};
  std::string rows;
  for (int r = 0; r < 10; ++r)
    rows += "<row r=\"" + std::to_string(r + 2) + "\"><c r=\"C" + std::to_string(r + 2) + "\"><f>" + texts[r] +
            "</f><v>" + std::to_string(r) + "</v></c></row>";
  const std::string xml = Sheet(rows);
  TSheetFixture keptFx, compactFx;
  const TSheet& kept = LoadSheet(keptFx, xml, true);
  const TSheet& compact = LoadSheet(compactFx, xml, false);
  // Checked before any value is read: reading one makes every record.
  for (int32_t r = 1; r <= 10; ++r) EXPECT_TRUE(compact.Cells().CompactFormulaOf(CellOf(compact, r, 2)).has_value());
  for (int32_t r = 1; r <= 10; ++r) {
    SCOPED_TRACE(texts[r - 1]);
    EXPECT_EQ(ValueAt(compact, r, 2), ValueAt(kept, r, 2));
    EXPECT_EQ(ValueAt(compact, r, 2), "f:=" + std::string(texts[r - 1]) + "|n:" + std::to_string(r - 1));
  }
}

// Two compact cells around one that keeps its record, on two rows.
const std::string MixedSheet =
    Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" s=\"3\"><f ca=\"1\">A1+1</f><v>2</v></c>"
          "<c r=\"C1\"><f>SUM(A1:B1)</f><v>3</v></c></row>"
          "<row r=\"2\"><c r=\"B2\"><f>B1+1</f><v>3</v></c></row>");

TEST(XlsxCompactFormula, AskingOneCellForItsRecordMakesThemAllInLoadOrder) {
  TSheetFixture keptFx, compactFx;
  const TSheet& kept = LoadSheet(keptFx, MixedSheet, true);
  const TSheet& compact = LoadSheet(compactFx, MixedSheet, false);
  ASSERT_TRUE(compact.Cells().CompactFormulaOf(CellOf(compact, 0, 1)).has_value());

  // The last compact cell is asked for its tokens: the first one has its record too.
  const auto* b2 = dynamic_cast<const TFormulaRecord*>(compact.Cells().Get_AsCell(CellOf(compact, 1, 1)));
  ASSERT_NE(b2, nullptr);
  EXPECT_FALSE(compact.Cells().CompactFormulaOf(CellOf(compact, 0, 1)).has_value());
  EXPECT_EQ(b2->Row, 1);
  EXPECT_EQ(b2->Col, 1);

  const auto& keptList = kept.Cells().FormulaCache().Items();
  const auto& compactList = compact.Cells().FormulaCache().Items();
  ASSERT_EQ(compactList.size(), 3u);
  ASSERT_EQ(keptList.size(), compactList.size());
  for (size_t i = 0; i < keptList.size(); ++i) {
    const auto& expected = dynamic_cast<const TFormulaRecord&>(*keptList[i]);
    const auto& actual = dynamic_cast<const TFormulaRecord&>(*compactList[i]);
    SCOPED_TRACE(i);
    EXPECT_EQ(actual.Row, expected.Row);
    EXPECT_EQ(actual.Col, expected.Col);
    EXPECT_EQ(actual.OptionFlags, expected.OptionFlags);
    EXPECT_EQ(actual.bx, expected.bx);
    EXPECT_EQ(Describe(actual.GetValue(&compact.Cells())), Describe(expected.GetValue(&kept.Cells())));
    EXPECT_TRUE(actual.GetData().SameTokens(&expected.GetData()));
  }
  EXPECT_EQ(CellAt(compact, 0, 1).XF, 3);
}

// An edit of the store applied to both loads, and the cells afterwards.
struct TEditCase {
  const char* Name;
  void (*Edit)(TCellList& cells);
  const char* B1;
  size_t Formulas;
};

TEST(XlsxCompactFormula, EditsOfACompactCellEndAsOnItsRecord) {
  const TEditCase cases[] = {
      {"overwritten by a number", [](TCellList& cells) { cells.AddNumber(0, 1, 0, 5); }, "n:5", 2},
      {"overwritten by a blank", [](TCellList& cells) { cells.AddRecord(TCell::CreateBlank(1, 2), 0); }, "", 2},
      {"a value merged into it becomes its result",
       [](TCellList& cells) { cells.AddRecord(0, 1, 0, std::make_unique<TNumberRecord>(7), true); }, "f:=A1+1|n:7",
       3},
      {"its format changed", [](TCellList& cells) { cells.SetFormat(0, 1, 5); }, "f:=A1+1|n:2", 3},
      {"the store cleared", [](TCellList& cells) { cells.Clear(); }, "", 0},
  };
  for (const TEditCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSheetFixture keptFx, compactFx;
    TSheet& kept = LoadSheet(keptFx, MixedSheet, true);
    TSheet& compact = LoadSheet(compactFx, MixedSheet, false);
    c.Edit(kept.Cells());
    c.Edit(compact.Cells());
    EXPECT_EQ(ValueAt(compact, 0, 1), c.B1);
    EXPECT_EQ(ValueAt(kept, 0, 1), c.B1);
    EXPECT_EQ(CellAt(compact, 0, 1).XF, CellAt(kept, 0, 1).XF);
    EXPECT_EQ(compact.Cells().FormulaCache().Items().size(), c.Formulas);
    EXPECT_EQ(kept.Cells().FormulaCache().Items().size(), c.Formulas);
  }
}

// Cells that repeat one formula row by row share its stored form only where their flags
// agree too: each keeps its own "calculate always" flag.
TEST(XlsxCompactFormula, EqualFormsWithOtherFlagsKeepTheirOwn) {
  const std::string sheet =
      Sheet("<row r=\"1\"><c r=\"B1\"><f ca=\"1\">A1+1</f><v>1</v></c></row>"
            "<row r=\"2\"><c r=\"B2\"><f>A2+1</f><v>1</v></c></row>"
            "<row r=\"3\"><c r=\"B3\"><f ca=\"1\">A3+1</f><v>1</v></c></row>");
  TSheetFixture keptFx, compactFx;
  const TSheet& kept = LoadSheet(keptFx, sheet, true);
  const TSheet& compact = LoadSheet(compactFx, sheet, false);
  for (int32_t r = 0; r < 3; ++r) ASSERT_TRUE(compact.Cells().CompactFormulaOf(CellOf(compact, r, 1)).has_value());
  for (int32_t r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    const auto* expected = dynamic_cast<const TFormulaRecord*>(kept.Cells().Get_AsCell(CellOf(kept, r, 1)));
    const auto* actual = dynamic_cast<const TFormulaRecord*>(compact.Cells().Get_AsCell(CellOf(compact, r, 1)));
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(actual, nullptr);
    EXPECT_EQ(actual->OptionFlags, expected->OptionFlags);
    EXPECT_EQ(ValueAt(compact, r, 1), ValueAt(kept, r, 1));
  }
}

// The formula list as (row, column) pairs, in its order.
std::vector<std::pair<int32_t, int32_t>> ListPlaces(const TSheet& sheet) {
  std::vector<std::pair<int32_t, int32_t>> places;
  for (const TCellRecord* record : sheet.Cells().FormulaCache().Items()) {
    const auto& formula = dynamic_cast<const TFormulaRecord&>(*record);
    places.emplace_back(formula.Row, formula.Col);
  }
  return places;
}

// Compact cells take no place in the formula list until their records are made, and then
// take the places they arrived at, around formulas that kept their records and whatever
// left the list meanwhile.
TEST(XlsxCompactFormula, RecordsMadeLaterTakeTheirPlacesInTheFormulaList) {
  const std::string sheet =
      Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f>A1+1</f><v>2</v></c>"
            "<c r=\"C1\"><f>SUM(A1:B1)</f><v>3</v></c><c r=\"D1\"><f>A1+3</f><v>4</v></c></row>"
            "<row r=\"2\"><c r=\"B2\"><f>B1+1</f><v>3</v></c><c r=\"C2\"><f>SUM(B1:B2)</f><v>5</v></c>"
            "<c r=\"D2\"><f>D1+1</f><v>5</v></c></row>");
  const struct {
    const char* Name;
    void (*Edit)(TCellList& cells);
  } cases[] = {
      {"no edit", [](TCellList&) {}},
      {"a kept formula between compact cells overwritten", [](TCellList& cells) { cells.AddNumber(0, 2, 0, 9); }},
      {"a compact cell overwritten", [](TCellList& cells) { cells.AddNumber(0, 3, 0, 9); }},
      {"both, the first row's last cell first",
       [](TCellList& cells) {
         cells.AddRecord(TCell::CreateBlank(3, 0), 0);
         cells.AddNumber(1, 2, 0, 9);
         cells.AddNumber(0, 1, 0, 9);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSheetFixture keptFx, compactFx;
    TSheet& kept = LoadSheet(keptFx, sheet, true);
    TSheet& compact = LoadSheet(compactFx, sheet, false);
    ASSERT_TRUE(compact.Cells().CompactFormulaOf(CellOf(compact, 1, 3)).has_value());
    c.Edit(kept.Cells());
    c.Edit(compact.Cells());
    ASSERT_TRUE(compact.Cells().CompactFormulaOf(CellOf(compact, 1, 3)).has_value());
    EXPECT_EQ(ListPlaces(compact), ListPlaces(kept));
    // Once made, the list changes as any other: a made record leaves it when overwritten.
    compact.Cells().AddNumber(1, 1, 0, 9);
    kept.Cells().AddNumber(1, 1, 0, 9);
    EXPECT_EQ(ListPlaces(compact), ListPlaces(kept));
  }
}

}  // namespace
}  // namespace moravex
