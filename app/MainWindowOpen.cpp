// Opening statements: the file dialog, the dispatch by extension, the text and workbook
// roads, the progress of a first scan, and the option changes that re-scan the kept lines
// or rewrite the loaded rows in place.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/MainWindow.h"
#include "app/QtText.h"
#include "app/StringConstantsUI.h"
#include "app/TransactionGridModel.h"
#include "app/UIHelper.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "platform/FormatSettings.h"
#include "platform/Pulse.h"
#include "spreadsheet/api/OpenFailure.h"
#include "spreadsheet/api/XlsFile.h"
#include "statement/DateHelper.h"

namespace moravex {

namespace {

u16 UpperExtension(const QString& FileName) {
  return AsciiUpperCase(ExtractFileExt(Q2U(FileName)));
}

// Whether the file can be opened for reading, found out without reading it, so that a
// file that cannot be loaded is told before anything shown goes.
bool CanOpenForReading(const QString& FileName) {
  const QFileInfo info(FileName);
  if (!info.isFile()) return false;
  QFile file(FileName);
  return file.open(QIODevice::ReadOnly);
}

// What the user is told under the fixed message when the workbook reader knows the case.
QString WorkbookFailureReason(TOpenFailure failure) {
  switch (failure) {
    case TOpenFailure::Encrypted: return QString::fromUtf16(SWorkbookEncrypted);
    case TOpenFailure::EncryptionNotRead: return QString::fromUtf16(SWorkbookEncryptionNotRead);
    case TOpenFailure::OlderFormat: return QString::fromUtf16(SWorkbookTooOld);
    case TOpenFailure::RefusedContent: return QString::fromUtf16(SWorkbookRefused);
    case TOpenFailure::NotAWorkbook: return QString::fromUtf16(SNotAWorkbook);
    case TOpenFailure::NotTheReaders: break;
  }
  return QString();
}

}  // namespace

QString WorkbookFailureReason(const std::exception_ptr& Failure) {
  return WorkbookFailureReason(ClassifyOpenFailure(Failure));
}

// Long work that lets the event loop run now and then, so that the window repaints: the
// pulses of the work (reading a workbook, writing its sheet as lines, the scan, the payee and
// memo fill) reach LetEventsRun. The commands that would change the rows or the lines under
// it are off until it ends: from its start when CommandsOffAtOnce, otherwise from the first
// time the event loop runs, so that work done within a second leaves the commands (and the
// focus) as they were.
class TfmMain::TEventsScope {
 public:
  TEventsScope(TfmMain& Window, bool CommandsOffAtOnce) : W(Window), FPulse([this] { W.LetEventsRun(); }) {
    ++W.FScanDepth;
    if (CommandsOffAtOnce) W.CommandsOff();
  }
  ~TEventsScope() {
    if (--W.FScanDepth > 0) return;
    // Input that came after the event loop last ran is taken while the window still shows
    // itself busy, and refused: a click on a disabled command must not run once the work is
    // over (a Browse made during a load opening a second dialog after it).
    if (W.FCommandsOff) W.TakeInputWhileBusy();
    W.CommandsBackOn();
  }
  TEventsScope(const TEventsScope&) = delete;
  TEventsScope& operator=(const TEventsScope&) = delete;

 private:
  TfmMain& W;
  TPulseScope FPulse;
};

// Marks a scan: the grid waits for its end, and the scan may let the event loop run.
class TfmMain::TScanScope {
 public:
  TScanScope(TfmMain& Window, bool LetsEventsRun) : W(Window) {
    if (LetsEventsRun) FEvents.emplace(W, true);
    W.GridModel->BeginUpdate();
  }
  ~TScanScope() { W.GridModel->EndUpdate(); }
  TScanScope(const TScanScope&) = delete;
  TScanScope& operator=(const TScanScope&) = delete;

