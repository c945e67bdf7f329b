// Small routines between the windows and the desktop: message boxes, the Downloads folder,
// opening a document or web address with the system, and choosing a combo item by text.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

#include "app/Dialogs.h"

class QComboBox;

namespace moravex {

class TStorage;

// Flag of MesBox: ask with Yes and No instead of OK.
inline constexpr int MesBoxYesNo = 4;

// A question-type message with OK, or Yes and No when flags holds MesBoxYesNo. The caption
// is not shown. Returns the button chosen (Cancel when closed without a choice).
TModalResult MesBox(const QString& text, int flags, const QString& caption = QString());
// True only when the user answers Yes.
bool MesBoxYN(const QString& text);

// The user's Downloads folder, or the home folder when there is none; no trailing
// separator.
QString GetDownloadsFolder();

// Hands an address to the desktop: a web address opens in the browser, a path (absolute,
// or relative to the current folder) opens with its default application. Nothing is run
// through a shell, so quotes, "$()" or backticks in the text are just characters. When the
// desktop refuses (no program for it), a message names the file or the address.
void BrowseURL(const QString& address);

// What hands a URL to the desktop; QDesktopServices::openUrl unless a test installs
// another. Returns whether the desktop accepted it.
using TUrlOpener = std::function<bool(const QUrl&)>;
bool OpenUrlWithSystem(const QUrl& url);

// Installs an opener for the life of the scope and restores the previous one after it.
class TUrlOpenerScope {
 public:
  explicit TUrlOpenerScope(TUrlOpener opener);
  ~TUrlOpenerScope();
  TUrlOpenerScope(const TUrlOpenerScope&) = delete;
  TUrlOpenerScope& operator=(const TUrlOpenerScope&) = delete;

 private:
  TUrlOpener FPrevious;
};

class TUIHelper {
 public:
  // Opens the file with its default application (see BrowseURL, failures included); the
  // name is always taken as a file name, never as an address.
  static void OpenFile(const QString& fileName);
  // Selects the first item whose text equals value without regard to case; when none does,
  // item 0. An empty combo is left alone.
  static void SetComboBox(QComboBox* combo, const QString& value);
  // A plain message with OK.
  static void ShowMessage(const QString& text);
};

// Tells the user, once, when the store cannot create or write its file (the store goes on
// with its values in memory). A failure met before this call is shown at once.
void ShowStorageFailures(TStorage& storage);

}  // namespace moravex
