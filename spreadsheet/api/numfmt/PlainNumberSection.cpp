#include "spreadsheet/api/numfmt/PlainNumberSection.h"

#include <algorithm>
#include <string_view>

#include "spreadsheet/api/numfmt/DisplayRounding.h"

namespace moravex::TVadNumberFormat {

namespace {

// Literal characters that show as themselves both before the number and inside its run.
bool IsPlainAffix(char16_t c) { return c == u' ' || c == u'$' || c == u'(' || c == u')' || c == u'-'; }

bool IsPlaceholder(char16_t c) { return c == u'0' || c == u'#'; }

bool IsGroupPlace(int32_t place) { return place > 0 && place % 3 == 0; }

}  // namespace

bool TPlainNumberSection::TryParse(u16v section, TPlainNumberSection& plan) {
  const size_t n = section.size();
  size_t i = 0;
  while (i < n && IsPlainAffix(section[i])) ++i;
  const size_t coreStart = i;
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
  const size_t suffixStart = i;
  for (; i < n; ++i)
    if (!IsPlainAffix(section[i])) return false;
  plan.FPrefix = u16(section.substr(0, coreStart));
  plan.FSuffix = u16(section.substr(suffixStart));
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