 private:
  TfmMain& W;
  std::optional<TEventsScope> FEvents;  // ends after the grid has taken the rows
};

// One file's load, which may come to nothing. What is shown (the kept files the re-scans
// work on, the file's name) is set aside first, and so are the rows when the load is to
// replace them; a load that finds rows lets go of what was set aside, any other outcome (no
// transaction, a failure) puts it back, so that such a file loses nothing. A load that adds
// its rows sets nothing aside: the converter keeps the last file among the earlier ones, and
// a load that comes to nothing gives it back. Made inside a TScanScope, so the grid never
// sees the rows stepping aside.
class TfmMain::TLoadAttempt {
 public:
  TLoadAttempt(TfmMain& Window, bool SetRowsAside)
      : W(Window),
        FFileName(W.Converter.FileName),
        FShown(W.edFileName->text()),
        // Without rows there is nothing to add to: the load replaces what is kept.
        FRowsAside(SetRowsAside || W.transactions.empty()),
        FEarlierBefore(W.Converter.EarlierFiles.size()) {
    if (FRowsAside) {
      FRows.swap(W.transactions);
      FLines = std::move(W.lines);
      FConf = W.conf;
      FHeader = std::move(W.CSVHeader);
      FEarlier.swap(W.Converter.EarlierFiles);
    }
    FBefore = W.transactions.size();
  }
  ~TLoadAttempt() {
    if (!FKept) Restore();
  }
  TLoadAttempt(const TLoadAttempt&) = delete;
  TLoadAttempt& operator=(const TLoadAttempt&) = delete;

  // The file gave rows: the rows set aside go, and with them their account rows.
  void Keep() {
    FKept = true;
    if (!FRowsAside) return;
    FRows.clear();
    FEarlier.clear();
    W.mappedAccounts.clear();
    W.ClearAccountRows();
    if (W.FClearPending) {
      W.FClearPending = false;
      // The sign and the year were set for the rows that have just gone.
      W.FAmountSignReversed = false;
      W.FAdjustedYear.reset();
    }
  }

 private:
  void Restore() {
    // A statement read in part must not pass for the whole of it.
    W.transactions.erase(W.transactions.begin() + static_cast<std::ptrdiff_t>(FBefore),
                         W.transactions.end());
    if (FRowsAside) {
      W.transactions.swap(FRows);
      W.lines = std::move(FLines);
      W.conf = FConf;
      W.CSVHeader = std::move(FHeader);
      W.Converter.EarlierFiles.swap(FEarlier);
    } else if (W.Converter.EarlierFiles.size() > FEarlierBefore) {
      W.Converter.ReturnToEarlierFile();
    }
    W.Converter.FileName = FFileName;
    W.edFileName->setText(FShown);
  }

