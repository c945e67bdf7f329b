#include "spreadsheet/api/numfmt/PlainNumberSection.h"

#include <algorithm>
#include <string_view>

#include "spreadsheet/api/numfmt/DisplayRounding.h"
#include "spreadsheet/api/numfmt/NumberFormatSection.h"

namespace moravex::TVadNumberFormat {

namespace {

// Literal characters that show as themselves both before the number and inside its run.
bool IsPlainAffix(char16_t c) { return c == u' ' || c == u'$' || c == u'(' || c == u')' || c == u'-'; }

bool IsPlaceholder(char16_t c) { return c == u'0' || c == u'#'; }

bool IsGroupPlace(int32_t place) { return place > 0 && place % 3 == 0; }

// The blocks for the machine's long date and time patterns, which the renderer looks for
// anywhere in a section before it walks it.
bool HasSystemDateTimeBlock(u16v section) {
  const u16 upper = UpperSection(section);
  return upper.find(u"[$-F800]") != u16::npos || upper.find(u"[$-F400]") != u16::npos;
}

// Whether the bracket body (between "[" and "]") names a colour the walk knows. Either way
// the block shows no text; the colour itself is asked of the workbook when the section
// renders.
bool IsColorBody(u16v body) { return IsColorName(UpperSection(body)); }

// Reads, from i, the literal text around the number: plain characters, "\" and the one
// character it escapes, and locale blocks ("[$$-409]", "[$USD]", "[$-407]"), each of which
// shows its text before the "-". A locale block switches the culture's names and patterns
// but keeps the separators in force, so the amount it stands beside is written as without
// it; that is what lets a currency section take this path. Appends the text to text and
// returns the position of the first character it does not take.
size_t ReadAffix(u16v section, size_t i, u16& text) {
  const size_t n = section.size();
  while (i < n) {
    const char16_t c = section[i];
    if (IsPlainAffix(c)) {
      text.push_back(c);
      ++i;
    } else if (c == u'\\' && i + 1 < n && !IsHighSurrogate(section[i + 1]) && !IsLowSurrogate(section[i + 1])) {
      text.push_back(section[i + 1]);
      i += 2;
    } else if (c == u'[' && i + 1 < n && section[i + 1] == u'$') {
      const size_t close = section.find(u']', i + 2);
      if (close == u16v::npos) return i;
      const u16v body = section.substr(i + 2, close - i - 2);
      text += body.substr(0, body.find(u'-'));
      i = close + 1;
    } else {
      return i;
    }
  }
  return i;
}

}  // namespace

bool TPlainNumberSection::TryParse(u16v section, TPlainNumberSection& plan) {
  if (HasSystemDateTimeBlock(section)) return false;
  const size_t n = section.size();
  // A colour block leads the section, if anything; it shows no text.
  size_t i = 0;
  bool colored = false;
  if (n > 0 && section[0] == u'[') {
    const size_t close = section.find(u']');
    if (close != u16v::npos && IsColorBody(section.substr(1, close - 1))) {
      colored = true;
      i = close + 1;
    }
  }
  u16 prefix;
  i = ReadAffix(section, i, prefix);
  bool commaPending = false;  // a comma not yet followed by a placeholder would scale
  bool inFraction = false;
  bool anyComma = false;
  u16 intPart, fracPart;
  for (; i < n; ++i) {
    const char16_t c = section[i];
    if (IsPlaceholder(c)) {
      (inFraction ? fracPart : intPart).push_back(c);
      commaPending = false;
    } else if (c == u',' && !inFraction) {
      commaPending = true;
      anyComma = true;
    } else if (c == u'.' && !inFraction) {
      inFraction = true;
    } else {
      break;
    }
  }
  if (commaPending || (intPart.empty() && fracPart.empty())) return false;
  u16 suffix;
  if (ReadAffix(section, i, suffix) != n) return false;
  plan.FPrefix = std::move(prefix);
  plan.FSuffix = std::move(suffix);
  plan.FColored = colored;
  plan.FIntPlaceholders = std::move(intPart);
  plan.FFracAllZeros = fracPart.find(u'#') == u16::npos;
  plan.FFracPlaceholders = std::move(fracPart);
  plan.FHasPoint = inFraction;
  plan.FGrouping = anyComma;
  return true;
}

void TPlainNumberSection::Render(double v, bool omitMinus, const TFormatSettings& settings, u16& text) const {
  const auto intCount = static_cast<int32_t>(FIntPlaceholders.size());
  const auto fracCount = static_cast<int32_t>(FFracPlaceholders.size());
  // The digits RoundForDisplay gives, read without building its strings for the amounts
  // its shortcut covers, nearly all of a statement's.
  const double m = v < 0 ? -v : v;
  char exact[16];
  char padded[16];
  TRoundedNumber r;
  std::string_view intDigits, fracDigits;  // fracDigits: fracCount digits
  if (const size_t n = ExactDecimalDigits(m, fracCount, exact); n > 0) {
    const auto d = static_cast<size_t>(fracCount);
    if (n > d) {
      intDigits = std::string_view(exact, n - d);
      fracDigits = std::string_view(exact + n - d, d);
    } else {
      std::fill_n(padded, d - n, '0');
      std::copy_n(exact, n, padded + (d - n));
      fracDigits = std::string_view(padded, d);
    }
  } else {
    r = RoundForDisplay(m, 0, fracCount);
    intDigits = r.Int;
    fracDigits = r.Frac;
  }
  // A decimal shows under "#" only up to the last non-zero one.
  const size_t lastSignificant = fracDigits.find_last_not_of('0');
  const bool noNumber = intDigits.empty() && lastSignificant == std::string_view::npos;
  const char16_t separator = settings.ThousandSeparator;
  // The text is written through a pointer into room made beforehand, at most this much:
  // amounts pass here cell after cell, and checking the room for every character costs.
  const auto digits = static_cast<int32_t>(intDigits.size());
  const size_t places = static_cast<size_t>(digits > intCount ? digits : intCount);
  const size_t start = text.size();
  text.resize(start + 1 + FPrefix.size() + places + (FGrouping ? places / 3 : 0) + (FHasPoint ? 1 : 0) +
              static_cast<size_t>(fracCount) + FSuffix.size());
  char16_t* const first = text.data() + start;
  char16_t* out = first;
  // The minus goes in front of everything, unless the section writes the sign itself or
  // every digit shown is a zero.
  if (v < 0 && !omitMinus && !noNumber) *out++ = u'-';
  out = std::copy(FPrefix.begin(), FPrefix.end(), out);
  const bool grouping = FGrouping && separator != 0;
  // Integer places from the highest. Those above the number's digits show a "0" where the
  // placeholder is one ("#" shows only a digit the number has) ...
  for (auto place = static_cast<int32_t>(places) - 1; place >= digits; --place) {
    if (FIntPlaceholders[static_cast<size_t>(intCount - 1 - place)] != u'0') continue;
    *out++ = u'0';
    if (grouping && IsGroupPlace(place)) *out++ = separator;
  }
  // ... and every digit of the number shows, beyond the placeholders too, a separator
  // after each place that is a multiple of three: digits copied group by group, as most
  // cells of an amount column pass here.
  const char* digit = intDigits.data();
  if (grouping && digits > 0) {
    const int32_t head = digits % 3 == 0 ? 3 : digits % 3;
    out = std::copy_n(digit, head, out);
    for (int32_t left = digits - head; left > 0; left -= 3) {
      *out++ = separator;
      out = std::copy_n(digit + (digits - left), 3, out);
    }
  } else {
    out = std::copy_n(digit, digits, out);
  }
  if (FHasPoint) *out++ = settings.DecimalSeparator;
  // A decimal shows under "0", and under "#" when it is significant (fracDigits holds one
  // digit per placeholder).
  if (FFracAllZeros && fracDigits.size() == static_cast<size_t>(fracCount)) {
    out = std::copy_n(fracDigits.data(), fracCount, out);
  } else {
    for (size_t j = 0; j < static_cast<size_t>(fracCount); ++j) {
      const bool significant = lastSignificant != std::string_view::npos && j <= lastSignificant;
      if (FFracPlaceholders[j] == u'0' || significant)
        *out++ = j < fracDigits.size() ? static_cast<char16_t>(fracDigits[j]) : u'0';
    }
  }
  out = std::copy(FSuffix.begin(), FSuffix.end(), out);
  text.resize(start + static_cast<size_t>(out - first));
}

}  // namespace moravex::TVadNumberFormat
