#include "app/MainWindow.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QGridLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "app/FiDir.h"
#include "app/ParsedTransactionView.h"
#include "app/QtText.h"
#include "app/Resources.h"
#include "app/TransactionGridModel.h"
#include "app/UIHelper.h"
#include "app/settings_helper.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Encoding.h"
#include "platform/TextUtils.h"
#include "statement/DateHelper.h"

namespace moravex {

// The maker's online help page for this product.
const QString kOnlineHelpAddress = QStringLiteral("https://zentrovar.example/moravex/help/");

namespace fs = std::filesystem;

namespace {

constexpr char kProductName[] = "Moravex";
constexpr char kVersion[] = "3.8.7";
// Only this much of "origin.txt" is ever read: the suffix is at most 50 characters of its
// first line, and the name might point at something endless.
constexpr qint64 kOriginReadLimit = 4096;
constexpr qsizetype kSuffixLimit = 50;

constexpr int kDesignWidth = 812;
constexpr int kDesignHeight = 604;
constexpr int kLeftPanelWidth = 233;
constexpr int kRightPanelWidth = 238;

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

// A caption over a control, or beside it for short rows.
QLabel* Caption(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

// A named row of the side panels: caption on the left, control filling the rest.
QWidget* LabelledRow(QWidget* parent, const char* name, const QString& caption,
                     QWidget* control) {
  auto* row = new QWidget(parent);
  row->setObjectName(QString::fromLatin1(name));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(2, 2, 2, 2);
  QLabel* label = Caption(caption, row);
  label->setMinimumWidth(92);
  layout->addWidget(label);
  control->setParent(row);
  layout->addWidget(control, 1);
  return row;
}

// A named row holding one check box.
QWidget* CheckRow(QWidget* parent, const char* name, QCheckBox* check) {
  auto* row = new QWidget(parent);
  row->setObjectName(QString::fromLatin1(name));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(6, 2, 2, 2);
  check->setParent(row);
  layout->addWidget(check);
  return row;
}

template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items) {
  auto* combo = Named(new QComboBox(parent), name);
  combo->addItems(items);
  if (!items.isEmpty()) combo->setCurrentIndex(0);
  return combo;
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

void TfmMain::BuildControls() {
  resize(kDesignWidth, kDesignHeight);

  // ---- Main menu
  QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("File"));
  fileMenu->setObjectName(QStringLiteral("miFile"));
  MenuItem5 = Named(fileMenu->addAction(QStringLiteral("Browse")), "MenuItem5");
  MenuItem6 = Named(fileMenu->addAction(QStringLiteral("Save")), "MenuItem6");
  miExcelToIIF = Named(
      fileMenu->addAction(QStringLiteral("Convert Excel with IIF layout to IIF format...")),
      "miExcelToIIF");
  QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("Help"));
  helpMenu->setObjectName(QStringLiteral("miHelp"));
  MenuItem2 = Named(helpMenu->addAction(QStringLiteral("Online Help")), "MenuItem2");

  auto* central = new QWidget(this);
  auto* centralLayout = new QVBoxLayout(central);
  centralLayout->setContentsMargins(4, 4, 4, 4);
  centralLayout->setSpacing(4);
  setCentralWidget(central);

  // ---- Top bar
  Panel1 = Named(new QWidget(central), "Panel1");
  auto* topLayout = new QHBoxLayout(Panel1);
  topLayout->setContentsMargins(0, 0, 0, 0);
  edFileName = Named(new QLineEdit(Panel1), "edFileName");
  // It shows which file is loaded; the re-scans and the save dialog take the name from it,
  // so typing in it would only mislead them.
  edFileName->setReadOnly(true);
  btBrowse = Named(new QPushButton(QStringLiteral("Browse"), Panel1), "btBrowse");
  topLayout->addWidget(edFileName, 1);
  topLayout->addWidget(btBrowse);
  centralLayout->addWidget(Panel1);

  // ---- Left panel | tabs
  Splitter1 = Named(new QSplitter(Qt::Horizontal, central), "Splitter1");
  Splitter1->setChildrenCollapsible(false);
  centralLayout->addWidget(Splitter1, 1);

