// Compact formula cells as the cell store keeps them (a small entry and a handle in the cell,
// beside no record): every kind of cell kept around them reads back as stored, each compact
// formula gives back its text, result and flags, and the records made on request take the
// cells' places, the formula list's order and the releases of replaced cells.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/TextUtils.h"
#include "spreadsheet/model/CellList.h"
#include "spreadsheet/model/CellValueRecords.h"

namespace moravex {
namespace {

// The record made for a compact cell: what the maker was handed, to be compared.
class TMadeFormula final : public TCellRecord {
 public:
  TMadeFormula(int& alive, u16 text, double result, bool recalc, bool bx, int32_t row, int32_t column)
      : Text(std::move(text)), Result(result), Recalc(recalc), Bx(bx), Row(row), Column(column), FAlive(alive) {
    ++FAlive;
  }
  ~TMadeFormula() override { --FAlive; }
  int32_t Get_GetId() const override { return 0x0006; }
  bool IsFormula() const override { return true; }
  TCellValue GetValue([[maybe_unused]] const ICellList* cells) const override { return TCellValue(Result); }

  u16 Text;
  double Result;
  bool Recalc, Bx;
  int32_t Row, Column;

 private:
  int& FAlive;
};

class TMaker final : public ICompactFormulaMaker {
 public:
  explicit TMaker(int& alive) : FAlive(alive) {}
  std::unique_ptr<TCellRecord> Make(const TCompactFormula& formula, int32_t row, int32_t column) const override {
    return std::make_unique<TMadeFormula>(FAlive, formula.Text(row), formula.Result(), formula.RecalcAlways(),
                                          formula.Bx(), row, column);
  }

 private:
  int& FAlive;
};

// An ordinary formula record handed in whole.
class TWholeFormula final : public TCellRecord {
 public:
  int32_t Get_GetId() const override { return 0x0006; }
  bool IsFormula() const override { return true; }
  TCellValue GetValue([[maybe_unused]] const ICellList* cells) const override { return TCellValue(-1.0); }
};

struct TCompactCase {
  int32_t Row, Column;
  const char* Text;
  double Result;
  bool Recalc, Bx;
};

// Forms that differ (so each starts at its own place among the forms), forms that repeat
// row by row (one stored form), flags apart, the longest text kept, a result needing all of
// its eight bytes.
std::vector<TCompactCase> CompactCases() {
  std::vector<TCompactCase> cases = {
      {0, 3, "=A1+B1", 1.5, false, false},
      {1, 3, "=A2+B2", 2.5, false, false},
      {2, 3, "=A3+B3", 0.1 + 0.2, true, false},
      {3, 3, "=$A$1*2", -7, false, true},
      {3, 5, "=D4-C3", 1e300, true, true},
      {4, 3, "=A5+B5", 3, false, false},
      {5, 1, "=SUM(A1:A5)/100", 123456789.125, false, false},
  };
  static const std::string longest = "=" + std::string(127, '1') + "+" + std::string(126, '2');
  cases.push_back({6, 3, longest.c_str(), 4, false, false});
  return cases;
}

// A store holding every kind of cell, compact formulas among them.
struct TStore {
  int Alive = 0;
  TCellList Cells{nullptr, nullptr};
  std::vector<TCompactCase> Compact = CompactCases();
  TWholeFormula* Whole = nullptr;

  TStore() {
    Cells.SetCompactFormulaMaker(std::make_unique<TMaker>(Alive));
    Cells.AddRecord(TCell::CreateRK(0, 7, 0x00000002u | (5u << 2)), 0);  // the integer 5
    Cells.AddNumber(0, 1, 8, 2.25);
    Cells.AddBoolErr(1, 0, 9, 1, 0);
    Cells.AddRecord(TCell::CreateBlank(2, 10), 1);
    auto whole = std::make_unique<TWholeFormula>();
    Whole = whole.get();
    Cells.AddRecord(2, 0, 11, std::move(whole));
    for (const TCompactCase& c : Compact)
      EXPECT_TRUE(Cells.AddCompactFormula(c.Row, c.Column, 20 + c.Row, c.Result, Utf8ToUtf16(c.Text), c.Recalc, c.Bx))
          << c.Text;
    // An ordinary formula after them: the formula list keeps the order the cells came in.
    Cells.AddRecord(6, 0, 12, std::make_unique<TWholeFormula>());
  }

