// An OFX or QFX file read back into the statement model, through the same decoding of its
// bytes the program uses for a file it opens.
#include "FuzzTargets.h"
#include "ProgramState.h"
#include "platform/TextUtils.h"
#include "statement/OFXParser.h"

namespace moravex::fuzz {

void OFXReaderFuzz(std::string_view bytes) {
  testing::TProgramStateScope state;
  const std::filesystem::path file = ScratchFile("statement.ofx", bytes);
  int handedOut = 0;
  const int kept = TOFXParser::ParseFile(U(file.string()), {}, [&](TParsedTransaction* t) {
    FuzzCheck(t != nullptr, "every transaction handed out exists");
    ++handedOut;
  });
  FuzzCheck(kept == handedOut, "the count returned is the transactions handed out");
}

}  // namespace moravex::fuzz

MORAVEX_FUZZ_TARGET(moravex::fuzz::OFXReaderFuzz)
