// Saving from the real main window, offscreen, with the dialogs answered as a user would:
// the name proposed is the name written whatever it holds, a file is never replaced
// without asking, nothing is written when there is nothing to convert, and a file or
// address the system cannot open is named in a message.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OfxdumpRunner.h"
#include "WindowTestFixture.h"
#include "app/MainWindow.h"
#include "app/UIHelper.h"
#include "platform/Encoding.h"
#include "platform/File.h"
#include "platform/FormatSettings.h"

namespace moravex {
namespace {

using namespace moravex::testing;

const fs::path kStatement = fs::path(MORAVEX_FIXTURES) / "statements" / "us_checking_preamble.csv";
const char kNothingToConvert[] = "There are no transactions to convert.";
const std::string kGoodQFX = "OFXHEADER:100\r\nan earlier, good statement\r\n";

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SaveRoadTest : public TWindowTest {
 protected:
  // The statement fixture copied under another name into a folder of its own.
  fs::path CopyStatement(const std::string& name) {
    const fs::path folder = Root / ("in" + std::to_string(++FFolders));
    fs::create_directories(folder);
    const fs::path copy = folder / fs::path(name);
    fs::copy_file(kStatement, copy);
    return copy;
  }

  std::unique_ptr<TfmMain> StartWith(const fs::path& file) {
    Dlg.OpenAnswers.push_back({Q(file)});
    return Start();
  }

  size_t SaveDialogs() const {
    return std::count_if(Dlg.Calls.begin(), Dlg.Calls.end(),
                         [](const auto& c) { return c.Kind == TScriptedDialogs::TKind::Save; });
  }

  // Settings the window would otherwise open with: no program started after saving.
  void NoOpening(TfmMain& w) { w.ckOpenAfterSave->setChecked(false); }

  // A statement written as Name into a folder of its own, loaded at start, with nothing
  // opened after a save; Folder receives the folder, where the case's QFX file goes too.
  std::unique_ptr<TfmMain> StartInFolder(const std::string& Statement, const char* Name, fs::path& Folder) {
    Folder = Root / ("case" + std::to_string(++FFolders));
    fs::create_directories(Folder);
    const fs::path loaded = Folder / Name;
    WriteFile(loaded, Statement);
    auto w = StartWith(loaded);
    NoOpening(*w);
    return w;
  }

 private:
  int FFolders = 0;
};

// Quotes, "$()", runs of spaces and letters beyond ASCII are all just part of the name: the
// dialog is offered the whole name and the file written is the one it answers.
TEST_F(SaveRoadTest, TheProposedNameIsTheNameWritten) {
  struct Case {
    const char* loaded;
    const char* proposed;
  };
  const Case cases[] = {
      {"bank \"march\" $(echo hi).csv", "bank \"march\" $(echo hi).QFX"},
      {"\"quoted\".csv", "\"quoted\".QFX"},
      {"relev\u00e9  \u00abmars\u00bb Soci\u00e9t\u00e9 \u20ac.csv",
       "relev\u00e9  \u00abmars\u00bb Soci\u00e9t\u00e9 \u20ac.QFX"},
      {"it's 100% `id` (copy) #2.csv", "it's 100% `id` (copy) #2.QFX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loaded);
    const fs::path loaded = CopyStatement(c.loaded);
    auto w = StartWith(loaded);
    NoOpening(*w);
    // The user accepts the proposal as it stands.
    Dlg.SaveAnswers.push_back(Q(loaded.parent_path() / fs::path(c.proposed)));
    w->btSave->click();
    ASSERT_EQ(SaveDialogs(), 1u);
    const TScriptedDialogs::TCall& save = Dlg.Calls.back();
    EXPECT_EQ(save.Options.FileName, QString::fromUtf8(c.proposed));
    EXPECT_EQ(save.Options.InitialDir, Q(loaded.parent_path()));
    EXPECT_TRUE(Dlg.Messages().isEmpty()) << Dlg.Messages().join(u'|').toStdString();
    // Exactly the statement and the file named as proposed; no fragment of the name.
    std::vector<std::string> expected = {c.loaded, c.proposed};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderNames(loaded.parent_path()), expected);
    const fs::path written = loaded.parent_path() / fs::path(c.proposed);
    if (fs::exists(written)) {
      EXPECT_EQ(ReadFileBytes(written).rfind("OFXHEADER:", 0), 0u);
    }
    Close(w);
    Dlg.Calls.clear();
  }
}

// The save dialog asks about the name it returns; the window gives a name without ".QFX"
// that extension, and the file of that name is another one, asked about in its own right.
TEST_F(SaveRoadTest, ReplacingTheFileActuallyWrittenIsAlwaysAsked) {
  struct Case {
    const char* name;
    const char* chosen;  // the dialog's answer, in Root
    std::vector<TModalResult> answers;
    bool asked, replaced;
  };
  const Case cases[] = {
      {"no extension, answered No", "june", {TModalResult::No}, true, false},
      {"other extension, closed", "june.csv", {}, true, false},
      {"no extension, answered Yes", "june", {TModalResult::Yes}, true, true},
      // The dialog itself asked about this very name.
      {"the name itself", "june.QFX", {}, false, true},
  };
  const fs::path target = Root / "june.QFX";
  auto w = StartWith(kStatement);
  NoOpening(*w);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(target, kGoodQFX);
    Dlg.Calls.clear();
    Dlg.MessageAnswers.assign(c.answers.begin(), c.answers.end());
    Dlg.SaveAnswers.push_back(Q(Root / c.chosen));
    w->btSave->click();
    const QStringList asked = Dlg.Messages();
    if (c.asked) {
      ASSERT_EQ(asked.size(), 1);
      EXPECT_TRUE(asked[0].contains(Q(target))) << asked[0].toStdString();
      EXPECT_EQ(Dlg.Calls.back().Buttons, TMessageButtons::YesNo);
    } else {
      EXPECT_TRUE(asked.isEmpty()) << asked.join(u'|').toStdString();
    }
    EXPECT_EQ(ReadFileBytes(target) != kGoodQFX, c.replaced);
    if (std::string(c.chosen) != "june.QFX") {
      EXPECT_FALSE(fs::exists(Root / c.chosen));
    }
  }
}

// With no row to write, a QFX file would hold an empty statement and replace a good one.
TEST_F(SaveRoadTest, ConvertWithNoTransactionsSaysSoAndWritesNothing) {
  const fs::path last = Root / "last.QFX";
  WriteFile(last, kGoodQFX);
  const fs::path empty = Root / "empty.csv";
  WriteFile(empty, "");
  const fs::path noTable = Root / "words.txt";
  WriteFile(noTable, "Dear customer,\nthank you for banking with us.\n");

  auto w = Start();  // the first open dialog is cancelled: nothing loaded
  NoOpening(*w);
  for (const fs::path& loaded : {fs::path(), empty, noTable}) {
    SCOPED_TRACE(loaded.string());
    if (!loaded.empty()) {
      Dlg.OpenAnswers.push_back({Q(loaded)});
      w->btBrowse->click();
    }
    Dlg.Calls.clear();
    Dlg.SaveAnswers = {Q(last)};
    Dlg.MessageAnswers = {TModalResult::Yes, TModalResult::Yes};
    w->btSave->click();
    EXPECT_EQ(SaveDialogs(), 0u);
    EXPECT_TRUE(Dlg.Messages().contains(kNothingToConvert)) << Dlg.Messages().join(u'|').toStdString();
    EXPECT_EQ(ReadFileBytes(last), kGoodQFX);
  }
}

// Rows that load but of which none has an amount (no column's title names one) would give
// a file with no statement in it: the user is told which column to pick instead.
TEST_F(SaveRoadTest, ConvertWithNoAmountSaysWhichColumnToPickAndWritesNothing) {
  const fs::path last = Root / "last.QFX";
  WriteFile(last, kGoodQFX);
  const fs::path loaded = Root / "no_amount.csv";
  WriteFile(loaded, "Date,Description,Branch\n06/03/2024,Coffee,Main Street\n06/04/2024,Salary,Online\n");
  auto w = StartWith(loaded);
  NoOpening(*w);
  ASSERT_EQ(w->transactions.size(), 2u) << "the rows load, dated";
  Dlg.Calls.clear();
  Dlg.SaveAnswers = {Q(last)};
  Dlg.MessageAnswers = {TModalResult::Yes, TModalResult::Yes};
  w->btSave->click();
  EXPECT_EQ(SaveDialogs(), 0u);
  EXPECT_EQ(Dlg.Messages(), QStringList({"No transaction has an amount: pick the Amount, Deposit or Withdrawal "
                                         "column on the left."}));
  EXPECT_EQ(ReadFileBytes(last), kGoodQFX);
}

// The closing balance is read as the statement's amount columns are, under the locale's
// grouping and decimal marks, and written as the ledger balance; an empty field writes 0,
// as the message says. Text that is no amount is refused where it is typed and again by
// Convert, which writes nothing until it is mended.
TEST_F(SaveRoadTest, TheBalanceIsReadAsTheStatementShowsItAndNoAmountIsRefused) {
  const char* const kOwn = "<BALAMT>0.00";  // what the message promises for an empty field
  struct Case {
    const char* Text;
    const char* Us;      // what the file says under en-US; null: refused
    const char* German;  // under de-DE
  };
  const Case cases[] = {
      {"3,726.70", "<BALAMT>3726.70", nullptr},
      {"3.726,70", nullptr, "<BALAMT>3726.70"},
      {"(1,234.50)", "<BALAMT>-1234.50", nullptr},
      {"-$15.00", "<BALAMT>-15.00", nullptr},
      {"1.234,56 \u20AC", nullptr, "<BALAMT>1234.56"},
      {"3726.70", "<BALAMT>3726.70", "<BALAMT>3726.70"},  // as the field was always read
      {"", kOwn, kOwn},
      {"abc", nullptr, nullptr},
      {"12abc", nullptr, nullptr},
      // No grouping, under either locale's marks.
      {"1234,567", nullptr, nullptr},
  };
  const QString notAmount =
      "The balance is not an amount. Type it as the statement shows it, or leave the field empty to write a "
      "balance of 0:";
  for (const bool german : {false, true}) {
    std::optional<TFormatSettingsScope> locale;
    if (german) locale.emplace(GermanSettings());
    auto w = StartWith(kStatement);
    NoOpening(*w);
    w->ckDeterministicReferences->setChecked(true);
    for (const Case& c : cases) {
      const char* expected = german ? c.German : c.Us;
      SCOPED_TRACE(std::string(german ? "de-DE " : "en-US ") + c.Text);
      const QString text = QString::fromUtf8(c.Text);
      const QStringList told = expected != nullptr ? QStringList() : QStringList({notAmount + "\n" + text});
      Dlg.Calls.clear();
      w->edOFXBalance->setText(text);
      emit w->edOFXBalance->editingFinished();
      EXPECT_EQ(Dlg.Messages(), told);
      const fs::path target = Root / "balance.QFX";
      fs::remove(target);
      Dlg.Calls.clear();
      Dlg.SaveAnswers = {Q(target)};
      w->btSave->click();
      EXPECT_EQ(Dlg.Messages(), told);
      if (expected == nullptr) {
        EXPECT_EQ(SaveDialogs(), 0u);
        EXPECT_FALSE(fs::exists(target));
      } else {
        ASSERT_TRUE(fs::exists(target));
        const std::string written = ReadFileBytes(target);
        const size_t at = written.find("<BALAMT>");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(written.substr(at, written.find("\r\n", at) - at), expected);
      }
    }
    Close(w);
  }
}

// A row with an amount but no date (a closing total) is kept and shows an empty date; the
// writer would date it with the moment of writing, so Convert asks first, counting such
// rows, and goes on to the save dialog only when the user says so.
TEST_F(SaveRoadTest, RowsWithoutADateShowNoDateAndConvertAsksFirst) {
  const std::string oneTotal = "Date,Description,Amount\n06/03/2024,Coffee,-4.50\n06/04/2024,Salary,2450.00\n"
                               ",TOTAL,2445.50\n";
  const std::string twoUndated = oneTotal + ",Closing balance,3000.00\n";
  struct Case {
    const char* name;
    const std::string& statement;
    std::vector<TModalResult> answers;
    const char* question;
    bool written;
  };
  const Case cases[] = {
      {"one row, answered No", oneTotal, {TModalResult::No}, "1 row has no date and will be dated today. Convert anyway?",
       false},
      {"one row, answered Yes", oneTotal, {TModalResult::Yes},
       "1 row has no date and will be dated today. Convert anyway?", true},
      {"two rows, closed", twoUndated, {}, "2 rows have no date and will be dated today. Convert anyway?", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path folder;
    auto w = StartInFolder(c.statement, "totals.csv", folder);
    QAbstractItemModel* grid = w->grTransactions->model();
    ASSERT_EQ(grid->rowCount(), c.statement == oneTotal ? 3 : 4);
    EXPECT_EQ(grid->data(grid->index(2, 1)).toString(), "") << "the date of the total";
    EXPECT_EQ(grid->data(grid->index(2, 2)).toString(), "2,445.50");
    EXPECT_EQ(grid->data(grid->index(0, 1)).toString(), "06/03/2024");

    Dlg.Calls.clear();
    Dlg.MessageAnswers.assign(c.answers.begin(), c.answers.end());
    const fs::path target = folder / "totals.QFX";
    Dlg.SaveAnswers = {Q(target)};
    w->btSave->click();
    ASSERT_FALSE(Dlg.Calls.empty());
    EXPECT_EQ(Dlg.Calls[0].Text, QString::fromUtf8(c.question));
    EXPECT_EQ(Dlg.Calls[0].Buttons, TMessageButtons::YesNo);
    EXPECT_EQ(SaveDialogs(), c.written ? 1u : 0u);
    ASSERT_EQ(fs::exists(target), c.written);
    if (c.written) {
      // The total is written with the day of writing (the test's clock: 15 June 2024).
      const std::string qfx = ReadFileBytes(target);
      EXPECT_NE(qfx.find("<DTPOSTED>20240615"), std::string::npos) << qfx;
      EXPECT_NE(qfx.find("<TRNAMT>2445.50"), std::string::npos) << qfx;
    }
    Close(w);
    ResetProgramState();
  }
}

// Fix: rows of a file without a date column show today's date, which the file never gave
// them; Convert asks about them as about rows without a date, and writes today's date only
// when the user says so. Mapping the date column to "Do not use" makes such rows as well.
TEST_F(SaveRoadTest, RowsDatedTodayForWantOfADateColumnAreAskedAbout) {
  const QString twoRows = "2 rows have no date and will be dated today. Convert anyway?";
  struct Case {
    const char* name;
    const char* statement;
    bool unmapDate;
    TModalResult answer;
  };
  const Case cases[] = {
      {"no date column, answered No", "Description,Amount\nCoffee,-4.50\nSalary,2450.00\n", false,
       TModalResult::No},
      {"no date column, answered Yes", "Description,Amount\nCoffee,-4.50\nSalary,2450.00\n", false,
       TModalResult::Yes},
      {"date column unmapped, answered Yes", "Date,Description,Amount\n06/03/2024,Coffee,-4.50\n"
                                              "06/04/2024,Salary,2450.00\n", true, TModalResult::Yes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path folder;
    auto w = StartInFolder(c.statement, "undated.csv", folder);
    if (c.unmapDate) w->MappingCombo(QStringLiteral("Date"))->setCurrentIndex(0);
    QAbstractItemModel* grid = w->grTransactions->model();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->data(grid->index(0, 1)).toString(), "06/15/2024");  // the test's today

    Dlg.Calls.clear();
    Dlg.MessageAnswers = {c.answer};
    const fs::path target = folder / "undated.QFX";
    Dlg.SaveAnswers = {Q(target)};
    w->btSave->click();
    EXPECT_EQ(Dlg.Messages(), QStringList{twoRows});
    const bool written = c.answer == TModalResult::Yes;
    EXPECT_EQ(SaveDialogs(), written ? 1u : 0u);
    ASSERT_EQ(fs::exists(target), written);
    if (written) {
      const TRun run = Ofxdump(target.string());
      EXPECT_EQ(ParseReport(run.Out, "transaction").size(), 2u) << run.Out;
      EXPECT_NE(ReadFileBytes(target).find("<DTPOSTED>20240615"), std::string::npos);
    }
    Close(w);
    ResetProgramState();
  }
}

// Rows with no amount, or an amount of 0, are no records of the file. When some rows of the
// grid will be left out, Convert says how many of how many before the save dialog, before
// the question about undated rows, and goes on only when the user says so; ofxdump then
// finds the rest of the rows as records.
TEST_F(SaveRoadTest, RowsLeftOutOfTheFileAreCountedAndConvertAsksFirst) {
  const std::string twoDated = "Date,Description,Amount\n06/03/2024,Coffee,-4.50\n06/05/2024,Salary,2450.00\n";
  const std::string twoZero = twoDated + "06/04/2024,Card check,0.00\n06/06/2024,Pending,0\n";
  const std::string zeroAndTotal = twoDated + "06/04/2024,Card check,0.00\n,TOTAL,2445.50\n";
  const QString twoOfFour = "2 of 4 rows have no amount (or an amount of 0) and will not be written. Convert anyway?";
  const QString oneOfFour = "1 of 4 rows has no amount (or an amount of 0) and will not be written. Convert anyway?";
  const QString undated = "1 row has no date and will be dated today. Convert anyway?";
  struct Case {
    const char* name;
    const std::string& statement;
    std::vector<TModalResult> answers;
    QStringList asked;
    size_t records;  // 0: nothing written
  };
  const Case cases[] = {
      {"two left out, answered No", twoZero, {TModalResult::No}, {twoOfFour}, 0},
      {"two left out, closed", twoZero, {}, {twoOfFour}, 0},
      {"two left out, answered Yes", twoZero, {TModalResult::Yes}, {twoOfFour}, 2},
      {"one left out and one undated", zeroAndTotal, {TModalResult::Yes, TModalResult::Yes}, {oneOfFour, undated}, 3},
      {"none left out", twoDated, {}, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path folder;
    auto w = StartInFolder(c.statement, "zeros.csv", folder);
    ASSERT_EQ(w->grTransactions->model()->rowCount(), c.statement == twoDated ? 2 : 4);

    Dlg.Calls.clear();
    Dlg.MessageAnswers.assign(c.answers.begin(), c.answers.end());
    const fs::path target = folder / "zeros.QFX";
    Dlg.SaveAnswers = {Q(target)};
    w->btSave->click();
    EXPECT_EQ(Dlg.Messages(), c.asked);
    for (const TScriptedDialogs::TCall& call : Dlg.Calls) {
      if (call.Kind == TScriptedDialogs::TKind::Message) {
        EXPECT_EQ(call.Buttons, TMessageButtons::YesNo);
      }
    }
    EXPECT_EQ(SaveDialogs(), c.records > 0 ? 1u : 0u);
    ASSERT_EQ(fs::exists(target), c.records > 0);
    if (c.records > 0) {
      const TRun run = Ofxdump(target.string());
      EXPECT_EQ(ParseReport(run.Out, "transaction").size(), c.records) << run.Out;
    }
    Close(w);
    ResetProgramState();
  }
}

// The desktop may have no program for QFX files or for web addresses; the user is told
// which file or address could not be opened.
TEST_F(SaveRoadTest, OpenAfterSaveAndOnlineHelpNameWhatTheSystemCouldNotOpen) {
  std::vector<QUrl> refused;
  TUrlOpenerScope opener([&refused](const QUrl& url) {
    refused.push_back(url);
    return false;
  });
  auto w = StartWith(kStatement);
  w->ckOpenAfterSave->setChecked(true);
  const fs::path target = Root / "d\u00e9cembre \"2024\".QFX";
  Dlg.SaveAnswers.push_back(Q(target));
  w->btSave->click();
  ASSERT_TRUE(fs::exists(target));  // the file is saved all the same
  ASSERT_EQ(refused.size(), 1u);
  QStringList shown = Dlg.Messages();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].contains(Q(target))) << shown[0].toStdString();

  Dlg.Calls.clear();
  w->MenuItem2->trigger();
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_FALSE(refused[1].isLocalFile());
  shown = Dlg.Messages();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].contains(refused[1].toString())) << shown[0].toStdString();
}