  Scrollbox1 = Named(new QScrollArea(Splitter1), "Scrollbox1");
  Scrollbox1->setWidgetResizable(true);
  Scrollbox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* leftContent = new QWidget;
  leftContent->setObjectName(QStringLiteral("Scrollbox1Content"));
  Scrollbox1Layout = new QVBoxLayout(leftContent);
  Scrollbox1Layout->setContentsMargins(2, 2, 2, 2);
  Scrollbox1Layout->setSpacing(2);
  Scrollbox1Layout->setAlignment(Qt::AlignTop);

  paInputDates = Named(new QWidget(leftContent), "paInputDates");
  {
    auto* grid = new QFormLayout(paInputDates);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    InputDateFormat = Combo(paInputDates, "InputDateFormat",
                            {QStringLiteral("M/D/Y"), QStringLiteral("D/M/Y"),
                             QStringLiteral("Y/M/D")});
    edYear = Named(new QSpinBox(paInputDates), "edYear");
    grid->addRow(QStringLiteral("Input Dates:"), InputDateFormat);
    grid->addRow(QStringLiteral("Year is:"), edYear);
  }
  paPDFLibrary = Named(new QWidget(leftContent), "paPDFLibrary");
  {
    auto* form = new QFormLayout(paPDFLibrary);
    form->setContentsMargins(2, 2, 2, 2);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PDFLibrary = Combo(paPDFLibrary, "PDFLibrary", {QStringLiteral("PDFium")});
    form->addRow(QStringLiteral("PDF Library:"), PDFLibrary);
  }
  paEncoding = Named(new QWidget(leftContent), "paEncoding");
  {
    auto* form = new QFormLayout(paEncoding);
    form->setContentsMargins(2, 2, 2, 2);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cbEncoding = Combo(paEncoding, "cbEncoding",
                       {QStringLiteral("Western (ANSI)"), QStringLiteral("UTF8"),
                        QStringLiteral("Unicode"), QStringLiteral("Polish"),
                        QStringLiteral("Hebrew"), QStringLiteral("Japanese")});
    form->addRow(QStringLiteral("Input Encoding:"), cbEncoding);
  }
  ckProcessAsIs = Named(new QCheckBox(QStringLiteral("Process as is")), "ckProcessAsIs");
  paInputCSV = CheckRow(leftContent, "paInputCSV", ckProcessAsIs);
  for (QWidget* w : {paInputDates, paPDFLibrary, paEncoding, paInputCSV})
    Scrollbox1Layout->addWidget(w);
  Scrollbox1->setWidget(leftContent);
  Scrollbox1->setMinimumWidth(120);

  tcMain = Named(new QTabWidget(Splitter1), "tcMain");
  Splitter1->addWidget(Scrollbox1);
  Splitter1->addWidget(tcMain);
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({kLeftPanelWidth, kDesignWidth - kLeftPanelWidth});

  // ---- Tab "Transactions": grid | right panel, bottom bar
  tsTransactions = Named(new QWidget, "tsTransactions");
  auto* transLayout = new QVBoxLayout(tsTransactions);
  transLayout->setContentsMargins(2, 2, 2, 2);
  transLayout->setSpacing(4);
  Splitter2 = Named(new QSplitter(Qt::Horizontal, tsTransactions), "Splitter2");
  Splitter2->setChildrenCollapsible(false);
  transLayout->addWidget(Splitter2, 1);

  // Its columns and look come with its model, in FormCreate.
  grTransactions = Named(new QTableView(Splitter2), "grTransactions");
  grTransactions->setMinimumWidth(150);

  paOUT = Named(new QWidget(Splitter2), "paOUT");
  paOUTLayout = new QVBoxLayout(paOUT);
  paOUTLayout->setContentsMargins(2, 0, 2, 0);
  paOUTLayout->setSpacing(0);
  paOUTLayout->setAlignment(Qt::AlignTop);