  TfmMain& W;
  u16 FFileName;
  QString FShown;
  bool FRowsAside;
  size_t FEarlierBefore;
  TLineBlock FLines;
  TCSVConfig FConf;
  TStringList FHeader;
  std::vector<TStatementConverter::TKeptFile> FEarlier;
  TParsedTransactionList FRows;
  size_t FBefore = 0;
  bool FKept = false;
};

void TfmMain::ConnectRoad() {
  connect(btSave, &QPushButton::clicked, this, [this] { btSaveClick(); });
  // A balance that is no amount is told where it is typed, not first when a file is saved.
  connect(edOFXBalance, &QLineEdit::editingFinished, this, [this] { BalanceIsAmount(); });
  connect(miExcelToIIF, &QAction::triggered, this, [this] { miExcelToIIFClick(); });
  connect(btChangeAmountSign, &QPushButton::clicked, this, [this] { btChangeAmountSignClick(); });
  connect(DuplicateMemoPayee, &QCheckBox::toggled, this, [this] { DuplicateMemoPayeeChange(); });
  connect(DuplicatePayeeMemo, &QCheckBox::toggled, this, [this] { DuplicatePayeeMemoChange(); });
  connect(ShowDates, &QComboBox::currentIndexChanged, this, [this] { ShowDatesChange(); });
  connect(InputDateFormat, &QComboBox::currentIndexChanged, this,
          [this] { InputDateFormatChange(); });
  // The output encoding is read when a file is saved; the rows do not depend on it.
  connect(cbEncoding, &QComboBox::currentIndexChanged, this, [this] { cbEncodingChange(); });
  connect(PDFLibrary, &QComboBox::currentIndexChanged, this, [this] { PDFLibraryChange(); });
  connect(ckProcessAsIs, &QCheckBox::toggled, this, [this] { ckProcessAsIsClick(); });
}

void TfmMain::SetCommandsEnabled(bool Enabled) {
  for (QWidget* w : {static_cast<QWidget*>(btBrowse), static_cast<QWidget*>(btSave),
                     static_cast<QWidget*>(btChangeAmountSign), static_cast<QWidget*>(Scrollbox1),
                     static_cast<QWidget*>(DuplicateMemoPayee),
                     static_cast<QWidget*>(DuplicatePayeeMemo)})
    w->setEnabled(Enabled);
  for (QAction* a : {MenuItem5, MenuItem6, miExcelToIIF}) a->setEnabled(Enabled);
}

void TfmMain::Guarded(const char16_t* Message, const std::function<void()>& Action,
                      const std::function<QString(const std::exception_ptr&)>& Explain) {
  std::string reason;
  std::exception_ptr failure;
  try {
    Action();
    return;
  } catch (const std::exception& e) {
    reason = e.what();
    failure = std::current_exception();
  } catch (...) {
    reason = "unknown exception";
    failure = std::current_exception();
  }
  // The message the user sees is fixed per road; the reason goes to the log beside it.
  LogError(QString::fromUtf16(Message).toStdString() + " Reason: " + reason);
  // Rows a scan kept before it failed still get their account rows, so that what the grid
  // shows can be mapped and saved.
  try {
    if (!Busy()) UpdateAccountMapping();
  } catch (...) {
  }
  QString shown = QString::fromUtf16(Message);
  if (Explain) {
    const QString why = Explain(failure);
    if (!why.isEmpty()) shown += QStringLiteral("\n\n") + why;
  }
  TUIHelper::ShowMessage(shown);
}

TLoadOptions TfmMain::LoadOptions() const {
  TLoadOptions o;
  o.InputEncoding = cbEncoding->currentIndex() >= 0 ? Q2U(cbEncoding->currentText()) : u16();
  o.DateOrderIndex = InputDateFormat->currentIndex();
  o.ProcessAsIs = ckProcessAsIs->isChecked();
  o.DuplicateMemoPayee = DuplicateMemoPayee->isChecked();
  return o;
}

void TfmMain::btBrowseClick() {
  if (Busy()) return;
  if (OpenDialog1.Execute()) {
    FClearPending = true;
    const QStringList files = OpenDialog1.Files;
    QStringList dropped;
    for (const QString& file : files) {
      const u16 ext = UpperExtension(file);
      if (Contains(ext, u".XLS"))
        ShowExcelFile(file);
      else if (ext == u".CSV" || ext == u".TXT")
        ShowCSVFile(file);
      else
        dropped << QDir::toNativeSeparators(file);
    }
    FClearPending = false;
    // A file no road reads is named, once for the whole pick, rather than left out unsaid.
    if (!dropped.isEmpty())
      TUIHelper::ShowMessage(QString::fromUtf16(SFilesNotRead) + u'\n' + dropped.join(u'\n'));
  }
  laProgress->clear();
}

void TfmMain::ShowCSVFile(const QString& FileName) {
  if (Busy()) return;
  if (!CanOpenForReading(FileName)) {
    TUIHelper::ShowMessage(QString::fromUtf16(SCannotOpenFile));
    return;
  }
  Guarded(SCannotOpenFile, [&] {
    TScanScope scan(*this, true);
    // The rows of the last dialog step aside; the rows of this dialog's earlier files add up.
    TLoadAttempt attempt(*this, FClearPending);
    edFileName->setText(FileName);
    const int count = Converter.ShowCSVFile(
        Q2U(FileName), LoadOptions(),
        [this](int Row, const TStringList&, const TStringList&, const TCSVConfig&, u16v) {
          return LoadCSVRow(Row);
        });
    FinishLoad(attempt, count, FileName);
  });
}

void TfmMain::ShowExcelFile(const QString& FileName) {
  if (Busy()) return;
  // Once the workbook's text is in hand, a failure is no longer the reader's to explain.
  bool read = false;
  Guarded(SCannotOpenFile, [&] {
    TEventsScope events(*this, false);
    // The sheet's text, saved as UTF-8, goes straight into a block of lines as it is written,
    // and the workbook is gone before the scan makes the rows.
    TLineBlock sheet = TStatementConverter::ReadSheetLines([&](TStream& Text) {
      TXlsFile workbook;
      workbook.Set_CloseAfterTextSave(true);
      workbook.Open(Q2U(FileName));
      workbook.Save(Text, TFileFormats::Text, FormatSettings().ListSeparator, CP_UTF8);
    });
    read = true;
    TScanScope scan(*this, false);
    // A workbook's rows replace every row shown, once it proves to have some.
    TLoadAttempt attempt(*this, true);
    edFileName->setText(FileName);
    const int count = Converter.ShowExcelLines(Q2U(FileName), std::move(sheet), LoadOptions());
    FinishLoad(attempt, count, FileName);
  }, [&read](const std::exception_ptr& failure) {
    return read ? QString() : WorkbookFailureReason(ClassifyOpenFailure(failure));
  });
}

void TfmMain::FinishLoad(TLoadAttempt& Attempt, int Count, const QString& FileName) {
  if (Count <= 0) {
    TUIHelper::ShowMessage(QString::fromUtf16(SNoTransactionsFound) + u'\n' +
                           QDir::toNativeSeparators(FileName));
    return;
  }
  Attempt.Keep();
  ShowSource();
  AfterFirstScan(Count);
}

void TfmMain::ShowSource() {
  u16 text = lines.Text(u"\n");
  if (!text.empty()) text.pop_back();  // no empty line after the last one
  meSource->setPlainText(U2Q(text));
}

void TfmMain::AfterFirstScan(int Count) {
  if (Count <= 0) return;
  UpdateMappingDropDowns();
  UpdateAccountMapping();
  ShowDateOrderInForce();
}

void TfmMain::ShowDateOrderInForce() {
  const int index = TDateHelper::GetDateFormatIndex(u"");
  if (index < 0 || index >= InputDateFormat->count() || index == InputDateFormat->currentIndex())
    return;
  // Showing what the scan did is no new choice of the user's: it must not re-scan.
  const QSignalBlocker quiet(InputDateFormat);
  InputDateFormat->setCurrentIndex(index);
}

bool TfmMain::TimeForEvents() {
  const uint32_t now = TickCount ? TickCount()
                                 : static_cast<uint32_t>(
                                       std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now().time_since_epoch())
                                           .count());
  // Unsigned: the difference stays right when the count wraps.
  if (static_cast<uint32_t>(now - lasttick) <= 1000) return false;
  lasttick = now;
  return true;
}