// A line the file leaves out (an amount of 0.00: a pending line in one export, gone or given
// its amount in the next) must not change the FITID of a line that is written, or the finance
// program imports that line a second time. A reference that one written line holds is written
// as it is, whether or not a left-out line holds it too: in its file, or in another file of
// the account picked with it. ofxdump reads the identifiers back.
TEST_F(SaveRoadTest, ALineLeftOutOfTheFileChangesNoIdentifier) {
  const std::string title = "Date,Description,Reference,Amount\n";
  const std::string one = "01/02/2024,SHOP ONE,INV-1,-5.00\n";
  const std::string three = "01/04/2024,SHOP THREE,X-9,-7.00\n";
  const std::string written = one + three;
  const std::string pending = "01/03/2024,SHOP TWO,INV-1,0.00\n";
  const std::string empty = "01/03/2024,SHOP TWO,INV-1,\n";
  const struct {
    const char* name;
    std::vector<std::string> files;
  } cases[] = {
      {"none left out", {title + written}},
      {"a line of 0.00", {title + written + pending}},
      {"a line of 0.00 first", {title + pending + written}},
      {"a line without an amount", {title + written + empty}},
      // Two exports of one account: the user gives both rows of "Map Account IDs" its number.
      {"a line of 0.00 in the file picked first", {title + pending + three, title + one}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = Root / ("left-out" + std::to_string(&c - cases));
    fs::create_directories(folder);
    QStringList picked;
    for (size_t i = 0; i < c.files.size(); ++i) {
      const fs::path file = folder / ("part" + std::to_string(i) + ".csv");
      WriteFile(file, c.files[i]);
      picked << Q(file);
    }
    Dlg.OpenAnswers.push_back(picked);
    auto w = Start();
    NoOpening(*w);
    for (QWidget* row : w->accountMappingLayouts)
      row->findChild<QLineEdit*>(QStringLiteral("edAccountID"))->setText("5555");
    const fs::path target = folder / "out.QFX";
    Dlg.SaveAnswers = {Q(target)};
    // "... will not be written. Convert anyway?"
    Dlg.MessageAnswers = {TModalResult::Yes};
    w->btSave->click();
    Close(w);
    ASSERT_TRUE(fs::exists(target));
    const TRun run = Ofxdump(target.string());
    std::vector<std::string> fitids;
    for (const TBlock& t : ParseReport(run.Out, "transaction"))
      fitids.push_back(t["Financial institution's ID for this transaction"]);
    std::sort(fitids.begin(), fitids.end());
    EXPECT_EQ(fitids, (std::vector<std::string>{"INV-1", "X-9"})) << run.Out;
    ResetProgramState();
  }
}

}  // namespace
}  // namespace moravex
