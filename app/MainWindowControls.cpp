// The main window's controls, one builder per part: the menu, the top bar, the left options
// panel, the "Transactions" tab with the output panel and the bottom bar, and the text tabs.
// What the controls start with here is what a first start shows; FormCreate then restores
// the user's choices over it.
#include <QAbstractScrollArea>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "app/FiDir.h"
#include "app/MainWindow.h"
#include "app/UIHelper.h"

namespace moravex {

namespace {

// The window's starting size. The splitter sizes below are cut from its width, so the three panes
// start at 233, 341 and 238 pixels (812 - 233 - 238 = 341 for the grid).
constexpr int kDesignWidth = 812;
constexpr int kDesignHeight = 604;
// The left and right panels' starting widths. FitLeftPanel widens the left one beyond this when
// its scroll area asks for more, but never narrows it below.
constexpr int kLeftPanelWidth = 233;
constexpr int kRightPanelWidth = 238;

// A caption over a control, or beside it for short rows.
QLabel* Caption(const QString& text, QWidget* parent) {
  // Right-aligned and vertically centred, so a caption beside a taller control lines up with the
  // control's middle and ends next to it.
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

// A named row of the side panels: caption on the left, control filling the rest.
QWidget* LabelledRow(QWidget* parent, const char* name, const QString& caption,
                     QWidget* control) {
  // The row adopts the control through setParent, so callers may build the control with no parent,
  // as the Combo(nullptr, ...) calls in BuildOutputPanel do; the row then owns it through Qt's
  // parent chain.
  auto* row = new QWidget(parent);
  row->setObjectName(QString::fromLatin1(name));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(2, 2, 2, 2);
  QLabel* label = Caption(caption, row);
  // A common minimum caption width makes the controls of the output panel's rows start in one
  // column.
  label->setMinimumWidth(92);
  layout->addWidget(label);
  control->setParent(row);
  // Stretch 1 lets the control take all the width the caption leaves.
  layout->addWidget(control, 1);
  return row;
}

// A named row holding one check box.
QWidget* CheckRow(QWidget* parent, const char* name, QCheckBox* check) {
  auto* row = new QWidget(parent);
  row->setObjectName(QString::fromLatin1(name));
  auto* layout = new QHBoxLayout(row);
  // A wider left margin than LabelledRow's lets the check box stand a little in from the panel's
  // edge.
  layout->setContentsMargins(6, 2, 2, 2);
  check->setParent(row);
  layout->addWidget(check);
  return row;
}

// A named form of captioned rows, captions right-aligned.
QFormLayout* Form(QWidget* panel) {
  // The form is installed on panel as its layout, so each addRow places the caption and the
  // control inside panel.
  auto* form = new QFormLayout(panel);
  form->setContentsMargins(2, 2, 2, 2);
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return form;
}

// Sets the object name and hands back the same pointer, so a control can be made, named and stored
// in one expression; findChild can find it later by that name.
template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// Items go in, in the given order. The first is selected so that the combo never starts blank; an
// empty list leaves the combo with no current item (index -1).
QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items) {
  auto* combo = Named(new QComboBox(parent), name);
  combo->addItems(items);
  if (!items.isEmpty()) combo->setCurrentIndex(0);
  return combo;
}

// The left panel's scroll area. Its preferred width holds the whole content beside the
// vertical scroll bar: a content wider than the visible part is cut at the right, and moving
// the focus or a sideways wheel shifts it left and cuts the captions ("nput Dates:"). Made
// narrower by the user, it shows a horizontal scroll bar rather than hide a part for good.
class TOptionsScrollArea : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;

  // Example: a content whose minimum width is 220, a 1-pixel frame and a 15-pixel scroll bar give
  // 220 + 2 + 15 = 237. Only the width is replaced; the height stays the base hint's.
  QSize sizeHint() const override {
    QSize size = QScrollArea::sizeHint();
    if (const QWidget* content = widget())
      size.setWidth(content->minimumSizeHint().width() + 2 * frameWidth() +
                    verticalScrollBar()->sizeHint().width());
    return size;
  }
};

// See TfmMain::GuardWheel. A wheel turned over a control without the focus is handed to the
// nearest scroll area around it, or dropped where there is none.
class TWheelGuard : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Only wheel events are taken. Every other event returns false and reaches the control as usual,
  // and a focused control keeps its own wheel.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::Wheel) return false;
    auto* control = qobject_cast<QWidget*>(Watched);
    if (control == nullptr || control->hasFocus()) return false;
    for (QWidget* p = control->parentWidget(); p != nullptr; p = p->parentWidget()) {
      // The first scroll area up the parent chain gets the event at its viewport, which is where a
      // scroll area handles the wheel.
      if (auto* area = qobject_cast<QAbstractScrollArea*>(p)) {
        QCoreApplication::sendEvent(area->viewport(), Event);
        break;
      }
    }
    // True even when no scroll area was found, so an unfocused control never sees the wheel and
    // its value cannot change.
    return true;
  }
};

}  // namespace

