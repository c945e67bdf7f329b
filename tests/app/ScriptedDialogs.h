// Dialogs that answer as a test scripts them: installed with TDialogsScope, they take the
// scripted answers in order and record every question asked, so a test can check what the
// user was told and what the file dialogs proposed.
#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

#include "app/Dialogs.h"

namespace moravex {

// A dialog without a scripted answer is cancelled (messages give Cancel, file dialogs
// nothing).
class TScriptedDialogs : public TDialogs {
 public:
  enum class TKind { Message, ShowMessage, Open, Save };
  struct TCall {
    TKind Kind;
    QString Text;  // messages
    TMessageButtons Buttons = TMessageButtons::Ok;
    TFileDialogOptions Options;  // file dialogs
  };

  std::deque<TModalResult> MessageAnswers;
  std::deque<QStringList> OpenAnswers;
  std::deque<QString> SaveAnswers;
  std::vector<TCall> Calls;

  // The texts of the messages shown, both kinds, in order.
  QStringList Messages() const {
    QStringList texts;
    for (const TCall& c : Calls)
      if (c.Kind == TKind::Message || c.Kind == TKind::ShowMessage) texts << c.Text;
    return texts;
  }

  TModalResult MessageDialog(const QString& text, TMessageButtons buttons) override {
    Calls.push_back(TCall{TKind::Message, text, buttons, {}});
    return Next(MessageAnswers, TModalResult::Cancel);
  }

  void ShowMessage(const QString& text) override {
    Calls.push_back(TCall{TKind::ShowMessage, text, TMessageButtons::Ok, {}});
  }

  QStringList OpenFileDialog(const TFileDialogOptions& options) override {
    Calls.push_back(TCall{TKind::Open, QString(), TMessageButtons::Ok, options});
    return Next(OpenAnswers, QStringList());
  }

  QString SaveFileDialog(const TFileDialogOptions& options) override {
    Calls.push_back(TCall{TKind::Save, QString(), TMessageButtons::Ok, options});
    return Next(SaveAnswers, QString());
  }

 private:
  template <class T>
  static T Next(std::deque<T>& answers, T cancelled) {
    if (answers.empty()) return cancelled;
    T answer = std::move(answers.front());
    answers.pop_front();
    return answer;
  }
};

}  // namespace moravex
