// The separators, names and patterns that every conversion between numbers, dates and text
// of the spreadsheet code reads.
//
// Two objects matter. The invariant settings ("." decimal point, "," thousands and list
// separator, "/" and ":") read and write file contents: XLSX values, formula text. The
// current settings are the machine's: their active record is the platform's process-wide
// record itself, not a copy, so whatever changes that record (a test's
// TFormatSettingsScope, the QFX writer's decimal point) shows through at once.
#pragma once

#include <cstddef>
#include <memory>

#include <unicode/locid.h>

#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"

namespace moravex {

class TVevoZedFormatSettings {
 public:
  // Settings of their own: the record is copied in and the locale looked up by its name
  // (an ICU locale name such as "de_DE"; the empty name gives ICU's root locale).
  TVevoZedFormatSettings(u16v localeName, const TFormatSettings& settings);
  ~TVevoZedFormatSettings();
  TVevoZedFormatSettings(const TVevoZedFormatSettings&) = delete;
  TVevoZedFormatSettings& operator=(const TVevoZedFormatSettings&) = delete;

  // The shared invariant settings; the same object on every call.
  static const TVevoZedFormatSettings& Invariant();
  // The settings of the calling code: the calling thread's override when one is
  // installed (TCurrentSettingsScope), else the machine settings. Never empty.
  static const TVevoZedFormatSettings& Current();
  // Invariant() or Current(), by the Boolean the conversion routines take.
  static const TVevoZedFormatSettings& Get(bool useCurrent) { return useCurrent ? Current() : Invariant(); }

  // The invariant record: "MM/dd/yyyy", "\u00A4", English month and day names ...
  static void CreateInvariantFormat(TFormatSettings& out);

  const u16& LocaleName() const { return FLocaleName; }
  // The ICU locale that the culture-aware comparisons collate with.
  const icu::Locale& LocaleID() const { return *FLocaleID; }
  // The record every reader uses.
  const TFormatSettings& ActiveRecord() const { return *FActive; }

 private:
  struct MachineTag {};
  explicit TVevoZedFormatSettings(MachineTag);

  u16 FLocaleName;
  std::unique_ptr<icu::Locale> FLocaleID;
  TFormatSettings FOwned;
  const TFormatSettings* FActive;
};

// Makes `settings` the calling thread's current settings for the life of the scope (the
// previous override comes back after it). Lets code, tests above all, run under a chosen
// locale and record without touching the rest of the process.
class TCurrentSettingsScope {
 public:
  explicit TCurrentSettingsScope(const TVevoZedFormatSettings& settings);
  ~TCurrentSettingsScope();
  TCurrentSettingsScope(const TCurrentSettingsScope&) = delete;
  TCurrentSettingsScope& operator=(const TCurrentSettingsScope&) = delete;

 private:
  const TVevoZedFormatSettings* FSaved;
};

// A copy of the active record of Current() / Invariant().
namespace TRegionalSettings {
void CurrentCulture(TFormatSettings& out);
void InvariantCulture(TFormatSettings& out);
}  // namespace TRegionalSettings

// The name of the system's default locale when ICU lists it among its locales, else "".
u16 MachineLocaleName();

// Equality and hash of settings objects, for dictionaries keyed by them. Equal objects hash
// equally; month and day names take part in equality only.
struct TFFSComparer {
  static bool Equals(const TVevoZedFormatSettings* a, const TVevoZedFormatSettings* b);
  static int32_t GetHashCode(const TVevoZedFormatSettings* a);
};

}  // namespace moravex
