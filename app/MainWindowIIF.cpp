// The hidden workbook command: the active sheet of a workbook written as a tab-separated
// file with the extension ".IIF" next to it.
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>

#include <exception>
#include <string>

#include "app/MainWindow.h"
#include "app/QtText.h"
#include "app/UIHelper.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "spreadsheet/api/XlsFile.h"

namespace moravex {

namespace {

// A busy cursor for the life of the scope, also when it ends by an exception.
class TWaitCursor {
 public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

void TfmMain::miExcelToIIFClick() {
  if (Busy()) return;
  const QString loaded = edFileName->text().trimmed();
  if (!loaded.isEmpty()) {
    if (OpenDialog1.InitialDir.isEmpty()) {
      const QString folder = QFileInfo(loaded).path();
      OpenDialog1.InitialDir = QFileInfo(folder).isDir() ? folder : GetDownloadsFolder();
    }
    OpenDialog1.FileName = QFileInfo(loaded).fileName();
  } else if (OpenDialog1.InitialDir.isEmpty()) {
    OpenDialog1.InitialDir = GetDownloadsFolder();
  }
  if (!OpenDialog1.Execute()) return;
  const u16 chosen = Q2U(OpenDialog1.FileName);

  try {
    TXlsFile workbook;
    workbook.Set_CloseAfterTextSave(true);  // the workbook goes with the export
    {
      TWaitCursor wait;
      workbook.Open(chosen);
    }
    const u16 ext = ExtractFileExt(chosen);
    const QString target = U2Q(chosen.substr(0, chosen.size() - ext.size()) + u".IIF");
    if (QFileInfo::exists(target)) {
      if (!MesBoxYN(QStringLiteral("File ") + target + QStringLiteral(" exists. Overwrite?"))) return;
      workbook.Set_AllowOverwritingFiles(true);
    }
    {
      TWaitCursor wait;
      // Written into a new file that takes the target's place only when complete, so a
      // failed export leaves an existing file of that name as it was.
      workbook.Save(Q2U(target), TFileFormats::Text, u'\t', CP_ANSI);
    }
    MesBox(target + QStringLiteral(" is created."), 0);
  } catch (...) {
    // As on the workbook road: the reader's own message goes to the log, and the user reads
    // the reason under the fixed message where the reader knows the case.
    const std::exception_ptr failure = std::current_exception();
    std::string logged = "unknown exception";
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      logged = e.what();
    } catch (...) {
    }
    LogError(QString::fromUtf16(SExcelCannotOpen).toStdString() + " Reason: " + logged);
    QString shown = QString::fromUtf16(SExcelCannotOpen);
    const QString why = WorkbookFailureReason(failure);
    if (!why.isEmpty()) shown += QStringLiteral("\n\n") + why;
    MesBox(shown, 0);
  }
}

}  // namespace moravex
