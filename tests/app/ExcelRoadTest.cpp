// A real binary workbook through the real main window, offscreen: the bank statement laid
// out as a sheet (tests/fixtures/xlsroad/statement.xls) must give what its CSV twin
// (statement.csv, the same data as a bank exports it) gives, on screen and in the QFX file;
// and the hidden workbook command writes the sheet as a tab-separated ".IIF" file.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OfxdumpRunner.h"
#include "WindowTestFixture.h"
#include "app/MainWindow.h"
#include "app/UIHelper.h"
#include "platform/Encoding.h"
#include "platform/File.h"

namespace moravex {
namespace {

using namespace moravex::testing;

const fs::path kWorkbook = fs::path(MORAVEX_FIXTURES) / "xlsroad" / "statement.xls";
const fs::path kTwin = fs::path(MORAVEX_FIXTURES) / "xlsroad" / "statement.csv";
constexpr int kStatementRows = 20;
constexpr int kDateColumn = 1;
constexpr int kAmountColumn = 2;
constexpr int kPayeeColumn = 5;

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

int Rows(TfmMain& w) { return w.grTransactions->model()->rowCount(); }

// Every text of the grid, row by row, cells separated by " | ".
QStringList GridTexts(TfmMain& w) {
  QAbstractItemModel* m = w.grTransactions->model();
  QStringList rows;
  for (int r = 0; r < m->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < m->columnCount(); ++c) cells << m->data(m->index(r, c)).toString();
    rows << cells.join(" | ");
  }
  return rows;
}

QString Cell(TfmMain& w, int row, int column) {
  QAbstractItemModel* m = w.grTransactions->model();
  return m->data(m->index(row, column)).toString();
}

// The fields of a comma-separated file with quoted fields (quotes doubled inside, line
// breaks allowed), one vector per record.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> records(1);
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      records.back().push_back(std::move(field));
      field.clear();
    } else if (c == '\n') {
      records.back().push_back(std::move(field));
      field.clear();
      records.emplace_back();
    } else {
      field += c;
    }
  }
  if (records.back().empty()) records.pop_back();
  return records;
}

class ExcelRoadTest : public TWindowTest {
 protected:
  std::unique_ptr<TfmMain> StartWith(const fs::path& file) {
    Dlg.OpenAnswers.push_back({Q(file)});
    auto w = Start();
    // Deterministic references keep saved files comparable; nothing is opened after a save.
    w->ckDeterministicReferences->setChecked(true);
    w->ckOpenAfterSave->setChecked(false);
    return w;
  }

  // "Convert" into target; the bytes written.
  std::string Convert(TfmMain& w, const fs::path& target) {
    Dlg.SaveAnswers.push_back(Q(target));
    w.btSave->click();
    std::error_code ec;
    return fs::exists(target, ec) ? ReadFileBytes(target) : std::string();
  }
};

// The workbook shows the statement's rows, the multi-line payee as one row, and converts
// to the very bytes its CSV twin converts to, which a real OFX reader takes.
TEST_F(ExcelRoadTest, StatementWorkbookConvertsLikeItsCsvTwin) {
  auto w = StartWith(kWorkbook);
  EXPECT_TRUE(Dlg.Messages().isEmpty()) << Dlg.Messages().join(u'|').toStdString();
  ASSERT_EQ(Rows(*w), kStatementRows);
  EXPECT_EQ(w->edFileName->text(), Q(kWorkbook));
  EXPECT_EQ(Cell(*w, 0, kDateColumn), "01/02/2026");
  EXPECT_EQ(Cell(*w, 0, kAmountColumn), "2,450.00");
  EXPECT_EQ(Cell(*w, 2, kPayeeColumn), "Smith, J. & Sons");
  // "Corner Market" and "Main Street branch" share their cell: one row, not two.
  EXPECT_TRUE(Cell(*w, 6, kPayeeColumn).startsWith("Corner Market")) << Cell(*w, 6, kPayeeColumn).toStdString();
  EXPECT_EQ(Cell(*w, 7, kAmountColumn), "1.12");
  const QStringList grid = GridTexts(*w);
  const QString source = w->meSource->toPlainText();
  const fs::path fromWorkbook = Root / "workbook.QFX";
  const std::string workbookQfx = Convert(*w, fromWorkbook);
  ASSERT_FALSE(workbookQfx.empty());
  Close(w);

  // The twin in a program started afresh.
  ResetProgramState();
  w = StartWith(kTwin);
  ASSERT_EQ(Rows(*w), kStatementRows);
  EXPECT_EQ(GridTexts(*w), grid);
  EXPECT_EQ(w->meSource->toPlainText(), source) << "the sheet's text is the bank's CSV";
  const std::string twinQfx = Convert(*w, Root / "twin.QFX");
  EXPECT_EQ(workbookQfx, twinQfx);
  Close(w);

  const TRun run = Ofxdump(fromWorkbook.string());
  const std::vector<TBlock> txns = ParseReport(run.Out, "transaction");
  ASSERT_EQ(txns.size(), static_cast<size_t>(kStatementRows)) << run.Out;
}

