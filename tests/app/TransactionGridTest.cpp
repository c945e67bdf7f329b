/*
 * Checks the grid that shows parsed transactions: the order of its 31 titles and their ids, the
 * title-to-attribute table, and the cell texts under US and German settings and each "Show Dates
 * as" choice. It also checks the Qt table model fed from a transaction list. GridTest starts every
 * test with the US settings record and a fixed clock, and a test may switch to German through Use.
 * Transactions live in List and are reached by reference through Add. TearDown empties List before
 * it drops the settings scope, the clock and the program state. The model tests bind a
 * TTransactionGridModel to List and follow its row count through BeginUpdate/EndUpdate, ViewUpdate
 * and SetTransactions.
 */
#include "app/TransactionGridModel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QPixmap>
#include <QTableView>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProgramState.h"
#include "QtTestApp.h"
#include "TestSettings.h"
#include "app/ParsedTransactionColumnNames.h"
#include "app/ParsedTransactionView.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "statement/DateHelper.h"
#include "statement/ParsedTransaction.h"

namespace moravex {
namespace {

// Built during static initialization, so the Qt environment is set up before any test makes a
// model or a QTableView.
const auto* const gQt = testing::AddQtEnvironment();

// Picks the settings record that Use installs: UsSettings or GermanSettings.
enum class TLocale { Us, German };

// Installs a settings record and a fixed clock; the accounts made by a test leave the
// registry with it.
class GridTest : public ::testing::Test {
 protected:
  // Every test begins with US separators; a test that needs German calls Use itself.
  void SetUp() override { Use(TLocale::Us); }
  void TearDown() override {
    // List is emptied first, so no transaction outlives the settings scope or the accounts that
    // ResetProgramState drops.
    List.clear();
    Scope.reset();
    SetFixedClock(std::nullopt);
    testing::ResetProgramState();
  }

  void Use(TLocale l) {
    // The old scope ends before the new one is made, so two settings scopes never live at once.
    Scope.reset();
    Scope = std::make_unique<TFormatSettingsScope>(l == TLocale::Us ? testing::UsSettings()
                                                                    : testing::GermanSettings());
    // EncodeDate counts days, so adding 0.5 sets the fixed time to noon on 2024-06-15.
    SetFixedClock(TFixedClock{EncodeDate(2024, 6, 15) + 0.5, 0});
    // Runs after the settings and clock change, so the date helper starts over under them.
    TDateHelper::Reset();
  }

  // The reference stays good across later Add calls because the list holds pointers and the
  // transactions themselves never move.
  TParsedTransaction& Add(TParsedAccount* account = nullptr) {
    List.push_back(std::make_unique<TParsedTransaction>(account));
    return *List.back();
  }

  // Turns the kind into its grid position with ColumnId. It passes an empty date format, so cells
  // use the view formatting rather than the plain numbers a given format asks for.
  static u16 Grid(TColumnKind kind, const TParsedTransaction& t, u16v showDates = DefaultShowDates) {
    return GetTransactionValue(TParsedTransactionView::ColumnId(kind), t, u16v(), showDates);
  }