void TfmMain::CommandsOff() {
  if (FCommandsOff) return;
  FCommandsOff = true;
  SetCommandsEnabled(false);
}

void TfmMain::CommandsBackOn() {
  if (!FCommandsOff) return;
  FCommandsOff = false;
  SetCommandsEnabled(true);
}

void TfmMain::ProcessPendingEvents() {
  if (FScanDepth > 0) CommandsOff();
  // A command the user gives now finds the window busy and is refused (see Busy).
  struct TInEvents {
    int& Depth;
    explicit TInEvents(int& d) : Depth(++d) {}
    ~TInEvents() { --Depth; }
  } inEvents(FInEvents);
  QCoreApplication::processEvents();
}

void TfmMain::TakeInputWhileBusy() noexcept {
  try {
    ProcessPendingEvents();
  } catch (...) {
    // An event handler's failure is the application's to show (TApplication::notify); none
    // may stop the commands from coming back.
  }
}

void TfmMain::LetEventsRun() {
  if (TimeForEvents()) ProcessPendingEvents();
}

bool TfmMain::LoadCSVRow(int Row) {
  if (TimeForEvents()) {
    laProgress->setText(QStringLiteral("Loading row: ") + QString::number(Row));
    ProcessPendingEvents();
  }
  return true;
}

