// The conversion road through the real main window, offscreen: files picked in the file
// dialog, rows in the grid, the mapping rows, the option changes, the QFX file saved and
// read back by a real OFX reader.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "OfxdumpRunner.h"
#include "WindowTestFixture.h"
#include "app/FiDir.h"
#include "app/MainWindow.h"
#include "app/StringConstantsUI.h"
#include "app/TransactionGridModel.h"
#include "app/UIHelper.h"
#include "platform/Encoding.h"
#include "platform/File.h"
#include "statement/OFXTestFixture.h"
#include "statement/StatementConverter.h"

namespace moravex {
namespace {

using namespace moravex::testing;

// Grid columns, as the grid's titles give them.
constexpr int kDateColumn = 1;
constexpr int kAmountColumn = 2;
constexpr int kPayeeColumn = 5;
constexpr int kMemoColumn = 6;

QString Fixture(const char* name) {
  return QString::fromStdString((fs::path(MORAVEX_FIXTURES) / "statements" / name).string());
}

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

std::string ReadBytes(const fs::path& p) { return ReadFileBytes(p); }

int Rows(TfmMain& w) { return w.grTransactions->model()->rowCount(); }

QString Cell(TfmMain& w, int row, int column) {
  QAbstractItemModel* m = w.grTransactions->model();
  return m->data(m->index(row, column)).toString();
}

QStringList Column(TfmMain& w, int column) {
  QStringList texts;
  for (int r = 0; r < Rows(w); ++r) texts << Cell(w, r, column);
  return texts;
}

QLineEdit* AccountEdit(TfmMain& w, size_t row) {
  return row < w.accountMappingLayouts.size()
             ? w.accountMappingLayouts[row]->findChild<QLineEdit*>(QStringLiteral("edAccountID"))
             : nullptr;
}

QComboBox* AccountCombo(TfmMain& w, size_t row) {
  return row < w.accountMappingLayouts.size()
             ? w.accountMappingLayouts[row]->findChild<QComboBox*>(QStringLiteral("cbAccountType"))
             : nullptr;
}

QString AccountLabel(TfmMain& w, size_t row) {
  if (row >= w.accountMappingLayouts.size()) return QString();
  QLabel* label = w.accountMappingLayouts[row]->findChild<QLabel*>();
  return label != nullptr ? label->text() : QString();
}

class MainWindowRoadTest : public TWindowTest {
 protected:
  // Starts the program with the first dialog answered by files.
  std::unique_ptr<TfmMain> StartWith(const QStringList& files) {
    Dlg.OpenAnswers.push_back(files);
    return Start();
  }

  // "Browse" with the dialog answered by files.
  void Browse(TfmMain& w, const QStringList& files) {
    Dlg.OpenAnswers.push_back(files);
    w.btBrowse->click();
  }

  // "Convert" with the save dialog answered by target; returns the file's bytes.
  std::string Convert(TfmMain& w, const fs::path& target) {
    Dlg.SaveAnswers.push_back(Q(target));
    w.btSave->click();
    // The file always gets the extension ".QFX".
    const fs::path written = fs::path(WithQFXExtension(target.u16string()));
    std::error_code ec;
    return fs::exists(written, ec) ? ReadBytes(written) : std::string();
  }

  fs::path Write(const char* name, const std::string& bytes) {
    const fs::path p = Root / name;
    WriteFile(p, bytes);
    return p;
  }