  std::unique_ptr<TFormatSettingsScope> Scope;
  TParsedTransactionList List;
};

// ---------------------------------------------------------------------------------------
// Titles and ids

TEST_F(GridTest, HeaderListsTheGridTitlesOnceAndGivesTheirIds) {
  // 31 titles: 15 fixed columns, then 8 pairs of split amount and split category.
  const std::vector<u16> expected = {
      u"Row #", u"Date", u"Amount", u"Deposit", u"Withdrawal", u"Name (Payee/r)", u"Memo",
      u"Doc/Check #", u"Unique Trans. ID", u"Currency", u"Bank ID", u"DEBIT/CREDIT",
      u"Account Type", u"Account #", u"Balance", u"Split 1", u"Split Category 1", u"Split 2",
      u"Split Category 2", u"Split 3", u"Split Category 3", u"Split 4", u"Split Category 4",
      u"Split 5", u"Split Category 5", u"Split 6", u"Split Category 6", u"Split 7",
      u"Split Category 7", u"Split 8", u"Split Category 8"};
  const TStringList& header = TParsedTransactionView::Header();
  EXPECT_EQ(header.Items(), expected);
  // Header returns the same list object on every call, not a fresh copy.
  EXPECT_EQ(&header, &TParsedTransactionView::Header());

  // Round trip: each position gives a kind whose title sits at that position and whose ColumnId is
  // that position again.
  for (int id = 0; id < header.Count(); ++id) {
    const std::optional<TColumnKind> kind = TParsedTransactionView::ColumnKindAt(id);
    ASSERT_TRUE(kind.has_value()) << id;
    EXPECT_EQ(ColumnTitle(*kind), header[id]);
    EXPECT_EQ(TParsedTransactionView::ColumnId(*kind), id);
  }
  // Kinds outside the grid keep the "not in view" id, and no position maps back to them.
  EXPECT_EQ(TParsedTransactionView::ColumnId(TColumnKind::EntryNo), ColumnNotInView);
  EXPECT_EQ(TParsedTransactionView::ColumnId(TColumnKind::Notes), ColumnNotInView);
  EXPECT_FALSE(TParsedTransactionView::ColumnKindAt(-1));
  // Positions run from 0 to 30, so 31 is one past the end.
  EXPECT_FALSE(TParsedTransactionView::ColumnKindAt(31));
  EXPECT_FALSE(TParsedTransactionView::ColumnKindAt(ColumnNotInView));
}

TEST_F(GridTest, AttributesComeFromTheTitleTableAndUnknownTitlesKeepTheRecord) {
  struct Case {
    u16 title;
    bool numeric;
    int width;
  };
  const Case cases[] = {
      {u"Row #", true, 5},           {u"Memo", false, 12},     {u"Doc/Check #", false, 4},
      {u"Quantity of Shares", true, 10}, {u"Rate", true, 6},   {u"Security Name", false, 4},
      {u"Address2", false, 10},      {u"Account #", false, 12}, {u"Split 8", true, 10},
  };
  for (const Case& c : cases) {
    // The starting values are the opposite of the expected ones, so a match shows the lookup
    // really wrote both fields.
    TParsedColumnAttributes a = ParsedColumnAttributes(!c.numeric, 99);
    EXPECT_TRUE(GetParsedColumnAttributes(c.title, a)) << Utf16ToUtf8(c.title);
    EXPECT_EQ(a.Numeric, c.numeric) << Utf16ToUtf8(c.title);
    EXPECT_EQ(a.Width, c.width) << Utf16ToUtf8(c.title);
  }
  // "Deposit" and "Split Category 1" are grid titles, yet they are not in the table. "memo" fails
  // where "Memo" matches, so the lookup is case-sensitive.
  for (u16v title : {u16v(u"Deposit"), u16v(u"Split Category 1"), u16v(u"memo"), u16v(u"")}) {
    TParsedColumnAttributes a = ParsedColumnAttributes(true, 42);
    EXPECT_FALSE(GetParsedColumnAttributes(title, a));
    EXPECT_TRUE(a.Numeric);
    EXPECT_EQ(a.Width, 42);
  }
}

// ---------------------------------------------------------------------------------------
// Cell texts

TEST_F(GridTest, AmountsFollowTheLocaleSeparators) {
  struct Case {
    TLocale locale;
    double in, out, balance;
    const char16_t* amount;
    const char16_t* deposit;
    const char16_t* withdrawal;
    const char16_t* balanceText;
  };
  // Worked numbers: 1234567.891 groups as 1,234,567.89, and -20.005 shows as -20.01. With both
  // sides filled, 10 - 2.25 gives 7.75. A balance of -0.001 shows 0.00 with no minus sign.
  const Case cases[] = {
      {TLocale::Us, 12.5, 0, 0, u"12.50", u"12.50", u"", u"0.00"},
      {TLocale::German, 12.5, 0, 0, u"12,50", u"12,50", u"", u"0,00"},
      {TLocale::Us, 1234.5, 0, 1234567.891, u"1,234.50", u"1,234.50", u"", u"1,234,567.89"},
      {TLocale::German, 1234.5, 0, 1234567.891, u"1.234,50", u"1.234,50", u"", u"1.234.567,89"},
      {TLocale::Us, 0, 1234.5, -20.005, u"-1,234.50", u"", u"1,234.50", u"-20.01"},
      {TLocale::German, 0, 1234.5, -20.005, u"-1.234,50", u"", u"1.234,50", u"-20,01"},
      // Both sides filled: the signed amount is in minus out.
      {TLocale::Us, 10, 2.25, -0.001, u"7.75", u"10.00", u"2.25", u"0.00"},
  };
  for (const Case& c : cases) {
    // Settings switch inside the loop. Earlier transactions stay in List, but each case reads only
    // its own.
    Use(c.locale);
    TParsedTransaction& t = Add();
    t.SetAmountIn(c.in);
    t.SetAmountOut(c.out);
    t.SetBalance(c.balance);
    const std::string where = Utf16ToUtf8(c.amount);
    EXPECT_EQ(Grid(TColumnKind::Amount, t), c.amount) << where;
    EXPECT_EQ(Grid(TColumnKind::Deposit, t), c.deposit) << where;
    EXPECT_EQ(Grid(TColumnKind::Withdrawal, t), c.withdrawal) << where;
    EXPECT_EQ(Grid(TColumnKind::Balance, t), c.balanceText) << where;
  }
}

TEST_F(GridTest, DatesFollowTheShowDatesChoiceWhateverTheLocaleSeparator) {
  struct Case {
    const char16_t* showDates;
    const char16_t* text;
  };
  const Case cases[] = {
      {u"MM/DD/YYYY", u"03/07/2024"}, {u"DD/MM/YYYY", u"07/03/2024"},
      {u"YYYY-MM-DD", u"2024-03-07"}, {u"DD.MM.YYYY", u"07.03.2024"},
      {u"DD-MM-YYYY", u"07-03-2024"},
      // No choice made: the first choice.
      {u"", u"03/07/2024"},
  };
  // The same date under both locales: only the chosen pattern decides the separators, never the
  // locale.
  for (TLocale locale : {TLocale::Us, TLocale::German}) {
    Use(locale);
    TParsedTransaction& t = Add();
    // The 13:00 time of day must not show in any of the texts.
    t.SetDate(EncodeDate(2024, 3, 7) + 13.0 / 24);
    for (const Case& c : cases)
      EXPECT_EQ(Grid(TColumnKind::Date, t, c.showDates), c.text) << Utf16ToUtf8(c.showDates);
  }
}

// No date was set, so both the grid Date column and the off-grid SettleDate read empty rather than
// a zero date.
TEST_F(GridTest, AnUnreadDateShowsEmpty) {
  TParsedTransaction& t = Add();
  t.SetAmountIn(1);
  EXPECT_EQ(Grid(TColumnKind::Date, t), u"");
  EXPECT_EQ(TParsedTransactionView::CellText(TColumnKind::SettleDate, t,
                                             TParsedTransactionView::ViewFormats()),
            u"");
}

TEST_F(GridTest, TextColumnsShowTheTransactionAndItsAccount) {
  // The account goes into the program registry, and ResetProgramState in TearDown takes it out
  // again.
  TParsedAccount* account = TParsedAccount::Create(u"stmt.csv");
  account->SetAccountID(u"12345");
  account->SetSubAccountID(u"9");
  account->SetBankID(u"021000021");
  account->SetAccountRawType(u"CHECKING");
  account->SetCurrency(u"CAD");
  TParsedTransaction& t = Add(account);
  t.SetRow(17);
  t.SetMemo(u"Card 1234 \u00E9t\u00E9");
  t.SetPayee(u"Caf\u00E9 Ol\u00E9");
  t.SetCheckNum(u"1005");
  t.SetReference(u"REF-77");
  t.SetTransType(u"DEBIT");
  // A transaction's own currency (EUR) wins over its account's (CAD).
  TParsedTransaction& own = Add(account);
  own.SetCurrency(u"EUR");
  // With no account, the account columns are empty, and the row number shows its default 0.
  TParsedTransaction& loose = Add();

  struct Case {
    TColumnKind kind;
    const TParsedTransaction* t;
    u16 text;
  };
  const Case cases[] = {
      {TColumnKind::RowNumber, &t, u"17"},
      {TColumnKind::Memo, &t, u"Card 1234 \u00E9t\u00E9"},
      {TColumnKind::Payee, &t, u"Caf\u00E9 Ol\u00E9"},
      {TColumnKind::CheckNumber, &t, u"1005"},
      {TColumnKind::UniqueTransId, &t, u"REF-77"},
      {TColumnKind::DebitCredit, &t, u"DEBIT"},
      {TColumnKind::Currency, &t, u"CAD"},
      {TColumnKind::Currency, &own, u"EUR"},
      {TColumnKind::BankId, &t, u"021000021"},
      {TColumnKind::AccountType, &t, u"CHECKING"},
      {TColumnKind::AccountNumber, &t, u"12345-9"},
      // Without an account the account columns are empty.
      {TColumnKind::AccountNumber, &loose, u""},
      {TColumnKind::Currency, &loose, u""},
      {TColumnKind::RowNumber, &loose, u"0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Grid(c.kind, *c.t), c.text) << Utf16ToUtf8(ColumnTitle(c.kind));
}

TEST_F(GridTest, SplitColumnsShowAllEightParts) {
  // German separators: part i holds -1000.5 * i, so part 4 is -4002, which shows as -4.002,00.
  Use(TLocale::German);
  TParsedTransaction& parent = Add();
  parent.SetAmountOut(36);
  for (int i = 1; i <= 8; ++i) {
    auto part = std::make_unique<TParsedTransaction>();
    part->SetSplitAmount(-1000.5 * i);
    part->SetRawCategory(u"Cat" + IntToStr(i));
    parent.AddSplitTransaction(std::move(part));
  }
  EXPECT_EQ(Grid(TColumnKind::Split1, parent), u"-1.000,50");
  // Each category text shows with " /" after it.
  EXPECT_EQ(Grid(TColumnKind::SplitCategory1, parent), u"Cat1 /");
  EXPECT_EQ(Grid(TColumnKind::Split4, parent), u"-4.002,00");
  EXPECT_EQ(Grid(TColumnKind::Split5, parent), u"-5.002,50");
  EXPECT_EQ(Grid(TColumnKind::SplitCategory6, parent), u"Cat6 /");
  EXPECT_EQ(Grid(TColumnKind::Split8, parent), u"-8.004,00");
  EXPECT_EQ(Grid(TColumnKind::SplitCategory8, parent), u"Cat8 /");

  // A transaction without parts: no category, a zero amount.
  TParsedTransaction& plain = Add();
  plain.SetAmountIn(3);
  EXPECT_EQ(Grid(TColumnKind::Split1, plain), u"0,00");
  EXPECT_EQ(Grid(TColumnKind::SplitCategory7, plain), u"");
}

TEST_F(GridTest, AGivenDateFormatAsksForPlainNumbers) {
  TParsedTransaction& t = Add();
  t.SetDate(EncodeDate(2023, 12, 31));
  t.SetAmountOut(1234.5);
  const u16 ymd = TDateHelper::NormalizeDateFormat(u"YYYY/MM/DD");
  auto value = [&](TColumnKind kind) {
    return GetTransactionValue(TParsedTransactionView::ColumnId(kind), t, ymd, u"DD.MM.YYYY");
  };
  // A given date format wins over the showDates argument "DD.MM.YYYY".
  EXPECT_EQ(value(TColumnKind::Date), u"2023/12/31");
  EXPECT_EQ(value(TColumnKind::Amount), u"-1234.50");
  // Plain numbers: no thousands separator. Amount keeps the minus sign, while Withdrawal shows the
  // size alone.
  EXPECT_EQ(value(TColumnKind::Withdrawal), u"1234.50");
  // Positions outside the grid name no column.
  for (int id : {-1, 31, 255, 100000}) EXPECT_EQ(GetTransactionValue(id, t, u"", u""), u"") << id;
}

TEST_F(GridTest, RowsUseTheViewOrTheOutputFormats) {
  TParsedTransaction& t = Add();
  t.SetRow(3);
  t.SetDate(EncodeDate(2024, 1, 2));
  t.SetAmountIn(1234.5);

  // With false, Row fills the 31 cells with view formats: grouped amounts and the MM/DD/YYYY date.
  TStringList row = TParsedTransactionView::Row(t, false);
  ASSERT_EQ(row.Count(), 31);
  EXPECT_EQ(row[0], u"3");
  EXPECT_EQ(row[1], u"01/02/2024");
  EXPECT_EQ(row[2], u"1,234.50");
  EXPECT_EQ(row[4], u"");

  // The output date format is shared state, so it is saved here and put back at the end.
  const u16 saved = TParsedTransactionView::OutputFormats().DateFormat;
  TParsedTransactionView::SetOutputDateFormat(TDateHelper::NormalizeDateFormat(u"DD.MM.YYYY"));
  row.Add(u"left over");
  // With true, Row rewrites the given list in output formats and drops the extra "left over"
  // entry, leaving 31 cells.
  TParsedTransactionView::Row(t, true, row);
  EXPECT_EQ(row.Count(), 31);
  EXPECT_EQ(row[1], u"02.01.2024");
  EXPECT_EQ(row[2], u"1234.50");
  // Position 3 is Deposit; after that output-format Row call it also reads as plain 1234.50.
  EXPECT_EQ(TParsedTransactionView::ColumnValue(t, 3), u"1234.50");
  TParsedTransactionView::SetOutputDateFormat(saved);
  TParsedTransactionView::SetFormats(false);
}

// Kinds that have no grid position are still rendered by CellText.
TEST_F(GridTest, ColumnsOutsideTheGridStillHaveTexts) {
  TParsedTransaction& t = Add();
  t.SetBillable(true);
  t.SetQuantity(12.5);
  t.SetCommission(1234.5);
  t.SetReference2(u"R2");
  const TCellFormats& view = TParsedTransactionView::ViewFormats();
  auto text = [&](TColumnKind k) { return TParsedTransactionView::CellText(k, t, view); };
  // Each flag answers for itself.
  EXPECT_EQ(text(TColumnKind::Billable), u"yes");
  EXPECT_EQ(text(TColumnKind::IsAdjustment), u"no");
  EXPECT_EQ(text(TColumnKind::Quantity), u"12.500000");
  // Quantity and Commission show six decimals, and Commission is grouped as well.
  EXPECT_EQ(text(TColumnKind::Commission), u"1,234.500000");
  // The Reference kind shows the text set through SetReference2.
  EXPECT_EQ(text(TColumnKind::Reference), u"R2");
  EXPECT_EQ(text(TColumnKind::FiOrg), u"");
}

// ---------------------------------------------------------------------------------------
// The grid

QString Cell(const QAbstractItemModel& m, int row, int column) {
  // Reads a cell's display text through the generic model interface, as a view would.
  return m.data(m.index(row, column), Qt::DisplayRole).toString();
}

TEST_F(GridTest, PopulateGridColumnsGivesTitlesWidthsAndAlignment) {
  TTransactionGridModel model;
  QTableView grid;
  // Binds the model to the grid and sets the titles, widths and alignment of all 31 columns.
  PopulateGridColumns(&grid, &model);
  ASSERT_EQ(grid.model(), &model);
  ASSERT_EQ(model.columnCount(), 31);

  // Width in characters and right alignment of each grid column, in order.
  struct Column {
    int chars;
    bool right;
  };
  const Column columns[31] = {
      {5, true},   {7, false},  {7, true},   {7, true},   {7, true},   {11, false},
      {12, false}, {4, false},  {8, false},  {7, false},  {6, false},  {5, false},
      {12, false}, {12, false}, {8, true},   {10, true},  {10, true},  {10, true},
      {10, true},  {10, true},  {10, true},  {10, true},  {10, true},  {10, true},
      {10, true},  {10, true},  {10, true},  {10, true},  {10, true},  {10, true},
      {10, true},
  };
  const TStringList& titles = TParsedTransactionView::Header();
  for (int c = 0; c < 31; ++c) {
    EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString().toStdU16String(), titles[c]) << c;
    // Width is 13 pixels per character: 5 characters make 65 pixels and 12 make 156.
    EXPECT_EQ(grid.columnWidth(c), 13 * columns[c].chars) << c;
    const auto h = model.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
    EXPECT_EQ(bool(h & Qt::AlignRight), columns[c].right) << c;
  }
  EXPECT_EQ(grid.columnWidth(0), 65);
  EXPECT_EQ(grid.columnWidth(6), 156);
  EXPECT_EQ(grid.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
  EXPECT_EQ(grid.verticalHeader()->defaultSectionSize(), 21);
}

TEST_F(GridTest, ModelServesCellsAndAlignsNumbersRight) {
  TParsedTransaction& t = Add();
  t.SetRow(1);
  t.SetDate(EncodeDate(2024, 3, 7));
  t.SetAmountIn(1234.5);
  t.SetMemo(u"Salary");
  TTransactionGridModel model;
  // The model reads List through a pointer, so later changes in place show once the model is told.
  model.SetTransactions(&List);
  ASSERT_EQ(model.rowCount(), 1);
  EXPECT_EQ(Cell(model, 0, 0), "1");
  EXPECT_EQ(Cell(model, 0, 1), "03/07/2024");
  EXPECT_EQ(Cell(model, 0, 2), "1,234.50");
  EXPECT_EQ(Cell(model, 0, 6), "Salary");
  auto alignment = [&](int c) {
    return model.data(model.index(0, c), Qt::TextAlignmentRole).value<Qt::Alignment>();
  };
  EXPECT_TRUE(alignment(0) & Qt::AlignRight);   // "Row #"
  EXPECT_TRUE(alignment(6) & Qt::AlignLeft);    // "Memo"
  EXPECT_FALSE(model.flags(model.index(0, 6)) & Qt::ItemIsEditable);

  // A new "Show Dates as" choice redraws the dates without a reset.
  int changed = 0, reset = 0;
  QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changed; });
  QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++reset; });
  // Only the dates change: one dataChanged signal and no reset, so the selection and scroll
  // position survive.
  model.SetOptions(TGridViewOptions{u"YYYY-MM-DD"});
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(reset, 0);
  EXPECT_EQ(Cell(model, 0, 1), "2024-03-07");

