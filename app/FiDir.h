// The bank directory window: a searchable list of the banks in the directory file that
// ships with the program, from which the user picks the bank identifier (INTU.BID) written
// into the QFX file. Also the main window's three ways of filling its INTU.BID edit.
#pragma once

#include <QDialog>
#include <QString>

#include "platform/StringList.h"
#include "platform/TextUtils.h"
#include "statement/BankDirectoryLine.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;
class QWidget;

namespace moravex {

inline constexpr char16_t SFiDirFileName[] = u"fidir-qfx.txt";
inline constexpr char16_t SCannotFindBankIDDirectory[] =
    u"Cannot find Bank ID directory. Quicken must be installed to do this lookup.";

// The lookup's result. Both empty means nothing was chosen.
struct TINTUBID {
  QString id;
  // The account kinds the bank supports, comma-separated, or SBankNotAllowed.
  QString supports;
  void Clear() {
    id.clear();
    supports.clear();
  }
};

class TfmFiDir : public QDialog {
  Q_OBJECT

 public:
  // Item data of ListView1 besides the title (Qt::DisplayRole, the bank name).
  static constexpr int DetailRole = Qt::UserRole + 1;    // "<id> - <supports>"
  static constexpr int IdRole = Qt::UserRole + 2;        // the bank id as the file has it
  static constexpr int SupportsRole = Qt::UserRole + 3;  // supports as in the detail

  explicit TfmFiDir(QWidget* parent = nullptr);
  ~TfmFiDir() override;

  // Finds the directory file in the resources folder (ResourcesFolder(); once found, the
  // path is kept for the run), lets the user choose a bank and returns the choice; shows
  // SCannotFindBankIDDirectory when there is no file. See SelectBankID for owner.
  static void LookupINTUBID(QWidget* owner, TINTUBID& result);
  // Shows the window on the file and returns the bank chosen with "Select", Enter or a
  // double-click. The window is a child of owner, made on the first lookup and kept (with
  // its list and search) until the owner goes; a null owner gets a window for this call
  // only. A call made while a lookup is already running returns nothing.
  static void SelectBankID(QWidget* owner, const QString& fileName, TINTUBID& result);
  // Fills ListView1 from the file's banks whose id or name contains filter (without regard
  // to case). Does nothing when the file and the filter are those of the last complete
  // filling, unless forced. Throws EFileError when the file exists but cannot be read.
  void PopulateList(const QString& fileName, const QString& filter, bool force);
  // The lines of the directory file, loaded when the list is empty and the file exists.
  TStringList& GetFiDirList();

  // The window of the latest lookup while it exists (its owner keeps it); null before.
  static TfmFiDir* Instance();

  // How long a filling of the list runs before it lets the event loop process pending
  // events (500 ms); -1 lets it run after every line, so tests can act while it fills.
  static void SetFillingEventsInterval(int ms);

  QListWidget* ListView1 = nullptr;
  // The list's search box: shows only the items whose title contains its text.
  QLineEdit* SearchBox1 = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* ButtonSelect = nullptr;
  QPushButton* ButtonClose = nullptr;
  QTimer* Timer1 = nullptr;

 public slots:
  // "Select", and Enter anywhere in the window: takes the selected bank, or the only bank
  // the search leaves visible. With nothing to take the window stays open.
  void accept() override;

 private:
  // The item accept() would take, or null.
  QListWidgetItem* ChosenItem() const;
  void ListView1DblClick();
  void Timer1Timer();
  void SearchBox1Change(const QString& text);
  void LoadList();

  TStringList FList;
  QString FFileName;
  u16 FFilter;
  QString FSearchString;
  bool FTimerEnabled = true;
  bool FNeedRepopulate = true;
  // False while ListView1 holds a filling that was cut short or failed, so that the next
  // filling runs even with the same file and filter.
  bool FListComplete = false;
};

// The main window's buttons next to its INTU.BID edit.
// "US": the edit becomes "3000" and the currency "USD" (when the combo has that item).
void ApplyINTUBIDUS(QLineEdit* edINTUBID, QComboBox* cbCurrency);
// "Canada": the edit becomes "2" and the currency "CAD" (when the combo has that item).
void ApplyINTUBIDCanada(QLineEdit* edINTUBID, QComboBox* cbCurrency);
// "Lookup": runs the bank directory, owned by the edit's window; a chosen bank's id goes
// into the edit and its supported account kinds into the edit's tooltip. Nothing chosen
// leaves the edit alone.
void ApplyINTUBIDLookup(QLineEdit* edINTUBID);

}  // namespace moravex
