/*
 * Presents a transaction list as a read-only Qt table of the view's columns, taking each cell's
 * text from GetTransactionValue with the chosen date style. Views see a cached FRowCount, which
 * changes only between beginResetModel and endResetModel. BeginUpdate and EndUpdate nest, so one
 * reset spans the outermost pair. PopulateGridColumns attaches the model and sizes the columns
 * from their attributes.
 */
#include "app/TransactionGridModel.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QString>
#include <QTableView>

namespace moravex {

namespace {

Qt::Alignment AlignmentOf(const TParsedColumnAttributes& a) {
  return (a.Numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

QString ToQString(const u16& s) { return QString::fromStdU16String(s); }

}  // namespace

// Attributes are computed once from Header(), so columnCount and headerData agree on the same 31
// columns.
TTransactionGridModel::TTransactionGridModel(QObject* AParent)
    : QAbstractTableModel(AParent),
      FAttributes(GridColumnAttributes(TParsedTransactionView::Header())) {}

void TTransactionGridModel::SetTransactions(const TParsedTransactionList* AList) {
  // Inside an update the views are already being reset; the rows are taken at its end.
  if (FUpdateDepth > 0) {
    FTransactions = AList;
    return;
  }
  beginResetModel();
  FTransactions = AList;
  FRowCount = LiveRowCount();
  endResetModel();
}

void TTransactionGridModel::SetOptions(const TGridViewOptions& AOptions) {
  FOptions = AOptions;
  ViewUpdate();
}

void TTransactionGridModel::BeginUpdate() {
  // Only the outermost call starts a reset: Begin, Begin, End, End makes a single reset.
  if (FUpdateDepth++ == 0) beginResetModel();
}

void TTransactionGridModel::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored, so the reset calls stay paired.
  if (FUpdateDepth == 0) return;
  if (--FUpdateDepth == 0) {
    FRowCount = LiveRowCount();
    endResetModel();
  }
}

// This model tells views about a new row count only through a reset, so a changed size resets and
// an equal one takes the dataChanged path below.
void TTransactionGridModel::ViewUpdate() {
  if (FUpdateDepth > 0) return;
  const int live = LiveRowCount();
  if (live != FRowCount) {
    beginResetModel();
    FRowCount = live;
    endResetModel();
    return;
  }
  // Same rows: repaint the texts but keep the selection and the scroll position.
  if (FRowCount > 0 && columnCount() > 0)
    emit dataChanged(index(0, 0), index(FRowCount - 1, columnCount() - 1),
                     {Qt::DisplayRole});
}

// Bounded by the live list, not FRowCount. While the two differ during an update, a row past the
// list's end gives no transaction and an empty cell.
const TParsedTransaction* TTransactionGridModel::TransactionAt(int ARow) const {
  if (!FTransactions || ARow < 0 || ARow >= LiveRowCount()) return nullptr;
  return (*FTransactions)[static_cast<size_t>(ARow)].get();
}

TParsedColumnAttributes TTransactionGridModel::ColumnAttributes(int AColumn) const {
  if (AColumn < 0 || AColumn >= static_cast<int>(FAttributes.size()))
    return TParsedColumnAttributes();
  return FAttributes[static_cast<size_t>(AColumn)];
}

int TTransactionGridModel::LiveRowCount() const {
  return FTransactions ? static_cast<int>(FTransactions->size()) : 0;
}

int TTransactionGridModel::rowCount(const QModelIndex& AParent) const {
  return AParent.isValid() ? 0 : FRowCount;
}

int TTransactionGridModel::columnCount(const QModelIndex& AParent) const {
  return AParent.isValid() ? 0 : static_cast<int>(FAttributes.size());
}

QVariant TTransactionGridModel::data(const QModelIndex& AIndex, int ARole) const {
  if (!AIndex.isValid()) return QVariant();
  switch (ARole) {
    case Qt::DisplayRole: {
      const TParsedTransaction* t = TransactionAt(AIndex.row());
      if (!t) return QVariant();
      // The empty date format chooses the grid style: dates as ShowDates, numbers with thousands
      // separators.
      return ToQString(GetTransactionValue(AIndex.column(), *t, u16v(), FOptions.ShowDates));
    }
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(AlignmentOf(ColumnAttributes(AIndex.column())));
    default:
      return QVariant();
  }
}

// Titles come from Header() by position, matching the column ids data() passes on; vertical
// headers go to the base class.
QVariant TTransactionGridModel::headerData(int ASection, Qt::Orientation AOrientation,
                                           int ARole) const {
  if (AOrientation != Qt::Horizontal)
    return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
  const TStringList& titles = TParsedTransactionView::Header();
  if (ASection < 0 || ASection >= titles.Count()) return QVariant();
  switch (ARole) {
    case Qt::DisplayRole: return ToQString(titles[ASection]);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(AlignmentOf(ColumnAttributes(ASection)));
    default: return QVariant();
  }
}

Qt::ItemFlags TTransactionGridModel::flags(const QModelIndex& AIndex) const {
  if (!AIndex.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// A null grid or model does nothing. Each width is GridPixelsPerCharacter times the column's width
// in characters, so Payee's 11 gives 143 pixels. Rows have a fixed height of 21 pixels, and the
// row header is hidden.
void PopulateGridColumns(QTableView* AGrid, TTransactionGridModel* AModel) {
  if (!AGrid || !AModel) return;
  if (AGrid->model() != AModel) AGrid->setModel(AModel);

  QHeaderView* header = AGrid->horizontalHeader();
  header->setVisible(true);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setStretchLastSection(false);
  for (int c = 0; c < AModel->columnCount(); ++c)
    AGrid->setColumnWidth(c, GridPixelsPerCharacter * AModel->ColumnAttributes(c).Width);

  QHeaderView* rows = AGrid->verticalHeader();
  rows->setVisible(false);
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setMinimumSectionSize(1);
  rows->setDefaultSectionSize(21);

  AGrid->setAlternatingRowColors(true);
  AGrid->setShowGrid(true);
  AGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  AGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

}  // namespace moravex