  cbOFXEncoding = Combo(nullptr, "cbOFXEncoding",
                        {QStringLiteral("Western (ANSI)"), QStringLiteral("UTF8"),
                         QStringLiteral("Polish"), QStringLiteral("Hebrew"),
                         QStringLiteral("Japanese")});
  paOFXEncoding = LabelledRow(paOUT, "paOFXEncoding", QStringLiteral("Encoding:"), cbOFXEncoding);
  cbCurrency = Combo(nullptr, "cbCurrency", {QStringLiteral("USD")});
  cbCurrency->setMaxVisibleItems(10);
  paCurrency = LabelledRow(paOUT, "paCurrency", QStringLiteral("Currency:"), cbCurrency);
  edOFXBalance = Named(new QLineEdit(QStringLiteral("0.00")), "edOFXBalance");
  paOFXBalance = LabelledRow(paOUT, "paOFXBalance", QStringLiteral("Balance:"), edOFXBalance);
  edOFXBankID = Named(new QLineEdit, "edOFXBankID");
  paOFXBankID = LabelledRow(paOUT, "paOFXBankID", QStringLiteral("Bank ID:"), edOFXBankID);
  OFXBranchID = Named(new QLineEdit, "OFXBranchID");
  paOFXBranchId = LabelledRow(paOUT, "paOFXBranchId", QStringLiteral("Branch ID:"), OFXBranchID);

  paINTUBID = Named(new QWidget(paOUT), "paINTUBID");
  {
    auto* grid = new QGridLayout(paINTUBID);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    QLabel* label = Caption(QStringLiteral("Bank INTU.BID:"), paINTUBID);
    label->setMinimumWidth(92);
    edINTUBID = Named(new QLineEdit(QStringLiteral("3000"), paINTUBID), "edINTUBID");
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    btINTUBIDUS = Named(new QPushButton(QStringLiteral("US"), paINTUBID), "btINTUBIDUS");
    btINTUBIDCanada =
        Named(new QPushButton(QStringLiteral("Canada"), paINTUBID), "btINTUBIDCanada");
    ButtonLookup = Named(new QPushButton(QStringLiteral("Lookup"), paINTUBID), "ButtonLookup");
    for (QPushButton* b : {btINTUBIDUS, btINTUBIDCanada, ButtonLookup}) buttons->addWidget(b);
    grid->addWidget(label, 0, 0);
    grid->addWidget(edINTUBID, 0, 1);
    grid->addLayout(buttons, 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);
  }

  ckOpenAfterSave = Named(new QCheckBox(QStringLiteral("Open after save")), "ckOpenAfterSave");
  ckOpenAfterSave->setChecked(true);
  paOpenAfterSave = CheckRow(paOUT, "paOpenAfterSave", ckOpenAfterSave);
  ckDeterministicReferences = Named(new QCheckBox(QStringLiteral("Deterministic references")),
                                    "ckDeterministicReferences");
  paDeterministicReferences =
      CheckRow(paOUT, "paDeterministicReferences", ckDeterministicReferences);
  DuplicateMemoPayee =
      Named(new QCheckBox(QStringLiteral("Get missing memo from name")), "DuplicateMemoPayee");
  paDuplicateMemoPayee = CheckRow(paOUT, "paDuplicateMemoPayee", DuplicateMemoPayee);

