// The converter's main window: the options on the left, the transactions grid and the
// source text in tabs, the output options on the right and the command bar at the bottom.
// It restores the user's choices from the settings store when it is made, opens the file
// dialog by itself once the event loop first goes idle, and writes the choices back when it
// closes.
//
// Controls and data fields are public: the loading, mapping and saving routines work on
// them, and tests drive the real window through them.
#pragma once

#include <QApplication>
#include <QMainWindow>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/Dialogs.h"
#include "platform/StringList.h"
#include "statement/CSVConfig.h"
#include "statement/ParsedTransaction.h"
#include "statement/StatementConverter.h"

class QAction;
class QCheckBox;
class QCloseEvent;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QMoveEvent;
class QResizeEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace moravex {

class TTransactionGridModel;

// First item of the column-role combos: no column feeds the role.
inline constexpr char16_t SDoNotUse[] = u"Do not use";
// Shown when the workbook command cannot open or export a workbook.
inline constexpr char16_t SExcelCannotOpen[] =
    u"It looks like I cannot open this excel file. Please make sure it is not opened in Excel "
    u"right now, otherwise save it as CSV or copy to clipboard (press CTRL+A, then CTRL+C) and "
    u"click Paste from clipboard here.";

// What the user is told under a fixed message when a workbook could not be opened or
// exported and the reader knows why; empty when it does not.
QString WorkbookFailureReason(const std::exception_ptr& Failure);

// A file dialog whose choices outlive one showing: it opens where the last file was picked
// and keeps that file's name for the settings.
struct TFileDialog {
  enum class TKind { Open, Save };

  TKind Kind = TKind::Open;
  QString Title;
  QString Filter;  // "(Desc)|*.a;*.b|..." as TFileDialogOptions takes it
  int FilterIndex = 0;
  // Folder shown first when FileName names no folder.
  QString InitialDir;
  // The last file picked or chosen, with its folder; before that, a proposed name (its
  // folder, when it has one, is shown first).
  QString FileName;
  // Every file picked the last time (open dialog).
  QStringList Files;
  bool MultiSelect = false;
  bool ConfirmOverwrite = false;

  // Shows the dialog through Dialogs(). On a pick FileName and Files take the answer and
  // true is returned; a cancelled dialog changes nothing.
  bool Execute();
  // FileName with its folder: a bare proposed name is taken in InitialDir.
  QString FullFileName() const;
};

class TfmMain : public QMainWindow {
  Q_OBJECT

 public:
  // Builds the controls as designed, then runs FormCreate.
  explicit TfmMain(QWidget* parent = nullptr);
  // Runs FormDestroy.
  ~TfmMain() override;

  // The version the build was made as (the project's version in CMake), or that + "-" + the
  // first line of "origin.txt" in the resources folder (at most 50 characters, trimmed) when
  // that is not empty. Built once per resources folder.
  static QString GetVersion();

  // ---- Life cycle -------------------------------------------------------------------
  void FormCreate();
  // The first idle event after FormCreate opens the file dialog; later ones do nothing.
  void AppIdle();
  // Writes the user's choices to the settings store; never refuses the close.
  void FormCloseQuery(bool& CanClose);
  void FormDestroy();

  // ---- Command handlers -------------------------------------------------------------
  // Every handler below catches what goes wrong inside it, tells the user with the
  // program's message for that road and leaves the window usable. While a statement is
  // being scanned for the first time the event loop runs; the commands that would change
  // the rows under that scan are disabled until it ends, and the handlers refuse to run
  // as well (see Busy).
  void MenuItem5Click();  // File > Browse: what btBrowse does
  void MenuItem6Click();  // File > Save: what btSave does
  void MenuItem2Click();  // Help > Online Help