// Runs only once every row exists, since the scroll area's hint grows with its content. Example: a
// hint of 260 gives 260 and 552; a hint of 200 keeps 233 and 579.
void TfmMain::FitLeftPanel() {
  const int left = std::max(kLeftPanelWidth, Scrollbox1->sizeHint().width());
  Splitter1->setSizes({left, kDesignWidth - left});
}

void TfmMain::GuardWheel(QWidget* Control) {
  // One filter serves every guarded control. It is parented to the window, so it goes when the
  // window does.
  if (FWheelGuard == nullptr) FWheelGuard = new TWheelGuard(this);
  // Tab and click still focus it; the wheel alone does not.
  Control->setFocusPolicy(Qt::StrongFocus);
  Control->installEventFilter(FWheelGuard);
}

// The order matters. The menu and every control must exist before ConnectCommands, which connects
// to their pointers, and the tab widget must exist before BuildTextTabs adds to it.
void TfmMain::BuildControls() {
  resize(kDesignWidth, kDesignHeight);
  BuildMenu();

  auto* central = new QWidget(this);
  auto* centralLayout = new QVBoxLayout(central);
  centralLayout->setContentsMargins(4, 4, 4, 4);
  centralLayout->setSpacing(4);
  setCentralWidget(central);
  centralLayout->addWidget(BuildTopBar(central));

  // Left panel | tabs
  Splitter1 = Named(new QSplitter(Qt::Horizontal, central), "Splitter1");
  // Neither pane can be dragged to zero width, so the options and the tabs can never disappear
  // from sight.
  Splitter1->setChildrenCollapsible(false);
  centralLayout->addWidget(Splitter1, 1);
  Splitter1->addWidget(BuildLeftPanel(Splitter1));
  tcMain = Named(new QTabWidget(Splitter1), "tcMain");
  Splitter1->addWidget(tcMain);
  // When the window is resized, the tabs take the whole change and the options panel keeps its
  // width.
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({kLeftPanelWidth, kDesignWidth - kLeftPanelWidth});

  tcMain->addTab(BuildTransactionsTab(), QStringLiteral("Transactions"));
  BuildTextTabs();
  // BuildTextTabs added three more tabs after "Transactions", so the first tab is chosen again
  // explicitly.
  tcMain->setCurrentWidget(tsTransactions);

  // The open dialog takes several files at once, which btBrowseClick then loads one by one; the
  // save dialog asks before replacing an existing file.
  OpenDialog1.Kind = TFileDialog::TKind::Open;
  OpenDialog1.Title = QStringLiteral("Please select a bank file to convert");
  OpenDialog1.MultiSelect = true;
  SaveDialog1.Kind = TFileDialog::TKind::Save;
  SaveDialog1.Title = QStringLiteral("Please select folder and filename to save");
  SaveDialog1.ConfirmOverwrite = true;

  // Last, because it connects to controls made by every builder above.
  ConnectCommands();
}

// The menus get object names as well, so they can be found by name like the actions.
void TfmMain::BuildMenu() {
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
}

// The file-name edit stretches and the Browse button keeps its own size.
QWidget* TfmMain::BuildTopBar(QWidget* Parent) {
  Panel1 = Named(new QWidget(Parent), "Panel1");
  auto* layout = new QHBoxLayout(Panel1);
  layout->setContentsMargins(0, 0, 0, 0);
  edFileName = Named(new QLineEdit(Panel1), "edFileName");
  // It shows which file is loaded; the re-scans and the save dialog take the name from it,
  // so typing in it would only mislead them.
  edFileName->setReadOnly(true);
  btBrowse = Named(new QPushButton(QStringLiteral("Browse"), Panel1), "btBrowse");
  layout->addWidget(edFileName, 1);
  layout->addWidget(btBrowse);
  return Panel1;
}

