#include "app/MainWindow.h"
#include "app/UIHelper.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <stdlib.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QAbstractItemModel>
#include <QPlainTextEdit>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSettings.h"
#include "WindowTestFixture.h"
#include "app/Dialogs.h"
#include "app/Resources.h"
#include "app/TransactionGridModel.h"
#include "app/StringConstantsUI.h"
#include "app/settings_helper.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/IniFile.h"
#include "statement/DateHelper.h"

namespace moravex {
namespace {

namespace fs = std::filesystem;

using namespace moravex::testing;

class MainWindowTest : public TWindowTest {};

// The version the build was made as: the project's version in CMake.
const std::string kVersion = MORAVEX_VERSION;

// The controls as the settings written by the two settings tests restore them.
void ExpectTheChoicesOfTheSettingsFile(const TfmMain& w) {
  EXPECT_EQ(w.InputDateFormat->currentText(), "D/M/Y");
  EXPECT_EQ(w.cbOFXEncoding->currentText(), "UTF8");
  EXPECT_EQ(w.edOFXBankID->text(), "021000021");
  EXPECT_EQ(w.OFXBranchID->text(), "042");
  EXPECT_EQ(w.edINTUBID->text(), "2430");
  EXPECT_TRUE(w.ckDeterministicReferences->isChecked());
  EXPECT_TRUE(w.DuplicateMemoPayee->isChecked());
  EXPECT_EQ(w.ShowDates->currentText(), "YYYY-MM-DD");
  EXPECT_FALSE(w.ckOpenAfterSave->isChecked());
  EXPECT_TRUE(w.ckProcessAsIs->isChecked());
  EXPECT_EQ(w.cbEncoding->currentText(), "Hebrew");
}

// The window's place as the settings file holds it: maximized, width, height, left, top.
std::vector<u16> StoredPlace(const TIniFile& ini) {
  std::vector<u16> place;
  for (u16v key : {u"Maximized", u"formwidth", u"formheight", u"formleft", u"formtop"})
    place.push_back(ini.ReadString(u"main", key, u""));
  return place;
}

TEST_F(MainWindowTest, FirstStartWithoutSettings) {
  auto w = std::make_unique<TfmMain>();
  // Nothing is asked before the event loop has run.
  EXPECT_TRUE(Dlg.Calls.empty());
  w->show();
  SpinEvents();

  EXPECT_EQ(w->windowTitle().toStdString(), "Moravex (" + kVersion + ")");
  EXPECT_EQ(w->size(), QSize(812, 604));
  EXPECT_EQ(w->pos(), CentredOnScreen(w->size()));
  EXPECT_FALSE(w->isMaximized());
  EXPECT_EQ(w->edINTUBID->text(), "3000");
  EXPECT_EQ(w->cbCurrency->currentText(), "USD");
  EXPECT_EQ(w->cbCurrency->count(), 173);
  EXPECT_TRUE(w->ckOpenAfterSave->isChecked());
  EXPECT_FALSE(w->ckDeterministicReferences->isChecked());
  EXPECT_EQ(w->InputDateFormat->currentText(), "M/D/Y");
  EXPECT_EQ(w->cbEncoding->currentText(), "Western (ANSI)");
  EXPECT_EQ(w->cbOFXEncoding->currentText(), "Western (ANSI)");
  EXPECT_EQ(w->ShowDates->currentText(), "MM/DD/YYYY");
  EXPECT_EQ(w->edOFXBalance->text(), "0.00");

  // The year: this one and the twenty before it.
  EXPECT_EQ(w->edYear->value(), 2024);
  EXPECT_EQ(w->edYear->minimum(), 2004);
  EXPECT_EQ(w->edYear->maximum(), 2024);
  EXPECT_EQ(TDateHelper::DefaultYear, 2024);

  // The open dialog came up by itself, once, in the Downloads folder.
  ASSERT_EQ(Dlg.Calls.size(), 1u);
  const TFileDialogOptions& o = Dlg.Calls[0].Options;
  EXPECT_EQ(Dlg.Calls[0].Kind, TScriptedDialogs::TKind::Open);
  EXPECT_EQ(o.Title, "Please select a bank file to convert");
  EXPECT_EQ(o.InitialDir, QString::fromStdString((Home / "Downloads").string()));
  EXPECT_TRUE(o.FileName.isEmpty());
  EXPECT_TRUE(o.MultiSelect);
  EXPECT_EQ(o.Filter, "(CSV/Excel files)|*.xls;*.xlsx;*.csv;*.txt;*.xlsm;|(All Files) *.*|*.*");
  EXPECT_EQ(o.FilterIndex, 0);
  SpinEvents();
  EXPECT_EQ(OpenDialogs(), 1u);

  // The rows and tabs of other output formats stay out of sight; the grid and its panels
  // are there.
  for (QWidget* hidden : {w->paQIFTarget, w->paOFXVersion, w->paCSVDateFormat,
                          w->paQIFOutputDates, w->paRegenerateReferences,
                          w->paDuplicatePayeeMemo, static_cast<QWidget*>(w->rgCSVTarget)})
    EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
  for (QWidget* shown :
       {w->paOFXBankID, w->paOFXBranchId, w->paINTUBID, w->paDeterministicReferences,
        w->paInputCSV, w->paOUT, w->paBottomButtons, static_cast<QWidget*>(w->btSave),
        static_cast<QWidget*>(w->grTransactions)})
    EXPECT_TRUE(shown->isVisible()) << shown->objectName().toStdString();
  EXPECT_TRUE(w->tcMain->isTabVisible(w->tcMain->indexOf(w->tsTransactions)));
  EXPECT_TRUE(w->tcMain->isTabVisible(w->tcMain->indexOf(w->tsSource)));
  EXPECT_FALSE(w->tcMain->isTabVisible(w->tcMain->indexOf(w->tsIssues)));
  EXPECT_FALSE(w->tcMain->isTabVisible(w->tcMain->indexOf(w->tsLog)));
  EXPECT_FALSE(w->miExcelToIIF->isVisible());
  EXPECT_EQ(w->grTransactions->model()->columnCount(), 31);
  EXPECT_EQ(w->grTransactions->model()->rowCount(), 0);

  // The first start already made the settings file.
  EXPECT_TRUE(fs::exists(IniPath()));
}

TEST_F(MainWindowTest, VersionSuffixFromOriginFile) {
  struct Case {
    const char* name;
    std::optional<std::string> origin;  // none: no file
    const char* suffix;  // after the version
  };
  const std::string longLine(60, 'a');
  const std::string fifty = "  " + std::string(48, 'b') + "cccc";  // 50 = 2 spaces + 48 b
  const Case cases[] = {
      {"no file", std::nullopt, ""},
      {"empty file", std::string(), ""},
      {"first line only", std::string("beta\nsecond\n"), "-beta"},
      {"trimmed, CRLF", std::string("  web store \r\nx"), "-web store"},
      {"only spaces", std::string("     \n"), ""},
      {"byte-order mark", std::string("\xEF\xBB\xBFstore"), "-store"},
      {"longer than 50", longLine, "-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
      {"cut, then trimmed", fifty, "-bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
  };
  for (const Case& c : cases) {
    fs::path folder = Root / "res" / c.name;
    fs::create_directories(folder);
    if (c.origin) WriteFile(folder / "origin.txt", *c.origin);
    TResourcesFolderScope scope(folder);
    EXPECT_EQ(TfmMain::GetVersion().toStdString(), kVersion + c.suffix) << c.name;
  }

  // A link is followed; a folder of that name is no suffix and no failure.
  fs::create_directories(Root / "linked");
  WriteFile(Root / "target.txt", "rc2\n");
  fs::create_symlink(Root / "target.txt", Root / "linked" / "origin.txt");
  {
    TResourcesFolderScope scope(Root / "linked");
    EXPECT_EQ(TfmMain::GetVersion().toStdString(), kVersion + "-rc2");
  }
  fs::create_directories(Root / "dir" / "origin.txt");
  {
    TResourcesFolderScope scope(Root / "dir");
    EXPECT_EQ(TfmMain::GetVersion().toStdString(), kVersion);
  }

  // The window's title carries it.
  WriteFile(Resources / "origin.txt", "store\n");
  auto w = Start();
  EXPECT_EQ(w->windowTitle().toStdString(), "Moravex (" + kVersion + "-store)");
}

TEST_F(MainWindowTest, ClosingWritesTheChoicesAndTheNextStartRestoresThem) {
  const QString picked = QString::fromStdString((Root / "statements" / "june.csv").string());
  Dlg.OpenAnswers.push_back({picked});
  auto w = Start();
  ASSERT_EQ(OpenDialogs(), 1u);
  EXPECT_EQ(w->OpenDialog1.FileName, picked);

  w->InputDateFormat->setCurrentText("D/M/Y");
  w->cbOFXEncoding->setCurrentText("UTF8");
  w->edOFXBankID->setText("021000021");
  w->OFXBranchID->setText("042");
  w->edINTUBID->setText("2430");
  w->ckDeterministicReferences->setChecked(true);
  w->DuplicateMemoPayee->setChecked(true);
  w->ShowDates->setCurrentText("YYYY-MM-DD");
  w->ckOpenAfterSave->setChecked(false);
  w->ckProcessAsIs->setChecked(true);
  w->cbEncoding->setCurrentText("Hebrew");
  w->cbCurrency->setCurrentText("EUR");  // shown, but the window never stores it
  w->SaveDialog1.FileName = QString::fromStdString((Root / "out" / "june.QFX").string());
  w->resize(700, 560);
  w->move(30, 40);
  SpinEvents();
  Close(w);

  const TIniFile ini = ReadSettings();
  const std::vector<std::pair<u16, u16>> expected = {
      {u"loadpath", picked.toStdU16String()},
      {u"savepath", (Root / "out" / "june.QFX").u16string()},
      {u"outputencoding", u"UTF8"},
      {u"DefaultBankID", u"021000021"},
      {u"BranchNumber", u"042"},
      {u"deterministicreference", u"1"},
      {u"generateuniquereferences", u"1"},
      {u"memopayeeduplicate", u"1"},
      {u"INTUBID", u"2430"},
      {u"showdates", u"YYYY-MM-DD"},
      {u"formleft", u"30"},
      {u"formtop", u"40"},
      {u"formwidth", u"700"},
      {u"formheight", u"560"},
      {u"Maximized", u"0"},
      {u"OpenAfterSave", u"0"},
      {u"nobodydetection", u"1"},
      {u"encoding", u"Hebrew"},
      {u"inputdateformat", u"D/M/Y"},
  };
  for (const auto& [key, value] : expected)
    EXPECT_EQ(Utf16ToUtf8(ini.ReadString(u"main", key, u"<absent>")), Utf16ToUtf8(value))
        << Utf16ToUtf8(key);
  EXPECT_FALSE(ini.ValueExists(u"main", u"DefaultCurrency"));

  Dlg.Calls.clear();
  w = Start();
  ExpectTheChoicesOfTheSettingsFile(*w);
  EXPECT_EQ(w->cbCurrency->currentText(), "USD");
  EXPECT_EQ(w->pos(), QPoint(30, 40));
  EXPECT_EQ(w->size(), QSize(700, 560));
  // The dialogs open where the last files were.
  ASSERT_EQ(Dlg.Calls.size(), 1u);
  EXPECT_EQ(Dlg.Calls[0].Options.InitialDir,
            QString::fromStdString((Root / "statements").string()));
  EXPECT_EQ(Dlg.Calls[0].Options.FileName, "june.csv");
  EXPECT_EQ(w->SaveDialog1.InitialDir, QString::fromStdString((Root / "out").string()));
  EXPECT_EQ(w->SaveDialog1.FileName, "june.QFX");

  // A session in which nothing is picked keeps both folders for the next one.
  Close(w);
  const TIniFile again = ReadSettings();
  EXPECT_EQ(again.ReadString(u"main", u"loadpath", u""), picked.toStdU16String());
  EXPECT_EQ(again.ReadString(u"main", u"savepath", u""), (Root / "out" / "june.QFX").u16string());
}

// A settings file as the program has always written it (taken from a run, folders
// replaced) loads into the same controls, and a session that changes nothing writes every
// key back as it was. "DefaultCurrency" is read but never written; the window's place and
// the per-account keys keep their own rules.
TEST_F(MainWindowTest, SettingsFileOfEarlierRunsLoadsUnchanged) {
  const std::string folder = Root.string();
  const std::string text =
      "[main]\n"
      "loadpath=" + folder + "/statements/june.csv\n"
      "savepath=" + folder + "/out/june.QFX\n"
      "outputencoding=UTF8\n"
      "DefaultBankID=021000021\n"
      "BranchNumber=042\n"
      "deterministicreference=1\n"
      "generateuniquereferences=1\n"
      "memopayeeduplicate=1\n"
      "INTUBID=2430\n"
      "showdates=YYYY-MM-DD\n"
      "formleft=30\n"
      "formtop=40\n"
      "formwidth=700\n"
      "formheight=560\n"
      "Maximized=0\n"
      "OpenAfterSave=0\n"
      "nobodydetection=1\n"
      "encoding=Hebrew\n"
      "inputdateformat=D/M/Y\n"
      "DefaultCurrency=CAD\n"
      "DefaultAccountNumber0=5555\n"
      "DefaultAccountType0=SAVINGS\n";
  fs::create_directories(IniPath().parent_path());
  WriteFile(IniPath(), text);
  TIniFile before;
  before.LoadFromFile(IniPath());

  auto w = Start();
  ExpectTheChoicesOfTheSettingsFile(*w);
  EXPECT_EQ(w->cbCurrency->currentText(), "CAD");
  EXPECT_EQ(w->pos(), QPoint(30, 40));
  EXPECT_EQ(w->size(), QSize(700, 560));
  ASSERT_EQ(Dlg.Calls.size(), 1u);
  EXPECT_EQ(Dlg.Calls[0].Options.InitialDir, QString::fromStdString(folder + "/statements"));
  EXPECT_EQ(Dlg.Calls[0].Options.FileName, "june.csv");
  EXPECT_EQ(w->SaveDialog1.InitialDir, QString::fromStdString(folder + "/out"));
  EXPECT_EQ(w->SaveDialog1.FileName, "june.QFX");

  w->cbCurrency->setCurrentText("EUR");  // shown, never stored
  Close(w);
  const TIniFile after = ReadSettings();
  const std::vector<u16> keys = before.Keys(u"main");
  ASSERT_EQ(keys.size(), 22u);
  for (const u16& key : keys)
    EXPECT_EQ(Utf16ToUtf8(after.ReadString(u"main", key, u"<absent>")),
              Utf16ToUtf8(before.ReadString(u"main", key, u"")))
        << Utf16ToUtf8(key);
}

TEST_F(MainWindowTest, StoredValuesThatDoNotFit) {
  struct Case {
    const char* name;
    std::vector<std::pair<u16, u16>> stored;
    const char* currency;
    int currencyIndex;
    const char* inputDates;
    const char* encoding;
    bool centred;
    QSize size;
  };
  const Case cases[] = {
      {"formwidth 0 ignores the other three",
       {{u"formwidth", u"0"}, {u"formheight", u"300"}, {u"formleft", u"5"}, {u"formtop", u"7"}},
       "USD", 0, "M/D/Y", "Western (ANSI)", true, QSize(812, 604)},
      {"stored currency: the first item of that text",
       {{u"DefaultCurrency", u"EUR"}}, "EUR", 2, "M/D/Y", "Western (ANSI)", true,
       QSize(812, 604)},
      {"unknown currency keeps USD, unknown combo texts give item 0",
       {{u"DefaultCurrency", u"XYZ"}, {u"inputdateformat", u"Q/Q/Q"}, {u"encoding", u"Klingon"}},
       "USD", 0, "M/D/Y", "Western (ANSI)", true, QSize(812, 604)},
      {"combo texts match without regard to case",
       {{u"inputdateformat", u"y/m/d"}, {u"encoding", u"utf8"}, {u"DefaultCurrency", u"cad"}},
       "CAD", 4, "Y/M/D", "UTF8", true, QSize(812, 604)},
      {"a place on no screen is centred",
       {{u"formwidth", u"640"}, {u"formheight", u"560"}, {u"formleft", u"-20000"},
        {u"formtop", u"-20000"}},
       "USD", 0, "M/D/Y", "Western (ANSI)", true, QSize(640, 560)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreSettings(c.stored);
    auto w = Start();
    EXPECT_EQ(w->cbCurrency->currentText().toStdString(), c.currency);
    EXPECT_EQ(w->cbCurrency->currentIndex(), c.currencyIndex);
    EXPECT_EQ(w->InputDateFormat->currentText().toStdString(), c.inputDates);
    EXPECT_EQ(w->cbEncoding->currentText().toStdString(), c.encoding);
    EXPECT_EQ(w->size(), c.size);
    if (c.centred) {
      EXPECT_EQ(w->pos(), CentredOnScreen(w->size()));
    }
    Close(w);
  }
}

TEST_F(MainWindowTest, MaximizedWindowKeepsItsNormalPlace) {
  StoreSettings({{u"formwidth", u"640"}, {u"formheight", u"560"}, {u"formleft", u"12"},
                 {u"formtop", u"34"}, {u"Maximized", u"1"}});
  auto w = Start();
  EXPECT_TRUE(w->isMaximized());
  Close(w);
  EXPECT_EQ(StoredPlace(ReadSettings()), (std::vector<u16>{u"1", u"640", u"560", u"12", u"34"}));

  // Maximized by the user after the start.
  StoreSettings({{u"formwidth", u"700"}, {u"formheight", u"560"}, {u"formleft", u"30"},
                 {u"formtop", u"40"}});
  w = Start();
  EXPECT_FALSE(w->isMaximized());
  w->showMaximized();
  SpinEvents();
  Close(w);
  EXPECT_EQ(StoredPlace(ReadSettings()), (std::vector<u16>{u"1", u"700", u"560", u"30", u"40"}));
}

// A settings folder that cannot be made: the window starts, tells the user once, keeps
// the choices for the session and closes without a second message.
TEST_F(MainWindowTest, SettingsThatCannotBeWrittenAreToldOnce) {
  WriteFile(Root / "not-a-folder", "x");
  setenv("XDG_CONFIG_HOME", (Root / "not-a-folder" / "config").c_str(), 1);
  auto w = Start();
  EXPECT_EQ(w->edINTUBID->text(), "3000");
  w->edINTUBID->setText("1234");
  Close(w);

  int told = 0;
  for (const QString& m : Dlg.Messages())
    if (m.startsWith(QString::fromUtf16(SCannotSaveSettings))) ++told;
  EXPECT_EQ(told, 1);
  EXPECT_EQ(Storage().ReadString(u"INTUBID", u""), u"1234");
}

TEST_F(MainWindowTest, MenuAndEnterKeyRunTheButtons) {
  auto w = Start();
  ASSERT_EQ(OpenDialogs(), 1u);
  int saves = 0;
  QObject::connect(w->btSave, &QPushButton::clicked, [&saves] { ++saves; });

  w->MenuItem5->trigger();
  EXPECT_EQ(OpenDialogs(), 2u);
  w->MenuItem6->trigger();
  EXPECT_EQ(saves, 1);

  // Enter in an edit runs the default button, "Convert".
  w->activateWindow();
  w->edINTUBID->setFocus();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(w->edINTUBID, &enter);
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(OpenDialogs(), 2u);
}

// The help item opens the maker's page without a shell; the US and Canada buttons set the
// bank identifier and the currency that go with it.
TEST_F(MainWindowTest, HelpItemAndCountryButtons) {
  auto w = Start();
  std::vector<QUrl> opened;
  TUrlOpenerScope opener([&opened](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  w->MenuItem2->trigger();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].scheme(), QStringLiteral("https"));

  w->btINTUBIDCanada->click();
  EXPECT_EQ(w->edINTUBID->text(), QStringLiteral("2"));
  EXPECT_EQ(w->cbCurrency->currentText(), QStringLiteral("CAD"));
  w->btINTUBIDUS->click();
  EXPECT_EQ(w->edINTUBID->text(), QStringLiteral("3000"));
  EXPECT_EQ(w->cbCurrency->currentText(), QStringLiteral("USD"));
}

// Rows put into the window's list show in the grid, and the window frees them and leaves
// their accounts consistent when it goes.
TEST_F(MainWindowTest, RowsInTheWindowsListShowInTheGrid) {
  struct Row {
    int day;
    double in, out;
    const char16_t* payee;
    const char16_t* memo;
    const char16_t* check;
    double balance;
  };
  const Row rows[] = {
      {3, 0, 42.17, u"Corner Grocery", u"Card purchase 0612", u"", 2457.83},
      {5, 1850.00, 0, u"Acme Payroll", u"Direct deposit", u"", 4307.83},
      {8, 0, 1200.00, u"Riverside Apartments", u"Rent June", u"1043", 3107.83},
      {11, 0, 64.90, u"City Power & Light", u"Online bill payment", u"", 3042.93},
      {14, 0, 18.45, u"Blue Bean Coffee", u"Card purchase 0613", u"", 3024.48},
      {19, 250.00, 0, u"Transfer from Savings", u"Online transfer", u"", 3274.48},
      {22, 0, 89.99, u"Northwind Telecom", u"Autopay", u"", 3184.49},
  };
  auto w = Start();
  const fs::path source = Home / "Downloads" / "checking-june.csv";
  w->edFileName->setText(QString::fromStdString(source.string()));
  QStringList text{"Date,Description,Memo,Check,Amount,Balance"};
  int n = 0;
  TParsedAccount* account = nullptr;
  for (const Row& r : rows) {
    auto t = account != nullptr
                 ? std::make_unique<TParsedTransaction>(account)
                 : std::make_unique<TParsedTransaction>(u"Checking 4821", u"checking-june.csv");
    account = t->Account();
    t->SetRow(++n);
    t->SetDate(EncodeDate(2024, 6, r.day));
    t->SetAmountIn(r.in);
    t->SetAmountOut(r.out);
    t->SetPayee(r.payee);
    t->SetMemo(r.memo);
    t->SetCheckNum(r.check);
    t->SetBalance(r.balance);
    w->transactions.push_back(std::move(t));
    text << QString("06/%1/2024,%2,%3,%4,%5,%6")
                .arg(r.day, 2, 10, QChar('0'))
                .arg(QString::fromUtf16(r.payee), QString::fromUtf16(r.memo),
                     QString::fromUtf16(r.check))
                .arg(r.in - r.out, 0, 'f', 2)
                .arg(r.balance, 0, 'f', 2);
  }
  w->meSource->setPlainText(text.join('\n'));
  w->GridModel->ViewUpdate();
  SpinEvents();

  QAbstractItemModel* model = w->grTransactions->model();
  ASSERT_EQ(model->rowCount(), 7);
  EXPECT_EQ(model->data(model->index(2, 5)).toString(), "Riverside Apartments");
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(account->Transactions().size(), 7u);

  w.reset();
  EXPECT_EQ(account->Transactions().size(), 0u);
  TParsedAccount::ClearRegistry();
}

QString Fixture(const char* name) {
  return QString::fromStdString((fs::path(MORAVEX_FIXTURES) / "statements" / name).string());
}

// Whether Control is seen whole from side to side: no widget around it cuts it at the left
// or the right (above and below, a scrolled panel may hide it).
bool WholeSideways(const QWidget* Control) {
  for (const QWidget* p = Control->parentWidget(); p != nullptr; p = p->parentWidget()) {
    const QRect r(Control->mapTo(p, QPoint(0, 0)), Control->size());
    if (r.left() < 0 || r.right() > p->width() - 1) return false;
    if (p->isWindow()) break;
  }
  return true;
}

// Fix: at the default size, with a statement loaded, the left panel shows every caption and
// control whole, and nothing (a moved focus, a sideways wheel) can shift it sideways; the
// labels of the whole window are never cut.
TEST_F(MainWindowTest, LeftPanelShowsItsCaptionsWhole) {
  Dlg.OpenAnswers.push_back({Fixture("us_checking_preamble.csv")});
  auto w = Start();
  ASSERT_EQ(w->grTransactions->model()->rowCount(), 6);
  EXPECT_EQ(w->size(), QSize(812, 604));
  QScrollArea* panel = w->Scrollbox1;
  // The controls of the left panel and the labels of the whole window that are cut.
  auto cut = [&] {
    QStringList found;
    for (QWidget* c : panel->widget()->findChildren<QWidget*>()) {
      const bool control = qobject_cast<QLabel*>(c) || qobject_cast<QComboBox*>(c) ||
                           qobject_cast<QAbstractSpinBox*>(c) || qobject_cast<QCheckBox*>(c);
      if (control && c->isVisible() && !WholeSideways(c)) found << c->objectName();
    }
    for (QLabel* label : w->findChildren<QLabel*>()) {
      if (!label->isVisible() || label->text().isEmpty()) continue;
      if (label->width() < label->minimumSizeHint().width() || !WholeSideways(label))
        found << label->text();
    }
    return found;
  };
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(panel->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(cut(), QStringList());
  };
  check("after loading");
  // What moving the focus with Tab does: the panel brings the control into view.
  panel->ensureWidgetVisible(w->MappingCombo(QStringLiteral("Memo")));
  panel->ensureWidgetVisible(w->cbEncoding);
  SpinEvents();
  check("after moving the focus");
  QWheelEvent sideways(QPointF(5, 5), panel->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(-120, 0),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(panel->viewport(), &sideways);
  check("after a sideways wheel");
}

// Fix: the wheel over an option combo that does not have the focus scrolls the panel and
// leaves the combo as it was (a column role changed by scrolling past it changes the rows);
// a combo with the focus still takes it.
TEST_F(MainWindowTest, WheelScrollsThePanelPastTheOptionCombos) {
  Dlg.OpenAnswers.push_back({Fixture("us_checking_preamble.csv")});
  auto w = Start();
  ASSERT_EQ(w->grTransactions->model()->rowCount(), 6);
  QComboBox* memo = w->MappingCombo(QStringLiteral("Memo"));
  ASSERT_NE(memo, nullptr);
  ASSERT_EQ(memo->currentText(), "Description");
  QScrollBar* bar = w->Scrollbox1->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(0);
  const u16 memoField = w->conf.MemoField;

  auto wheel = [](QWidget* target, int delta) {
    QWheelEvent e(QPointF(4, 4), target->mapToGlobal(QPointF(4, 4)), QPoint(), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &e);
  };
  struct Case {
    const char* name;
    QWidget* control;
    QString text;
  };
  const Case cases[] = {
      {"column role", memo, memo->currentText()},
      {"input dates", w->InputDateFormat, w->InputDateFormat->currentText()},
      {"input encoding", w->cbEncoding, w->cbEncoding->currentText()},
      {"output encoding", w->cbOFXEncoding, w->cbOFXEncoding->currentText()},
      {"year", w->edYear, w->edYear->text()},
  };
  w->btBrowse->setFocus();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int scrolled = bar->value();
    wheel(c.control, -120);
    wheel(c.control, -120);
    EXPECT_EQ(c.control->property(qobject_cast<QComboBox*>(c.control) ? "currentText" : "text")
                  .toString(),
              c.text);
    EXPECT_EQ(c.control->focusPolicy(), Qt::StrongFocus);
    if (w->Scrollbox1->isAncestorOf(c.control)) {
      EXPECT_GT(bar->value(), scrolled);
    }
  }
  EXPECT_EQ(w->conf.MemoField, memoField);
  EXPECT_EQ(w->grTransactions->model()->rowCount(), 6);

  // With the focus, the wheel chooses.
  w->activateWindow();
  memo->setFocus();
  SpinEvents();
  ASSERT_TRUE(memo->hasFocus());
  wheel(memo, -120);
  EXPECT_NE(memo->currentText(), "Description");
}

// What the program does with a failure that escapes an event handler: it tells the user
// and goes on.
TEST_F(MainWindowTest, FailureInAnEventHandlerIsShown) {
  class Thrower : public QObject {
   public:
    bool event(QEvent* e) override {
      if (e->type() == QEvent::User) throw std::runtime_error("the handler failed");
      return QObject::event(e);
    }
  } thrower;
  QEvent event(QEvent::User);
  EXPECT_FALSE(QCoreApplication::sendEvent(&thrower, &event));
  ASSERT_EQ(Dlg.Messages().size(), 1);
  EXPECT_EQ(Dlg.Messages()[0], "the handler failed");
  EXPECT_NE(ErrorLogText().find("the handler failed"), std::string::npos);
}

}  // namespace
}  // namespace moravex
