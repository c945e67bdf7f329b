#include "app/MainWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "app/ParsedTransactionView.h"
#include "app/QtText.h"
#include "app/Resources.h"
#include "app/TransactionGridModel.h"
#include "app/UIHelper.h"
#include "app/settings_helper.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "platform/TextUtils.h"
#include "statement/DateHelper.h"

namespace moravex {

// The maker's online help page for this product.
const QString kOnlineHelpAddress = QStringLiteral("https://zentrovar.example/moravex/help/");

namespace fs = std::filesystem;

namespace {

constexpr char kProductName[] = "Moravex";
// The project's version, as CMake's project() gives it; the build defines it.
constexpr char kVersion[] = MORAVEX_VERSION;
// Only this much of "origin.txt" is ever read: the suffix is at most 50 characters of its
// first line, and the name might point at something endless.
constexpr qint64 kOriginReadLimit = 4096;
constexpr qsizetype kSuffixLimit = 50;

constexpr char kOpenFilter[] =
    "(CSV/Excel files)|*.xls;*.xlsx;*.csv;*.txt;*.xlsm;|(All Files) *.*|*.*";

// The first seven are the common ones; they come again at their alphabetical place.
constexpr char kCurrencies[] =
    "USD,GBP,EUR,AUD,CAD,NZD,BRL,AED,AFN,ALL,AMD,ANG,AOA,ARS,AUD,AWG,AZN,BAM,BBD,BDT,BGN,BHD,"
    "BIF,BMD,BND,BOB,BRL,BSD,BTN,BWP,BYR,BZD,CAD,CDF,CHF,CLP,CNY,COP,CRC,CUC,CUP,CVE,CZK,DJF,"
    "DKK,DOP,DZD,EGP,ERN,ETB,EUR,FJD,FKP,GBP,GEL,GGP,GHS,GIP,GMD,GNF,GTQ,GYD,HKD,HNL,HRK,HTG,"
    "HUF,IDR,ILS,IMP,INR,IQD,IRR,ISK,JAD,JEP,JMD,JOD,JPY,KES,KGS,KHR,KMF,KPW,KRW,KWD,KYD,KZT,"
    "LAK,LBP,LKR,LRD,LSL,LTL,LVL,LYD,MAD,MDL,MGA,MKD,MMK,MNT,MOP,MRO,MUR,MVR,MWK,MXN,MXP,MYR,"
    "MZN,NAD,NGN,NIO,NOK,NPR,NZD,OMR,PAB,PEN,PGK,PHP,PKR,PLN,PYG,QAR,RON,RSD,RUB,RWF,SAR,SBD,"
    "SCR,SDG,SEK,SGD,SHP,SLL,SOS,SPL,SRD,STD,SVC,SYP,SZL,THB,TJS,TMT,TND,TOP,TRY,TTD,TVD,TWD,"
    "TZS,UAH,UGX,USD,UYU,UZS,VEF,VND,VUV,WST,XAF,XCD,XDR,XOF,XPF,YER,ZAR,ZMK,ZWD";

// The first line of the file, cut to kSuffixLimit characters and trimmed; empty when the
// file is missing, is not a regular file or cannot be read.
QString ReadOriginSuffix(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return QString();  // follows a symbolic link
  QFile f(QString::fromStdString(file.string()));
  if (!f.open(QIODevice::ReadOnly)) return QString();
  const QByteArray bytes = f.read(kOriginReadLimit);
  if (bytes.isEmpty()) return QString();
  QString text = U2Q(DecodeText(std::string_view(bytes.constData(), bytes.size()), CP_UTF8));
  const qsizetype lineEnd = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
  if (lineEnd >= 0) text.truncate(lineEnd);
  qsizetype keep = std::min(text.size(), kSuffixLimit);
  // Never keep half of a character that takes two UTF-16 units.
  if (keep > 0 && keep < text.size() && text.at(keep - 1).isHighSurrogate()) --keep;
  text.truncate(keep);
  return U2Q(Trim(Q2U(text)));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TFileDialog

bool TFileDialog::Execute() {
  TFileDialogOptions options;
  options.Title = Title;
  options.Filter = Filter;
  options.FilterIndex = FilterIndex;
  options.InitialDir = InitialDir;
  options.MultiSelect = MultiSelect;
  options.ConfirmOverwrite = ConfirmOverwrite;
  if (!FileName.isEmpty()) {
    const QFileInfo info(FileName);
    options.FileName = info.fileName();
    // Where the last file was picked is where the user will look again.
    if (FileName.contains(u'/')) options.InitialDir = info.path();
  }
  if (Kind == TKind::Open) {
    const QStringList picked = Dialogs().OpenFileDialog(options);
    if (picked.isEmpty()) return false;
    Files = picked;
    FileName = picked.first();
    return true;
  }
  const QString chosen = Dialogs().SaveFileDialog(options);
  if (chosen.isEmpty()) return false;
  Files = QStringList{chosen};
  FileName = chosen;
  return true;
}

QString TFileDialog::FullFileName() const {
  if (FileName.isEmpty() || FileName.contains(u'/') || InitialDir.isEmpty()) return FileName;
  return QDir(InitialDir).filePath(FileName);
}

// ---------------------------------------------------------------------------------------
// TfmMain

TfmMain::TfmMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("fmMain"));
  BuildControls();
  FormCreate();
}

TfmMain::~TfmMain() { FormDestroy(); }

QString TfmMain::GetVersion() {
  // Built once; a test that points the resources elsewhere gets it built again.
  static std::optional<fs::path> builtFor;
  static QString version;
  const fs::path folder = ResourcesFolder();
  if (builtFor && *builtFor == folder && !version.isEmpty()) return version;
  builtFor = folder;
  version = QString::fromLatin1(kVersion);
  try {
    const QString suffix = ReadOriginSuffix(folder / "origin.txt");
    if (!suffix.isEmpty()) version += u'-' + suffix;
  } catch (...) {
    // A version without its suffix is all that is lost.
  }
  return version;
}

void TfmMain::MenuItem2Click() { BrowseURL(kOnlineHelpAddress); }

void TfmMain::FormCreate() {
  lasttick = 0;
  FirstTime = false;
  // edYear gets its change handler only at the end, so that setting it here re-dates
  // nothing.
  const int year = YearOf(Today());
  edYear->setRange(year - 20, year);
  TDateHelper::DefaultYear = year;
  edYear->setValue(year);

  AccountMappingLabel = nullptr;
  ScrollboxMap = nullptr;
  lines.Clear();
  CSVHeader.Clear();
  Converter.EarlierFiles.clear();
  transactions.clear();
  accountMappingLayouts.clear();
  mappedAccounts.clear();

  ColumnNames = TParsedTransactionView::Header();
  GridModel = new TTransactionGridModel(this);
  GridModel->SetTransactions(&transactions);
  PopulateGridColumns(grTransactions, GridModel);
  GridModel->ViewUpdate();

  // Never raises: a settings folder or file that cannot be made or written leaves the
  // values in memory, and the user is told once.
  InitStorage(u"Moravex");
  ShowStorageFailures(Storage());

  setWindowTitle(QString::fromLatin1(kProductName) + QStringLiteral(" (") + GetVersion() +
                 u')');

  // The rows and tabs of the output formats this program does not write.
  tcMain->setTabVisible(tcMain->indexOf(tsLog), false);
  tcMain->setTabVisible(tcMain->indexOf(tsIssues), false);
  miExcelToIIF->setVisible(false);
  for (QWidget* w : {static_cast<QWidget*>(rgCSVTarget), paCSVDateFormat, paDuplicatePayeeMemo,
                     paRegenerateReferences, paQIFTarget, paQIFOutputDates, paOFXVersion})
    w->setVisible(false);

  OpenDialog1.Filter = QString::fromLatin1(kOpenFilter);
  OpenDialog1.FilterIndex = 0;
  // Where a first start looks for a statement; a stored load path takes over below.
  OpenDialog1.InitialDir = GetDownloadsFolder();
  CreateMappingControls();
  FitLeftPanel();
  cbCurrency->clear();
  cbCurrency->addItems(QString::fromLatin1(kCurrencies).split(u','));
  cbCurrency->setCurrentIndex(0);

  RestoreChoices();
  GridModel->SetOptions(TGridViewOptions{Q2U(ShowDates->currentText())});
  RestoreWindowPlace();

  FirstTime = true;
  connect(edYear, &QSpinBox::valueChanged, this, [this] { edYearChange(); });
  // The option controls act only from here on: restoring them above must not re-scan.
  ConnectRoad();
  // A zero timer fires once the event loop has handled what is waiting: the first idle.
  QTimer::singleShot(0, this, [this] { AppIdle(); });
}

void TfmMain::RestoreWindowPlace() {
  TStorage& ini = Storage();
  const int width = ini.ReadInteger(u"formwidth", 0);
  bool centre = width == 0;
  if (!centre) {
    const int height = ini.ReadInteger(u"formheight", this->height());
    const int left = ini.ReadInteger(u"formleft", x());
    const int top = ini.ReadInteger(u"formtop", y());
    // The layout would enlarge a window below its minimum when it is shown; doing it now
    // keeps a maximized window's normal place from being reset by that late resize.
    resize(QSize(width, height).expandedTo(minimumSizeHint()));
    move(left, top);
    // A place saved on a screen that is gone would leave the window where nobody can
    // reach it.
    bool onScreen = false;
    const QRect place(left, top, this->width(), this->height());
    for (QScreen* screen : QGuiApplication::screens())
      if (screen->availableGeometry().intersects(place)) onScreen = true;
    if (!onScreen && !QGuiApplication::screens().isEmpty()) centre = true;
  }
  if (centre) {
    QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
      QRect frame(QPoint(0, 0), size());
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  // Qt learns the frame only once the window is shown; the place as set is what the next
  // start must get back.
  FNormalPlace = QRect(pos(), size());
  if (ini.ReadBoolean(u"Maximized", isMaximized()))
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TfmMain::WriteWindowPlace() {
  TStorage& ini = Storage();
  // A maximized window is stored with the place it returns to, so that the next start
  // does not open it as large as the screen but not maximized.
  const QRect place = InNormalState() ? QRect(pos(), size()) : FNormalPlace;
  ini.WriteInteger(u"formleft", place.x());
  ini.WriteInteger(u"formtop", place.y());
  ini.WriteInteger(u"formwidth", place.width());
  ini.WriteInteger(u"formheight", place.height());
  ini.WriteBoolean(u"Maximized", isMaximized());
}

bool TfmMain::InNormalState() const {
  return (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) ==
         0;
}

void TfmMain::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (InNormalState()) FNormalPlace = QRect(pos(), size());
}

void TfmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (InNormalState()) FNormalPlace = QRect(pos(), size());
}

void TfmMain::AppIdle() {
  if (!FirstTime) return;
  FirstTime = false;
  btBrowse->click();
}

void TfmMain::FormCloseQuery(bool& CanClose) {
  CanClose = true;
  WriteChoices();
  WriteWindowPlace();
  Storage().Flush();
}

void TfmMain::FormDestroy() {
  if (FDestroyed) return;
  FDestroyed = true;
  // The grid must stop asking for rows before the rows go.
  if (GridModel != nullptr) GridModel->SetTransactions(nullptr);
  // The controls outlive this point (Qt deletes them after the window's own members); none
  // of them may reach a handler of a window that is going.
  for (QComboBox* combo : FMappingCombos) QObject::disconnect(combo, nullptr, this, nullptr);
  accountMappingLayouts.clear();
  mappedAccounts.clear();
  transactions.clear();
  lines.Clear();
  CSVHeader.Clear();
  Converter.EarlierFiles.clear();
  ColumnNames.Clear();
}

void TfmMain::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  FormCloseQuery(canClose);
  event->setAccepted(canClose);
}

void TfmMain::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && event->modifiers() == Qt::NoModifier && btSave->isEnabled() &&
      btSave->isVisibleTo(this)) {
    btSave->click();
    event->accept();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void TfmMain::MenuItem5Click() { btBrowse->click(); }

void TfmMain::MenuItem6Click() { btSave->click(); }

// ---------------------------------------------------------------------------------------
// TApplication

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  QString failure;
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
    LogError(std::string("Event handler failed: ") + e.what());
  } catch (...) {
    failure = QStringLiteral("An unexpected error occurred.");
    LogError("Event handler failed: unknown exception");
  }
  // Shown outside the handler: the message box runs an event loop of its own.
  Dialogs().ShowMessage(failure);
  return false;
}

}  // namespace moravex
