#include "spreadsheet/api/numfmt/NumberFormatFractions.h"

#include <array>
#include <cmath>

#include "spreadsheet/core/VadMath.h"
#include "spreadsheet/core/ValueConversions.h"

namespace moravex::TVadNumberFormat {

namespace {

// A fixed denominator of more digits would no longer be an exact double.
constexpr int32_t kMaxFixedDenDigits = 15;

// Denominators of a few digits are the rule: their bound without a call to pow.
constexpr std::array<double, 8> kPowersOfTen = {1, 10, 100, 1000, 1E4, 1E5, 1E6, 1E7};

}  // namespace

void TFraction::AddToNum(int32_t index) {
  if (FNumStart < 0) {
    FNumStart = index;
  } else if (index != FNumEnd + 1) {
    FHasWhole = true;
    FNumStart = index;
  }
  FNumEnd = index;
}

void TFraction::AddToDen(int32_t index) {
  if (FDenStart < 0)
    FDenStart = index;
  else if (index != FDenEnd + 1)
    return;
  FDenEnd = index;
}

void TFraction::ParseFixedDen(int32_t& position) {
  const auto n = static_cast<int32_t>(FSection.size());
  FDenStart = position;
  double value = 0;
  int32_t p = position;
  while (p < n && IsDigit(FSection[static_cast<size_t>(p)])) {
    if (p - position == kMaxFixedDenDigits) {
      FFixedDenTooLong = true;
      break;
    }
    value = value * 10 + (FSection[static_cast<size_t>(p)] - u'0');
    FDenEnd = p;
    ++p;
  }
  FFixedDen = value;
  position = p;
}

void TFraction::Calc(double m) {
  if (FFixedDen > 0) {
    const double d = FFixedDen;
    FWhole = FHasWhole ? std::floor(m) : 0;
    FNumerator = VadMath::Round((m - FWhole) * d);  // ties to even
    if (FHasWhole && FNumerator >= d) {
      FWhole += 1;
      FNumerator -= d;
    }
    FDenominator = d;
    return;
  }
  // The widest denominator the placeholders hold: 9 for "?", 99 for "??".
  const int32_t digits = FDenEnd - FDenStart + 1;
  const double maxDen = (digits < static_cast<int32_t>(kPowersOfTen.size()) ? kPowersOfTen[static_cast<size_t>(digits)]
                                                                          : std::pow(10.0, digits)) - 1;
  MathUtils::CalcFraction(FHasWhole, FNumerator, FDenominator, FWhole, maxDen, m);
  if (FHasWhole && FNumerator > 0 && FNumerator == FDenominator) {
    FWhole += 1;
    FNumerator = 0;
  }
}

bool TFraction::IsShowable() const {
  return std::isfinite(FWhole) && std::isfinite(FNumerator) && std::isfinite(FDenominator);
}

u16v TFraction::FormatQuot() const {
  if (!FHasWhole) return {};
  return FSection.substr(static_cast<size_t>(FRunStart), static_cast<size_t>(FNumStart - FRunStart));
}

u16v TFraction::FormatNum() const {
  const int32_t from = FHasWhole ? FNumStart : FRunStart;
  return FSection.substr(static_cast<size_t>(from), static_cast<size_t>(FBarPos - from));
}

u16 TFraction::FormatDen() const {
  if (FDenStart < FBarPos) return {};
  const auto afterBar = static_cast<size_t>(FBarPos + 1);
  if (FFixedDen > 0) return u"#" + u16(FSection.substr(afterBar, static_cast<size_t>(FDenStart) - afterBar));
  return u16(FSection.substr(afterBar, static_cast<size_t>(FDenEnd + 1) - afterBar));
}

u16v TFraction::FormatLast() const {
  const auto from = static_cast<size_t>(FDenEnd + 1);
  return from < FSection.size() ? FSection.substr(from) : u16v();
}

bool IsEmptyNum(u16v text, size_t start) {
  for (size_t i = start; i < text.size(); ++i)
    if (!IsBlankUnit(text[i])) return false;
  return true;
}

void CheckFraction(const TFraction& fraction, u16& result, TAdaptativeFormats& adaptive, bool& noNumber,
                   TFractionPartRenderer& parts) {
  if (!fraction.IsShowable()) {
    result = u"#NUM!";
    adaptive.Clear();
    noNumber = false;  // a negative number still shows its sign
    return;
  }
  // A number that shows as zero shows a "0" somewhere, and no minus sign, as a digit run
  // rounding to zero does.
  const bool zeroShown = fraction.Whole() == 0 && fraction.Numerator() == 0;
  if (fraction.HasWhole()) {
    const size_t start = result.size();
    parts.Render(fraction.FormatQuot(), fraction.Whole(), false);
    if (zeroShown && IsEmptyNum(result, start)) result += u'0';
  }
  const size_t numStart = result.size();
  parts.Render(fraction.FormatNum(), fraction.Numerator(), false);
  if (!fraction.HasWhole() && IsEmptyNum(result, numStart)) result += u'0';
  // A blank numerator (a whole number under "# ?/?") shows no bar and no denominator.
  if (!IsEmptyNum(result, numStart)) {
    result += u'/';
    parts.Render(fraction.FormatDen(), fraction.Denominator(), true);
  }
  // The tail shows its literals; the "#" in front makes it a run of its own.
  if (const u16v tail = fraction.FormatLast(); !tail.empty()) parts.Render(u"#" + u16(tail), 0, false);
  noNumber = zeroShown;
}

}  // namespace moravex::TVadNumberFormat
