// Column and account mapping: the column-role rows of the left panel, which tell the scan
// which column of the file feeds which role, and one row per account of the statement in
// the right panel, where the user sets the identifier and the type the QFX file carries.
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>

#include "app/MainWindow.h"
#include "app/ParsedTransactionView.h"
#include "app/QtText.h"
#include "app/StringConstantsUI.h"
#include "app/settings_helper.h"

namespace moravex {

namespace {

// The property that carries a control's number: the role's column id for a role combo,
// the row's position for the controls of an account row.
constexpr char kTag[] = "Tag";

int TagOf(const QObject* Control) {
  bool ok = false;
  const int tag = Control->property(kTag).toInt(&ok);
  return ok ? tag : -1;
}

// The field of the layout record that a role row reads and writes; none for the split
// category rows, which the record has no field for.
u16 TCSVConfig::*RoleField(int ColumnId) {
  const std::optional<TColumnKind> kind = TParsedTransactionView::ColumnKindAt(ColumnId);
  if (!kind) return nullptr;
  switch (*kind) {
    case TColumnKind::Date: return &TCSVConfig::DateField;
    case TColumnKind::Amount: return &TCSVConfig::AmountField;
    case TColumnKind::Deposit: return &TCSVConfig::AmountInField;
    case TColumnKind::Withdrawal: return &TCSVConfig::AmountOutField;
    case TColumnKind::Payee: return &TCSVConfig::NameField;
    case TColumnKind::Memo: return &TCSVConfig::MemoField;
    case TColumnKind::CheckNumber: return &TCSVConfig::CheckField;
    case TColumnKind::UniqueTransId: return &TCSVConfig::ReferenceField;
    case TColumnKind::Currency: return &TCSVConfig::CurrencyField;
    case TColumnKind::BankId: return &TCSVConfig::BankIDField;
    case TColumnKind::DebitCredit: return &TCSVConfig::ColumnTypeField;
    case TColumnKind::AccountType: return &TCSVConfig::AccountTypeField;
    case TColumnKind::AccountNumber: return &TCSVConfig::AccountIDField;
    case TColumnKind::Balance: return &TCSVConfig::BalanceField;
    case TColumnKind::Split1: return &TCSVConfig::Split1Field;
    case TColumnKind::Split2: return &TCSVConfig::Split2Field;
    case TColumnKind::Split3: return &TCSVConfig::Split3Field;
    case TColumnKind::Split4: return &TCSVConfig::Split4Field;
    case TColumnKind::Split5: return &TCSVConfig::Split5Field;
    case TColumnKind::Split6: return &TCSVConfig::Split6Field;
    case TColumnKind::Split7: return &TCSVConfig::Split7Field;
    case TColumnKind::Split8: return &TCSVConfig::Split8Field;
    default: return nullptr;
  }
}

// The items of an account row's type combo, which are the types a QFX file can carry.
const QStringList& AccountTypeItems() {
  static const QStringList items = {QStringLiteral("CHECKING"), QStringLiteral("SAVINGS"),
                                    QStringLiteral("CREDITCARD"), QStringLiteral("CREDITLINE")};
  return items;
}

// The item that stands for a recognised account type; empty for the types a QFX file
// cannot carry and for an account whose type was not recognised.
QString ItemForAccountType(uint8_t Type) {
  switch (Type) {
    case ACCOUNT_TYPE_CHEQUING: return QStringLiteral("CHECKING");
    case ACCOUNT_TYPE_SAVING: return QStringLiteral("SAVINGS");
    case ACCOUNT_TYPE_CREDITCARD: return QStringLiteral("CREDITCARD");
    case ACCOUNT_TYPE_CREDITLINE: return QStringLiteral("CREDITLINE");
    default: return QString();
  }
}

u16 RowKey(const char16_t* Key, int Row) { return Key + IntToStr(Row); }

}  // namespace

void TfmMain::CreateMappingControls() {
  QWidget* content = Scrollbox1->widget();
  const QFontMetrics metrics(Scrollbox1->font());
  int widest = 0;
  for (int i = 1; i < ColumnNames.Count(); ++i)
    widest = std::max(widest, metrics.horizontalAdvance(U2Q(ColumnNames[i])));
  for (int i = 1; i < ColumnNames.Count(); ++i) {
    auto* row = new QWidget(content);
    row->setObjectName(QStringLiteral("laMapping%1").arg(i));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(4);
    auto* label = new QLabel(U2Q(ColumnNames[i]), row);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedWidth(widest + 20);
    auto* combo = new QComboBox(row);
    combo->setObjectName(QStringLiteral("cbMapping%1").arg(i));
    combo->addItem(QString::fromUtf16(SDoNotUse));
    combo->setCurrentIndex(0);
    combo->setMaxVisibleItems(20);
    combo->setProperty(kTag, i);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(6);
    GuardWheel(combo);
    layout->addWidget(label);
    layout->addWidget(combo, 1);
    Scrollbox1Layout->addWidget(row);
    FMappingCombos.push_back(combo);
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] { MappingChange(combo); });
  }
}

