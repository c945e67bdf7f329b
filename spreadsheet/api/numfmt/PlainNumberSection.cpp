#include "spreadsheet/api/numfmt/PlainNumberSection.h"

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
  plan.FFracPlaceholders = std::move(fracPart);
  plan.FHasPoint = inFraction;
  plan.FGrouping = anyComma;
  return true;
}

u16 TPlainNumberSection::Render(double v, bool omitMinus, const TFormatSettings& settings) const {
  const auto intCount = static_cast<int32_t>(FIntPlaceholders.size());
  const auto fracCount = static_cast<int32_t>(FFracPlaceholders.size());
  const TRoundedNumber r = RoundForDisplay(v < 0 ? -v : v, 0, fracCount);
  const bool noNumber = r.IsZero();
  const char16_t separator = settings.ThousandSeparator;
  // The exact room the text can take (short texts then stay in the string itself).
  const size_t intDigits = r.Int.size() > FIntPlaceholders.size() ? r.Int.size() : FIntPlaceholders.size();
  u16 text;
  text.reserve(1 + FPrefix.size() + intDigits + (FGrouping ? intDigits / 3 : 0) + (FHasPoint ? 1 : 0) +
               static_cast<size_t>(fracCount) + FSuffix.size());
  // The minus goes in front of everything, unless the section writes the sign itself or
  // every digit shown is a zero.
  if (v < 0 && !omitMinus && !noNumber) text.push_back(u'-');
  text += FPrefix;
  // Integer places from the highest: digits beyond the placeholders all show, a "#" shows
  // only a digit the number has, a "0" always shows one.
  const auto digits = static_cast<int32_t>(r.Int.size());
  for (int32_t place = (digits > intCount ? digits : intCount) - 1; place >= 0; --place) {
    const bool shown = place >= intCount || place < digits ||
                       FIntPlaceholders[static_cast<size_t>(intCount - 1 - place)] == u'0';
    if (!shown) continue;
    text.push_back(static_cast<char16_t>(r.DigitAt(place)));
    if (FGrouping && separator != 0 && IsGroupPlace(place)) text.push_back(separator);
  }
  if (FHasPoint) text.push_back(settings.DecimalSeparator);
  for (int32_t j = 0; j < fracCount; ++j) {
    const int32_t place = -(j + 1);
    if (FFracPlaceholders[static_cast<size_t>(j)] == u'0' || r.IsSignificant(place))
      text.push_back(static_cast<char16_t>(r.DigitAt(place)));
  }
  text += FSuffix;
  return text;
}

}  // namespace moravex::TVadNumberFormat
