// The whole road of a statement file: its bytes saved as a ".csv" or ".txt" file, loaded in
// one of the input encodings, scanned again in another date order, and saved as QFX in one of
// the output encodings. The last byte of the input chooses the options, so the file itself
// stays whole (a seed from tests/fixtures/ is a real statement).
#include <cstdint>
#include <iterator>

#include "FuzzTargets.h"
#include "ProgramState.h"
#include "TestSettings.h"
#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"
#include "statement/StatementConverter.h"

namespace moravex::fuzz {

namespace {

// The items of the encoding lists as the window offers them.
constexpr const char16_t* kInputEncodings[] = {u"UTF8",   u"Western (ANSI)", u"Unicode",
                                               u"Hebrew", u"Japanese",       u"Polish"};
constexpr const char16_t* kOutputEncodings[] = {u"Western (ANSI)", u"UTF8", u"Unicode", u"Japanese",
                                                u"Hebrew"};
constexpr int kInputCount = static_cast<int>(std::size(kInputEncodings));
constexpr int kOutputCount = static_cast<int>(std::size(kOutputEncodings));

}  // namespace

void TextRoadFuzz(std::string_view bytes) {
  // The US user's separators, never the machine's, so a fault found here repeats anywhere.
  static const TFormatSettingsScope settings(testing::UsSettings());
  const unsigned choice = bytes.empty() ? 0u : static_cast<uint8_t>(bytes.back());
  const bool txt = (choice & 0x80) != 0;

  testing::TProgramStateScope state;
  TStatementConverter converter;
  TLoadOptions load;
  load.InputEncoding = kInputEncodings[choice % kInputCount];
  load.DateOrderIndex = static_cast<int>(choice / kInputCount % 3);
  const std::filesystem::path file = ScratchFile(txt ? "statement.txt" : "statement.csv", bytes);
  converter.ShowCSVFile(U(file.string()), load);

  // What a change of the option controls does: the kept lines scanned again.
  load.DateOrderIndex = (load.DateOrderIndex + 1) % 3;
  load.ProcessAsIs = (choice & 0x40) != 0;
  load.DuplicateMemoPayee = (choice & 0x20) != 0;
  converter.ReloadFile(load);

  TQFXSaveOptions save;
  save.Encoding = kOutputEncodings[choice % kOutputCount];
  save.BankID = u"123456789";
  save.INTUBID = u"3000";
  save.Balance = u"100.00";
  save.DeterministicReferences = (choice & 0x10) != 0;
  const std::filesystem::path qfx = ScratchFile("statement.QFX", {});
  const TQFXSaveResult saved = converter.SaveOFXFile(U(qfx.string()), save);
  FuzzCheck(saved.Saved, "a QFX file can be written into a writable folder");
}

}  // namespace moravex::fuzz

MORAVEX_FUZZ_TARGET(moravex::fuzz::TextRoadFuzz)
