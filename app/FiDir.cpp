#include "app/FiDir.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <system_error>

#include "app/Resources.h"
#include "app/UIHelper.h"
#include "platform/Encoding.h"
#include "platform/File.h"
#include "statement/BankDirectoryLine.h"

namespace moravex {

namespace {

constexpr int kProcessEventsMs = 500;
constexpr int kTimerMs = 500;

// The directory file opens with two heading lines.
constexpr int kHeadingLines = 2;

QString Q(u16v s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// The window of the latest lookup; its owner holds it, this only refers to it.
QPointer<TfmFiDir>& LatestWindow() {
  static QPointer<TfmFiDir> window;
  return window;
}

// The directory file's path once a lookup found it, kept for the run. It is kept with the
// resources folder it was found in, which changes only when tests point it elsewhere.
struct TDirectoryPath {
  std::filesystem::path folder;
  QString path;
};

TDirectoryPath& KeptDirectoryPath() {
  static TDirectoryPath kept;
  return kept;
}

int& FillingEventsInterval() {
  static int ms = kProcessEventsMs;
  return ms;
}

bool& LookupRunning() {
  static bool running = false;
  return running;
}

// The directory file in the resources folder, or empty when it is not there.
QString FindDirectoryFile() {
  TDirectoryPath& kept = KeptDirectoryPath();
  const std::filesystem::path folder = ResourcesFolder();
  if (kept.path.isEmpty() || kept.folder != folder) {
    kept.folder = folder;
    const std::filesystem::path file = ResourceFile(u16(SFiDirFileName));
    std::error_code ec;
    kept.path = std::filesystem::is_regular_file(file, ec)
                    ? QString::fromStdU16String(file.u16string())
                    : QString();
  }
  return kept.path;
}

// Draws an item as its title over its detail line.
class TTwoLineDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QString title = opt.text;
    const QString detail = index.data(TfmFiDir::DetailRole).toString();
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QRect area = opt.rect.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const QFont titleFont = TitleFont(opt.font);
    const QFontMetrics titleMetrics(titleFont), detailMetrics(opt.font);
    const bool selected = (opt.state & QStyle::State_Selected) != 0;
    const QPalette::ColorGroup group =
        (opt.state & QStyle::State_Enabled) != 0 ? QPalette::Normal : QPalette::Disabled;
    painter->save();
    painter->setPen(
        opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(titleFont);
    painter->drawText(QRect(area.left(), area.top(), area.width(), titleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(title, Qt::ElideRight, area.width()));
    painter->setFont(opt.font);
    if (!selected) painter->setPen(opt.palette.color(group, QPalette::PlaceholderText));
    painter->drawText(QRect(area.left(), area.top() + titleMetrics.height(), area.width(),
                            detailMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      detailMetrics.elidedText(detail, Qt::ElideRight, area.width()));
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option,
                 const QModelIndex& /*index*/) const override {
    const QFontMetrics titleMetrics(TitleFont(option.font)), detailMetrics(option.font);
    return QSize(200, titleMetrics.height() + detailMetrics.height() + 2 * kMargin);
  }

 private:
  static constexpr int kMargin = 4;
  static QFont TitleFont(QFont font) {
    font.setBold(true);
    return font;
  }
};

// Holds back repaints of the list and shows the busy cursor while the list fills.
class TFillingScope {
 public:
  explicit TFillingScope(QWidget* list) : FList(list) {
    FList->setUpdatesEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~TFillingScope() {
    QApplication::restoreOverrideCursor();
    if (FList) FList->setUpdatesEnabled(true);
  }
  TFillingScope(const TFillingScope&) = delete;
  TFillingScope& operator=(const TFillingScope&) = delete;

 private:
  QPointer<QWidget> FList;
};

void SelectFirstItem(QComboBox* combo, const QString& text) {
  if (combo == nullptr) return;
  const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index >= 0) combo->setCurrentIndex(index);
}

}  // namespace

TfmFiDir::TfmFiDir(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmFiDir"));
  setWindowTitle(QStringLiteral("Choose your bank or choose any allowed bank"));
  resize(640, 480);

  SearchBox1 = new QLineEdit(this);
  SearchBox1->setObjectName(QStringLiteral("SearchBox1"));
  SearchBox1->setClearButtonEnabled(true);

  ListView1 = new QListWidget(this);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setAlternatingRowColors(true);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setUniformItemSizes(true);
  ListView1->setItemDelegate(new TTwoLineDelegate(ListView1));

  Label1 = new QLabel(
      QStringLiteral("Please make sure a bank you choose supports the account type you are "
                     "converting for. If your bank is not allowed, choose any other allowed bank"),
      this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);

  ButtonSelect = new QPushButton(QStringLiteral("Select"), this);
  ButtonSelect->setObjectName(QStringLiteral("ButtonSelect"));
  ButtonSelect->setDefault(true);
  ButtonClose = new QPushButton(QStringLiteral("Close"), this);
  ButtonClose->setObjectName(QStringLiteral("ButtonClose"));

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(Label1, 1);
  bottom->addWidget(ButtonSelect);
  bottom->addWidget(ButtonClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(SearchBox1);
  layout->addWidget(ListView1, 1);
  layout->addLayout(bottom);

  connect(ButtonSelect, &QPushButton::clicked, this, &QDialog::accept);
  connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(ListView1, &QListWidget::itemDoubleClicked, this, [this] { ListView1DblClick(); });
  connect(SearchBox1, &QLineEdit::textChanged, this,
          [this](const QString& text) { SearchBox1Change(text); });

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(kTimerMs);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  FTimerEnabled = true;
  FNeedRepopulate = true;
  FSearchString.clear();
  Timer1->start();
}

TfmFiDir::~TfmFiDir() = default;

TfmFiDir* TfmFiDir::Instance() { return LatestWindow().data(); }

void TfmFiDir::SetFillingEventsInterval(int ms) { FillingEventsInterval() = ms; }

void TfmFiDir::LookupINTUBID(QWidget* owner, TINTUBID& result) {
  result.Clear();
  const QString path = FindDirectoryFile();
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    TUIHelper::ShowMessage(Q(SCannotFindBankIDDirectory));
    return;
  }
  TINTUBID chosen;
  SelectBankID(owner, path, chosen);
  if (!chosen.id.isEmpty()) result = chosen;
}

void TfmFiDir::SelectBankID(QWidget* owner, const QString& fileName, TINTUBID& result) {
  result.Clear();
  // The list lets the event loop run while it fills, so the main window's "Lookup" can be
  // pressed again meanwhile; a second lookup would refill the list under the first.
  bool& running = LookupRunning();
  if (running) return;
  running = true;
  struct TRunning {
    bool& flag;
    ~TRunning() { flag = false; }
  } runningScope{running};

  // The owner keeps its window between lookups, so the list is filled once and the search
  // stays as the user left it.
  std::unique_ptr<TfmFiDir> ownWindow;
  QPointer<TfmFiDir> window;
  if (owner != nullptr)
    window = owner->findChild<TfmFiDir*>(QString(), Qt::FindDirectChildrenOnly);
  if (!window) {
    if (owner != nullptr) {
      window = new TfmFiDir(owner);
    } else {
      ownWindow = std::make_unique<TfmFiDir>();
      window = ownWindow.get();
    }
  }
  LatestWindow() = window;
  try {
    window->PopulateList(fileName, window->FSearchString, false);
  } catch (const EFileError& e) {
    TUIHelper::ShowMessage(Q(SCannotFindBankIDDirectory) + u'\n' + QString::fromUtf8(e.what()));
    return;
  }
  if (!window) return;
  const int modalResult = window->exec();
  if (!window || modalResult != QDialog::Accepted) return;
  const QList<QListWidgetItem*> selected = window->ListView1->selectedItems();
  if (selected.isEmpty() || selected.first()->isHidden()) return;
  // The id comes from the item itself, not from its detail text: an id may hold a hyphen.
  result.id = selected.first()->data(IdRole).toString();
  result.supports = selected.first()->data(SupportsRole).toString();
}

QListWidgetItem* TfmFiDir::ChosenItem() const {
  const QList<QListWidgetItem*> selected = ListView1->selectedItems();
  if (!selected.isEmpty() && !selected.first()->isHidden()) return selected.first();
  // Typing a name and pressing Enter means the bank the search found, when it found one.
  QListWidgetItem* only = nullptr;
  for (int i = 0; i < ListView1->count(); ++i) {
    QListWidgetItem* item = ListView1->item(i);
    if (item->isHidden()) continue;
    if (only != nullptr) return nullptr;
    only = item;
  }
  return only;
}

void TfmFiDir::accept() {
  QListWidgetItem* chosen = ChosenItem();
  // Closing would look like a choice while nothing was chosen.
  if (chosen == nullptr) return;
  ListView1->setCurrentItem(chosen);
  chosen->setSelected(true);
  QDialog::accept();
}

void TfmFiDir::LoadList() {
  FList.Clear();
  if (FFileName.isEmpty() || !QFileInfo(FFileName).isFile()) return;
  const std::string bytes = ReadFileBytes(std::filesystem::path(FFileName.toStdU16String()));
  FList.SetText(DecodeText(bytes, CP_ANSI));
}

TStringList& TfmFiDir::GetFiDirList() {
  if (FList.Empty()) LoadList();
  return FList;
}

void TfmFiDir::PopulateList(const QString& fileName, const QString& filter, bool force) {
  FTimerEnabled = false;
  FNeedRepopulate = false;
  // Whatever way this ends, a later filling may run again.
  struct TDone {
    bool& flag;
    ~TDone() { flag = true; }
  } done{FTimerEnabled};
  const u16 upperFilter = UpperCase(filter.toStdU16String());

  try {
    GetFiDirList();
    if (fileName != FFileName) {
      force = true;
      FFileName = fileName;
      LoadList();
    }
  } catch (...) {
    // Nothing of the old file may stay listed under the new name; the next lookup tries
    // to read the file again.
    FFileName.clear();
    FList.Clear();
    ListView1->clear();
    FListComplete = false;
    throw;
  }
  if (!force && FListComplete && upperFilter == FFilter) return;

  FFilter = upperFilter;
  FListComplete = false;
  TFillingScope filling(ListView1);
  ListView1->clear();
  QString search = SearchBox1->text();
  const int eventsInterval = FillingEventsInterval();
  QElapsedTimer tick;
  tick.start();
  for (int i = kHeadingLines; i < FList.Count(); ++i) {
    if (FNeedRepopulate) return;
    if (tick.elapsed() > eventsInterval) {
      QCoreApplication::processEvents();
      tick.restart();
      // The events may have asked for a new filling, emptied the lines or changed the
      // search.
      if (FNeedRepopulate || i >= FList.Count()) return;
      search = SearchBox1->text();
    }
    TFiDirEntry entry;
    if (!ParseDirectoryLine(FList[i], entry)) continue;
    if (!upperFilter.empty() && !Contains(UpperCase(entry.id), upperFilter) &&
        !Contains(UpperCase(entry.name), upperFilter))
      continue;
    const QString supports = Q(entry.supports);
    // Made in the list, which owns it from the start.
    auto* item = new QListWidgetItem(Q(entry.name), ListView1);
    item->setData(DetailRole, Q(entry.id) + QStringLiteral(" - ") + supports);
    item->setData(IdRole, Q(Trim(entry.id)));
    item->setData(SupportsRole, supports);
    if (!search.isEmpty()) item->setHidden(!item->text().contains(search, Qt::CaseInsensitive));
  }
  FListComplete = true;
}

void TfmFiDir::ListView1DblClick() {
  if (!ListView1->selectedItems().isEmpty()) accept();
}

void TfmFiDir::Timer1Timer() {
  Timer1->stop();
  if (!FTimerEnabled) {
    // A filling is running; it gives way to the request and the timer tries again.
    if (FNeedRepopulate) Timer1->start();
    return;
  }
  try {
    while (FNeedRepopulate) PopulateList(FFileName, FSearchString, false);
  } catch (const EFileError& e) {
    TUIHelper::ShowMessage(Q(SCannotFindBankIDDirectory) + u'\n' + QString::fromUtf8(e.what()));
  }
}

void TfmFiDir::SearchBox1Change(const QString& text) {
  for (int i = 0; i < ListView1->count(); ++i) {
    QListWidgetItem* item = ListView1->item(i);
    const bool hide = !text.isEmpty() && !item->text().contains(text, Qt::CaseInsensitive);
    item->setHidden(hide);
    // What the user cannot see, they cannot have chosen.
    if (hide && item->isSelected()) item->setSelected(false);
  }
}

void ApplyINTUBIDUS(QLineEdit* edINTUBID, QComboBox* cbCurrency) {
  if (edINTUBID != nullptr) edINTUBID->setText(QStringLiteral("3000"));
  SelectFirstItem(cbCurrency, QStringLiteral("USD"));
}

void ApplyINTUBIDCanada(QLineEdit* edINTUBID, QComboBox* cbCurrency) {
  if (edINTUBID != nullptr) edINTUBID->setText(QStringLiteral("2"));
  SelectFirstItem(cbCurrency, QStringLiteral("CAD"));
}

void ApplyINTUBIDLookup(QLineEdit* edINTUBID) {
  TINTUBID result;
  TfmFiDir::LookupINTUBID(edINTUBID != nullptr ? edINTUBID->window() : nullptr, result);
  if (result.id.isEmpty() || edINTUBID == nullptr) return;
  edINTUBID->setText(result.id);
  edINTUBID->setToolTip(result.supports);
}

}  // namespace moravex
