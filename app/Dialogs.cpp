#include "app/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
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

void PrepareFileDialog(QFileDialog& dialog, const TFileDialogOptions& options) {
  const QStringList filters = QtNameFilters(options.Filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    qsizetype index = options.FilterIndex;
    if (index < 0 || index >= filters.size()) index = 0;
    dialog.selectNameFilter(filters[index]);
  }
  if (!options.FileName.isEmpty()) dialog.selectFile(options.FileName);
}

}  // namespace

QStringList TQtDialogs::OpenFileDialog(const TFileDialogOptions& options) {
  QFileDialog dialog(DialogParent(), options.Title, options.InitialDir);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(options.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  PrepareFileDialog(dialog, options);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

QString TQtDialogs::SaveFileDialog(const TFileDialogOptions& options) {
  QFileDialog dialog(DialogParent(), options.Title, options.InitialDir);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.ConfirmOverwrite);
  PrepareFileDialog(dialog, options);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.front();
}

QStringList TScriptedDialogs::Messages() const {
  QStringList texts;
  for (const TCall& c : Calls)
    if (c.Kind == TKind::Message || c.Kind == TKind::ShowMessage) texts << c.Text;
  return texts;
}

TModalResult TScriptedDialogs::MessageDialog(const QString& text, TMessageButtons buttons) {
  Calls.push_back(TCall{TKind::Message, text, buttons, {}});
  if (MessageAnswers.empty()) return TModalResult::Cancel;
  TModalResult answer = MessageAnswers.front();
  MessageAnswers.pop_front();
  return answer;
}

void TScriptedDialogs::ShowMessage(const QString& text) {
  Calls.push_back(TCall{TKind::ShowMessage, text, TMessageButtons::Ok, {}});
}

QStringList TScriptedDialogs::OpenFileDialog(const TFileDialogOptions& options) {
  Calls.push_back(TCall{TKind::Open, QString(), TMessageButtons::Ok, options});
  if (OpenAnswers.empty()) return {};
  QStringList answer = OpenAnswers.front();
  OpenAnswers.pop_front();
  return answer;
}

QString TScriptedDialogs::SaveFileDialog(const TFileDialogOptions& options) {
  Calls.push_back(TCall{TKind::Save, QString(), TMessageButtons::Ok, options});
  if (SaveAnswers.empty()) return {};
  QString answer = SaveAnswers.front();
  SaveAnswers.pop_front();
  return answer;
}

}  // namespace moravex
