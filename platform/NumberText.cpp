#include "platform/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace moravex {

namespace {

// Parses the platform's integer syntax into a sign and magnitude; fails when the
// magnitude exceeds `limit` (checked while accumulating, so it never wraps).
bool ParseInteger(u16v s, bool& negative, uint64_t& magnitude, uint64_t limit) {
  size_t i = 0;
  while (i < s.size() && IsBlankUnit(s[i])) ++i;
  negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
    negative = s[i] == u'-';
    ++i;
  }
  unsigned base = 10;
  if (i < s.size() && s[i] == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return false;
  uint64_t v = 0;
  // Past this a further digit overflows whatever it is; below it v * base cannot overflow.
  // One division for the text rather than one per digit: cell formats and string indexes
  // of a large sheet are read here.
  const uint64_t lastScalable = limit / base;
  for (; i < s.size(); ++i) {
    int d = base == 16 ? HexDigitValue(s[i]) : (IsDigit(s[i]) ? s[i] - u'0' : -1);
    if (d < 0) return false;
    if (v > lastScalable || v * base > limit - static_cast<uint64_t>(d)) return false;
    v = v * base + static_cast<uint64_t>(d);
  }
  magnitude = v;
  return true;
}

// A finite double as its shortest round-trip decimal digits: value = 0.digits * 10^point,
// i.e. `point` digits stand before the decimal point (point may be negative or exceed the
// digit count). Zero gives empty digits.
struct TDecimal {
  bool negative = false;
  std::string digits;
  int point = 0;
};

TDecimal ToDecimal(double value) {
  TDecimal d;
  d.negative = std::signbit(value);
  double a = std::fabs(value);
  if (a == 0) return d;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
  std::string_view t(buf, static_cast<size_t>(r.ptr - buf));
  size_t e = t.find('e');
  std::string_view mant = t.substr(0, e);
  int exp = 0;
  std::from_chars(t.data() + e + 1 + (t[e + 1] == '+' ? 1 : 0), t.data() + t.size(), exp);
  for (char c : mant)
    if (c != '.') d.digits.push_back(c);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  d.point = exp + 1;
  return d;
}

// Rounds half away from zero so that `decimals` digits remain after the decimal point
// (a negative count rounds to tens, hundreds, ...). Works on the shortest decimal text,
// so 2.675 rounds to 2.68 although its binary value lies just below.
void RoundDecimal(TDecimal& d, int decimals) {
  if (d.digits.empty()) return;
  long keepL = static_cast<long>(d.point) + decimals;
  if (keepL >= static_cast<long>(d.digits.size())) return;
  if (keepL < 0) {
    d.digits.clear();
    d.point = 0;
    return;
  }
  size_t keep = static_cast<size_t>(keepL);
  bool up = d.digits[keep] >= '5';
  d.digits.resize(keep);
  if (up) {
    size_t k = keep;
    while (k > 0 && d.digits[k - 1] == '9') {
      d.digits[k - 1] = '0';
      --k;
    }
    if (k == 0) {
      d.digits.insert(d.digits.begin(), '1');
      ++d.point;
    } else {
      ++d.digits[k - 1];
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.point = 0;
}

// Integer-part digits (no leading zeros; empty for 0) and `decimals` fraction digits.
void SplitDecimal(const TDecimal& d, int decimals, std::string& intPart, std::string& fracPart) {
  intPart.clear();
  fracPart.clear();
  const int n = static_cast<int>(d.digits.size());
  for (int k = 0; k < d.point; ++k) intPart.push_back(k < n ? d.digits[static_cast<size_t>(k)] : '0');
  for (int j = 0; j < decimals; ++j) {
    int k = d.point + j;
    fracPart.push_back(k >= 0 && k < n ? d.digits[static_cast<size_t>(k)] : '0');
  }
}

u16 Ascii(std::string_view s) { return u16(s.begin(), s.end()); }

u16 NonFinite(double value) {
  if (std::isnan(value)) return u"NAN";
  return value < 0 ? u"-INF" : u"INF";
}

// A picture's sections, split at ';' outside quotes. Each section is a stretch of the
// picture (the quotes kept), so views serve; only the first three are ever read, and Count
// says how many there are up to three.
struct TSections {
  u16v Part[3];
  size_t Count = 0;
};

TSections Sections(u16v picture) {
  TSections out;
  char16_t quote = 0;
  size_t start = 0;
  for (size_t i = 0; i < picture.size(); ++i) {
    const char16_t c = picture[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u';') {
      if (out.Count < 3) out.Part[out.Count] = picture.substr(start, i - start);
      ++out.Count;
      start = i + 1;
    }
  }
  if (out.Count < 3) out.Part[out.Count] = picture.substr(start);
  ++out.Count;
  if (out.Count > 3) out.Count = 3;
  return out;
}

struct TSectionInfo {
  int intPlaceholders = 0;
  int minIntDigits = 0;  // placeholders from the first '0' to the decimal point
  int decimals = 0;      // placeholders after the decimal point
  int minDecimals = 0;   // up to the last '0' after the decimal point
  bool grouping = false;
};

TSectionInfo Analyse(u16v sec) {
  TSectionInfo info;
  char16_t quote = 0;
  bool afterPoint = false;
  int firstZero = -1;
  for (char16_t c : sec) {
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'.') {
      afterPoint = true;
    } else if (c == u',') {
      if (!afterPoint) info.grouping = true;
    } else if (c == u'0' || c == u'#') {
      if (afterPoint) {
        ++info.decimals;
        if (c == u'0') info.minDecimals = info.decimals;
      } else {
        if (c == u'0' && firstZero < 0) firstZero = info.intPlaceholders;
        ++info.intPlaceholders;
      }
    }
  }
  if (firstZero >= 0) info.minIntDigits = info.intPlaceholders - firstZero;
  return info;
}

u16 Render(u16v sec, const TSectionInfo& info, const TDecimal& rounded, bool withSign,
           const TFormatSettings& fs) {
  std::string intPart, frac;
  SplitDecimal(rounded, info.decimals, intPart, frac);
  while (static_cast<int>(frac.size()) > info.minDecimals && frac.back() == '0') frac.pop_back();
  if (static_cast<int>(intPart.size()) < info.minIntDigits)
    intPart.insert(0, static_cast<size_t>(info.minIntDigits) - intPart.size(), '0');

  u16 out;
  if (withSign) out.push_back(u'-');
  const int len = static_cast<int>(intPart.size());
  // Integer digits are aligned to the right of the integer placeholders; digits beyond the
  // placeholders are all written at the first one.
  const int offset = len - info.intPlaceholders;
  auto emitIntDigit = [&](int idx) {
    out.push_back(static_cast<char16_t>(intPart[static_cast<size_t>(idx)]));
    int remaining = len - 1 - idx;
    if (info.grouping && remaining > 0 && remaining % 3 == 0) out.push_back(fs.ThousandSeparator);
  };
  char16_t quote = 0;
  bool afterPoint = false;
  int intIndex = 0, fracIndex = 0;
  for (char16_t c : sec) {
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        out.push_back(c);
      continue;
    }
    if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'.' && !afterPoint) {
      afterPoint = true;
      if (!frac.empty()) out.push_back(fs.DecimalSeparator);
    } else if (c == u'.' || c == u',') {
      // a second point or a grouping mark prints nothing
    } else if (c == u'0' || c == u'#') {
      if (afterPoint) {
        if (fracIndex < static_cast<int>(frac.size()))
          out.push_back(static_cast<char16_t>(frac[static_cast<size_t>(fracIndex)]));
        ++fracIndex;
      } else {
        if (intIndex == 0)
          for (int k = 0; k < offset; ++k) emitIntDigit(k);
        int idx = intIndex + offset;
        if (idx >= 0) emitIntDigit(idx);
        ++intIndex;
      }
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

bool TryStrToInt(u16v s, int32_t& value) {
  bool neg = false;
  uint64_t mag = 0;
  if (!ParseInteger(s, neg, mag, 2147483648ULL)) return false;
  if (!neg && mag > 2147483647ULL) return false;
  value = neg ? static_cast<int32_t>(-static_cast<int64_t>(mag)) : static_cast<int32_t>(mag);
  return true;
}

int32_t StrToIntDef(u16v s, int32_t def) {
  int32_t v = 0;
  return TryStrToInt(s, v) ? v : def;
}

bool TryStrToInt64(u16v s, int64_t& value) {
  bool neg = false;
  uint64_t mag = 0;
  const uint64_t minMag = 9223372036854775808ULL;
  if (!ParseInteger(s, neg, mag, minMag)) return false;
  if (!neg && mag > minMag - 1) return false;
  if (neg)
    value = mag == minMag ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(mag);
  else
    value = static_cast<int64_t>(mag);
  return true;
}

bool TryStrToFloat(u16v s, double& value, const TFormatSettings& settings) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlankUnit(s[b])) ++b;
  while (e > b && IsBlankUnit(s[e - 1])) --e;
  // Check the grammar here and hand from_chars an ASCII text with '.' as the point: the
  // result then depends on the settings alone, never on the C library's locale.
  std::string t;
  t.reserve(e - b);
  size_t i = b;
  bool negative = false;
  if (i < e && (s[i] == u'+' || s[i] == u'-')) {
    negative = s[i] == u'-';
    ++i;
  }
  int mantDigits = 0;
  int intSignificant = 0;  // integer digits after leading zeros
  int fracZeros = 0;       // zeros after the point before the first significant digit
  bool seenNonZero = false, seenPoint = false;
  for (; i < e; ++i) {
    char16_t c = s[i];
    if (IsDigit(c)) {
      ++mantDigits;
      if (c != u'0') seenNonZero = true;
      if (!seenPoint && seenNonZero) ++intSignificant;
      if (seenPoint && !seenNonZero) ++fracZeros;
      t.push_back(static_cast<char>(c));
    } else if (c == settings.DecimalSeparator && !seenPoint) {
      seenPoint = true;
      t.push_back('.');
    } else {
      break;
    }
  }
  if (mantDigits == 0) return false;
  long exp = 0;
  if (i < e && (s[i] == u'e' || s[i] == u'E')) {
    t.push_back('e');
    ++i;
    bool expNeg = false;
    if (i < e && (s[i] == u'+' || s[i] == u'-')) {
      expNeg = s[i] == u'-';
      t.push_back(static_cast<char>(s[i]));
      ++i;
    }
    int expDigits = 0;
    for (; i < e && IsDigit(s[i]); ++i) {
      ++expDigits;
      t.push_back(static_cast<char>(s[i]));
      if (exp < 100000) exp = exp * 10 + (s[i] - u'0');
    }
    if (expDigits == 0) return false;
    if (expNeg) exp = -exp;
  }
  if (i != e) return false;
  double v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  if (r.ptr != t.data() + t.size()) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // Too small for a double reads as zero; too large is not a finite value.
    const long magnitude = (intSignificant > 0 ? intSignificant : -fracZeros) + exp;
    if (seenNonZero && magnitude > 0) return false;
    v = 0;
  } else if (r.ec != std::errc()) {
    return false;
  }
  if (!std::isfinite(v)) return false;
  value = negative ? -v : v;
  return true;
}