  // Deterministic references keep saved files comparable; nothing is opened after a save.
  void PlainOutput(TfmMain& w) {
    w.ckDeterministicReferences->setChecked(true);
    w.ckOpenAfterSave->setChecked(false);
  }
};

// Several text files picked together add up; a mapping change re-scans the kept lines of
// both, with the changed role.
TEST_F(MainWindowRoadTest, FilesPickedTogetherAddUpAndAMappingChangeRescansThemAll) {
  // Aligned with spaces, as some banks export ".txt" statements.
  const fs::path txt = Write("june.txt",
                             "Date        Description          Amount\n"
                             "06/03/2024  CORNER GROCERY   $-42.17\n"
                             "06/05/2024  ACME PAYROLL     $1850.00\n");
  auto w = StartWith({Fixture("us_checking_preamble.csv"), Q(txt)});
  ASSERT_EQ(Rows(*w), 8);
  EXPECT_EQ(Column(*w, kPayeeColumn),
            QStringList({"MAPLE STREET GROCERY", "PAYROLL NORTHWIND LOGISTICS", "CHECK",
                         "SAVINGS", "ATM WITHDRAWAL 5TH AVE", "INTEREST PAYMENT",
                         "CORNER GROCERY", "ACME PAYROLL"}));
  EXPECT_EQ(w->edFileName->text(), Q(txt));
  EXPECT_TRUE(w->laProgress->text().isEmpty());
  // The Source tab and the role rows are those of the last file; the ".txt" rule made its
  // columns tab-separated.
  const QStringList source = w->meSource->toPlainText().split(u'\n');
  ASSERT_EQ(source.size(), 3);
  EXPECT_EQ(source[1].section(u'\t', 0, 0), "06/03/2024");
  EXPECT_EQ(source[1].section(u'\t', 1, 1).trimmed(), "CORNER GROCERY");
  QComboBox* memo = w->MappingCombo(QStringLiteral("Memo"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->count(), 4);
  EXPECT_EQ(memo->itemText(0), "Do not use");
  EXPECT_EQ(memo->currentText(), "Description");
  // One account row for each file's rows, numbered by position.
  ASSERT_EQ(w->accountMappingLayouts.size(), 2u);
  EXPECT_EQ(AccountEdit(*w, 0)->text(), "10000001");
  EXPECT_EQ(AccountEdit(*w, 1)->text(), "10000002");
  EXPECT_EQ(AccountCombo(*w, 0)->currentText(), "CHECKING");

  const QStringList amounts = Column(*w, kAmountColumn);
  memo->setCurrentIndex(0);
  EXPECT_TRUE(w->conf.MemoField.empty());
  ASSERT_EQ(Rows(*w), 8);
  EXPECT_EQ(Column(*w, kMemoColumn), QStringList(8, QString()));
  EXPECT_EQ(Column(*w, kAmountColumn), amounts);
  EXPECT_EQ(w->accountMappingLayouts.size(), 2u);

  // Back to the description: the memo returns to both, the combos keep their items.
  memo->setCurrentText("Description");
  EXPECT_EQ(Column(*w, kMemoColumn).mid(5),
            QStringList({"INTEREST PAYMENT", "CORNER GROCERY", "ACME PAYROLL"}));
  EXPECT_EQ(Column(*w, kMemoColumn)[0], "POS PURCHASE MAPLE STREET GROCERY");
  EXPECT_EQ(memo->count(), 4);
}

// Every correction re-reads every file picked together, in the order picked and each under
// its own name (one account row per file), and applies to all of them; a file of the same
// pick that gives no rows takes nothing away from the others.
TEST_F(MainWindowRoadTest, EveryCorrectionRescansEveryFileLoadedTogether) {
  // Dates that read either way, so that the date order the user picks is the one in force.
  const fs::path first = Write("first.csv",
                               "Date,Description,Amount\n"
                               "03/04/2024,ALPHA ONE,-1.00\n"
                               "05/06/2024,ALPHA TWO,-2.00\n"
                               "07/08/2024,ALPHA THREE,3.00\n");
  const fs::path second = Write("second.csv",
                                "Date,Description,Amount\n"
                                "09/10/2024,BETA ONE,-4.00\n"
                                "11/12/2024,BETA TWO,5.00\n"
                                "02/01/2024,BETA THREE,-6.00\n");
  const fs::path nothing = Write("nothing.csv", "Date,Description,Amount\n");
  const QStringList memos = {"ALPHA ONE", "ALPHA TWO", "ALPHA THREE", "BETA ONE", "BETA TWO", "BETA THREE"};
  const QStringList amounts = {"-1.00", "-2.00", "3.00", "-4.00", "5.00", "-6.00"};
  struct TCase {
    const char* Name;
    std::function<void(TfmMain&)> Correct;
    QStringList Memos;
    QStringList Dates;
  };
  const QStringList monthFirst = {"03/04/2024", "05/06/2024", "07/08/2024",
                                  "09/10/2024", "11/12/2024", "02/01/2024"};
  const std::vector<TCase> cases = {
      {"date order", [](TfmMain& w) { w.InputDateFormat->setCurrentIndex(1); }, memos,
       {"04/03/2024", "06/05/2024", "08/07/2024", "10/09/2024", "12/11/2024", "01/02/2024"}},
      {"encoding", [](TfmMain& w) { w.cbEncoding->setCurrentText("Unicode"); }, memos, monthFirst},
      {"column role", [](TfmMain& w) { w.MappingCombo(QStringLiteral("Memo"))->setCurrentIndex(0); },
       QStringList(6, QString()), monthFirst},
      {"process as is", [](TfmMain& w) { w.ckProcessAsIs->click(); }, memos, monthFirst},
  };
  for (const QStringList& pick : {QStringList{Q(first), Q(second)}, QStringList{Q(first), Q(second), Q(nothing)}}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + ", " + std::to_string(pick.size()) + " files");
      ResetProgramState();
      auto w = StartWith(pick);
      ASSERT_EQ(Column(*w, kMemoColumn), memos);
      EXPECT_EQ(w->edFileName->text(), Q(second));
      c.Correct(*w);
      EXPECT_EQ(Column(*w, kMemoColumn), c.Memos);
      EXPECT_EQ(Column(*w, kAmountColumn), amounts);
      EXPECT_EQ(Column(*w, kDateColumn), c.Dates);
      EXPECT_EQ(w->accountMappingLayouts.size(), 2u);
      // The last file is still the one the mapping rows and the save dialog work on.
      EXPECT_EQ(w->edFileName->text(), Q(second));
      EXPECT_EQ(w->lines.Count(), 4);
      // Gone without closing: the choices of this case must not be stored for the next.
      w.reset();
    }
  }
}

// A workbook picked first keeps its sheet's lines as a text file keeps its own: a text file
// picked after it adds its rows, and a correction re-reads both.
TEST_F(MainWindowRoadTest, CorrectionRescansAWorkbookAndTheTextFilePickedWithIt) {
  const QString book = QString::fromStdString((fs::path(MORAVEX_FIXTURES) / "sheettext" / "many_rows.xlsx").string());
  auto w = StartWith({book, Fixture("credit_only_cr.csv")});
  ASSERT_EQ(Rows(*w), 305);
  const QStringList memos = Column(*w, kMemoColumn);
  const QStringList amounts = Column(*w, kAmountColumn);
  w->ckProcessAsIs->click();
  EXPECT_EQ(Column(*w, kMemoColumn), memos);
  EXPECT_EQ(Column(*w, kAmountColumn), amounts);
  w->MappingCombo(QStringLiteral("Memo"))->setCurrentIndex(0);
  ASSERT_EQ(Rows(*w), 305);
  EXPECT_EQ(Column(*w, kMemoColumn), QStringList(305, QString()));
  EXPECT_EQ(Column(*w, kAmountColumn), amounts);
}


// A statement picked in the dialog fills the grid, the "Source" tab, the column-role rows
// (each showing the column detection gave it) and one account row. With
// MORAVEX_SCREENSHOT set to a file name, the window is saved there as a picture
// (scripts/screenshot.sh).
TEST_F(MainWindowRoadTest, LoadedStatementFillsTheWindow) {
  auto w = StartWith({Fixture("us_checking_preamble.csv")});
  ASSERT_EQ(Rows(*w), 6);
  EXPECT_EQ(w->edFileName->text(), Fixture("us_checking_preamble.csv"));
  EXPECT_EQ(Cell(*w, 2, kDateColumn), "01/05/2024");
  EXPECT_EQ(Cell(*w, 2, kAmountColumn), "-120.00");
  EXPECT_EQ(Cell(*w, 2, kMemoColumn), "CHECK 1042");
  EXPECT_TRUE(w->meSource->toPlainText().startsWith("Harborview Community Bank\n"));

  QStringList roles;
  for (const char* title : {"Date", "Amount", "Deposit", "Withdrawal", "Name (Payee/r)", "Memo",
                            "Doc/Check #", "Balance", "Split 5", "Split Category 1"}) {
    QComboBox* combo = w->MappingCombo(QString::fromUtf8(title));
    ASSERT_NE(combo, nullptr) << title;
    EXPECT_EQ(combo->count(), 7) << title;
    roles << combo->currentText();
  }
  EXPECT_EQ(roles, QStringList({"Date", "Do not use", "Credit", "Debit", "Do not use",
                                "Description", "Check Number", "Balance", "Do not use",
                                "Do not use"}));
  ASSERT_EQ(w->accountMappingLayouts.size(), 1u);
  EXPECT_EQ(AccountLabel(*w, 0), "Default");
  EXPECT_TRUE(w->AccountMappingLabel->isVisible());
  EXPECT_EQ(w->AccountMappingLabel->text(), "Map Account IDs:");

  // A split-category row is tied to no field: a choice in it only re-scans.
  const TCSVConfig before = w->conf;
  w->MappingCombo(QStringLiteral("Split Category 1"))->setCurrentText("Description");
  EXPECT_EQ(w->conf.MemoField, before.MemoField);
  EXPECT_EQ(w->conf.Split1Field, before.Split1Field);
  EXPECT_EQ(Rows(*w), 6);

  if (const char* shot = getenv("MORAVEX_SCREENSHOT"); shot != nullptr && *shot != '\0') {
    // Wide enough for the picture to show most columns; a user's own folder in the edit.
    w->MappingCombo(QStringLiteral("Split Category 1"))->setCurrentIndex(0);
    w->resize(1180, 680);
    w->edFileName->setText("/home/alex/Downloads/us_checking_preamble.csv");
    w->grTransactions->resizeColumnsToContents();
    w->grTransactions->selectRow(2);
    SpinEvents();
    EXPECT_TRUE(w->grab().save(QString::fromLocal8Bit(shot), "PNG"));
  }
}

// The workbook road has no reader in this build: the fixed message, and nothing of what
// was loaded is lost. Extensions decide the road.
TEST_F(MainWindowRoadTest, WorkbookThatCannotBeReadLosesNothing) {
  const fs::path book = Write("book.xlsx", "PK\x03\x04 not really a workbook");
  const fs::path binary = Write("book.xlsb", "\xD0\xCF\x11\xE0");
  const fs::path other = Write("export.tsv", "Date\tAmount\n06/03/2024\t-4.50\n");
  auto w = StartWith({Fixture("type_debit_credit.csv")});
  ASSERT_EQ(Rows(*w), 5);
  const QString source = w->meSource->toPlainText();
  const QString cannotOpen = QString::fromUtf16(SCannotOpenFile);
  // The workbook reader knows these are none of its formats; the text road only that the
  // file could not be read.
  const QString notAWorkbook = cannotOpen + "\n\n" + QString::fromUtf16(SNotAWorkbook);

  struct Case {
    const char* name;
    QStringList picked;
    QStringList told;
  };
  const Case cases[] = {
      {"a workbook", {Q(book)}, {notAWorkbook}},
      {"any extension holding .xls takes the workbook road", {Q(binary)}, {notAWorkbook}},
      {"a text file picked with the workbook keeps its rows", {Fixture("credit_only_cr.csv"), Q(book)}, {notAWorkbook}},
      {"another extension is skipped, and named",
       {Q(other)},
       {QString::fromUtf16(SFilesNotRead) + "\n" + QDir::toNativeSeparators(Q(other))}},
      {"a file that cannot be read", {Q(Root / "missing.csv")}, {cannotOpen}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dlg.Calls.clear();
    const bool withText = c.picked.size() > 1;
    Browse(*w, c.picked);
    EXPECT_EQ(Dlg.Messages(), c.told);
    const QString shown = withText ? Fixture("credit_only_cr.csv") : Fixture("type_debit_credit.csv");
    EXPECT_EQ(w->edFileName->text(), shown);
    EXPECT_EQ(Rows(*w), 5);
    EXPECT_EQ(w->accountMappingLayouts.size(), 1u);
    if (!withText) {
      EXPECT_EQ(w->meSource->toPlainText(), source);
      EXPECT_EQ(w->Converter.FileName, shown.toStdU16String());
    }
    // Re-scans still work on the kept lines.
    w->InputDateFormat->setCurrentIndex(1);
    w->InputDateFormat->setCurrentIndex(0);
    EXPECT_EQ(Rows(*w), 5);
    if (withText) {
      // Back to the first file for the next case.
      Browse(*w, {Fixture("type_debit_credit.csv")});
    }
  }
}

// Fix: a file that gives no transaction (empty, not text, no table, a title row alone) is
// told by name, and what was shown stays: the rows, their account row, the source, the
// name and the kept lines the re-scans work on. Picked with statements, it costs them
// nothing.
TEST_F(MainWindowRoadTest, FileWithoutTransactionsIsToldAndKeepsWhatIsShown) {
  const fs::path empty = Write("empty.csv", "");
  const fs::path binary =
      Write("binary.csv", std::string("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR\x00\x01\xFF\xFE", 20));
  const fs::path letter = Write("letter.txt", "Dear customer,\nyour statement is attached.\n");
  const fs::path header = Write("header.csv", "Date,Description,Amount\n");
  auto told = [](const fs::path& file) {
    return QString::fromUtf16(SNoTransactionsFound) + u'\n' + Q(file);
  };
  auto w = StartWith({Fixture("type_debit_credit.csv")});
  ASSERT_EQ(Rows(*w), 5);
  const QStringList amounts = Column(*w, kAmountColumn);
  const QString source = w->meSource->toPlainText();
  for (const fs::path& file : {empty, binary, letter, header}) {
    SCOPED_TRACE(file.filename().string());
    Dlg.Calls.clear();
    Browse(*w, {Q(file)});
    EXPECT_EQ(Dlg.Messages(), QStringList({told(file)}));
    EXPECT_EQ(Column(*w, kAmountColumn), amounts);
    EXPECT_EQ(w->accountMappingLayouts.size(), 1u);
    EXPECT_EQ(w->edFileName->text(), Fixture("type_debit_credit.csv"));
    EXPECT_EQ(w->meSource->toPlainText(), source);
    // A re-scan still works on the statement shown.
    w->ckProcessAsIs->click();
    w->ckProcessAsIs->click();
    EXPECT_EQ(Column(*w, kAmountColumn), amounts);
  }

  // Among statements: each empty one is told, the statement's rows replace those shown.
  Dlg.Calls.clear();
  Browse(*w, {Q(empty), Fixture("credit_only_cr.csv"), Q(header)});
  EXPECT_EQ(Dlg.Messages(), QStringList({told(empty), told(header)}));
  EXPECT_EQ(Rows(*w), 5);
  EXPECT_EQ(w->edFileName->text(), Fixture("credit_only_cr.csv"));
  EXPECT_EQ(w->Converter.FileName, Fixture("credit_only_cr.csv").toStdU16String());
  // The account rows of the rows that went are gone from the panel too, once the event loop
  // has freed them.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(w->ScrollboxMap->widget()->findChildren<QLineEdit*>().size(),
            static_cast<qsizetype>(w->accountMappingLayouts.size()));
}

// Fix: a scan that proves the file's day-month order is not the one chosen re-dates the
// rows, and the date-order control then shows the order they were read in; a re-scan keeps
// it, and the next statement's own order takes over.
TEST_F(MainWindowRoadTest, DateOrderControlShowsTheOrderInForce) {
  const fs::path dayFirst = Write("dayfirst.csv",
                                  "Date,Description,Amount\n"
                                  "03/04/2024,RENT,-900.00\n"
                                  "25/04/2024,PAYROLL,1500.00\n");
  auto w = StartWith({Q(dayFirst)});
  ASSERT_EQ(Rows(*w), 2);
  const QStringList dates = {"04/03/2024", "04/25/2024"};
  EXPECT_EQ(Column(*w, kDateColumn), dates);
  EXPECT_EQ(w->InputDateFormat->currentText(), "D/M/Y");
  w->ckProcessAsIs->click();
  EXPECT_EQ(w->InputDateFormat->currentText(), "D/M/Y");
  EXPECT_EQ(Column(*w, kDateColumn), dates);

  Browse(*w, {Fixture("type_debit_credit.csv")});
  ASSERT_EQ(Rows(*w), 5);
  EXPECT_EQ(w->InputDateFormat->currentText(), "M/D/Y");
  EXPECT_EQ(Cell(*w, 4, kDateColumn), "01/17/2024");
}

// Fixes: "Change amount sign" and the year survive every re-scan, and the output encoding
// re-scans nothing, so the saved file has the signs the user chose.
TEST_F(MainWindowRoadTest, SignAndYearSurviveRescansAndAreSaved) {
  auto w = StartWith({Fixture("type_debit_credit.csv")});
  PlainOutput(*w);
  ASSERT_EQ(Rows(*w), 5);
  EXPECT_EQ(Column(*w, kAmountColumn),
            QStringList({"-86.40", "250.00", "-23.99", "75.00", "-12.00"}));

  w->btChangeAmountSign->click();
  w->edYear->setValue(2023);
  const QStringList reversed = {"86.40", "-250.00", "23.99", "-75.00", "12.00"};
  EXPECT_EQ(Column(*w, kAmountColumn), reversed);
  EXPECT_EQ(Cell(*w, 0, kDateColumn), "01/04/2023");

  // The output encoding is read at saving; the rows are the same objects as before. A mark
  // that no scan sets tells them from rows made anew (which may take the freed rows' room).
  constexpr int kMark = -7;
  w->transactions.front()->SetId(kMark);
  w->cbOFXEncoding->setCurrentText("UTF8");
  EXPECT_EQ(w->transactions.front()->Id(), kMark);

  // Every kind of re-scan gives the rows back with the user's sign and year.
  w->InputDateFormat->setCurrentText("D/M/Y");
  w->InputDateFormat->setCurrentText("M/D/Y");
  w->ckProcessAsIs->click();
  w->ckProcessAsIs->click();
  w->MappingCombo(QStringLiteral("Memo"))->setCurrentIndex(0);
  w->cbEncoding->setCurrentText("UTF8");
  EXPECT_NE(w->transactions.front()->Id(), kMark);
  EXPECT_EQ(Column(*w, kAmountColumn), reversed);
  EXPECT_EQ(Cell(*w, 4, kDateColumn), "01/17/2023");

  const std::string bytes = Convert(*w, Root / "out.QFX");
  EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF", 0), 0u) << "UTF-8 with its byte-order mark";
  EXPECT_EQ(TagValues(bytes, "<TRNAMT>"), (std::vector<std::string>{"86.40", "-250.00", "23.99", "-75.00", "12.00"}));
  EXPECT_NE(bytes.find("<DTPOSTED>20230104"), std::string::npos);

  // Pressed again, every amount is as the statement has it, also after a re-scan.
  w->btChangeAmountSign->click();
  w->MappingCombo(QStringLiteral("Memo"))->setCurrentText("Description");
  EXPECT_EQ(Column(*w, kAmountColumn),
            QStringList({"-86.40", "250.00", "-23.99", "75.00", "-12.00"}));

  // A new file is a new statement: neither the sign nor the year carries over to it.
  Browse(*w, {Fixture("type_debit_credit.csv")});
  w->btChangeAmountSign->click();
  Browse(*w, {Fixture("type_debit_credit.csv")});
  EXPECT_EQ(Column(*w, kAmountColumn),
            QStringList({"-86.40", "250.00", "-23.99", "75.00", "-12.00"}));
  EXPECT_EQ(Cell(*w, 0, kDateColumn), "01/04/2024");
}

// Fix: 29 February moved into a year without it becomes 28 February, and every row after
// it gets the new year as well. Without rows the year changes nothing.
TEST_F(MainWindowRoadTest, YearChangeKeepsLeapDayRowsAndTheRowsAfterThem) {
  const fs::path csv = Write("leap.csv",
                             "Date,Description,Amount\n"
                             "02/28/2024,RENT,-900.00\n"
                             "02/29/2024,LEAP DAY SALE,-29.00\n"
                             "03/01/2024,PAYROLL,1500.00\n");
  auto w = Start();
  w->edYear->setValue(2022);
  EXPECT_EQ(TDateHelper::DefaultYear, 2024);

  Browse(*w, {Q(csv)});
  ASSERT_EQ(Rows(*w), 3);
  w->edYear->setValue(2023);
  EXPECT_EQ(Column(*w, kDateColumn), QStringList({"02/28/2023", "02/28/2023", "03/01/2023"}));
  EXPECT_EQ(TDateHelper::DefaultYear, 2023);
  w->ShowDates->setCurrentText("YYYY-MM-DD");
  EXPECT_EQ(Cell(*w, 2, kDateColumn), "2023-03-01");
}

// "Get missing memo from name" fills the memo of rows that have none, and takes it back.
TEST_F(MainWindowRoadTest, MissingMemoFromNameRewritesTheRowsInPlace) {
  const fs::path csv = Write("payees.csv",
                             "Date,Payee,Memo,Amount\n"
                             "06/03/2024,CORNER GROCERY,,-42.17\n"
                             "06/05/2024,ACME PAYROLL,June salary,1850.00\n");
  auto w = StartWith({Q(csv)});
  ASSERT_EQ(Rows(*w), 2);
  EXPECT_EQ(Column(*w, kMemoColumn), QStringList({"", "June salary"}));
  w->DuplicateMemoPayee->setChecked(true);
  EXPECT_EQ(Column(*w, kMemoColumn), QStringList({"CORNER GROCERY", "June salary"}));
  w->DuplicateMemoPayee->setChecked(false);
  EXPECT_EQ(Column(*w, kMemoColumn), QStringList({"", "June salary"}));
}

// The account row's choices are written to the settings at once, reach the QFX file, and
// are offered again after a restart.
TEST_F(MainWindowRoadTest, AccountMappedInItsRowIsWrittenAndOfferedAgain) {
  auto w = StartWith({Fixture("credit_only_cr.csv")});
  PlainOutput(*w);
  ASSERT_EQ(Rows(*w), 5);
  ASSERT_EQ(w->accountMappingLayouts.size(), 1u);
  EXPECT_EQ(AccountLabel(*w, 0), "Default");
  AccountEdit(*w, 0)->setText("5555");
  AccountCombo(*w, 0)->setCurrentText("SAVINGS");
  {
    const TIniFile ini = ReadSettings();
    EXPECT_EQ(ini.ReadString(u"main", u"DefaultAccountNumber0", u""), u"5555");
    EXPECT_EQ(ini.ReadString(u"main", u"DefaultAccountType0", u""), u"SAVINGS");
  }
  // A re-scan keeps what the row says.
  w->InputDateFormat->setCurrentText("D/M/Y");
  w->InputDateFormat->setCurrentText("M/D/Y");
  ASSERT_EQ(w->accountMappingLayouts.size(), 1u);
  EXPECT_EQ(AccountEdit(*w, 0)->text(), "5555");
  EXPECT_EQ(AccountCombo(*w, 0)->currentText(), "SAVINGS");

  const fs::path target = Root / "mapped.QFX";
  const std::string bytes = Convert(*w, target);
  ASSERT_FALSE(bytes.empty());
  const TRun run = Ofxdump(target.string());
  const std::vector<TBlock> accounts = ParseReport(run.Out, "account");
  ASSERT_EQ(accounts.size(), 1u) << run.Out;
  EXPECT_EQ(accounts[0]["Account #"], "005555");
  EXPECT_EQ(accounts[0]["Account type"], "SAVINGS");
  EXPECT_EQ(ParseReport(run.Out, "transaction").size(), 5u);

  // The program ends (the accounts go with it) and starts again.
  Close(w);
  TParsedAccount::ClearRegistry();
  w = StartWith({Fixture("type_debit_credit.csv")});
  ASSERT_EQ(w->accountMappingLayouts.size(), 1u);
  EXPECT_EQ(AccountEdit(*w, 0)->text(), "5555");
  EXPECT_EQ(AccountCombo(*w, 0)->currentText(), "SAVINGS");
}

// Fix: an account row starts at the type the statement was recognised to have, so a card
// is written as a card, not as a bank account, although its type column says "Credit
// Card". A type a QFX file cannot carry starts at CHECKING.
TEST_F(MainWindowRoadTest, AccountRowsStartAtTheRecognisedType) {
  const fs::path csv = Write("accounts.csv",
                             "Date,Description,Amount,Account Number,Account Type\n"
                             "01/03/2024,GAS BILL,-61.30,4821,Checking\n"
                             "01/03/2024,BOOKS,-23.10,9917,Credit Card\n"
                             "01/05/2024,INTEREST,1.12,5530,Savings Account\n"
                             "01/06/2024,DIVIDEND,4.10,7001,Investment\n"
                             "01/06/2024,PAYMENT,150.00,9917,Credit Card\n");
  // What an earlier run stored for the second row must not override a recognised type.
  StoreSettings({{u"DefaultAccountType1", u"SAVINGS"}});
  auto w = StartWith({Q(csv)});
  PlainOutput(*w);
  ASSERT_EQ(Rows(*w), 5);
  // The number column is the user's to name.
  w->MappingCombo(QStringLiteral("Account #"))->setCurrentText("Account Number");
  EXPECT_EQ(w->conf.AccountIDField, u"Account Number");
  ASSERT_EQ(Rows(*w), 5);
  ASSERT_EQ(w->accountMappingLayouts.size(), 4u);
  const char* expected[] = {"CHECKING", "CREDITCARD", "SAVINGS", "CHECKING"};
  const char* numbers[] = {"4821", "9917", "5530", "7001"};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(numbers[i]);
    EXPECT_EQ(AccountLabel(*w, i), numbers[i]);
    EXPECT_EQ(AccountEdit(*w, i)->text(), numbers[i]);
    EXPECT_EQ(AccountCombo(*w, i)->currentText(), expected[i]);
    EXPECT_EQ(w->mappedAccounts[i]->TargetAccountRawType(), U(expected[i]));
  }

