#include "platform/FormatSettings.h"

#include <unicode/datefmt.h>
#include <unicode/decimfmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uchar.h>

#include <memory>
#include <mutex>
#include <optional>

namespace moravex {

namespace {

const std::array<u16, 12> kShortMonths = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                          u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
const std::array<u16, 12> kLongMonths = {u"January", u"February", u"March",     u"April",
                                         u"May",     u"June",     u"July",      u"August",
                                         u"September", u"October", u"November", u"December"};
const std::array<u16, 7> kShortDays = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
const std::array<u16, 7> kLongDays = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                      u"Thursday", u"Friday", u"Saturday"};

u16 FromIcu(const icu::UnicodeString& s) {
  return u16(reinterpret_cast<const char16_t*>(s.getBuffer()), static_cast<size_t>(s.length()));
}

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// ICU writes narrow and ordinary no-break spaces in some patterns (e.g. before the AM/PM
// marker); the platform pictures use plain blanks.
char16_t PlainBlank(char16_t c) { return (c == 0x202F || c == 0x00A0) ? u' ' : c; }

// Converts an ICU date or time pattern to the platform's picture language: years become
// "yyyy", months keep their count, weekdays become "ddd"/"dddd", hours "h"/"hh", the
// day-period marker "AMPM", and quoted literals are kept in double quotes. Pattern letters
// that the picture language lacks (eras, zones, ...) are dropped.
u16 ConvertPattern(u16v p) {
  u16 out;
  size_t i = 0;
  while (i < p.size()) {
    char16_t c = p[i];
    if (c == u'\'') {
      // '' is a literal quote; 'text' is literal text.
      if (i + 1 < p.size() && p[i + 1] == u'\'') {
        out += u"\"'\"";
        i += 2;
        continue;
      }
      u16 lit;
      ++i;
      while (i < p.size()) {
        if (p[i] == u'\'') {
          if (i + 1 < p.size() && p[i + 1] == u'\'') {
            lit.push_back(u'\'');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        lit.push_back(PlainBlank(p[i]));
        ++i;
      }
      if (!lit.empty()) out += u"\"" + lit + u"\"";
      continue;
    }
    if (!IsAsciiLetter(c)) {
      out.push_back(PlainBlank(c));
      ++i;
      continue;
    }
    size_t count = 0;
    while (i < p.size() && p[i] == c) {
      ++count;
      ++i;
    }
    switch (c) {
      case u'y':
      case u'Y':
      case u'u':
        out += u"yyyy";
        break;
      case u'M':
      case u'L':
        out += u16(count > 4 ? 4 : count, u'M');
        break;
      case u'd':
        out += count >= 2 ? u"dd" : u"d";
        break;
      case u'E':
      case u'c':
      case u'e':
        out += count >= 4 ? u"dddd" : u"ddd";
        break;
      case u'h':
      case u'H':
      case u'k':
      case u'K':
        out += count >= 2 ? u"hh" : u"h";
        break;
      case u'm':
        out += count >= 2 ? u"mm" : u"m";
        break;
      case u's':
        out += count >= 2 ? u"ss" : u"s";
        break;
      case u'a':
      case u'b':
      case u'B':
        out += u"AMPM";
        break;
      default:
        break;  // no equivalent in the picture language
    }
  }
  // Dropped letters can leave blanks at the ends.
  return Trim(out);
}

// The separator is the first character between the fields; quotes, blanks and invisible
// direction marks (the right-to-left mark of Arabic patterns) are not separators.
char16_t FirstNonLetter(u16v pattern, char16_t fallback) {
  for (char16_t c : pattern) {
    if (IsAsciiLetter(c) || c == u'\'' || c == u'"' || u_isUWhiteSpace(c) || u_charType(c) == U_FORMAT_CHAR)
      continue;
    return c;
  }
  return fallback;
}

u16 IcuPattern(icu::DateFormat* f) {
  if (!f) return {};
  auto* sdf = dynamic_cast<icu::SimpleDateFormat*>(f);
  if (!sdf) return {};
  icu::UnicodeString p;
  sdf->toPattern(p);
  return FromIcu(p);
}

char16_t SingleUnit(const icu::UnicodeString& s, char16_t fallback) {
  return s.length() == 1 ? static_cast<char16_t>(s.charAt(0)) : fallback;
}

// Currency layout from the locale's currency pattern: where "\u00A4" stands against the
// digits and whether a blank parts them. ICU writes a negative amount as "-" before the
// positive form, so the negative code follows from the same two facts.
void SetCurrencyLayout(TFormatSettings& fs, const icu::Locale& loc) {
  UErrorCode st = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> nf(icu::NumberFormat::createCurrencyInstance(loc, st));
  auto* df = dynamic_cast<icu::DecimalFormat*>(nf.get());
  if (U_FAILURE(st) || !df) return;
  icu::UnicodeString pat;
  df->toPattern(pat);
  u16 p = FromIcu(pat);
  size_t semi = p.find(u';');
  if (semi != u16::npos) p.resize(semi);
  size_t sym = p.find(u'\u00A4');
  size_t num = p.find_first_of(u"#0");
  if (sym == u16::npos || num == u16::npos) return;
  fs.CurrencyDecimals = static_cast<uint8_t>(df->getMaximumFractionDigits());
  bool before = sym < num;
  u16v between = before ? u16v(p).substr(sym + 1, num - sym - 1) : u16v(p).substr(num);
  bool blank = false;
  for (char16_t c : between)
    if (c == u' ' || c == 0x00A0 || c == 0x202F) blank = true;
  fs.CurrencyFormat = static_cast<uint8_t>((before ? 0 : 1) + (blank ? 2 : 0));
  fs.NegCurrFormat = before ? (blank ? 9 : 1) : (blank ? 8 : 5);
}

// The settings in force. The machine's are read from its locale only when something reads
// them before any are set: a program that sets its own first (a test, a benchmark) does not
// pay for reading the locale's data. The record stays at one address for the process.
struct TCurrentSettings {
  std::once_flag Made;
  std::optional<TFormatSettings> Record;
};

TCurrentSettings& CurrentSlot() {
  static TCurrentSettings slot;
  return slot;
}

TFormatSettings& Current() {
  TCurrentSettings& slot = CurrentSlot();
  std::call_once(slot.Made, [&] { slot.Record.emplace(TFormatSettings::FromLocale("")); });
  return *slot.Record;
}

}  // namespace

TFormatSettings::TFormatSettings()
    : ShortMonthNames(kShortMonths),
      LongMonthNames(kLongMonths),
      ShortDayNames(kShortDays),
      LongDayNames(kLongDays) {}

TFormatSettings TFormatSettings::Invariant() { return TFormatSettings(); }

TFormatSettings TFormatSettings::FromLocale(const char* localeName) {
  TFormatSettings fs;
  icu::Locale loc = (localeName == nullptr || *localeName == 0) ? icu::Locale::getDefault()
                                                                : icu::Locale(localeName);
  if (loc.isBogus()) return fs;

  UErrorCode st = U_ZERO_ERROR;
  icu::DecimalFormatSymbols dfs(loc, st);
  if (U_SUCCESS(st)) {
    fs.DecimalSeparator =
        SingleUnit(dfs.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol), u'.');
    fs.ThousandSeparator =
        SingleUnit(dfs.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol), u',');
    u16 cur = FromIcu(dfs.getSymbol(icu::DecimalFormatSymbols::kCurrencySymbol));
    if (!cur.empty()) fs.CurrencyString = cur;
  }
  fs.ListSeparator = fs.DecimalSeparator == u',' ? u';' : u',';
  SetCurrencyLayout(fs, loc);