u16 FormatFloat(u16v picture, double value, const TFormatSettings& settings) {
  if (!std::isfinite(value)) return NonFinite(value);
  const TSections sections = Sections(picture);
  const u16v* secs = sections.Part;
  if (secs[0].empty()) return FloatToStr(value, settings);
  const bool negative = value < 0;
  size_t index = 0;
  if (negative && sections.Count > 1 && !secs[1].empty()) index = 1;
  if (value == 0 && sections.Count > 2 && !secs[2].empty()) index = 2;

  TDecimal d = ToDecimal(value);
  d.negative = false;
  TSectionInfo info = Analyse(secs[index]);
  TDecimal rounded = d;
  RoundDecimal(rounded, info.decimals);
  if (rounded.digits.empty() && index != 2) {
    // The value shows as zero: the zero section when there is one, else the positive
    // section, never a negative zero.
    index = (sections.Count > 2 && !secs[2].empty()) ? 2 : 0;
    info = Analyse(secs[index]);
  }
  const bool sign = negative && index == 0 && !rounded.digits.empty();
  return Render(secs[index], info, rounded, sign, settings);
}

u16 FloatToStr(double value, const TFormatSettings& settings) {
  if (!std::isfinite(value)) return NonFinite(value);
  TDecimal d = ToDecimal(value);
  if (d.digits.empty()) return u"0";
  u16 out;
  if (d.negative) out.push_back(u'-');
  const int n = static_cast<int>(d.digits.size());
  // Plain notation while the integer part has at most 15 digits and the value is not
  // below 0.00001, as the platform's general format does; exponent form otherwise.
  if (d.point <= 15 && d.point >= -4) {
    std::string ip, fp;
    SplitDecimal(d, std::max(0, n - d.point), ip, fp);
    out += ip.empty() ? u16(u"0") : Ascii(ip);
    if (!fp.empty()) {
      out.push_back(settings.DecimalSeparator);
      out += Ascii(fp);
    }
    return out;
  }
  out.push_back(static_cast<char16_t>(d.digits[0]));
  if (n > 1) {
    out.push_back(settings.DecimalSeparator);
    out += Ascii(std::string_view(d.digits).substr(1));
  }
  out += u"E";
  out += IntToStr(d.point - 1);
  return out;
}

double RoundHalfAway(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  TDecimal d = ToDecimal(value);
  RoundDecimal(d, decimals);
  if (d.digits.empty()) return 0.0;
  std::string t = "0." + d.digits + "e" + std::to_string(d.point);
  double v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc()) return value;
  return d.negative ? -v : v;
}

int HexDigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace moravex