  const fs::path target = Root / "accounts.QFX";
  Convert(*w, target);
  const TRun run = Ofxdump(target.string());
  const std::vector<TBlock> accounts = ParseReport(run.Out, "account");
  ASSERT_EQ(accounts.size(), 4u) << run.Out;
  const std::pair<const char*, const char*> written[] = {
      {"004821", "CHECKING"}, {"005530", "SAVINGS"}, {"007001", "CHECKING"}, {"009917", "CREDITCARD"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(accounts[i]["Account #"], written[i].first) << i;
    EXPECT_EQ(accounts[i]["Account type"], written[i].second) << i;
  }
}

// Fix: a column mapped by hand was made for the titles of the file it was made in. The next
// file picked, with other titles, is laid out by detection as it would be in a fresh window:
// its dates are read, no role stays at a title it does not have, and nothing is dated today.
TEST_F(MainWindowRoadTest, AHandMappingDoesNotReachAFileWithOtherTitles) {
  const fs::path first = Write("transfers.csv",
                               "Date,Account Number,Description,Reference,Amount\n"
                               "06/03/2024,11110001,Transfer out,TR-555,-250.00\n"
                               "06/04/2024,11110001,Salary,TR-556,2450.00\n"
                               "06/05/2024,22220002,Rent,TR-557,-900.00\n"
                               "06/06/2024,22220002,Interest,TR-558,1.25\n"
                               "06/07/2024,11110001,Groceries,TR-559,-61.30\n"
                               "06/08/2024,22220002,Transfer in,TR-560,250.00\n");
  const fs::path german = Write("konto.csv",
                                "Buchungstag;Verwendungszweck;Betrag\n"
                                "02.01.2024;Supermarkt;-54,17\n"
                                "03.01.2024;Gehalt;1.850,00\n"
                                "15.01.2024;Miete;-720,00\n"
                                "22.01.2024;Apotheke;-12,90\n"
                                "29.01.2024;Tankstelle;-61,35\n");
  // What the German file shows when it is the first file of a fresh window.
  auto fresh = StartWith({Q(german)});
  ASSERT_EQ(Rows(*fresh), 5);
  const QStringList dates = Column(*fresh, kDateColumn);
  const QStringList memos = Column(*fresh, kMemoColumn);
  const QStringList amounts = Column(*fresh, kAmountColumn);
  const QString dateRole = fresh->MappingCombo(QStringLiteral("Date"))->currentText();
  ASSERT_EQ(dates, QStringList({"01/02/2024", "01/03/2024", "01/15/2024", "01/22/2024", "01/29/2024"}));
  fresh.reset();
  ResetProgramState();

  auto w = StartWith({Q(first)});
  PlainOutput(*w);
  ASSERT_EQ(Rows(*w), 6);
  w->MappingCombo(QStringLiteral("Account #"))->setCurrentText("Account Number");
  ASSERT_EQ(w->accountMappingLayouts.size(), 2u);

  Browse(*w, {Q(german)});
  ASSERT_EQ(Rows(*w), 5);
  EXPECT_EQ(w->MappingCombo(QStringLiteral("Date"))->currentText(), dateRole);
  EXPECT_EQ(w->MappingCombo(QStringLiteral("Account #"))->currentText(), "Do not use");
  EXPECT_TRUE(w->conf.AccountIDField.empty());
  EXPECT_EQ(Column(*w, kDateColumn), dates);
  EXPECT_EQ(Column(*w, kMemoColumn), memos);
  EXPECT_EQ(Column(*w, kAmountColumn), amounts);

  // Written with the file's own dates, and without a question about undated rows.
  Dlg.Calls.clear();
  const fs::path target = Root / "konto.QFX";
  const std::string bytes = Convert(*w, target);
  EXPECT_EQ(Dlg.Messages(), QStringList());
  for (const char* day : {"20240102", "20240103", "20240115", "20240122", "20240129"})
    EXPECT_NE(bytes.find(std::string("<DTPOSTED>") + day), std::string::npos) << day;
  EXPECT_EQ(bytes.find("<DTPOSTED>20240615"), std::string::npos) << "dated today";
  const TRun run = Ofxdump(target.string());
  EXPECT_EQ(ParseReport(run.Out, "transaction").size(), 5u) << run.Out;
}

// The window writes what the conversion road writes for the same file and options, byte
// for byte; the target is proposed next to the statement and opened after saving.
TEST_F(MainWindowRoadTest, SavedFileIsWhatTheConverterWrites) {
  auto w = StartWith({Fixture("us_checking_preamble.csv")});
  ASSERT_EQ(Rows(*w), 6);
  w->ckDeterministicReferences->setChecked(true);
  w->cbCurrency->setCurrentText("EUR");
  w->edOFXBankID->setText("021000021");
  w->OFXBranchID->setText("042");
  w->edINTUBID->setText(" 30 01 ");
  w->edOFXBalance->setText("3726.70");
  w->cbOFXEncoding->setCurrentText("Hebrew");
  AccountEdit(*w, 0)->setText("4821");
  std::vector<QUrl> opened;
  TUrlOpenerScope opener([&opened](const QUrl& url) {
    opened.push_back(url);
    return true;
  });

  // Chosen without an extension: the file gets ".QFX".
  const fs::path chosen = Root / "june";
  const fs::path target = Root / "june.QFX";
  Dlg.SaveAnswers.push_back(Q(chosen));
  w->btSave->click();
  const TScriptedDialogs::TCall& save = Dlg.Calls.back();
  ASSERT_EQ(save.Kind, TScriptedDialogs::TKind::Save);
  EXPECT_EQ(save.Options.Title, "Please select folder and filename to save");
  EXPECT_EQ(save.Options.FileName, "us_checking_preamble.QFX");
  EXPECT_EQ(save.Options.InitialDir, Q(fs::path(MORAVEX_FIXTURES) / "statements"));
  EXPECT_EQ(save.Options.Filter, "(*.QFX)|*.QFX");
  EXPECT_TRUE(save.Options.ConfirmOverwrite);
  EXPECT_TRUE(Dlg.Messages().isEmpty());
  EXPECT_EQ(w->edINTUBID->text(), "3001");
  ASSERT_TRUE(fs::exists(target));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(Q(target)));
  const std::string written = ReadBytes(target);
  Close(w);