// The statement encrypted under the default password (XOR, RC4) converts to the very QFX
// bytes of its plain twin (tests/fixtures/encryption).
TEST_F(ExcelRoadTest, EncryptedStatementsConvertLikeTheirPlainTwin) {
  const fs::path folder = fs::path(MORAVEX_FIXTURES) / "encryption";
  std::string plainQfx;
  for (const std::string name : {"statement.plain", "statement.xor", "statement.rc4"}) {
    ResetProgramState();
    auto w = StartWith(folder / (name + ".xls"));
    EXPECT_TRUE(Dlg.Messages().isEmpty()) << name << ": " << Dlg.Messages().join(u'|').toStdString();
    ASSERT_EQ(Rows(*w), kStatementRows) << name;
    const std::string qfx = Convert(*w, Root / (name + ".QFX"));
    Close(w);
    ASSERT_FALSE(qfx.empty()) << name;
    if (plainQfx.empty())
      plainQfx = qfx;
    else
      EXPECT_EQ(qfx, plainQfx) << name;
  }
}

// A workbook whose sheet holds a line the file leaves out (a pending payment of 0.00 with the
// bank reference of a written line) gives every written line the FITID that the same sheet
// without that line gives (tests/fixtures/sheettext), as ofxdump reads them back: the
// reference one written line holds is written as it is.
TEST_F(ExcelRoadTest, ALineLeftOutOfTheSheetChangesNoIdentifier) {
  const fs::path folder = fs::path(MORAVEX_FIXTURES) / "sheettext";
  std::vector<std::string> fitids[2];
  int n = 0;
  for (const char* name : {"with_pending", "without_pending"}) {
    SCOPED_TRACE(name);
    ResetProgramState();
    auto w = StartWith(folder / (std::string(name) + ".xlsx"));
    // "... will not be written. Convert anyway?"
    Dlg.MessageAnswers = {TModalResult::Yes};
    const fs::path target = Root / (std::string(name) + ".QFX");
    ASSERT_FALSE(Convert(*w, target).empty());
    Close(w);
    const TRun run = Ofxdump(target.string());
    for (const TBlock& t : ParseReport(run.Out, "transaction"))
      fitids[n].push_back(t["Financial institution's ID for this transaction"]);
    ASSERT_EQ(fitids[n].size(), 3u) << run.Out;
    EXPECT_EQ(fitids[n][0], "INV-1");
    EXPECT_EQ(fitids[n][1], "X-9");
    ++n;
  }
  EXPECT_EQ(fitids[0], fitids[1]);
}

// The hidden command writes the active sheet next to the workbook as "<name>.IIF": tabs
// between the fields, the Western code page, quotes only where a field needs them. An
// existing file is replaced only when the user says so.
TEST_F(ExcelRoadTest, IifCommandWritesTabsAfterConfirmingTheOverwrite) {
  const fs::path book = Root / "Book.xls";
  fs::copy_file(kWorkbook, book);
  const fs::path target = Root / "Book.IIF";
  const QString question = "File " + Q(target) + " exists. Overwrite?";

  // What the file must hold: the twin's fields, tab-separated.
  std::string expected;
  for (const auto& record : ParseCsv(ReadFileBytes(kTwin))) {
    for (size_t i = 0; i < record.size(); ++i) {
      const std::string& f = record[i];
      const bool quote = f.find_first_of("\t\"\r\n") != std::string::npos;
      std::string shown = f;
      for (size_t at = shown.find('"'); at != std::string::npos; at = shown.find('"', at + 2)) shown.insert(at, 1, '"');
      expected.append(i ? "\t" : "").append(quote ? "\"" + shown + "\"" : shown);
    }
    expected += '\n';
  }
  expected = EncodeText(Utf8ToUtf16(expected), CP_ANSI);
  ASSERT_NE(expected.find("Caf\xE9 M\xFCller"), std::string::npos);

  struct Case {
    const char* name;
    TModalResult answer;
    bool replaced;
  };
  const Case cases[] = {{"answered No", TModalResult::No, false}, {"answered Yes", TModalResult::Yes, true}};
  auto w = Start();  // the first file dialog is cancelled: the command needs nothing loaded
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(target, "an earlier file\n");
    Dlg.Calls.clear();
    Dlg.OpenAnswers.push_back({Q(book)});
    Dlg.MessageAnswers = {c.answer};
    w->miExcelToIIF->trigger();
    const QStringList told = Dlg.Messages();
    ASSERT_FALSE(told.isEmpty());
    EXPECT_EQ(told[0], question);
    if (c.replaced) {
      EXPECT_EQ(told, QStringList({question, Q(target) + " is created."}));
      EXPECT_EQ(ReadFileBytes(target), expected);
    } else {
      EXPECT_EQ(told, QStringList({question}));
      EXPECT_EQ(ReadFileBytes(target), "an earlier file\n");
    }
  }
  // Nothing but the workbook and its IIF file in the folder: no temporary left behind.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Root))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Book.IIF", "Book.xls"}));
}

