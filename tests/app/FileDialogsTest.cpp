// The program's real file dialogs, offscreen, driven as a user drives them: the save dialog
// returns the name it shows as one name, and listing a folder never reads a file, so no
// file can make the dialog hang.
#include "app/Dialogs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "QtTestApp.h"
#include "TestFolders.h"

namespace moravex {
namespace {

namespace fs = std::filesystem;

const auto* const gQt = testing::AddQtEnvironment();

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Plays the user: runs step on the modal window on top, every few milliseconds while one
// is shown. A window still open after the time limit is rejected, so a test fails instead
// of waiting for ever.
class TModalDriver {
 public:
  using TStep = std::function<void(QWidget&)>;
  explicit TModalDriver(TStep step) : FStep(std::move(step)) {
    FStart = std::chrono::steady_clock::now();
    FTimer.setInterval(10);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
    FTimer.start();
  }
  bool TimedOut() const { return FTimedOut; }

 private:
  void Tick() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    if (std::chrono::steady_clock::now() - FStart > std::chrono::seconds(10)) {
      FTimedOut = true;
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      return;
    }
    // Posted rather than run here: a step may open a nested modal window (a question), and
    // a timer does not fire again while its own handler is still running.
    QPointer<QWidget> target = modal;
    QMetaObject::invokeMethod(
        &FTimer, [this, target] { if (target && target->isVisible()) FStep(*target); },
        Qt::QueuedConnection);
  }

  TStep FStep;
  QTimer FTimer;
  std::chrono::steady_clock::time_point FStart;
  bool FTimedOut = false;
};

// The button that accepts the file dialog ("Save" or "Open"), pressed as the mouse would.
void PressAccept(QFileDialog& dialog) {
  auto* box = dialog.findChild<QDialogButtonBox*>();
  if (box == nullptr) return;
  for (QAbstractButton* button : box->buttons()) {
    if (box->buttonRole(button) == QDialogButtonBox::AcceptRole && button->isEnabled()) {
      button->click();
      return;
    }
  }
}

TFileDialogOptions SaveOptions(const fs::path& folder, const QString& name) {
  TFileDialogOptions o;
  o.Title = QStringLiteral("Save");
  o.Filter = QStringLiteral("(*.QFX)|*.QFX");
  o.InitialDir = Q(folder);
  o.FileName = name;
  o.ConfirmOverwrite = true;
  return o;
}

// Qt's dialog reads a text with double quotes as a list of quoted names; the name shown
// must come back whole, or the file is written under a fragment of it.
TEST(FileDialogs, SaveDialogReturnsTheProposedNameWhole) {
  testing::TTempFolder folder("moravex-dialogs");
  const char* const names[] = {
      "bank \"march\" $(echo hi).QFX",
      "\"quoted\".QFX",
      "a \"b\" \"c\" d.QFX",
      "relev\u00e9  \u00abmars\u00bb Soci\u00e9t\u00e9 \u20ac.QFX",
  };
  for (const char* name : names) {
    const QString proposed = QString::fromUtf8(name);
    TModalDriver driver([](QWidget& w) {
      if (auto* dialog = qobject_cast<QFileDialog*>(&w)) PressAccept(*dialog);
    });
    const QString chosen = TQtDialogs().SaveFileDialog(SaveOptions(folder.Path(), proposed));
    EXPECT_FALSE(driver.TimedOut()) << name;
    EXPECT_EQ(chosen, Q(folder / name)) << name;
  }
}

// An existing file is replaced only after the user says so, quotes or not.
TEST(FileDialogs, SaveDialogAsksBeforeReplacingAFileWithQuotesInItsName) {
  testing::TTempFolder folder("moravex-dialogs");
  const char name[] = "bank \"march\".QFX";
  testing::WriteFile(folder / name, "good");
  for (bool replace : {false, true}) {
    int questions = 0;
    TModalDriver driver([&](QWidget& w) {
      if (auto* box = qobject_cast<QMessageBox*>(&w)) {
        ++questions;
        EXPECT_TRUE(box->text().contains(Q(folder / name))) << box->text().toStdString();
        box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        return;
      }
      auto* dialog = qobject_cast<QFileDialog*>(&w);
      if (dialog == nullptr) return;
      // Told not to replace, the user gives up.
      if (questions > 0)
        dialog->reject();
      else
        PressAccept(*dialog);
    });
    const QString chosen =
        TQtDialogs().SaveFileDialog(SaveOptions(folder.Path(), QString::fromUtf8(name)));
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ(questions, 1) << replace;
    EXPECT_EQ(chosen, replace ? Q(folder / name) : QString()) << replace;
  }
}

// Lists a folder holding a file whose name says nothing of its contents and a FIFO, which
// blocks whoever opens it for reading until a writer comes. A watchdog plays the writer
// after a time limit, so a dialog that reads it fails the test instead of hanging it.
TEST(FileDialogs, ListingAFolderNeverReadsTheFilesInIt) {
  testing::TTempFolder folder("moravex-dialogs");
  const fs::path pdf = folder / "statement";
  testing::WriteFile(pdf, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n");
  const fs::path fifo = folder / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The fixture is a fair one: read, the file says what it is.
  const QString byContent =
      QMimeDatabase().mimeTypeForFile(Q(pdf), QMimeDatabase::MatchContent).comment();
  ASSERT_TRUE(byContent.contains(QStringLiteral("PDF"))) << byContent.toStdString();

  std::atomic<bool> done{false}, readerFound{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 150 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Opening for writing without blocking succeeds only while someone has it open for
    // reading; it also wakes that reader.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      readerFound = true;
      ::close(fd);
    }
  });

  QString shownType;
  TModalDriver driver([&](QWidget& w) {
    auto* dialog = qobject_cast<QFileDialog*>(&w);
    auto* model = dialog != nullptr ? dialog->findChild<QFileSystemModel*>() : nullptr;
    if (model == nullptr) return;
    const QModelIndex index = model->index(Q(pdf));
    if (!index.isValid() || model->type(index).isEmpty()) return;  // not listed yet
    shownType = model->type(index);
    dialog->reject();
  });
  TFileDialogOptions options;
  options.Filter = QStringLiteral("(All Files)|*.*");
  options.InitialDir = Q(folder.Path());
  EXPECT_TRUE(TQtDialogs().OpenFileDialog(options).isEmpty());
  done = true;
  watchdog.join();

  EXPECT_FALSE(driver.TimedOut());
  EXPECT_FALSE(shownType.isEmpty());
  EXPECT_NE(shownType, byContent) << "the type was read from the file's contents";
  EXPECT_FALSE(readerFound) << "the dialog opened the FIFO for reading";
}

}  // namespace
}  // namespace moravex