  // The same statement and options through the converter alone, in a fresh program.
  TParsedAccount::ClearRegistry();
  TStatementConverter converter;
  TLoadOptions load;
  load.InputEncoding = u"Western (ANSI)";
  ASSERT_EQ(converter.ShowCSVFile(Fixture("us_checking_preamble.csv").toStdU16String(), load), 6);
  TParsedAccount* account = converter.transactions.front()->Account();
  account->SetTargetAccountID(u"4821");
  account->SetTargetAccountRawType(u"CHECKING");
  TQFXSaveOptions options;
  options.Currency = u"EUR";
  options.BankID = u"021000021";
  options.BranchID = u"042";
  options.INTUBID = u"3001";
  options.Balance = u"3726.70";
  options.Encoding = u"Hebrew";
  options.DeterministicReferences = true;
  const fs::path direct = Root / "direct.QFX";
  ASSERT_TRUE(converter.SaveOFXFile(direct.u16string(), options).Saved);
  EXPECT_EQ(written, ReadBytes(direct));
  converter.ClearTransactions();
}

// A file that cannot be written is told, and the window goes on.
TEST_F(MainWindowRoadTest, TargetThatCannotBeWrittenIsTold) {
  auto w = StartWith({Fixture("type_debit_credit.csv")});
  PlainOutput(*w);
  const fs::path target = Root / "no-such-folder" / "out.qfx";
  Convert(*w, target);
  EXPECT_EQ(Dlg.Messages(), QStringList({QString::fromUtf16(SCannotSaveToFile)}));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(Convert(*w, Root / "out.QFX").empty());
}

