// What the whole-process drivers that write a QFX file share: the user's settings, the clock,
// and the save with the window's default output settings (Western, USD, INTU.BID 3000,
// balance 0.00), its identifiers made either as the window makes them by default or
// deterministically.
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

// How a record without a bank reference gets its FITID.
enum class TReferences {
  // From the machine's clock and the record's number, as the window makes it by default: the
  // road users take. The clock is the machine's (its time, time zone and year), as a user's
  // is, so the file differs from run to run in its FITIDs, its server time and, on a machine
  // in another zone, the zone of its dates.
  Clock,
  // A hash of the record ("Deterministic references" ticked), with the clock fixed at
  // 2026-03-15 09:36 UTC-5: every run writes the same bytes, so outputs can be compared.
  Deterministic,
};

// The settings of a user with US (month first, decimal point, ",") or European (day
// first, decimal comma, ";") conventions, and the clock the references need.
inline void SetUpUser(bool european, TReferences references = TReferences::Deterministic) {
  SetFormatSettings(european ? DayFirstSettings() : MonthFirstSettings());
  if (references == TReferences::Deterministic)
    SetFixedClock(TFixedClock{EncodeDate(2026, 3, 15) + 0.4, -300});
  else
    SetFixedClock(std::nullopt);
  TDateHelper::Reset();
  TOFXParser::ResetSettings();
}

// Saves the converter's rows as QFX at output and clears them and the accounts for the next
// pass; returns rows, or -1 when the save failed.
inline int SaveQfxAndClear(TStatementConverter& converter, int rows, const u16& output,
                           TReferences references = TReferences::Deterministic) {
  // What the window's output panel holds until the user changes it.
  TQFXSaveOptions options;
  options.Currency = u"USD";
  options.INTUBID = u"3000";
  options.Balance = u"0.00";
  options.DeterministicReferences = references == TReferences::Deterministic;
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
