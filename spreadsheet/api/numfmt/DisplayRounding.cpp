/*
 * RoundForDisplay rounds a non-negative double for display. When shift is 0 it first tries the
 * ExactDecimals shortcut. Otherwise, or when the shortcut yields no digits, it goes through
 * RoundForDisplayByDigits. That path takes up to 15 significant digits, keeps as many as reach the
 * requested decimal place, and rounds half away from zero with Increment. Both paths split the
 * kept digits into Int and Frac. TRoundedNumber's queries then read single digits by place value.
 * DisplayExponent uses the same 15-digit view of the number.
 */
#include "spreadsheet/api/numfmt/DisplayRounding.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "spreadsheet/core/DecimalDigits.h"

namespace moravex {

namespace {

// Adds one unit at the last digit of a decimal string; "" and "99" grow a digit.
void Increment(std::string& digits) {
  // Trailing nines become zeros until a non-nine digit takes the carry; "199" gives "200".
  size_t i = digits.size();
  while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
  if (i == 0)
    digits.insert(digits.begin(), '1');
  else
    ++digits[i - 1];
}

// The digits of m's shortcut into r (see ExactDecimalDigits).
bool ExactDecimals(double m, int32_t decimals, TRoundedNumber& r) {
  char digits[16];
  const size_t count = ExactDecimalDigits(m, decimals, digits);
  // A count of 0 means the shortcut gives no answer, and RoundForDisplay falls back to the digit
  // path.
  if (count == 0) return false;
  const std::string_view kept(digits, count);
  const size_t d = static_cast<size_t>(decimals);
  if (kept.size() > d) {
    r.Int.assign(kept.substr(0, kept.size() - d));
    r.Frac.assign(kept.substr(kept.size() - d));
  } else {
    // Fewer digits than decimals: e.g. kept "5" with 3 decimals gives Frac "005" and leaves Int
    // empty.
    r.Frac.assign(d - kept.size(), '0');
    r.Frac.append(kept);
  }
  return true;  // N > 0 and no leading zero from to_chars: Int has none to strip
}

}  // namespace

bool TRoundedNumber::IsZero() const {
  if (!Int.empty()) return false;
  return Frac.find_first_not_of('0') == std::string::npos;
}

char TRoundedNumber::DigitAt(int32_t k) const {
  if (k >= 0) {
    const size_t n = Int.size();
    return static_cast<size_t>(k) < n ? Int[n - 1 - static_cast<size_t>(k)] : '0';
  }
  // k = -1 maps to Frac[0] and k = -2 to Frac[1].
  const size_t j = static_cast<size_t>(-(k + 1));
  return j < Frac.size() ? Frac[j] : '0';
}

bool TRoundedNumber::IsSignificant(int32_t k) const {
  if (k >= 0) return static_cast<size_t>(k) < Int.size();
  const size_t j = static_cast<size_t>(-(k + 1));
  // For Frac "50", place -1 is significant, but place -2 is not, since only zeros lie at or after
  // index 1.
  return j < Frac.size() && Frac.find_first_not_of('0', j) != std::string::npos;
}

TRoundedNumber RoundForDisplay(double m, int32_t shift, int32_t decimals) {
  TRoundedNumber r;
  if (shift == 0 && ExactDecimals(m, decimals, r)) return r;
  return RoundForDisplayByDigits(m, shift, decimals);
}

TRoundedNumber RoundForDisplayByDigits(double m, int32_t shift, int32_t decimals) {
  TRoundedNumber r;
  // A negative decimals is treated as 0.
  if (decimals < 0) decimals = 0;
  std::string kept;  // the number times 10^decimals, as a decimal integer
  // Zero, negative and NaN inputs keep no digits, giving an empty Int and an all-zero Frac.
  if (m > 0) {
    const TDecimalDigits dd = DecimalDigitsOf(m, 15);  // m = 0.D * 10^Exponent
    const std::string digits(dd.Digits, dd.Count);
    // Example: 2.675 gives digits "2675" with Exponent 1; with shift 0 and 2 decimals, keep = 3.
    // The kept "267" becomes "268" because the next digit is '5', so Int is "2" and Frac is "68".
    const int64_t keep = static_cast<int64_t>(dd.Exponent) - shift + decimals;
    bool up = false;
    if (keep <= 0) {
      // keep 0 means the first digit sits just right of the last shown place. For 0.006 with 2
      // decimals it rounds the empty string up to "1", giving Frac "01".
      up = keep == 0 && digits[0] >= '5';
    } else if (static_cast<size_t>(keep) >= digits.size()) {
      kept = digits;
      kept.resize(static_cast<size_t>(keep), '0');
    } else {
      kept = digits.substr(0, static_cast<size_t>(keep));
      up = digits[static_cast<size_t>(keep)] >= '5';  // half away from zero
    }
    if (up) Increment(kept);
  }
  const size_t d = static_cast<size_t>(decimals);
  if (kept.size() > d) {
    r.Int = kept.substr(0, kept.size() - d);
    r.Frac = kept.substr(kept.size() - d);
  } else {
    r.Frac = std::string(d - kept.size(), '0') + kept;
  }
  const size_t firstNonZero = r.Int.find_first_not_of('0');
  // An Int made only of zeros becomes empty, so values below 1 keep Int "".
  r.Int.erase(0, firstNonZero == std::string::npos ? r.Int.size() : firstNonZero);
  return r;
}

int32_t DisplayExponent(double m) {
  // The negated test also sends NaN to 0.
  if (!(m > 0)) return 0;
  return DecimalDigitsOf(m, 15).Exponent - 1;
}

}  // namespace moravex