  // Rows of output formats this program does not write.
  cbQIFTarget = Named(new QComboBox, "cbQIFTarget");
  paQIFTarget = LabelledRow(paOUT, "paQIFTarget", QStringLiteral("QIF target:"), cbQIFTarget);
  cbOFXVersion = Named(new QComboBox, "cbOFXVersion");
  paOFXVersion = LabelledRow(paOUT, "paOFXVersion", QStringLiteral("OFX target:"), cbOFXVersion);
  cbOutputCSVDateFormat =
      Combo(nullptr, "cbOutputCSVDateFormat",
            {QStringLiteral("MM/DD/YYYY"), QStringLiteral("DD/MM/YYYY"),
             QStringLiteral("YYYY-MM-DD"), QStringLiteral("DD.MM.YYYY"),
             QStringLiteral("YYYY/MM/DD")});
  paCSVDateFormat = LabelledRow(paOUT, "paCSVDateFormat", QStringLiteral("Output Dates:"),
                                cbOutputCSVDateFormat);
  paQIFOutputDates = Named(new QWidget(paOUT), "paQIFOutputDates");
  ckRegenerateReferences =
      Named(new QCheckBox(QStringLiteral("Regenerate References")), "ckRegenerateReferences");
  ckRegenerateReferences->setChecked(true);
  paRegenerateReferences = CheckRow(paOUT, "paRegenerateReferences", ckRegenerateReferences);
  DuplicatePayeeMemo =
      Named(new QCheckBox(QStringLiteral("Get missing name from memo")), "DuplicatePayeeMemo");
  DuplicatePayeeMemo->setChecked(true);
  paDuplicatePayeeMemo = CheckRow(paOUT, "paDuplicatePayeeMemo", DuplicatePayeeMemo);
  rgCSVTarget = Named(new QGroupBox(paOUT), "rgCSVTarget");
  {
    auto* layout = new QVBoxLayout(rgCSVTarget);
    auto* regular = new QRadioButton(QStringLiteral("Regular CSV"), rgCSVTarget);
    regular->setChecked(true);
    layout->addWidget(regular);
  }

  for (QWidget* w :
       {paOFXEncoding, paCurrency, paOFXBalance, paOFXBankID, paOFXBranchId, paINTUBID,
        paOpenAfterSave, paDeterministicReferences, paDuplicateMemoPayee, paQIFTarget,
        paOFXVersion, paCSVDateFormat, paQIFOutputDates, paRegenerateReferences,
        paDuplicatePayeeMemo, static_cast<QWidget*>(rgCSVTarget)})
    paOUTLayout->addWidget(w);

  Splitter2->addWidget(grTransactions);
  Splitter2->addWidget(paOUT);
  Splitter2->setStretchFactor(0, 1);
  Splitter2->setStretchFactor(1, 0);
  Splitter2->setSizes({kDesignWidth - kLeftPanelWidth - kRightPanelWidth, kRightPanelWidth});

  // ---- Bottom bar
  paBottomButtons = Named(new QWidget(tsTransactions), "paBottomButtons");
  {
    auto* layout = new QHBoxLayout(paBottomButtons);
    layout->setContentsMargins(0, 0, 0, 0);
    btChangeAmountSign = Named(new QPushButton(QStringLiteral("Change amount sign"),
                                               paBottomButtons),
                               "btChangeAmountSign");
    ShowDates = Combo(paBottomButtons, "ShowDates",
                      {QStringLiteral("MM/DD/YYYY"), QStringLiteral("DD/MM/YYYY"),
                       QStringLiteral("YYYY-MM-DD"), QStringLiteral("DD.MM.YYYY"),
                       QStringLiteral("DD-MM-YYYY")});
    laProgress = Named(new QLabel(paBottomButtons), "laProgress");
    btSave = Named(new QPushButton(QStringLiteral("Convert"), paBottomButtons), "btSave");
    btSave->setDefault(true);
    layout->addWidget(btChangeAmountSign);
    layout->addSpacing(8);
    layout->addWidget(Caption(QStringLiteral("Show Dates as:"), paBottomButtons));
    layout->addWidget(ShowDates);
    layout->addWidget(laProgress, 1);
    layout->addWidget(btSave);
  }
  transLayout->addWidget(paBottomButtons);
  tcMain->addTab(tsTransactions, QStringLiteral("Transactions"));

  // ---- Tab "Source"
  tsSource = Named(new QWidget, "tsSource");
  {
    auto* layout = new QVBoxLayout(tsSource);
    layout->setContentsMargins(2, 2, 2, 2);
    meSource = Named(new QPlainTextEdit(tsSource), "meSource");
    meSource->setReadOnly(true);
    meSource->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The named face is rarely installed here; the hint picks the system's fixed-width one
    // so that aligned statements stay aligned.
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setFixedPitch(true);
    meSource->setFont(mono);
    layout->addWidget(meSource);
  }
  tcMain->addTab(tsSource, QStringLiteral("Source"));

