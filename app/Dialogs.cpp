#include "app/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QMimeType>
#include <QMessageBox>

namespace moravex {

namespace {

TDialogs* gInstalled = nullptr;

QWidget* DialogParent() { return QApplication::activeWindow(); }

}  // namespace

TDialogs& Dialogs() {
  static TQtDialogs qtDialogs;
  return gInstalled != nullptr ? *gInstalled : qtDialogs;
}

TDialogsScope::TDialogsScope(TDialogs& dialogs) : FPrevious(gInstalled) { gInstalled = &dialogs; }

TDialogsScope::~TDialogsScope() { gInstalled = FPrevious; }

QStringList QtNameFilters(const QString& filter) {
  QStringList result;
  const QStringList parts = filter.split(u'|');
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
      QString pattern = p.trimmed();
      if (pattern.isEmpty()) continue;
      // "*.*" means every file here, but on this system it would hide names without a dot.
      patterns << (pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern);
    }
    if (patterns.isEmpty()) continue;
    result << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(u' ') + u')';
  }
  return result;
}

TModalResult TQtDialogs::MessageDialog(const QString& text, TMessageButtons buttons) {
  const bool yesNo = buttons == TMessageButtons::YesNo;
  QMessageBox box(QMessageBox::Question, QString(), text,
                  yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, DialogParent());
  box.exec();
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes: return TModalResult::Yes;
    case QMessageBox::No: return TModalResult::No;
    case QMessageBox::Ok: return TModalResult::Ok;
    default: return TModalResult::Cancel;
  }
}

void TQtDialogs::ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                  QMessageBox::Ok, DialogParent());
  box.exec();
}

namespace {

// Icons and type names decided by the name alone. The standard providers read a file to
// guess its type when the name does not tell, and reading can block for good: a FIFO, or a
// file such as /proc/kmsg, which the user reaches just by typing "/proc/" into the dialog.
class TNameOnlyIconProvider : public QFileIconProvider {
 public:
  QIcon icon(const QFileInfo& info) const override {
    if (info.isRoot()) return QFileIconProvider::icon(Drive);
    if (info.isDir()) return QFileIconProvider::icon(Folder);
    if (info.isFile()) {
      const QMimeType mime = MimeTypeByName(info);
      QIcon themed = QIcon::fromTheme(mime.iconName());
      if (themed.isNull()) themed = QIcon::fromTheme(mime.genericIconName());
      if (!themed.isNull()) return themed;
    }
    return QFileIconProvider::icon(File);
  }

  QString type(const QFileInfo& info) const override {
    // Only a regular file would be read; folders, drives, pipes and devices are told by
    // their kind.
    if (!info.isFile() || info.isRoot()) return QFileIconProvider::type(info);
    const QMimeType mime = MimeTypeByName(info);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
  }

 private:
  static QMimeType MimeTypeByName(const QFileInfo& info) {
    return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
  }
};

// A file dialog that never reads the files it lists, and whose save mode returns the name
// typed or proposed as one name.
class TFileDialog : public QFileDialog {
 public:
  // icons must outlive the dialog: its folder model asks for icons from a thread of its
  // own until the model is gone.
  TFileDialog(const TFileDialogOptions& options, QFileDialog::AcceptMode mode,
              QFileDialog::FileMode fileMode, QAbstractFileIconProvider& icons)
      : QFileDialog(DialogParent(), options.Title, options.InitialDir),
        FConfirmOverwrite(options.ConfirmOverwrite) {
    // The system's own dialog would look at file contents again, and would read names
    // differently on each desktop.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::DontUseCustomDirectoryIcons);
    setIconProvider(&icons);
    setAcceptMode(mode);
    setFileMode(fileMode);
    if (mode == AcceptSave) setOption(QFileDialog::DontConfirmOverwrite, !FConfirmOverwrite);
    const QStringList filters = QtNameFilters(options.Filter);
    if (!filters.isEmpty()) {
      setNameFilters(filters);
      qsizetype index = options.FilterIndex;
      if (index < 0 || index >= filters.size()) index = 0;
      selectNameFilter(filters[index]);
    }
    if (!options.FileName.isEmpty()) selectFile(options.FileName);
  }

  // The picked files; for a save dialog, the one name it returns.
  QStringList Chosen() const { return FTyped.isEmpty() ? selectedFiles() : QStringList{FTyped}; }

  void accept() override {
    const QString typed = acceptMode() == AcceptSave ? TypedName() : QString();
    // Qt reads a text holding double quotes as a list of quoted names ("a" "b") and would
    // save under one fragment of it; a save dialog takes exactly one name, quotes and all.
    if (!typed.contains(u'"')) {
      QFileDialog::accept();
      return;
    }
    const QString path = directory().absoluteFilePath(typed);
    const QFileInfo info(path);
    if (info.isDir()) {
      setDirectory(path);
      return;
    }
    if (FConfirmOverwrite && info.exists() && !ConfirmReplace(path)) return;
    FTyped = path;
    QDialog::accept();
  }

 private:
  QString TypedName() const {
    const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return edit != nullptr ? edit->text() : QString();
  }

  bool ConfirmReplace(const QString& path) {
    QMessageBox box(QMessageBox::Warning, windowTitle(),
                    tr("%1 already exists.\nDo you want to replace it?").arg(path),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
  }

  bool FConfirmOverwrite;
  QString FTyped;
};

}  // namespace

QStringList TQtDialogs::OpenFileDialog(const TFileDialogOptions& options) {
  TNameOnlyIconProvider icons;
  TFileDialog dialog(options, QFileDialog::AcceptOpen,
                     options.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile,
                     icons);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.Chosen();
}

QString TQtDialogs::SaveFileDialog(const TFileDialogOptions& options) {
  TNameOnlyIconProvider icons;
  TFileDialog dialog(options, QFileDialog::AcceptSave, QFileDialog::AnyFile, icons);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.Chosen();
  return files.isEmpty() ? QString() : files.front();
}

}  // namespace moravex