// A bank picked in the bank directory with a double-click goes into the INTU.BID edit and
// into the saved file.
TEST_F(MainWindowRoadTest, BankPickedInTheDirectoryIsWrittenAsINTUBID) {
  TResourcesFolderScope directory(fs::path(MORAVEX_FIXTURES) / "fidir");
  auto w = StartWith({Fixture("type_debit_credit.csv")});
  PlainOutput(*w);
  bool picked = false;
  QTimer driver;
  driver.setInterval(5);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    TfmFiDir* window = TfmFiDir::Instance();
    if (window == nullptr || !window->isVisible() || picked) return;
    const QList<QListWidgetItem*> items =
        window->ListView1->findItems(QStringLiteral("Northwind Savings Bank"), Qt::MatchExactly);
    if (items.isEmpty()) return;
    picked = true;
    QListWidget* list = window->ListView1;
    list->scrollToItem(items[0]);
    const QPointF at = list->visualItemRect(items[0]).center();
    const QPointF global = list->viewport()->mapToGlobal(at);
    for (auto [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::LeftButton},
                                 std::pair{QEvent::MouseButtonRelease, Qt::NoButton},
                                 std::pair{QEvent::MouseButtonDblClick, Qt::LeftButton},
                                 std::pair{QEvent::MouseButtonRelease, Qt::NoButton}}) {
      QMouseEvent event(type, at, global, Qt::LeftButton, buttons, Qt::NoModifier);
      QApplication::sendEvent(list->viewport(), &event);
    }
    // Should the double-click not close it, the test must not hang on the window.
    if (window->isVisible()) window->reject();
  });
  driver.start();
  w->ButtonLookup->click();
  driver.stop();
  EXPECT_TRUE(picked);
  EXPECT_EQ(w->edINTUBID->text(), "4101");

  const std::string bytes = Convert(*w, Root / "bank.QFX");
  EXPECT_NE(bytes.find("<INTU.BID>4101\r\n"), std::string::npos);
}