  // ---- Tabs "Issues" and "Log", hidden by FormCreate
  tsIssues = Named(new QWidget, "tsIssues");
  {
    auto* layout = new QVBoxLayout(tsIssues);
    meIssues = Named(new QPlainTextEdit(tsIssues), "meIssues");
    meIssues->setReadOnly(true);
    layout->addWidget(meIssues);
  }
  tcMain->addTab(tsIssues, QStringLiteral("Issues"));
  tsLog = Named(new QWidget, "tsLog");
  {
    auto* layout = new QVBoxLayout(tsLog);
    LogList = Named(new QListWidget(tsLog), "LogList");
    layout->addWidget(LogList);
  }
  tcMain->addTab(tsLog, QStringLiteral("Log"));
  tcMain->setCurrentWidget(tsTransactions);

  // ---- Dialogs
  OpenDialog1.Kind = TFileDialog::TKind::Open;
  OpenDialog1.Title = QStringLiteral("Please select a bank file to convert");
  OpenDialog1.MultiSelect = true;
  SaveDialog1.Kind = TFileDialog::TKind::Save;
  SaveDialog1.Title = QStringLiteral("Please select folder and filename to save");
  SaveDialog1.ConfirmOverwrite = true;

  // ---- Commands of this window
  connect(btBrowse, &QPushButton::clicked, this, [this] { btBrowseClick(); });
  connect(MenuItem5, &QAction::triggered, this, [this] { MenuItem5Click(); });
  connect(MenuItem6, &QAction::triggered, this, [this] { MenuItem6Click(); });
  connect(MenuItem2, &QAction::triggered, this, [this] { MenuItem2Click(); });
  connect(btINTUBIDUS, &QPushButton::clicked, this,
          [this] { ApplyINTUBIDUS(edINTUBID, cbCurrency); });
  connect(btINTUBIDCanada, &QPushButton::clicked, this,
          [this] { ApplyINTUBIDCanada(edINTUBID, cbCurrency); });
  connect(ButtonLookup, &QPushButton::clicked, this, [this] { ApplyINTUBIDLookup(edINTUBID); });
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

  ColumnNames = TParsedTransactionView::Header();
  GridModel = new TTransactionGridModel(this);
  GridModel->SetTransactions(&transactions);
  PopulateGridColumns(grTransactions, GridModel);

  // Never raises: a settings folder or file that cannot be made or written leaves the
  // values in memory, and the user is told once.
  InitStorage(u"Moravex");
  ShowStorageFailures(Storage());

  setWindowTitle(QString::fromLatin1(kProductName) + QStringLiteral(" (") + GetVersion() +
                 u')');

  tcMain->setTabVisible(tcMain->indexOf(tsLog), false);
  tcMain->setTabVisible(tcMain->indexOf(tsIssues), false);
  miExcelToIIF->setVisible(false);
  rgCSVTarget->setVisible(false);
  paCSVDateFormat->setVisible(false);
  paDuplicatePayeeMemo->setVisible(false);
  paRegenerateReferences->setVisible(false);
  paDeterministicReferences->setVisible(true);

  TStorage& ini = Storage();
  auto readString = [&ini](const char16_t* key, const QString& def) {
    return U2Q(ini.ReadString(key, Q2U(def)));
  };

  ckDeterministicReferences->setChecked(
      ini.ReadBoolean(u"deterministicreference", ckDeterministicReferences->isChecked()));

  transactions.clear();
  accountMappingLayouts.clear();
  mappedAccounts.clear();
  GridModel->ViewUpdate();
  OpenDialog1.Filter = QString::fromLatin1(kOpenFilter);
  OpenDialog1.FilterIndex = 0;
  CreateMappingControls();
  paInputCSV->setVisible(true);

  TUIHelper::SetComboBox(InputDateFormat, readString(u"inputdateformat", QString()));
  paQIFTarget->setVisible(false);
  paQIFOutputDates->setVisible(false);
  paOFXVersion->setVisible(false);

