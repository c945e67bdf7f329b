// The user's choices kept between runs: one table names every key of the settings file that
// stands for a control, and both the restore at start and the save at close walk it. Key
// spellings and value forms are those settings files already hold, so an existing file loads
// unchanged. The window's place (MainWindow.cpp) and the per-account keys of the mapping rows
// (MainWindowMapping.cpp) follow rules of their own.
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>

#include <variant>

#include "app/MainWindow.h"
#include "app/QtText.h"
#include "app/UIHelper.h"
#include "app/settings_helper.h"

namespace moravex {

namespace {

enum class TKeyUse : uint8_t {
  Read,     // restored only: the window shows it but never writes it back
  Written,  // written only: the window stores it but never reads it back
  Both,
};

// The control a key stands for. The value forms:
//   combo       the item's text; restored as the first item of that text in any case, else
//               the first item (written only while an item is selected)
//   edit        the text as typed
//   check box   "1" or "0"
//   file dialog the last file with its folder; restored as the folder the dialog opens in
//               and the name it proposes (nothing when empty)
using TControl = std::variant<QComboBox* TfmMain::*, QLineEdit* TfmMain::*, QCheckBox* TfmMain::*,
                              TFileDialog TfmMain::*>;

struct TSettingKey {
  const char16_t* Key;
  TKeyUse Use;
  TControl Control;
};

// In the order the keys are written.
const TSettingKey kSettingKeys[] = {
    {u"loadpath", TKeyUse::Both, &TfmMain::OpenDialog1},
    {u"savepath", TKeyUse::Both, &TfmMain::SaveDialog1},
    {u"outputencoding", TKeyUse::Both, &TfmMain::cbOFXEncoding},
    {u"DefaultBankID", TKeyUse::Both, &TfmMain::edOFXBankID},
    {u"BranchNumber", TKeyUse::Both, &TfmMain::OFXBranchID},
    {u"deterministicreference", TKeyUse::Both, &TfmMain::ckDeterministicReferences},
    {u"generateuniquereferences", TKeyUse::Written, &TfmMain::ckRegenerateReferences},
    {u"memopayeeduplicate", TKeyUse::Both, &TfmMain::DuplicateMemoPayee},
    {u"INTUBID", TKeyUse::Both, &TfmMain::edINTUBID},
    {u"showdates", TKeyUse::Both, &TfmMain::ShowDates},
    {u"OpenAfterSave", TKeyUse::Both, &TfmMain::ckOpenAfterSave},
    {u"nobodydetection", TKeyUse::Both, &TfmMain::ckProcessAsIs},
    {u"encoding", TKeyUse::Both, &TfmMain::cbEncoding},
    {u"inputdateformat", TKeyUse::Both, &TfmMain::InputDateFormat},
    {u"DefaultCurrency", TKeyUse::Read, &TfmMain::cbCurrency},
};

void Restore(TStorage& Ini, const char16_t* Key, QComboBox* Combo) {
  TUIHelper::SetComboBox(Combo, U2Q(Ini.ReadString(Key, u16())));
}
void Restore(TStorage& Ini, const char16_t* Key, QLineEdit* Edit) {
  Edit->setText(U2Q(Ini.ReadString(Key, Q2U(Edit->text()))));
}
void Restore(TStorage& Ini, const char16_t* Key, QCheckBox* Check) {
  Check->setChecked(Ini.ReadBoolean(Key, Check->isChecked()));
}
void Restore(TStorage& Ini, const char16_t* Key, TFileDialog& Dialog) {
  const QString path = U2Q(Ini.ReadString(Key, u16()));
  if (path.isEmpty()) return;
  const QFileInfo info(path);
  Dialog.InitialDir = info.path();
  Dialog.FileName = info.fileName();
}

void Write(TStorage& Ini, const char16_t* Key, const QComboBox* Combo) {
  if (Combo->currentIndex() >= 0) Ini.WriteString(Key, Q2U(Combo->currentText()));
}
void Write(TStorage& Ini, const char16_t* Key, const QLineEdit* Edit) {
  Ini.WriteString(Key, Q2U(Edit->text()));
}
void Write(TStorage& Ini, const char16_t* Key, const QCheckBox* Check) {
  Ini.WriteBoolean(Key, Check->isChecked());
}
void Write(TStorage& Ini, const char16_t* Key, const TFileDialog& Dialog) {
  // With the folder even when nothing was picked this time, so that the next start opens
  // where the user last was.
  Ini.WriteString(Key, Q2U(Dialog.FullFileName()));
}

}  // namespace

void TfmMain::RestoreChoices() {
  TStorage& ini = Storage();
  for (const TSettingKey& k : kSettingKeys) {
    if (k.Use == TKeyUse::Written) continue;
    std::visit([&](auto member) { Restore(ini, k.Key, this->*member); }, k.Control);
  }
}

void TfmMain::WriteChoices() {
  TStorage& ini = Storage();
  for (const TSettingKey& k : kSettingKeys) {
    if (k.Use == TKeyUse::Read) continue;
    std::visit([&](auto member) { Write(ini, k.Key, this->*member); }, k.Control);
  }
}

}  // namespace moravex
