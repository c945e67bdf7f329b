// Every message box and file dialog of the program goes through Dialogs(), so that tests
// can answer them: a test installs dialogs of its own with TDialogsScope, scripts the
// answers and reads back the questions that were asked.
#pragma once

#include <QString>
#include <QStringList>

namespace moravex {

// The modal results the window compares against (numbered as the platform numbers them).
enum class TModalResult : int { None = 0, Ok = 1, Cancel = 2, Yes = 6, No = 7 };

enum class TMessageButtons { Ok, YesNo };

struct TFileDialogOptions {
  QString Title;
  // Pairs of description and patterns separated by "|", patterns separated by ";", e.g.
  // "(CSV files)|*.csv;*.txt|(All Files) *.*|*.*". "*.*" stands for every file.
  QString Filter;
  int FilterIndex = 0;     // 0-based entry of Filter shown first
  QString InitialDir;      // folder shown first; empty leaves it to the system
  QString FileName;        // proposed name, without folder
  bool MultiSelect = false;       // open dialog: several files may be picked
  bool ConfirmOverwrite = false;  // save dialog: ask before replacing an existing file
};

class TDialogs {
 public:
  virtual ~TDialogs() = default;
  // A question-type message with OK, or Yes and No. Closing it without a choice gives
  // Cancel.
  virtual TModalResult MessageDialog(const QString& text, TMessageButtons buttons) = 0;
  // A plain message with OK.
  virtual void ShowMessage(const QString& text) = 0;
  // The picked files with their folders; empty when cancelled.
  virtual QStringList OpenFileDialog(const TFileDialogOptions& options) = 0;
  // The chosen file with its folder; empty when cancelled.
  virtual QString SaveFileDialog(const TFileDialogOptions& options) = 0;
};

// Real Qt dialogs, modal over the active window. The file dialogs are Qt's own rather than
// the desktop's: they decide icons and types by name and never read a listed file (one
// read could block for good), and the save dialog returns the name shown as one name,
// double quotes and all, asking before it replaces an existing file when told to.
class TQtDialogs : public TDialogs {
 public:
  TModalResult MessageDialog(const QString& text, TMessageButtons buttons) override;
  void ShowMessage(const QString& text) override;
  QStringList OpenFileDialog(const TFileDialogOptions& options) override;
  QString SaveFileDialog(const TFileDialogOptions& options) override;
};

// The dialogs in use: the Qt ones unless a scope has installed others.
TDialogs& Dialogs();

// Installs dialogs for the life of the scope and restores the previous ones after it.
class TDialogsScope {
 public:
  explicit TDialogsScope(TDialogs& dialogs);
  ~TDialogsScope();
  TDialogsScope(const TDialogsScope&) = delete;
  TDialogsScope& operator=(const TDialogsScope&) = delete;

 private:
  TDialogs* FPrevious;
};

// "(Desc)|*.a;*.b|..." as Qt's name filters: "(Desc) (*.a *.b)", with "*.*" as "*".
QStringList QtNameFilters(const QString& filter);

}  // namespace moravex
