#include "app/UIHelper.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

#include "app/StringConstantsUI.h"
#include "app/settings_helper.h"

namespace moravex {

namespace {

TUrlOpener& CurrentOpener() {
  static TUrlOpener opener;
  return opener;
}

QUrl FileUrl(const QString& fileName) {
  return QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath());
}

// Without a word the user would be left waiting for a window that never comes (the desktop
// only tells standard error that it found no program).
void TellCannotOpen(const QUrl& url) {
  if (url.isLocalFile())
    Dialogs().ShowMessage(QStringLiteral("The system could not open the file \"%1\".")
                              .arg(QDir::toNativeSeparators(url.toLocalFile())));
  else
    Dialogs().ShowMessage(QStringLiteral("The system could not open the address %1.")
                              .arg(url.toString()));
}

void OpenOrTell(const QUrl& url) {
  if (!OpenUrlWithSystem(url)) TellCannotOpen(url);
}

}  // namespace

TModalResult MesBox(const QString& text, int flags, [[maybe_unused]] const QString& caption) {
  return Dialogs().MessageDialog(
      text, (flags & MesBoxYesNo) != 0 ? TMessageButtons::YesNo : TMessageButtons::Ok);
}

bool MesBoxYN(const QString& text) { return MesBox(text, MesBoxYesNo) == TModalResult::Yes; }

QString GetDownloadsFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  // The usual name is proposed even when the folder was never made.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  return QDir::cleanPath(folder);
}

bool OpenUrlWithSystem(const QUrl& url) {
  const TUrlOpener& opener = CurrentOpener();
  // QDesktopServices starts the desktop's opener with the URL as one argument; no shell
  // ever sees it.
  return opener ? opener(url) : QDesktopServices::openUrl(url);
}

TUrlOpenerScope::TUrlOpenerScope(TUrlOpener opener) : FPrevious(std::move(CurrentOpener())) {
  CurrentOpener() = std::move(opener);
}

TUrlOpenerScope::~TUrlOpenerScope() { CurrentOpener() = std::move(FPrevious); }

void BrowseURL(const QString& address) {
  if (address.isEmpty()) return;
  QUrl url;
  if (!address.startsWith(u'/')) {
    QUrl parsed(address, QUrl::TolerantMode);
    // A one-letter "scheme" is a drive letter, not an address.
    if (parsed.isValid() && parsed.scheme().size() > 1) url = parsed;
  }
  if (url.isEmpty()) url = FileUrl(address);
  OpenOrTell(url);
}

void TUIHelper::OpenFile(const QString& fileName) {
  if (fileName.isEmpty()) return;
  OpenOrTell(FileUrl(fileName));
}

void TUIHelper::SetComboBox(QComboBox* combo, const QString& value) {
  if (combo == nullptr || combo->count() == 0) return;
  const int count = combo->count();
  for (int i = 0; i < count; ++i) {
    if (combo->itemText(i).compare(value, Qt::CaseInsensitive) == 0) {
      combo->setCurrentIndex(i);
      return;
    }
  }
  combo->setCurrentIndex(0);
}

void TUIHelper::ShowMessage(const QString& text) { Dialogs().ShowMessage(text); }

void ShowStorageFailures(TStorage& storage) {
  storage.SetOnFailure([](const u16& reason) {
    Dialogs().ShowMessage(QString::fromUtf16(SCannotSaveSettings) + QStringLiteral("\n\n") +
                          QString::fromStdU16String(reason));
  });
}

}  // namespace moravex