  st = U_ZERO_ERROR;
  icu::DateFormatSymbols dts(loc, st);
  if (U_SUCCESS(st)) {
    int32_t n = 0;
    const icu::UnicodeString* m = dts.getShortMonths(n);
    if (m && n >= 12)
      for (int i = 0; i < 12; ++i) fs.ShortMonthNames[i] = FromIcu(m[i]);
    m = dts.getMonths(n);
    if (m && n >= 12)
      for (int i = 0; i < 12; ++i) fs.LongMonthNames[i] = FromIcu(m[i]);
    // ICU's weekday arrays are indexed by UCAL_SUNDAY (1) .. UCAL_SATURDAY (7).
    m = dts.getShortWeekdays(n);
    if (m && n >= 8)
      for (int i = 0; i < 7; ++i) fs.ShortDayNames[i] = FromIcu(m[i + 1]);
    m = dts.getWeekdays(n);
    if (m && n >= 8)
      for (int i = 0; i < 7; ++i) fs.LongDayNames[i] = FromIcu(m[i + 1]);
    m = dts.getAmPmStrings(n);
    if (m && n >= 2) {
      fs.TimeAMString = FromIcu(m[0]);
      fs.TimePMString = FromIcu(m[1]);
    }
  }

  std::unique_ptr<icu::DateFormat> sd(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, loc));
  u16 p = IcuPattern(sd.get());
  if (!p.empty()) {
    fs.DateSeparator = FirstNonLetter(p, u'/');
    u16 conv = ConvertPattern(p);
    if (!conv.empty()) fs.ShortDateFormat = conv;
  }
  std::unique_ptr<icu::DateFormat> ld(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, loc));
  p = IcuPattern(ld.get());
  if (!p.empty()) {
    u16 conv = ConvertPattern(p);
    if (!conv.empty()) fs.LongDateFormat = conv;
  }
  std::unique_ptr<icu::DateFormat> st1(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, loc));
  p = IcuPattern(st1.get());
  if (!p.empty()) {
    fs.TimeSeparator = FirstNonLetter(p, u':');
    u16 conv = ConvertPattern(p);
    if (!conv.empty()) fs.ShortTimeFormat = conv;
  }
  std::unique_ptr<icu::DateFormat> lt(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, loc));
  p = IcuPattern(lt.get());
  if (!p.empty()) {
    u16 conv = ConvertPattern(p);
    if (!conv.empty()) fs.LongTimeFormat = conv;
  }
  return fs;
}

const TFormatSettings& FormatSettings() { return Current(); }

namespace {
uint64_t gSettingsVersion = 0;
}  // namespace

void SetFormatSettings(const TFormatSettings& settings) {
  TCurrentSettings& slot = CurrentSlot();
  bool made = false;
  std::call_once(slot.Made, [&] {
    slot.Record.emplace(settings);
    made = true;
  });
  if (!made) *slot.Record = settings;
  ++gSettingsVersion;
}

void SetDecimalSeparator(char16_t sep) {
  Current().DecimalSeparator = sep;
  ++gSettingsVersion;
}

uint64_t FormatSettingsVersion() { return gSettingsVersion; }

TFormatSettingsScope::TFormatSettingsScope(const TFormatSettings& s) : FSaved(FormatSettings()) {
  SetFormatSettings(s);
}

TFormatSettingsScope::~TFormatSettingsScope() { SetFormatSettings(FSaved); }

}  // namespace moravex