  // Transactions changed in place show after ViewUpdate.
  t.SetAmountIn(5);
  // ViewUpdate makes the model read the changed amount again.
  model.ViewUpdate();
  EXPECT_EQ(Cell(model, 0, 2), "5.00");
}

TEST_F(GridTest, EmptyingAndRefillingTheListKeepsTheGridSound) {
  TTransactionGridModel model;
  QTableView grid;
  PopulateGridColumns(&grid, &model);
  grid.resize(900, 300);
  grid.show();
  auto fill = [&](int n, double amount) {
    for (int i = 0; i < n; ++i) {
      TParsedTransaction& t = Add();
      t.SetRow(i + 1);
      t.SetAmountIn(amount);
    }
  };
  // 40 rows, scrolled to the bottom with the last row selected, so the view holds far indexes when
  // the list shrinks.
  fill(40, 1);
  model.SetTransactions(&List);
  grid.scrollToBottom();
  grid.selectRow(39);
  (void)grid.grab();  // paints, so the visible cells are asked for
  EXPECT_EQ(model.rowCount(), 40);

  // Inside the bracket the list is emptied and painted, and the model keeps its old count until
  // EndUpdate.
  model.BeginUpdate();
  List.clear();
  (void)grid.grab();
  model.EndUpdate();
  EXPECT_EQ(model.rowCount(), 0);
  (void)grid.grab();

  // Nested brackets take the rows once, at the outermost end.
  model.BeginUpdate();
  model.BeginUpdate();
  fill(3, 2);
  // The inner EndUpdate applies nothing; the new rows appear only when the outermost bracket
  // closes.
  model.EndUpdate();
  EXPECT_EQ(model.rowCount(), 0);
  model.EndUpdate();
  model.EndUpdate();  // unbalanced: ignored
  EXPECT_EQ(model.rowCount(), 3);
  EXPECT_EQ(Cell(model, 2, 0), "3");
  EXPECT_EQ(Cell(model, 2, 2), "2.00");
  (void)grid.grab();

  // A list emptied without telling the grid: the stale rows read as empty, nothing more.
  List.clear();
  // The model still counts 3 rows, but each stale cell reads as an empty QVariant instead of
  // touching a missing transaction.
  EXPECT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.data(model.index(2, 2)), QVariant());
  (void)grid.grab();
  // ViewUpdate reads the list size again: 0 here, then 5 after the refill.
  model.ViewUpdate();
  EXPECT_EQ(model.rowCount(), 0);

  fill(5, 3);
  model.ViewUpdate();
  EXPECT_EQ(model.rowCount(), 5);
  (void)grid.grab();

  // With no list, the model has zero rows and TransactionAt gives nullptr.
  model.SetTransactions(nullptr);
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.TransactionAt(0), nullptr);
  (void)grid.grab();
}

}  // namespace
}  // namespace moravex