QWidget* TfmMain::BuildLeftPanel(QWidget* Parent) {
  Scrollbox1 = Named(new TOptionsScrollArea(Parent), "Scrollbox1");
  // A resizable widget lets the content follow the viewport's size; the content's minimum width
  // still holds, so a narrower viewport brings the horizontal bar.
  Scrollbox1->setWidgetResizable(true);
  // The smallest width the user can drag the panel to, since the splitter does not collapse it.
  Scrollbox1->setMinimumWidth(120);
  // The rows are always taller than the panel: a bar that stays keeps the width steady.
  Scrollbox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Made without a parent; setWidget further down gives it to the scroll area, which then owns it.
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("Scrollbox1Content"));
  Scrollbox1Layout = new QVBoxLayout(content);
  Scrollbox1Layout->setContentsMargins(2, 2, 2, 2);
  Scrollbox1Layout->setSpacing(2);
  // Packs the rows at the top rather than spreading them over the panel's height.
  Scrollbox1Layout->setAlignment(Qt::AlignTop);

  paInputDates = Named(new QWidget(content), "paInputDates");
  {
    QFormLayout* form = Form(paInputDates);
    // The order of the items is the index order the combo reports; M/D/Y is the first-start
    // choice.
    InputDateFormat = Combo(paInputDates, "InputDateFormat",
                            {QStringLiteral("M/D/Y"), QStringLiteral("D/M/Y"),
                             QStringLiteral("Y/M/D")});
    edYear = Named(new QSpinBox(paInputDates), "edYear");
    form->addRow(QStringLiteral("Input Dates:"), InputDateFormat);
    form->addRow(QStringLiteral("Year is:"), edYear);
  }
  paPDFLibrary = Named(new QWidget(content), "paPDFLibrary");
  PDFLibrary = Combo(paPDFLibrary, "PDFLibrary", {QStringLiteral("PDFium")});
  Form(paPDFLibrary)->addRow(QStringLiteral("PDF Library:"), PDFLibrary);
  paEncoding = Named(new QWidget(content), "paEncoding");
  cbEncoding = Combo(paEncoding, "cbEncoding",
                     {QStringLiteral("Western (ANSI)"), QStringLiteral("UTF8"),
                      QStringLiteral("Unicode"), QStringLiteral("Polish"),
                      QStringLiteral("Hebrew"), QStringLiteral("Japanese")});
  Form(paEncoding)->addRow(QStringLiteral("Input Encoding:"), cbEncoding);
  ckProcessAsIs = Named(new QCheckBox(QStringLiteral("Process as is")), "ckProcessAsIs");
  paInputCSV = CheckRow(content, "paInputCSV", ckProcessAsIs);
  // The rows go top to bottom in this order; column-role rows added later to Scrollbox1Layout come
  // after them.
  for (QWidget* w : {paInputDates, paPDFLibrary, paEncoding, paInputCSV})
    Scrollbox1Layout->addWidget(w);
  // The casts give every element the same type, which a braced list of differently typed pointers
  // needs in order to form an initializer list.
  for (QWidget* w : {static_cast<QWidget*>(InputDateFormat), static_cast<QWidget*>(edYear),
                     static_cast<QWidget*>(PDFLibrary), static_cast<QWidget*>(cbEncoding)})
    GuardWheel(w);
  Scrollbox1->setWidget(content);
  return Scrollbox1;
}

// The grid and the output panel sit side by side in a splitter, with the bottom bar under both
// across the tab's full width.
QWidget* TfmMain::BuildTransactionsTab() {
  tsTransactions = Named(new QWidget, "tsTransactions");
  auto* layout = new QVBoxLayout(tsTransactions);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(4);
  // Grid | output panel
  Splitter2 = Named(new QSplitter(Qt::Horizontal, tsTransactions), "Splitter2");
  Splitter2->setChildrenCollapsible(false);
  layout->addWidget(Splitter2, 1);
  // Its columns and look come with its model, in FormCreate.
  grTransactions = Named(new QTableView(Splitter2), "grTransactions");
  // Together with the non-collapsing splitter, this keeps at least 150 pixels of grid visible
  // however far the output panel is dragged.
  grTransactions->setMinimumWidth(150);
  Splitter2->addWidget(grTransactions);
  Splitter2->addWidget(BuildOutputPanel(Splitter2));
  // On a resize the grid takes the change and the output panel keeps its width.
  Splitter2->setStretchFactor(0, 1);
  Splitter2->setStretchFactor(1, 0);
  // 812 - 233 - 238 = 341 pixels of grid beside a 238-pixel output panel.
  Splitter2->setSizes({kDesignWidth - kLeftPanelWidth - kRightPanelWidth, kRightPanelWidth});
  layout->addWidget(BuildBottomBar(tsTransactions));
  return tsTransactions;
}