// A workbook the reader cannot read keeps the window's fixed message and says under it
// why, where the reader knows the case; its own message, unchanged, goes to the log. The
// files come from tests/fixtures/openfail/make_openfail_fixtures.py and
// tests/fixtures/encryption.
TEST_F(ExcelRoadTest, AWorkbookThatCannotBeReadSaysWhy) {
  const QString cannotOpen =
      "Cannot open the file. If you have it opened in Excel, please close there and try again.";
  const QString encrypted =
      "The workbook is encrypted with a password to open it, which this program cannot read. Save a copy "
      "without the password and open that.";
  const QString excelCannotOpen =
      "It looks like I cannot open this excel file. Please make sure it is not opened in Excel right now, "
      "otherwise save it as CSV or copy to clipboard (press CTRL+A, then CTRL+C) and click Paste from "
      "clipboard here.";
  const QString notRead =
      "The workbook is encrypted in a way this program cannot read, whatever its password. Save a copy "
      "without encryption and open that.";
  const QString tooOld =
      "The workbook is in an old Excel format this program does not read (an Excel 4 workbook), or is an "
      "old-format file that is damaged. Save it in a newer Excel format and open that.";
  const QString refused = "The workbook holds a formula or a cell value that this program cannot read.";
  const QString notAWorkbook = "The file is not a workbook this program reads, or it is damaged.";
  struct Case {
    const char* file;
    QString reason;
    std::string logged;  // the reader's message, as the log keeps it
  };
  const std::string kNoFactory = "No encryption factory is assigned. Without it, VevoZed can't read encrypted files.";
  const Case cases[] = {
      // The token is passed as 0, so the message's last placeholder repeats the row.
      {"openfail/refused_formula.xls", refused, "Formula at Row 6, column 1  is not supported. Token Id: 0x06"},
      {"openfail/duration.xlsx", refused, "String was not recognized as a valid DateTime."},
      // Only an XOR or RC4 workbook checks its password; it asks for one to open it.
      {"openfail/password.xls", encrypted, "Invalid password to open or create a file."},
      {"encryption/statement.secret.xls", encrypted, "Invalid password to open or create a file."},
      // Read up to the cryptography the program does not carry: no password would help.
      {"encryption/statement.standard.xlsx", notRead, kNoFactory},
      {"encryption/statement.agile.xlsx", notRead, kNoFactory},
      {"encryption/statement.agile-secret.xlsx", notRead, kNoFactory},
      {"encryption/statement.cryptoapi40.xls", notRead, kNoFactory},
      {"encryption/statement.cryptoapi128.xls", notRead, kNoFactory},
      // Several sheets bound in one bare stream: no reader reads it.
      {"openfail/biff4w.xls", tooOld, "File is saved on an old and unsupported Excel version."},
      // A package descriptor that is no XML descriptor is damaged.
      {"openfail/encrypted.xlsx", notAWorkbook, "Invalid XML file."},
      {"openfail/random.xls", notAWorkbook, "The file is not on any on the formats supported by VevoZed"},
  };
  auto w = StartWith(kWorkbook);
  ASSERT_EQ(Rows(*w), kStatementRows);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Dlg.Calls.clear();
    const fs::path file = fs::path(MORAVEX_FIXTURES) / c.file;
    Dlg.OpenAnswers.push_back({Q(file)});
    w->btBrowse->click();
    EXPECT_EQ(Dlg.Messages(), QStringList({cannotOpen + "\n\n" + c.reason}));
    EXPECT_NE(ErrorLogText().find(c.logged), std::string::npos) << ErrorLogText();
    // What was shown stays.
    EXPECT_EQ(Rows(*w), kStatementRows);
    EXPECT_EQ(w->edFileName->text(), Q(kWorkbook));
    // The hidden workbook command gives the same reason under its own message (on a copy:
    // it writes next to the workbook).
    const fs::path copy = Root / file.filename();
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    Dlg.Calls.clear();
    Dlg.OpenAnswers.push_back({Q(copy)});
    w->miExcelToIIF->trigger();
    EXPECT_EQ(Dlg.Messages(), QStringList({excelCannotOpen + "\n\n" + c.reason}));
  }
  // A file that cannot be opened at all is not the reader's to explain.
  for (QAction* command : {static_cast<QAction*>(nullptr), w->miExcelToIIF}) {
    Dlg.Calls.clear();
    Dlg.OpenAnswers.push_back({Q(Root / "missing.xls")});
    if (command != nullptr)
      command->trigger();
    else
      w->btBrowse->click();
    EXPECT_EQ(Dlg.Messages(), QStringList({command != nullptr ? excelCannotOpen : cannotOpen}));
  }
  // The Excel 95 workbook that once stood in the table above (a statement of four rows,
  // written by gnumeric) is read now.
  Dlg.Calls.clear();
  const fs::path excel95 = fs::path(MORAVEX_FIXTURES) / "openfail" / "biff5.xls";
  Dlg.OpenAnswers.push_back({Q(excel95)});
  w->btBrowse->click();
  EXPECT_TRUE(Dlg.Messages().isEmpty()) << Dlg.Messages().join(u'|').toStdString();
  EXPECT_EQ(w->edFileName->text(), Q(excel95));
  EXPECT_EQ(Rows(*w), 4);
}

}  // namespace
}  // namespace moravex