  const TCell& At(int32_t row, int32_t column) const {
    const TCellAndRowRecordList& entry = Cells.Cells(row);
    int32_t index = 0;
    EXPECT_TRUE(entry.Find(column, index)) << row << "," << column;
    return entry.Cells[static_cast<size_t>(index)];
  }
  TCellValue Value(int32_t row, int32_t column) const {
    TCellValue value;
    int32_t xf = 0;
    Cells.GetValue(row, column, -1, value, xf);
    return value;
  }
  // The cells that are not compact formulas read as stored.
  void ExpectOtherCells() const {
    EXPECT_EQ(Value(0, 0), TCellValue(5.0));
    EXPECT_EQ(Value(0, 1), TCellValue(2.25));
    EXPECT_EQ(Value(1, 0), TCellValue(true));
    EXPECT_TRUE(At(1, 2).IsBlank());
    EXPECT_EQ(At(1, 2).Get_XF(), 10);
    EXPECT_EQ(Cells.Get_AsCell(At(2, 0)), Whole);
  }
};

TEST(CompactFormulaStore, EveryCompactCellReadsBackBesideEveryOtherKind) {
  TStore store;
  for (const TCompactCase& c : store.Compact) {
    SCOPED_TRACE(c.Text);
    const TCell& cell = store.At(c.Row, c.Column);
    EXPECT_EQ(cell.Get_XF(), 20 + c.Row);
    const std::optional<TCompactFormula> compact = store.Cells.CompactFormulaOf(cell);
    ASSERT_TRUE(compact.has_value());
    EXPECT_EQ(Utf16ToUtf8(compact->Text(c.Row)), c.Text);
    EXPECT_EQ(compact->Result(), c.Result);
    EXPECT_EQ(compact->RecalcAlways(), c.Recalc);
    EXPECT_EQ(compact->Bx(), c.Bx);
    EXPECT_NE(store.Cells.RecordAddress(cell), nullptr);
  }
  store.ExpectOtherCells();
  EXPECT_EQ(store.Alive, 0);  // nothing asked for a record yet
  // Non-formula cells are no compact formulas.
  EXPECT_FALSE(store.Cells.CompactFormulaOf(store.At(0, 1)).has_value());
  EXPECT_FALSE(store.Cells.CompactFormulaOf(store.At(2, 0)).has_value());
}

TEST(CompactFormulaStore, MadeRecordsTakeTheCellsAndTheFormulaListInArrivalOrder) {
  TStore store;
  const TCompactCase& first = store.Compact[0];
  // Asking one cell for its value makes every compact cell's record.
  EXPECT_EQ(store.Value(first.Row, first.Column), TCellValue(first.Result));
  EXPECT_EQ(store.Alive, static_cast<int>(store.Compact.size()));
  std::vector<const TCellRecord*> expected = {store.Whole};
  for (const TCompactCase& c : store.Compact) {
    SCOPED_TRACE(c.Text);
    const TCell& cell = store.At(c.Row, c.Column);
    EXPECT_FALSE(store.Cells.CompactFormulaOf(cell).has_value());
    const auto* made = dynamic_cast<const TMadeFormula*>(store.Cells.Get_AsCell(cell));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(store.Cells.RecordAddress(cell), made);
    EXPECT_EQ(Utf16ToUtf8(made->Text), c.Text);
    EXPECT_EQ(made->Result, c.Result);
    EXPECT_EQ(made->Recalc, c.Recalc);
    EXPECT_EQ(made->Bx, c.Bx);
    EXPECT_EQ(made->Row, c.Row);
    EXPECT_EQ(made->Column, c.Column);
    EXPECT_EQ(store.Value(c.Row, c.Column), TCellValue(c.Result));
    expected.push_back(made);
  }
  expected.push_back(store.Cells.Get_AsCell(store.At(6, 0)));
  const std::vector<TCellRecord*>& list = store.Cells.FormulaCache().Items();
  EXPECT_EQ(std::vector<const TCellRecord*>(list.begin(), list.end()), expected);
  store.ExpectOtherCells();
}

TEST(CompactFormulaStore, ReplacedCompactCellsFreeWhatTheyHoldAndNothingElse) {
  TStore store;
  // Before any record is made: the cell goes, the other compact cells stay.
  store.Cells.AddNumber(1, 3, 0, 9);
  EXPECT_EQ(store.Value(1, 3), TCellValue(9.0));
  EXPECT_EQ(store.Alive, 0);
  store.Cells.ExpandCompactFormulas();
  EXPECT_EQ(store.Alive, static_cast<int>(store.Compact.size()) - 1);
  // After: the made record is freed, and its slot serves the next record without touching
  // the records of the other compact cells.
  store.Cells.AddRecord(TCell::CreateRK(3, 0, 0x00000002u | (4u << 2)), 0);
  EXPECT_EQ(store.Alive, static_cast<int>(store.Compact.size()) - 2);
  store.Cells.AddNumber(3, 7, 0, 6);
  for (const TCompactCase& c : store.Compact) {
    if ((c.Row == 1 || c.Row == 0) && c.Column == 3) continue;
    SCOPED_TRACE(c.Text);
    const auto* made = dynamic_cast<const TMadeFormula*>(store.Cells.Get_AsCell(store.At(c.Row, c.Column)));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Utf16ToUtf8(made->Text), c.Text);
  }
  EXPECT_EQ(store.Value(3, 7), TCellValue(6.0));
  EXPECT_EQ(store.Value(0, 3), TCellValue(4.0));
  EXPECT_EQ(store.Cells.FormulaCache().Items().size(), store.Compact.size());  // 2 whole, 6 made
  // A compact formula added after the records were made stays compact until asked for.
  ASSERT_TRUE(store.Cells.AddCompactFormula(9, 3, 0, 8, u"=A10*2", false, false));
  const std::optional<TCompactFormula> later = store.Cells.CompactFormulaOf(store.At(9, 3));
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(later->Text(9), u"=A10*2");
  EXPECT_EQ(store.Value(9, 3), TCellValue(8.0));
  EXPECT_EQ(store.Cells.FormulaCache().Items().back(), store.Cells.Get_AsCell(store.At(9, 3)));
}

}  // namespace
}  // namespace moravex