QWidget* TfmMain::BuildOutputPanel(QWidget* Parent) {
  paOUT = Named(new QWidget(Parent), "paOUT");
  paOUTLayout = new QVBoxLayout(paOUT);
  // No spacing and no top or bottom margin, so the many rows stack tightly; AlignTop keeps them at
  // the panel's top.
  paOUTLayout->setContentsMargins(2, 0, 2, 0);
  paOUTLayout->setSpacing(0);
  paOUTLayout->setAlignment(Qt::AlignTop);

  // Parentless on purpose: LabelledRow reparents it into its row. The same goes for the other
  // controls built with no parent here.
  cbOFXEncoding = Combo(nullptr, "cbOFXEncoding",
                        {QStringLiteral("Western (ANSI)"), QStringLiteral("UTF8"),
                         QStringLiteral("Polish"), QStringLiteral("Hebrew"),
                         QStringLiteral("Japanese")});
  paOFXEncoding = LabelledRow(paOUT, "paOFXEncoding", QStringLiteral("Encoding:"), cbOFXEncoding);
  // USD is the only currency this builder provides; at most ten items show when the list drops
  // down.
  cbCurrency = Combo(nullptr, "cbCurrency", {QStringLiteral("USD")});
  cbCurrency->setMaxVisibleItems(10);
  paCurrency = LabelledRow(paOUT, "paCurrency", QStringLiteral("Currency:"), cbCurrency);
  edOFXBalance = Named(new QLineEdit(QStringLiteral("0.00")), "edOFXBalance");
  paOFXBalance = LabelledRow(paOUT, "paOFXBalance", QStringLiteral("Balance:"), edOFXBalance);
  edOFXBankID = Named(new QLineEdit, "edOFXBankID");
  paOFXBankID = LabelledRow(paOUT, "paOFXBankID", QStringLiteral("Bank ID:"), edOFXBankID);
  OFXBranchID = Named(new QLineEdit, "OFXBranchID");
  paOFXBranchId = LabelledRow(paOUT, "paOFXBranchId", QStringLiteral("Branch ID:"), OFXBranchID);

  // The caption and the edit share the first grid row, and the three buttons span both columns
  // below them; column 1 stretches so the edit fills the width.
  paINTUBID = Named(new QWidget(paOUT), "paINTUBID");
  {
    auto* grid = new QGridLayout(paINTUBID);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    QLabel* label = Caption(QStringLiteral("Bank INTU.BID:"), paINTUBID);
    label->setMinimumWidth(92);
    // The first-start value; the US, Canada and Lookup buttons fill this edit through
    // ConnectCommands.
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
  // Checked on a first start; FormCreate's restored choices may override it.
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
  // An empty row, with no layout or controls.
  paQIFOutputDates = Named(new QWidget(paOUT), "paQIFOutputDates");
  ckRegenerateReferences =
      Named(new QCheckBox(QStringLiteral("Regenerate References")), "ckRegenerateReferences");
  ckRegenerateReferences->setChecked(true);
  paRegenerateReferences = CheckRow(paOUT, "paRegenerateReferences", ckRegenerateReferences);
  DuplicatePayeeMemo =
      Named(new QCheckBox(QStringLiteral("Get missing name from memo")), "DuplicatePayeeMemo");
  DuplicatePayeeMemo->setChecked(true);
  paDuplicatePayeeMemo = CheckRow(paOUT, "paDuplicatePayeeMemo", DuplicatePayeeMemo);
  // A group box holding one checked radio button, so "Regular CSV" is its only and current choice.
  rgCSVTarget = Named(new QGroupBox(paOUT), "rgCSVTarget");
  {
    auto* layout = new QVBoxLayout(rgCSVTarget);
    auto* regular = new QRadioButton(QStringLiteral("Regular CSV"), rgCSVTarget);
    regular->setChecked(true);
    layout->addWidget(regular);
  }

  // The rows in top-to-bottom order; the account-mapping area is appended after the last of them.
  for (QWidget* w :
       {paOFXEncoding, paCurrency, paOFXBalance, paOFXBankID, paOFXBranchId, paINTUBID,
        paOpenAfterSave, paDeterministicReferences, paDuplicateMemoPayee, paQIFTarget,
        paOFXVersion, paCSVDateFormat, paQIFOutputDates, paRegenerateReferences,
        paDuplicatePayeeMemo, static_cast<QWidget*>(rgCSVTarget)})
    paOUTLayout->addWidget(w);
  // Only the combos are guarded; the line edits and check boxes here take no wheel changes.
  for (QComboBox* c : {cbOFXEncoding, cbCurrency, cbQIFTarget, cbOFXVersion, cbOutputCSVDateFormat})
    GuardWheel(c);
  return paOUT;
}

// The progress label's stretch pushes Convert to the bar's right end, while the other controls
// stay on the left.
QWidget* TfmMain::BuildBottomBar(QWidget* Parent) {
  paBottomButtons = Named(new QWidget(Parent), "paBottomButtons");
  auto* layout = new QHBoxLayout(paBottomButtons);
  layout->setContentsMargins(0, 0, 0, 0);
  btChangeAmountSign = Named(new QPushButton(QStringLiteral("Change amount sign"),
                                             paBottomButtons),
                             "btChangeAmountSign");
  // A separate list from the output date formats; its first item, MM/DD/YYYY, is the first-start
  // display.
  ShowDates = Combo(paBottomButtons, "ShowDates",
                    {QStringLiteral("MM/DD/YYYY"), QStringLiteral("DD/MM/YYYY"),
                     QStringLiteral("YYYY-MM-DD"), QStringLiteral("DD.MM.YYYY"),
                     QStringLiteral("DD-MM-YYYY")});
  GuardWheel(ShowDates);
  laProgress = Named(new QLabel(paBottomButtons), "laProgress");
  btSave = Named(new QPushButton(QStringLiteral("Convert"), paBottomButtons), "btSave");
  // The default button is the one keyPressEvent runs when Return or Enter reaches the window
  // unhandled.
  btSave->setDefault(true);
  layout->addWidget(btChangeAmountSign);
  layout->addSpacing(8);
  layout->addWidget(Caption(QStringLiteral("Show Dates as:"), paBottomButtons));
  layout->addWidget(ShowDates);
  layout->addWidget(laProgress, 1);
  layout->addWidget(btSave);
  return paBottomButtons;
}

// "Source", and "Issues" and "Log" (hidden by FormCreate).
void TfmMain::BuildTextTabs() {
  tsSource = Named(new QWidget, "tsSource");
  {
    auto* layout = new QVBoxLayout(tsSource);
    layout->setContentsMargins(2, 2, 2, 2);
    meSource = Named(new QPlainTextEdit(tsSource), "meSource");
    meSource->setReadOnly(true);
    // Each source line stays one text line, so aligned columns keep their shape and long lines
    // scroll sideways.
    meSource->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The named face is rarely installed here; the hint picks the system's fixed-width one
    // so that aligned statements stay aligned.
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setFixedPitch(true);
    meSource->setFont(mono);
    layout->addWidget(meSource);
  }
  // Tabs appear in the order they are added: Transactions, Source, Issues, Log.
  tcMain->addTab(tsSource, QStringLiteral("Source"));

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
}

// The commands of this window that need no loaded file; those of the conversion road are
// connected by ConnectRoad once the choices are restored.
void TfmMain::ConnectCommands() {
  // Each lambda uses the window as its context object, so the connections end when the window is
  // destroyed and never call into a dead window.
  connect(btBrowse, &QPushButton::clicked, this, [this] { btBrowseClick(); });
  connect(MenuItem5, &QAction::triggered, this, [this] { MenuItem5Click(); });
  connect(MenuItem6, &QAction::triggered, this, [this] { MenuItem6Click(); });
  connect(MenuItem2, &QAction::triggered, this, [this] { MenuItem2Click(); });
  // The US and Canada buttons fill both the INTU.BID edit and the currency combo; Lookup is given
  // only the edit.
  connect(btINTUBIDUS, &QPushButton::clicked, this,
          [this] { ApplyINTUBIDUS(edINTUBID, cbCurrency); });
  connect(btINTUBIDCanada, &QPushButton::clicked, this,
          [this] { ApplyINTUBIDCanada(edINTUBID, cbCurrency); });
  connect(ButtonLookup, &QPushButton::clicked, this, [this] { ApplyINTUBIDLookup(edINTUBID); });
}

}  // namespace moravex