  // ---- Opening statements (MainWindowOpen.cpp) ------------------------------------------
  // The file dialog, then each picked file by its extension: workbooks (".XLS" anywhere in
  // the upper-cased extension) through ShowExcelFile, ".CSV" and ".TXT" through
  // ShowCSVFile, any other skipped. Rows of several text files add up. The rows already
  // shown go only once a picked file gives rows: a file that fails to load, or that gives
  // no transaction (the user is told, with its name), leaves the window as it was.
  void btBrowseClick();
  void ShowCSVFile(const QString& FileName);
  void ShowExcelFile(const QString& FileName);
  // The first scan's progress: "Loading row: " and the row, and the event loop runs, at
  // most once every 1000 ms of TickCount.
  bool LoadCSVRow(int Row);
  // The same without the progress text, for every other long piece of work: reading a
  // workbook and its sheet's lines, the re-scans, the payee and memo fill.
  void LetEventsRun();
  void PostParse();
  // Empties the grid and the account rows (the accounts stay in their registry).
  void ClearListView();
  // Sets the input date-order control, without a re-scan, to the order the last scan read
  // the dates in: a scan that proves another day-month order re-dates its rows, and the
  // control must not claim the order they were not read in.
  void ShowDateOrderInForce();
  // Re-scans of the kept lines after an option change; the amount sign and the year the
  // user set are applied again to the rows they rebuild.
  void ReloadFile();
  void ReloadCSVFile();
  void edYearChange();
  void AdjustYear(int Year);
  void btChangeAmountSignClick();
  void DuplicateMemoPayeeChange();
  void DuplicatePayeeMemoChange();
  void ShowDatesChange();
  void ViewUpdate();
  void InputDateFormatChange();
  void cbEncodingChange();
  void PDFLibraryChange();
  void ckProcessAsIsClick();
  // True while a scan runs, and while long work lets the event loop run: a command the user
  // gives then is refused.
  bool Busy() const { return Converter.Busy() || FInEvents > 0; }

  // ---- Column and account mapping (MainWindowMapping.cpp) -------------------------------
  void CreateMappingControls();
  void UpdateMappingDropDowns();
  // Sender: a role combo (anything else does nothing).
  void MappingChange(QObject* Sender);
  void UpdateAccountMapping();
  void AddAccountMapping(TParsedAccount* Account);
  // Sender: an account row's type combo or identifier edit.
  void AccountTypeMappingChange(QObject* Sender);
  void edQIFAccountMappingChange(QObject* Sender);
  // The combo of the column-role row titled Title, or null.
  QComboBox* MappingCombo(const QString& Title) const;

  // ---- Saving (MainWindowSave.cpp) -------------------------------------------------------
  void btSaveClick();
  // Writes the rows as a QFX file with the output panel's options; shows "Cannot save to
  // this file" and returns false when it could not be written.
  bool SaveOFXFile(const QString& FileName);
  // The writer's options as the output panel shows them now.
  TQFXSaveOptions QFXSaveOptions();
  // Whether the balance field holds an amount (or nothing); when not, tells the user so.
  bool BalanceIsAmount();

  // ---- Workbook command (MainWindowIIF.cpp) ----------------------------------------------
  void miExcelToIIFClick();

  // ---- Data ---------------------------------------------------------------------------
  uint32_t lasttick = 0;         // last progress update while a file is scanned
  // Milliseconds of a steady clock; tests replace it to drive the progress display.
  std::function<uint32_t()> TickCount;
  TStringList ColumnNames;       // the grid's column titles
  TParsedTransactionList transactions;          // the grid's rows, owned, in grid order
  // The conversion road on those rows; it keeps what a re-scan needs of the loaded file.
  TStatementConverter Converter{transactions};
  TStringList& CSVHeader = Converter.CSVHeader;  // column titles of the loaded file
  TCSVConfig& conf = Converter.conf;             // layout of the loaded file
  TLineBlock& lines = Converter.lines;           // lines of the loaded file, kept for re-scans
  std::vector<TParsedAccount*> mappedAccounts;  // accounts with a mapping row (registry owns them)
  // One row of controls per mapped account, in account order. ScrollboxMap's content owns
  // the rows (Qt's parent chain); this list only refers to them.
  std::vector<QWidget*> accountMappingLayouts;
  QLabel* AccountMappingLabel = nullptr;  // "Map Account IDs:", made on first need
  QScrollArea* ScrollboxMap = nullptr;    // account rows, made on first need inside paOUT
  bool FirstTime = false;        // true until the first idle event has been handled

