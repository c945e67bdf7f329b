// A settings file from disk: loaded, then written and read back. What the program saved it
// must read again unchanged, or a setting would drift with every start.
#include "FuzzTargets.h"
#include "platform/IniFile.h"

namespace moravex::fuzz {

void IniFileFuzz(std::string_view bytes) {
  TIniFile ini;
  ini.LoadFromFile(ScratchFile("Moravex.ini", bytes));
  const u16 text = ini.Text();
  TIniFile again;
  again.SetText(text);
  FuzzCheck(again.Text() == text, "a saved settings file reads back unchanged");
}

}  // namespace moravex::fuzz

MORAVEX_FUZZ_TARGET(moravex::fuzz::IniFileFuzz)
