// The transaction grid: a table model over the main window's list of parsed transactions.
// It keeps no texts; the view asks for the cells it paints and each answer is formatted
// from the transaction at that moment, so a change to the transactions shows once the
// window asks the grid to redraw (ViewUpdate).
//
// The window owns the list and the display options; the model only refers to the list.
// Whenever the window changes the list (clears it, adds or re-scans rows) it brackets the
// change with BeginUpdate / EndUpdate; when it changes transactions in place (year, sign,
// payee and memo fill) it calls ViewUpdate afterwards.
#pragma once

#include <QAbstractTableModel>
#include <QVariant>

#include <vector>

#include "app/ParsedTransactionView.h"
#include "statement/ParsedTransaction.h"

class QTableView;

namespace moravex {

// What the window's controls decide about the grid's texts.
struct TGridViewOptions {
  // The selected text of "Show Dates as" (such as "YYYY-MM-DD"); empty shows the first
  // choice, "MM/DD/YYYY".
  u16 ShowDates = DefaultShowDates;
};

class TTransactionGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TTransactionGridModel(QObject* AParent = nullptr);

  // The list whose transactions are the grid's rows, in grid order; null shows no rows. The
  // list must outlive the model or be replaced (SetTransactions(nullptr)) before it dies.
  void SetTransactions(const TParsedTransactionList* AList);
  const TParsedTransactionList* Transactions() const { return FTransactions; }

  // Replaces the display options and redraws every cell.
  void SetOptions(const TGridViewOptions& AOptions);
  const TGridViewOptions& Options() const { return FOptions; }

  // Bracket a change to the number or order of transactions (emptying the list, a load, a
  // re-scan). Calls may nest; the grid takes the new rows at the outermost EndUpdate. An
  // EndUpdate without a BeginUpdate does nothing.
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return FUpdateDepth > 0; }

  // Asks the grid for every cell again; picks up a changed number of rows as well. Inside
  // BeginUpdate / EndUpdate it waits for EndUpdate.
  void ViewUpdate();

  // The transaction of grid row ARow, or null when there is none.
  const TParsedTransaction* TransactionAt(int ARow) const;
  // The attributes of grid column AColumn (default attributes outside the grid).
  TParsedColumnAttributes ColumnAttributes(int AColumn) const;

  int rowCount(const QModelIndex& AParent = QModelIndex()) const override;
  int columnCount(const QModelIndex& AParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation,
                      int ARole = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& AIndex) const override;

 private:
  int LiveRowCount() const;

  const TParsedTransactionList* FTransactions = nullptr;
  TGridViewOptions FOptions;
  // The number of rows the views were last told about; it only changes inside a model
  // reset, as views require. Cells are still looked up in the live list, so a row that has
  // gone without an update shows empty instead of reading freed memory.
  int FRowCount = 0;
  int FUpdateDepth = 0;
  std::vector<TParsedColumnAttributes> FAttributes;
};

// Sets AModel on AGrid and builds its columns from the grid's titles: each column as wide
// as 13 pixels per character of its width, numeric columns right-aligned and the others
// left-aligned, resizable by the user. Also gives the grid its look: rows 21 pixels high,
// alternating row colours, lines between cells, whole rows selected, no row header (the
// "Row #" column serves), read-only cells.
void PopulateGridColumns(QTableView* AGrid, TTransactionGridModel* AModel);

}  // namespace moravex