  TFileDialog OpenDialog1;
  TFileDialog SaveDialog1;

  // ---- Controls (owned by the window through Qt's parent chain) -------------------------
  // Top bar.
  QWidget* Panel1 = nullptr;
  QLineEdit* edFileName = nullptr;
  QPushButton* btBrowse = nullptr;

  // Left options panel; the column-role rows are appended to Scrollbox1Layout.
  QSplitter* Splitter1 = nullptr;
  QScrollArea* Scrollbox1 = nullptr;
  QVBoxLayout* Scrollbox1Layout = nullptr;
  QWidget* paInputDates = nullptr;
  QComboBox* InputDateFormat = nullptr;
  QSpinBox* edYear = nullptr;
  QWidget* paPDFLibrary = nullptr;
  QComboBox* PDFLibrary = nullptr;
  QWidget* paEncoding = nullptr;
  QComboBox* cbEncoding = nullptr;
  QWidget* paInputCSV = nullptr;
  QCheckBox* ckProcessAsIs = nullptr;

  // Tabs.
  QTabWidget* tcMain = nullptr;
  QWidget* tsTransactions = nullptr;
  QWidget* tsSource = nullptr;
  QWidget* tsIssues = nullptr;
  QWidget* tsLog = nullptr;
  QTableView* grTransactions = nullptr;
  TTransactionGridModel* GridModel = nullptr;  // the grid's rows: `transactions`
  QSplitter* Splitter2 = nullptr;
  QPlainTextEdit* meSource = nullptr;
  QPlainTextEdit* meIssues = nullptr;
  QListWidget* LogList = nullptr;

  // Right output panel; the account-mapping area goes at the end of paOUTLayout.
  QWidget* paOUT = nullptr;
  QVBoxLayout* paOUTLayout = nullptr;
  QWidget* paOFXEncoding = nullptr;
  QComboBox* cbOFXEncoding = nullptr;
  QWidget* paCurrency = nullptr;
  QComboBox* cbCurrency = nullptr;
  QWidget* paOFXBalance = nullptr;
  QLineEdit* edOFXBalance = nullptr;
  QWidget* paOFXBankID = nullptr;
  QLineEdit* edOFXBankID = nullptr;
  QWidget* paOFXBranchId = nullptr;
  QLineEdit* OFXBranchID = nullptr;
  QWidget* paINTUBID = nullptr;
  QLineEdit* edINTUBID = nullptr;
  QPushButton* btINTUBIDUS = nullptr;
  QPushButton* btINTUBIDCanada = nullptr;
  QPushButton* ButtonLookup = nullptr;
  QWidget* paOpenAfterSave = nullptr;
  QCheckBox* ckOpenAfterSave = nullptr;
  QWidget* paDeterministicReferences = nullptr;
  QCheckBox* ckDeterministicReferences = nullptr;
  QWidget* paDuplicateMemoPayee = nullptr;
  QCheckBox* DuplicateMemoPayee = nullptr;
  // Rows of other output formats: kept hidden, some of their values are still read.
  QWidget* paQIFTarget = nullptr;
  QComboBox* cbQIFTarget = nullptr;
  QWidget* paOFXVersion = nullptr;
  QComboBox* cbOFXVersion = nullptr;
  QWidget* paCSVDateFormat = nullptr;
  QComboBox* cbOutputCSVDateFormat = nullptr;
  QWidget* paQIFOutputDates = nullptr;
  QWidget* paRegenerateReferences = nullptr;
  QCheckBox* ckRegenerateReferences = nullptr;
  QWidget* paDuplicatePayeeMemo = nullptr;
  QCheckBox* DuplicatePayeeMemo = nullptr;
  QGroupBox* rgCSVTarget = nullptr;

  // Bottom bar.
  QWidget* paBottomButtons = nullptr;
  QPushButton* btChangeAmountSign = nullptr;
  QComboBox* ShowDates = nullptr;
  QLabel* laProgress = nullptr;
  QPushButton* btSave = nullptr;  // "Convert", the default button

