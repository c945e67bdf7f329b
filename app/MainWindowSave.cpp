// Saving the QFX file: the target proposed and chosen in the save dialog, the writer's
// options as the output panel shows them, and the file opened afterwards when the user
// asked for that.
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>

#include "app/MainWindow.h"
#include "app/ParsedTransactionView.h"
#include "app/QtText.h"
#include "app/StringConstantsUI.h"
#include "app/TransactionGridModel.h"
#include "app/UIHelper.h"
#include "statement/DateHelper.h"

namespace moravex {

namespace {

constexpr char16_t SNoTransactionsToConvert[] = u"There are no transactions to convert.";
constexpr char16_t SNoAmountToConvert[] =
    u"No transaction has an amount: pick the Amount, Deposit or Withdrawal column on the left.";

// The writer dates a row without a date with the moment of writing; the user decides
// whether such a file is wanted.
QString UndatedQuestion(int rows) {
  return rows == 1 ? QStringLiteral("1 row has no date and will be dated today. Convert anyway?")
                   : QStringLiteral("%1 rows have no date and will be dated today. Convert anyway?").arg(rows);
}

// A row with no amount, or only an amount of 0, is no record of the file; a statement whose
// amounts lie partly in a column left unmapped would lose those rows without a word.
QString LeftOutQuestion(int leftOut, int rows) {
  return leftOut == 1
             ? QStringLiteral("1 of %1 rows has no amount (or an amount of 0) and will not be written. "
                              "Convert anyway?")
                   .arg(rows)
             : QStringLiteral("%1 of %2 rows have no amount (or an amount of 0) and will not be written. "
                              "Convert anyway?")
                   .arg(leftOut)
                   .arg(rows);
}

QString ReplaceQuestion(const QString& fileName) {
  return QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(fileName);
}

}  // namespace

void TfmMain::btSaveClick() {
  if (Busy()) return;
  Guarded(SCannotSaveToFile, [&] {
    // The output date format of the other targets; the QFX writer formats its own dates.
    if (cbOutputCSVDateFormat->currentIndex() >= 0)
      TParsedTransactionView::SetOutputDateFormat(
          TDateHelper::NormalizeDateFormat(Q2U(cbOutputCSVDateFormat->currentText())));

    // A file with no statement in it would replace a good one with nothing.
    if (Converter.transactions.empty()) {
      TUIHelper::ShowMessage(QString::fromUtf16(SNoTransactionsToConvert));
      return;
    }
    // Rows whose amount column is not mapped would give a file with no statement in it.
    const TStatementConverter::TRecordsToWrite records = Converter.RecordsToWrite();
    if (records.Records == 0) {
      TUIHelper::ShowMessage(QString::fromUtf16(SNoAmountToConvert));
      return;
    }
    // A typed balance that cannot be read would be lost without a word.
    if (!BalanceIsAmount()) return;
    const int leftOut = records.Rows - records.Records;
    if (leftOut > 0 && !MesBoxYN(LeftOutQuestion(leftOut, records.Rows))) return;
    if (records.Undated > 0 && !MesBoxYN(UndatedQuestion(records.Undated))) return;
    // Next to the statement, named after it; with nothing loaded, where the last file was
    // saved.
    const u16 loaded = Q2U(edFileName->text());
    if (!loaded.empty()) {
      SaveDialog1.InitialDir = U2Q(ExtractFileDir(loaded));
      SaveDialog1.FileName = U2Q(ProposeQFXFileName(loaded));
    }
    SaveDialog1.Filter = QStringLiteral("(*.QFX)|*.QFX");
    if (!SaveDialog1.Execute()) return;
    const QString target = U2Q(WithQFXExtension(Q2U(SaveDialog1.FileName)));
    // The dialog asked about the name it returned; a name given another extension here is
    // another file, which may exist as well.
    if (target != SaveDialog1.FileName && QFileInfo::exists(target) &&
        !MesBoxYN(ReplaceQuestion(target)))
      return;
    SaveOFXFile(target);
  });
}

TQFXSaveOptions TfmMain::QFXSaveOptions() {
  TQFXSaveOptions o;
  if (cbCurrency->currentIndex() >= 0) o.Currency = Q2U(cbCurrency->currentText());
  o.BankID = Q2U(edOFXBankID->text());
  o.BranchID = Q2U(OFXBranchID->text());
  o.INTUBID = Q2U(edINTUBID->text());
  o.Balance = Q2U(edOFXBalance->text());
  if (cbOFXEncoding->currentIndex() < 0) cbOFXEncoding->setCurrentIndex(0);
  o.Encoding = Q2U(cbOFXEncoding->currentText());
  o.DeterministicReferences = ckDeterministicReferences->isChecked();
  return o;
}

bool TfmMain::BalanceIsAmount() {
  double balance = 0;
  if (TStatementConverter::ReadBalance(Q2U(edOFXBalance->text()), balance)) return true;
  TUIHelper::ShowMessage(QString::fromUtf16(SBalanceNotAnAmount) + u'\n' + edOFXBalance->text());
  return false;
}

bool TfmMain::SaveOFXFile(const QString& FileName) {
  if (Busy()) return false;
  bool saved = false;
  Guarded(SCannotSaveToFile, [&] {
    const TQFXSaveResult result = Converter.SaveOFXFile(Q2U(FileName), QFXSaveOptions());
    edINTUBID->setText(U2Q(result.INTUBID));
    // Saving gives the accounts the types and numbers of their rows; the grid shows them.
    ViewUpdate();
    if (!result.Saved) {
      TUIHelper::ShowMessage(QString::fromUtf16(SCannotSaveToFile));
      return;
    }
    saved = true;
    if (ckOpenAfterSave->isChecked()) TUIHelper::OpenFile(FileName);
  });
  return saved;
}

}  // namespace moravex
