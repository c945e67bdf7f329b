// What the whole-process drivers that write a QFX file share: the user's settings, a fixed
// clock, and the save with the window's default output settings (Western, INTU.BID 3000),
// its references deterministic so every run writes the same bytes.
#pragma once

#include <cstdio>
#include <exception>

#include "GeneratedStatement.h"
#include "ProcessClock.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "statement/DateHelper.h"
#include "statement/OFXParser.h"
#include "statement/ParsedTransaction.h"
#include "statement/StatementConverter.h"

namespace moravex::bench {

// The settings of a user with US (month first, decimal point, ",") or European (day
// first, decimal comma, ";") conventions, and the clock fixed.
inline void SetUpUser(bool european) {
  SetFormatSettings(european ? DayFirstSettings() : MonthFirstSettings());
  SetFixedClock(TFixedClock{EncodeDate(2026, 3, 15) + 0.4, -300});
  TDateHelper::Reset();
  TOFXParser::ResetSettings();
}

// Saves the converter's rows as QFX at output and clears them and the accounts for the next
// pass; returns rows, or -1 when the save failed.
inline int SaveQfxAndClear(TStatementConverter& converter, int rows, const u16& output) {
  TQFXSaveOptions options;
  options.INTUBID = u"3000";
  options.DeterministicReferences = true;
  const TQFXSaveResult saved = converter.SaveOFXFile(output, options);
  if (!saved.Saved) std::fprintf(stderr, "not saved: %s\n", saved.Error.c_str());
  // The accounts go first: they detach their transactions at once.
  TParsedAccount::ClearRegistry();
  converter.ClearTransactions();
  return saved.Saved ? rows : -1;
}

// Runs convertOnce (which returns the rows saved, or -1) passes times, each pass timed;
// prints the rows of the last on stdout and returns the process's exit code.
template <class F>
int RunConversions(int passes, F&& convertOnce) {
  int rows = 0;
  try {
    for (int pass = 1; pass <= passes; ++pass) TimedPass(pass, [&] { rows = convertOnce(); });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
    return 1;
  }
  std::printf("%d\n", rows);
  return rows > 0 ? 0 : 1;
}

}  // namespace moravex::bench