  // Main menu.
  QAction* MenuItem5 = nullptr;     // File > Browse
  QAction* MenuItem6 = nullptr;     // File > Save
  QAction* miExcelToIIF = nullptr;  // File > Convert Excel with IIF layout..., hidden
  QAction* MenuItem2 = nullptr;     // Help > Online Help

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Return or Enter that no control took runs the default button.
  void keyPressEvent(QKeyEvent* event) override;
  // Follow the window's place while it is neither maximized nor minimized.
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class TEventsScope;
  class TScanScope;
  class TLoadAttempt;

  // Whether more than 1000 ms of TickCount have passed since the event loop last ran inside
  // long work (strictly more); when so, the moment is taken as the last time.
  bool TimeForEvents();
  // Runs the event loop once, with the window busy and, inside long work, the commands off.
  void ProcessPendingEvents();
  // The same at the end of long work that turned the commands off, before they come back.
  void TakeInputWhileBusy() noexcept;
  void CommandsOff();
  void CommandsBackOn();

  // The controls, one builder per part of the window (MainWindowControls.cpp).
  void BuildControls();
  void BuildMenu();
  QWidget* BuildTopBar(QWidget* Parent);
  QWidget* BuildLeftPanel(QWidget* Parent);
  QWidget* BuildTransactionsTab();
  QWidget* BuildOutputPanel(QWidget* Parent);
  QWidget* BuildBottomBar(QWidget* Parent);
  void BuildTextTabs();
  void ConnectCommands();
  // Gives the left panel the width its rows need, once they are all made, so that at the
  // window's size no caption or control of it is cut.
  void FitLeftPanel();
  // Option combos and spin boxes take the mouse wheel only when they have the focus; over
  // any other the wheel scrolls the panel (a user scrolling past must not change them).
  void GuardWheel(QWidget* Control);
  void ConnectRoad();
  // The user's choices from the settings store into the controls, and back
  // (MainWindowSettings.cpp).
  void RestoreChoices();
  void WriteChoices();
  void RestoreWindowPlace();
  void WriteWindowPlace();
  bool InNormalState() const;

  // The input controls as the converter takes them.
  TLoadOptions LoadOptions() const;
  // The kept lines in the "Source" tab.
  void ShowSource();
  // After a load that found rows: the role combos, the account rows and the date order.
  void AfterFirstScan(int Count);
  // Ends a load of FileName that found Count rows: with rows, keeps them (the attempt's
  // set-aside rows go) and shows them; without, tells the user and the attempt puts the
  // earlier rows back.
  void FinishLoad(TLoadAttempt& Attempt, int Count, const QString& FileName);
  // Applies the sign reversal and the year the user set to rows a re-scan rebuilt.
  void ReapplyEdits();
  // Takes the account rows out of the panel (their accounts stay in the registry).
  void ClearAccountRows();
  // Runs Action; a failure inside it is shown as Message, followed on its own paragraph by
  // the reason Explain words for it when that is not empty; the failure's own text goes to
  // the error log, and the window goes on.
  void Guarded(const char16_t* Message, const std::function<void()>& Action,
               const std::function<QString(const std::exception_ptr&)>& Explain = {});
  // The commands that would change the rows or the lines while a scan runs.
  void SetCommandsEnabled(bool Enabled);

  bool FDestroyed = false;
  int FScanDepth = 0;  // long work running that lets the event loop run
  int FInEvents = 0;   // the event loop runs inside long work
  bool FCommandsOff = false;  // SetCommandsEnabled(false) is in force
  QRect FNormalPlace;  // left, top, width and height out of the maximized state
  std::vector<QComboBox*> FMappingCombos;  // the column-role combos, in row order
  QObject* FWheelGuard = nullptr;          // the filter GuardWheel installs, made on first use
  // A confirmed dialog has not replaced the rows yet: the first of its files that gives
  // rows does (see TLoadAttempt).
  bool FClearPending = false;
  bool FAmountSignReversed = false;        // "Change amount sign" pressed an odd number of times
  std::optional<int> FAdjustedYear;        // the year the user gave the loaded rows
};

// The application object: a failure that escapes an event handler is shown to the user
// instead of ending the program.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace moravex
