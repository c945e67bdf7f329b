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
#include <memory>
#include <vector>

#include "app/Dialogs.h"
#include "platform/StringList.h"
#include "statement/CSVConfig.h"
#include "statement/ParsedTransaction.h"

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

  // "3.8.7", or "3.8.7-" + the first line of "origin.txt" in the resources folder (at most
  // 50 characters, trimmed) when that is not empty. Built once per resources folder.
  static QString GetVersion();

  // ---- Life cycle -------------------------------------------------------------------
  void FormCreate();
  // The first idle event after FormCreate opens the file dialog; later ones do nothing.
  void AppIdle();
  // Writes the user's choices to the settings store; never refuses the close.
  void FormCloseQuery(bool& CanClose);
  void FormDestroy();

  // ---- Command handlers -------------------------------------------------------------
  void btBrowseClick();
  void MenuItem5Click();  // File > Browse: what btBrowse does
  void MenuItem6Click();  // File > Save: what btSave does
  void MenuItem2Click();  // Help > Online Help
  void edYearChange();

  // ---- Data ---------------------------------------------------------------------------
  uint32_t lasttick = 0;         // last progress update while a file is scanned
  TStringList ColumnNames;       // the grid's column titles
  TStringList CSVHeader;         // column titles of the loaded file
  TCSVConfig conf;               // layout of the loaded file
  TParsedTransactionList transactions;          // the grid's rows, owned, in grid order
  std::vector<TParsedAccount*> mappedAccounts;  // accounts with a mapping row (registry owns them)
  // One row of controls per mapped account. The rows are children of ScrollboxMap's content
  // as well; this list is destroyed with the window's members, before Qt deletes children,
  // so each row is deleted once (deleting a widget takes it out of its parent).
  std::vector<std::unique_ptr<QWidget>> accountMappingLayouts;
  TStringList lines;             // lines of the loaded file, kept for re-scans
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
  void BuildControls();
  void RestoreWindowPlace();
  void WriteWindowPlace();
  bool InNormalState() const;

  bool FDestroyed = false;
  QRect FNormalPlace;  // left, top, width and height out of the maximized state
};

// The application object: a failure that escapes an event handler is shown to the user
// instead of ending the program.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace moravex
