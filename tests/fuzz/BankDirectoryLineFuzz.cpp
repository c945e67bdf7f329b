// The bank directory file, read as the bank directory window reads it: decoded from the
// Western code page, split into lines, each line parsed.
#include "FuzzTargets.h"
#include "platform/Encoding.h"
#include "platform/StringList.h"
#include "statement/BankDirectoryLine.h"

namespace moravex::fuzz {

void BankDirectoryLineFuzz(std::string_view bytes) {
  TStringList lines;
  lines.SetText(DecodeText(bytes, CP_ANSI));
  for (int i = 0; i < lines.Count(); ++i) {
    TFiDirEntry entry;
    if (ParseDirectoryLine(lines[i], entry))
      FuzzCheck(!entry.supports.empty(), "a listed bank names what it supports");
  }
}

}  // namespace moravex::fuzz

MORAVEX_FUZZ_TARGET(moravex::fuzz::BankDirectoryLineFuzz)