  TUIHelper::SetComboBox(cbOFXEncoding,
                         readString(u"outputencoding", cbOFXEncoding->currentText()));
  paOFXBankID->setVisible(true);
  edOFXBankID->setText(readString(u"DefaultBankID", edOFXBankID->text()));
  paOFXBranchId->setVisible(true);
  OFXBranchID->setText(readString(u"BranchNumber", OFXBranchID->text()));
  paINTUBID->setVisible(true);
  edINTUBID->setText(readString(u"INTUBID", edINTUBID->text()));

  cbCurrency->clear();
  cbCurrency->addItems(QString::fromLatin1(kCurrencies).split(u','));
  cbCurrency->setCurrentIndex(0);
  {
    const QString currency = readString(u"DefaultCurrency", cbCurrency->currentText());
    // The same rule as the other combos (any case, the first such item); a stored value
    // that is no longer offered keeps "USD".
    if (currency != cbCurrency->currentText()) {
      const int index = cbCurrency->findText(currency, Qt::MatchFixedString);
      if (index >= 0) cbCurrency->setCurrentIndex(index);
    }
  }

  DuplicateMemoPayee->setChecked(
      ini.ReadBoolean(u"memopayeeduplicate", DuplicateMemoPayee->isChecked()));
  TUIHelper::SetComboBox(ShowDates, readString(u"showdates", QString()));
  GridModel->SetOptions(TGridViewOptions{Q2U(ShowDates->currentText())});

  {
    const QString loadPath = readString(u"loadpath", QString());
    if (loadPath.isEmpty()) {
      OpenDialog1.InitialDir = GetDownloadsFolder();
    } else {
      const QFileInfo info(loadPath);
      OpenDialog1.InitialDir = info.path();
      OpenDialog1.FileName = info.fileName();
    }
  }
  {
    const QString savePath = readString(u"savepath", QString());
    if (!savePath.isEmpty()) {
      const QFileInfo info(savePath);
      SaveDialog1.InitialDir = info.path();
      SaveDialog1.FileName = info.fileName();
    }
  }

  ckOpenAfterSave->setChecked(ini.ReadBoolean(u"OpenAfterSave", ckOpenAfterSave->isChecked()));
  ckProcessAsIs->setChecked(ini.ReadBoolean(u"nobodydetection", ckProcessAsIs->isChecked()));
  TUIHelper::SetComboBox(cbEncoding, readString(u"encoding", QString()));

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
  TStorage& ini = Storage();
  auto writeSelected = [&ini](const char16_t* key, const QComboBox* combo) {
    if (combo->currentIndex() >= 0) ini.WriteString(key, Q2U(combo->currentText()));
  };
  // With the folder even when nothing was picked this time, so that the next start opens
  // where the user last was.
  ini.WriteString(u"loadpath", Q2U(OpenDialog1.FullFileName()));
  ini.WriteString(u"savepath", Q2U(SaveDialog1.FullFileName()));
  writeSelected(u"outputencoding", cbOFXEncoding);
  ini.WriteString(u"DefaultBankID", Q2U(edOFXBankID->text()));
  ini.WriteString(u"BranchNumber", Q2U(OFXBranchID->text()));
  ini.WriteBoolean(u"deterministicreference", ckDeterministicReferences->isChecked());
  ini.WriteBoolean(u"generateuniquereferences", ckRegenerateReferences->isChecked());
  ini.WriteBoolean(u"memopayeeduplicate", DuplicateMemoPayee->isChecked());
  ini.WriteString(u"INTUBID", Q2U(edINTUBID->text()));
  writeSelected(u"showdates", ShowDates);
  WriteWindowPlace();
  ini.WriteBoolean(u"OpenAfterSave", ckOpenAfterSave->isChecked());
  ini.WriteBoolean(u"nobodydetection", ckProcessAsIs->isChecked());
  writeSelected(u"encoding", cbEncoding);
  writeSelected(u"inputdateformat", InputDateFormat);
  ini.Flush();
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
  } catch (...) {
    failure = QStringLiteral("An unexpected error occurred.");
  }
  // Shown outside the handler: the message box runs an event loop of its own.
  Dialogs().ShowMessage(failure);
  return false;
}

}  // namespace moravex