QComboBox* TfmMain::MappingCombo(const QString& Title) const {
  for (QComboBox* combo : FMappingCombos) {
    const int tag = TagOf(combo);
    if (tag >= 0 && tag < ColumnNames.Count() && U2Q(ColumnNames[tag]) == Title) return combo;
  }
  return nullptr;
}

void TfmMain::UpdateMappingDropDowns() {
  QStringList items;
  for (const u16& title : CSVHeader) items << U2Q(title);
  for (QComboBox* combo : FMappingCombos) {
    // Filling the combo is not a choice of the user's; it must not re-scan.
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(0);
    if (u16 TCSVConfig::*field = RoleField(TagOf(combo)); field && !(conf.*field).empty())
      combo->setCurrentIndex(CSVHeader.IndexOf(conf.*field));
  }
}

void TfmMain::MappingChange(QObject* Sender) {
  auto* combo = qobject_cast<QComboBox*>(Sender);
  if (combo == nullptr || Busy()) return;
  if (combo->currentIndex() >= 0) {
    const u16 value = combo->currentIndex() == 0 ? u16() : Q2U(combo->currentText());
    if (u16 TCSVConfig::*field = RoleField(TagOf(combo))) Converter.SetColumnRole(field, value);
  }
  ReloadCSVFile();
}

void TfmMain::UpdateAccountMapping() {
  if (Busy()) return;
  // Accounts that carry the same label are one account of the statement: their rows go to
  // the first of them. Each account's label is made once, not once per row.
  std::vector<TParsedAccount*> order;
  std::unordered_map<u16, TParsedAccount*> byLabel;
  std::unordered_map<TParsedAccount*, TParsedAccount*> target;
  for (const auto& t : transactions) {
    TParsedAccount* a = t->Account();
    if (a == nullptr) continue;
    auto known = target.find(a);
    if (known == target.end()) {
      auto [it, added] = byLabel.emplace(a->AccountLabel(), a);
      if (added) order.push_back(a);
      known = target.emplace(a, it->second).first;
    }
    if (known->second != a) t->SwitchAccount(known->second);
  }
  for (TParsedAccount* a : order) AddAccountMapping(a);
}