// Fix: while the first scan of a file lets the event loop run, nothing can start another
// load, a re-scan, an edit of the rows or a save; the progress shows the row.
TEST_F(MainWindowRoadTest, CommandsWaitWhileAFileIsScanned) {
  auto w = Start();
  uint32_t tick = 0;
  w->TickCount = [&tick] { return tick += 1001; };
  std::vector<std::function<void()>> attempts = {
      [&] { w->btBrowseClick(); },
      [&] { w->MenuItem5->trigger(); },
      [&] { w->btSaveClick(); },
      [&] { w->MenuItem6->trigger(); },
      [&] { w->miExcelToIIFClick(); },
      [&] { w->ReloadFile(); },
      [&] { w->ReloadCSVFile(); },
      [&] { w->btChangeAmountSignClick(); },
      [&] { w->AdjustYear(2020); },
      [&] { w->DuplicateMemoPayeeChange(); },
      [&] { w->ClearListView(); },
      [&] { w->ShowCSVFile(Fixture("credit_only_cr.csv")); },
      [&] { w->SaveOFXFile(Q(Root / "during.qfx")); },
  };
  bool checked = false;
  size_t rowsDuring = 0;
  QTimer::singleShot(0, [&] {
    checked = true;
    EXPECT_TRUE(w->Busy());
    EXPECT_TRUE(w->laProgress->text().startsWith("Loading row: "));
    for (QWidget* c : {static_cast<QWidget*>(w->btBrowse), static_cast<QWidget*>(w->btSave),
                       static_cast<QWidget*>(w->btChangeAmountSign),
                       static_cast<QWidget*>(w->InputDateFormat),
                       static_cast<QWidget*>(w->edYear),
                       static_cast<QWidget*>(w->MappingCombo(QStringLiteral("Memo"))),
                       static_cast<QWidget*>(w->DuplicateMemoPayee)})
      EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_FALSE(w->MenuItem5->isEnabled());
    EXPECT_FALSE(w->MenuItem6->isEnabled());
    rowsDuring = w->transactions.size();
    for (auto& attempt : attempts) attempt();
    EXPECT_EQ(w->transactions.size(), rowsDuring);
  });
  const size_t callsBefore = Dlg.Calls.size();
  Browse(*w, {Fixture("dates_many_forms.csv")});
  EXPECT_TRUE(checked);
  // Only the dialog of this load was shown; nothing else ran.
  EXPECT_EQ(Dlg.Calls.size(), callsBefore + 1);
  EXPECT_FALSE(fs::exists(Root / "during.qfx"));
  EXPECT_FALSE(w->Busy());
  EXPECT_EQ(Rows(*w), 9);
  EXPECT_TRUE(w->laProgress->text().isEmpty());
  EXPECT_TRUE(w->btBrowse->isEnabled());
  EXPECT_TRUE(w->btSave->isEnabled());
  EXPECT_TRUE(w->edYear->isEnabled());
  EXPECT_TRUE(w->MenuItem6->isEnabled());
}