void TfmMain::PostParse() {
  if (Busy()) return;
  Converter.PostParse(DuplicateMemoPayee->isChecked());
}

void TfmMain::ClearListView() {
  if (Busy()) return;
  GridModel->BeginUpdate();
  Converter.ClearTransactions();
  mappedAccounts.clear();
  ClearAccountRows();
  GridModel->EndUpdate();
}

void TfmMain::ClearAccountRows() {
  for (QWidget* row : accountMappingLayouts) {
    // Out of sight at once. The panel owns the row; deleteLater is how its owner is asked
    // to free it, once the event in hand (which may have come from the row) is done.
    row->hide();
    row->deleteLater();
  }
  accountMappingLayouts.clear();
}

void TfmMain::ReapplyEdits() {
  if (FAmountSignReversed) Converter.ChangeAmountSign();
  if (FAdjustedYear) Converter.AdjustYear(*FAdjustedYear);
}

void TfmMain::ReloadFile() {
  if (Busy() || Converter.FileName.empty()) return;
  Guarded(SCannotOpenFile, [&] {
    TEventsScope events(*this, false);
    TScanScope scan(*this, false);
    ClearListView();
    if (Converter.ReloadFile(LoadOptions(), [this] { UpdateAccountMapping(); }) > 0) {
      ReapplyEdits();
      ShowDateOrderInForce();
    }
    UpdateAccountMapping();
  });
}

void TfmMain::ReloadCSVFile() {
  if (Busy()) return;
  Guarded(SCannotOpenFile, [&] {
    TEventsScope events(*this, false);
    TScanScope scan(*this, false);
    ClearListView();
    if (Converter.ReloadCSVFile(LoadOptions(), [this] { UpdateAccountMapping(); }) > 0) {
      ReapplyEdits();
      ShowDateOrderInForce();
      UpdateAccountMapping();
    }
  });
}

void TfmMain::edYearChange() { AdjustYear(edYear->value()); }

void TfmMain::AdjustYear(int Year) {
  if (Busy()) return;
  Guarded(SCannotOpenFile, [&] {
    if (!Converter.AdjustYear(Year)) return;
    FAdjustedYear = Year;
    ViewUpdate();
  });
}

void TfmMain::btChangeAmountSignClick() {
  if (Busy() || transactions.empty()) return;
  Guarded(SCannotOpenFile, [&] {
    Converter.ChangeAmountSign();
    FAmountSignReversed = !FAmountSignReversed;
    ViewUpdate();
  });
}

void TfmMain::DuplicateMemoPayeeChange() {
  if (Busy()) return;
  Guarded(SCannotOpenFile, [&] {
    TEventsScope events(*this, false);
    PostParse();
    ViewUpdate();
  });
}

void TfmMain::DuplicatePayeeMemoChange() { DuplicateMemoPayeeChange(); }

void TfmMain::ShowDatesChange() {
  GridModel->SetOptions(TGridViewOptions{Q2U(ShowDates->currentText())});
}

void TfmMain::ViewUpdate() { GridModel->ViewUpdate(); }

void TfmMain::InputDateFormatChange() { ReloadFile(); }

void TfmMain::cbEncodingChange() { ReloadFile(); }

void TfmMain::PDFLibraryChange() { ReloadFile(); }

void TfmMain::ckProcessAsIsClick() { ReloadCSVFile(); }

}  // namespace moravex