void TfmMain::AddAccountMapping(TParsedAccount* Account) {
  if (Account == nullptr ||
      std::find(mappedAccounts.begin(), mappedAccounts.end(), Account) != mappedAccounts.end())
    return;
  mappedAccounts.push_back(Account);
  const int n = static_cast<int>(mappedAccounts.size()) - 1;

  if (ScrollboxMap == nullptr) {
    AccountMappingLabel = new QLabel(QStringLiteral("Map Account IDs:"), paOUT);
    AccountMappingLabel->setObjectName(QStringLiteral("AccountMappingLabel"));
    AccountMappingLabel->setAlignment(Qt::AlignCenter);
    ScrollboxMap = new QScrollArea(paOUT);
    ScrollboxMap->setObjectName(QStringLiteral("ScrollboxMap"));
    ScrollboxMap->setWidgetResizable(true);
    ScrollboxMap->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addStretch(1);
    ScrollboxMap->setWidget(content);
    // The account area takes the rest of the panel; the rows above keep their heights.
    paOUTLayout->setAlignment(Qt::Alignment());
    paOUTLayout->addWidget(AccountMappingLabel);
    paOUTLayout->addWidget(ScrollboxMap, 1);
  }

  QWidget* content = ScrollboxMap->widget();
  auto* rows = static_cast<QVBoxLayout*>(content->layout());
  // Owned by the content, like every control; the list only refers to it.
  auto* row = new QWidget(content);
  row->setObjectName(QStringLiteral("paAccountMapping%1").arg(n));
  auto* layout = new QVBoxLayout(row);
  layout->setContentsMargins(6, 2, 2, 2);
  layout->setSpacing(2);
  auto* label = new QLabel(U2Q(Account->AccountLabel()), row);
  auto* edit = new QLineEdit(row);
  edit->setObjectName(QStringLiteral("edAccountID"));
  edit->setProperty(kTag, n);
  auto* combo = new QComboBox(row);
  combo->setObjectName(QStringLiteral("cbAccountType"));
  GuardWheel(combo);
  combo->setProperty(kTag, n);
  combo->addItems(AccountTypeItems());
  layout->addWidget(label);
  layout->addWidget(edit);
  layout->addWidget(combo);
  rows->insertWidget(rows->count() - 1, row);
  row->show();

  TStorage& ini = Storage();
  // The type: the one this account was given before (in this row or in an earlier load of
  // the same account), else the one recognised from the statement, else the one last
  // chosen for a row at this position. A card statement must not be written as a bank
  // statement because its type column says "Credit Card" rather than "CREDITCARD".
  QString type = U2Q(Account->TargetAccountRawType());
  if (type.isEmpty()) type = ItemForAccountType(Account->AccountType());
  if (type.isEmpty()) {
    type = Account->AccountRawType().empty()
               ? U2Q(ini.ReadString(RowKey(u"DefaultAccountType", n), u"CHECKING"))
               : U2Q(Account->AccountRawType());
  }
  const int index = combo->findText(type.trimmed(), Qt::MatchFixedString);  // any case
  combo->setCurrentIndex(index >= 0 ? index : 0);
  Account->SetTargetAccountRawType(Q2U(combo->currentText()));

  // The identifier: the one the user gave this account, else the statement's, else the one
  // last typed for a row at this position. A re-scan reads the statement's number into the
  // account again; the edit must go on showing the number the file will carry.
  if (!Account->TargetAccountID().empty()) {
    edit->setText(U2Q(Account->TargetAccountID()));
  } else if (Account->AccountID().empty()) {
    const u16 stored = ini.ReadString(RowKey(u"DefaultAccountNumber", n), IntToStr(10000001 + n));
    edit->setText(U2Q(stored));
    Account->SetAccountID(stored);
  } else {
    edit->setText(U2Q(Account->AccountID()));
  }

  connect(edit, &QLineEdit::textChanged, this, [this, edit] { edQIFAccountMappingChange(edit); });
  connect(combo, &QComboBox::currentIndexChanged, this,
          [this, combo] { AccountTypeMappingChange(combo); });
  accountMappingLayouts.push_back(row);
}

void TfmMain::AccountTypeMappingChange(QObject* Sender) {
  auto* combo = qobject_cast<QComboBox*>(Sender);
  if (combo == nullptr) return;
  const int tag = TagOf(combo);
  if (tag < 0 || tag >= static_cast<int>(mappedAccounts.size())) return;
  mappedAccounts[static_cast<size_t>(tag)]->SetTargetAccountRawType(Trim(Q2U(combo->currentText())));
  if (combo->currentIndex() >= 0)
    Storage().WriteString(RowKey(u"DefaultAccountType", tag), Q2U(combo->currentText()));
}

void TfmMain::edQIFAccountMappingChange(QObject* Sender) {
  auto* edit = qobject_cast<QLineEdit*>(Sender);
  if (edit == nullptr) return;
  const int tag = TagOf(edit);
  if (tag < 0 || tag >= static_cast<int>(mappedAccounts.size())) return;
  mappedAccounts[static_cast<size_t>(tag)]->SetTargetAccountID(Trim(Q2U(edit->text())));
  Storage().WriteString(RowKey(u"DefaultAccountNumber", tag), Q2U(edit->text()));
}

}  // namespace moravex