// Fix: a failure inside a handler shows the road's message, writes its reason to the error
// log, and the window goes on; a half-read statement is not left in the grid, and the
// statement shown before stays.
TEST_F(MainWindowRoadTest, FailureWhileLoadingIsShownAndTheWindowGoesOn) {
  auto w = StartWith({Fixture("type_debit_credit.csv")});
  ASSERT_EQ(Rows(*w), 5);
  int calls = 0;
  w->TickCount = [&calls]() -> uint32_t {
    if (++calls == 4) throw std::runtime_error("the progress display failed");
    return static_cast<uint32_t>(calls) * 2000;
  };
  Browse(*w, {Fixture("dates_many_forms.csv")});
  EXPECT_EQ(Dlg.Messages(), QStringList({QString::fromUtf16(SCannotOpenFile)}));
  const std::string log = ErrorLogText();
  EXPECT_NE(log.find(QString::fromUtf16(SCannotOpenFile).toStdString()), std::string::npos);
  EXPECT_NE(log.find("the progress display failed"), std::string::npos) << log;
  EXPECT_FALSE(w->Busy());
  EXPECT_FALSE(w->GridModel->Updating());
  EXPECT_TRUE(w->btBrowse->isEnabled());
  EXPECT_EQ(Rows(*w), 5);
  EXPECT_EQ(Rows(*w), static_cast<int>(w->transactions.size()));
  EXPECT_EQ(w->edFileName->text(), Fixture("type_debit_credit.csv"));
  w->TickCount = nullptr;
  w->ckProcessAsIs->click();
  EXPECT_EQ(Rows(*w), 5);

  w->TickCount = nullptr;
  Browse(*w, {Fixture("credit_only_cr.csv")});
  EXPECT_EQ(Rows(*w), 5);
  EXPECT_EQ(Dlg.Messages().size(), 1);
}

// The hidden workbook command: the workbook message with the reason under it, and an
// existing ".IIF" file is left as it was.
TEST_F(MainWindowRoadTest, WorkbookCommandShowsItsMessageAndKeepsAnExistingFile) {
  const fs::path book = Write("Book.xlsx", "PK\x03\x04");
  const fs::path iif = Write("Book.IIF", "earlier export\n");
  auto w = StartWith({Fixture("type_debit_credit.csv")});
  Dlg.Calls.clear();
  Dlg.OpenAnswers.push_back({Q(book)});
  w->miExcelToIIF->trigger();
  ASSERT_EQ(Dlg.Calls.size(), 2u);
  // The dialog proposes the loaded statement's name.
  EXPECT_EQ(Dlg.Calls[0].Options.FileName, "type_debit_credit.csv");
  EXPECT_EQ(Dlg.Calls[1].Text, QString::fromUtf16(SExcelCannotOpen) + "\n\n" + QString::fromUtf16(SNotAWorkbook));
  EXPECT_EQ(Dlg.Calls[1].Buttons, TMessageButtons::Ok);
  EXPECT_EQ(ReadBytes(iif), "earlier export\n");
  EXPECT_EQ(Rows(*w), 5);
}

// Files picked with a name no road reads are named, in one message for the whole pick,
// beside the names that are read; the other files load as ever.
TEST_F(MainWindowRoadTest, PickedFilesNoRoadReadsAreNamedOnce) {
  const fs::path pxl = Write("pocket.pxl", "not read");
  const fs::path dat = Write("june.dat", "not read");
  auto w = StartWith({Q(pxl), Fixture("type_debit_credit.csv"), Q(dat)});
  EXPECT_EQ(Dlg.Messages(),
            QStringList({"These files were not opened: this program reads statements named .csv or .txt and "
                         "workbooks named .xls, .xlsx or .xlsm. Pocket Excel workbooks open when named .xls.\n" +
                         QDir::toNativeSeparators(Q(pxl)) + "\n" + QDir::toNativeSeparators(Q(dat))}));
  EXPECT_EQ(w->edFileName->text(), Fixture("type_debit_credit.csv"));
  EXPECT_GT(Rows(*w), 0);
  // A pick of names that are read says nothing.
  Dlg.Calls.clear();
  Browse(*w, {Fixture("type_debit_credit.csv")});
  EXPECT_TRUE(Dlg.Messages().isEmpty()) << Dlg.Messages().join(u'|').toStdString();
}

}  // namespace
}  // namespace moravex
