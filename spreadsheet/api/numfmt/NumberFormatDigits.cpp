#include "spreadsheet/api/numfmt/NumberFormatDigits.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "spreadsheet/api/numfmt/DisplayRounding.h"
#include "spreadsheet/api/numfmt/NumberFormatFractions.h"
#include "spreadsheet/api/numfmt/NumberFormatLocale.h"

namespace moravex::TVadNumberFormat {

namespace {

// The placeholders of the mantissa or of the exponent, in order of appearance.
struct TDigitGroup {
  std::vector<int32_t> Positions;  // index in the template of each placeholder
  int32_t DecimalIndex = -1;       // placeholders before the decimal point
  int32_t DecimalTextPos = -1;     // template index of the decimal point
  int32_t Count() const { return static_cast<int32_t>(Positions.size()); }
};

// The run as a template: placeholders as they stand, literals copied, the decimal point as
// the separator in force, commas dropped (their places noted), "%" and "E" kept.
struct TNumberTemplate {
  TNumberTemplate(u16v section, int32_t runStart) : Fraction(section, runStart) {}
  u16 Text;
  TDigitGroup Mantissa;
  TDigitGroup Exponent;
  std::vector<int32_t> Commas;
  int32_t ExpPos = -1;
  bool ExpMinusOnly = false;  // "E-": no "+" for positive exponents
  TFraction Fraction;         // where a fraction's parts stand in the section
  int32_t Percents = 0;
  TAdaptativeFormats Adaptive;

  int32_t Size() const { return static_cast<int32_t>(Text.size()); }
};

size_t CharUnits(u16v s, size_t i) {
  return IsHighSurrogate(s[i]) && i + 1 < s.size() && IsLowSurrogate(s[i + 1]) ? 2 : 1;
}

bool ScanFormat(u16v section, TSectionSettings& settings, size_t start, TNumberTemplate& t) {
  const size_t n = section.size();
  bool inExponent = false;
  size_t i = start;
  while (i < n) {
    int32_t p = static_cast<int32_t>(i);
    if (section[i] == u'[' && CheckRegionalSettings(section, settings, p, false, t.Text)) {
      i = static_cast<size_t>(p);
      continue;
    }
    TDigitGroup& g = inExponent ? t.Exponent : t.Mantissa;
    const char16_t c = section[i];
    switch (c) {
      case u'0':
      case u'#':
      case u'?':
        // Room for a usual run's placeholders at once, rather than growing one by one.
        if (g.Positions.empty()) g.Positions.reserve(8);
        g.Positions.push_back(t.Size());
        t.Text.push_back(c);
        if (t.Fraction.HasBar())
          t.Fraction.AddToDen(static_cast<int32_t>(i));
        else
          t.Fraction.AddToNum(static_cast<int32_t>(i));
        ++i;
        break;
      case u'.':
        if (g.DecimalIndex < 0) {
          g.DecimalIndex = g.Count();
          g.DecimalTextPos = t.Size();
        }
        t.Text.push_back(settings.Get().DecimalSeparator);
        ++i;
        break;
      case u',':
        t.Commas.push_back(t.Size());
        ++i;
        break;
      case u'_':  // a space as wide as the next character
        if (i + 1 < n) {
          t.Text.push_back(u' ');
          t.Adaptive.AddSeparator(section, static_cast<int32_t>(i + 1), t.Size() - 1);
          i += 1 + CharUnits(section, i + 1);
        } else {
          ++i;
        }
        break;
      case u'*':  // fill: only its place is kept, the text holds no fill character
        if (i + 1 < n) {
          t.Adaptive.FillPos = t.Size();
          i += 1 + CharUnits(section, i + 1);
        } else {
          ++i;
        }
        break;
      case u'\\':
        if (i + 1 < n) {
          const size_t u = CharUnits(section, i + 1);
          t.Text += section.substr(i + 1, u);
          i += 1 + u;
        } else {
          ++i;
        }
        break;
      case u'"': {
        const size_t close = section.find(u'"', i + 1);
        const size_t end = close == u16v::npos ? n : close;
        t.Text += section.substr(i + 1, end - i - 1);
        i = close == u16v::npos ? n : close + 1;
        break;
      }
      case u'E':
      case u'e':
        if (i + 1 < n) {
          // The character after the "E" is its sign, whatever it is.
          t.ExpMinusOnly = section[i + 1] == u'-';
          inExponent = true;
          t.ExpPos = t.Size();
          t.Text.push_back(c);
          i += 1 + CharUnits(section, i + 1);
        } else {
          ++i;
        }
        break;
      case u'%':
        ++t.Percents;
        t.Text.push_back(u'%');
        ++i;
        break;
      case u'/':
        t.Fraction.DoDiv(static_cast<int32_t>(i));
        t.Text.push_back(u'/');
        ++i;
        break;
      default:
        if (c >= u'1' && c <= u'9' && t.Fraction.AwaitsDenominator()) {
          // A fixed denominator; outside a fraction its digits are text like any other.
          int32_t end = static_cast<int32_t>(i);
          t.Fraction.ParseFixedDen(end);
          t.Text += section.substr(i, static_cast<size_t>(end) - i);
          i = static_cast<size_t>(end);
          break;
        }
        t.Text.push_back(c);
        ++i;
        break;
    }
  }
  for (TDigitGroup* g : {&t.Mantissa, &t.Exponent})
    if (g->DecimalIndex < 0) g->DecimalIndex = g->Count();
  if (t.Mantissa.DecimalTextPos < 0) t.Mantissa.DecimalTextPos = t.ExpPos < 0 ? t.Size() : t.ExpPos - 1;
  if (t.Mantissa.DecimalTextPos < 0) t.Mantissa.DecimalTextPos = 0;
  return t.Mantissa.Count() > 0 || t.Exponent.Count() > 0;
}

// Commas after the last mantissa placeholder scale by 1000 each; one before it groups.
bool GetThousands(const TNumberTemplate& t, double& m) {
  const int32_t last = t.Mantissa.Count() > 0 ? t.Mantissa.Positions.back() : -1;
  for (auto it = t.Commas.rbegin(); it != t.Commas.rend(); ++it) {
    if (*it <= last) return true;
    m /= 1000;
  }
  return false;
}

bool IsGroupSeparator(int32_t place) { return place > 0 && place % 3 == 0; }

void Insert(TNumberTemplate& t, int32_t at, u16v text) {
  t.Text.insert(static_cast<size_t>(at), text);
  t.Adaptive.InsertedPosition(at, static_cast<int32_t>(text.size()));
}

void AddThousands(const TFormatSettings& settings, TNumberTemplate& t, int32_t at) {
  if (settings.ThousandSeparator == 0) return;
  const char16_t sep[1] = {settings.ThousandSeparator};
  Insert(t, at, u16v(sep, 1));
}

// Writes the digits of r into the placeholders of g, right to left so that every change of
// length happens right of the placeholders still to do. In a fraction's denominator a "?"
// with no digit moves its space to the end, so that the digits start on the left.
void ReplaceDigits(const TFormatSettings& settings, TNumberTemplate& t, const TDigitGroup& g, bool grouping,
                   const TRoundedNumber& r, bool forceAll, bool denominator = false) {
  for (int32_t i = g.Count() - 1; i >= 0; --i) {
    const int32_t p = g.Positions[static_cast<size_t>(i)];
    const int32_t place = g.DecimalIndex - i - 1;
    const char16_t placeholder = t.Text[static_cast<size_t>(p)];
    if (forceAll || r.IsSignificant(place) || placeholder == u'0') {
      t.Text[static_cast<size_t>(p)] = static_cast<char16_t>(r.DigitAt(place));
      if (grouping && IsGroupSeparator(place)) AddThousands(settings, t, p + 1);
    } else if (placeholder == u'#' || denominator) {
      t.Text.erase(static_cast<size_t>(p), 1);
      t.Adaptive.RemovedPosition(p, 1);
      if (placeholder == u'?') {
        t.Text.push_back(u' ');
        t.Adaptive.AddSeparator(u"0", t.Size() - 1);
      }
    } else {  // "?": a space as wide as a digit
      t.Text[static_cast<size_t>(p)] = u' ';
      t.Adaptive.AddSeparator(u"0", p);
    }
  }
}

// The integer digits that have no placeholder of their own, in front of the first one.
void AddCharactersAtLeft(const TFormatSettings& settings, TNumberTemplate& t, const TDigitGroup& g,
                         int32_t textPos, bool grouping, const TRoundedNumber& r) {
  int32_t at = textPos;
  if (g.Count() > 0 && g.Positions.front() < at) at = g.Positions.front();
  if (at < 0) at = 0;
  for (int32_t place = g.DecimalIndex; place < static_cast<int32_t>(r.Int.size()); ++place) {
    char16_t digit[2] = {static_cast<char16_t>(r.DigitAt(place)), settings.ThousandSeparator};
    const bool sep = grouping && IsGroupSeparator(place) && settings.ThousandSeparator != 0;
    Insert(t, at, u16v(digit, sep ? 2 : 1));
  }
}

TRoundedNumber ExponentDigits(int32_t e) {
  char buf[12];
  const auto res = std::to_chars(buf, buf + sizeof buf, e < 0 ? -static_cast<int64_t>(e) : e);
  TRoundedNumber r;
  r.Int.assign(buf, res.ptr);  // "0" stays: a zero exponent shows its digit
  return r;
}

int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Scientific notation: the exponent is a multiple of the integer placeholders (engineering
// notation for "##0.0E+0"), fixed before rounding and raised once when rounding carries
// the mantissa to 10^IntDigits, so 9.996 with "0.00E+00" shows "1.00E+01".
void RenderScientific(const TFormatSettings& settings, TNumberTemplate& t, double v, bool grouping, bool& noNumber) {
  const double m = std::fabs(v);
  const TDigitGroup& mant = t.Mantissa;
  const int32_t intDigits = mant.DecimalIndex > 1 ? mant.DecimalIndex : 1;
  const int32_t decimals = mant.Count() - mant.DecimalIndex;
  int32_t e = m > 0 ? intDigits * FloorDiv(DisplayExponent(m), intDigits) : 0;
  TRoundedNumber r = RoundForDisplay(m, e, decimals);
  if (r.Int.size() > static_cast<size_t>(intDigits)) {
    e += intDigits;
    r = RoundForDisplay(m, e, decimals);
  }
  const TRoundedNumber exp = ExponentDigits(e);
  ReplaceDigits(settings, t, t.Exponent, false, exp, false);
  // An exponent with more digits than placeholders keeps all of them ("0E+0" shows 1E+123).
  if (t.Exponent.Count() > 0)
    AddCharactersAtLeft(settings, t, t.Exponent, t.Exponent.Positions.front(), false, exp);
  if (e < 0)
    Insert(t, t.ExpPos + 1, u"-");
  else if (!t.ExpMinusOnly)
    Insert(t, t.ExpPos + 1, u"+");
  ReplaceDigits(settings, t, mant, grouping, r, v == 0);
  AddCharactersAtLeft(settings, t, mant, mant.DecimalTextPos, grouping, r);
  if (!r.IsZero()) noNumber = false;
}

void RenderFixed(const TFormatSettings& settings, TNumberTemplate& t, double m, bool grouping, bool denominator,
                 bool& noNumber) {
  const TDigitGroup& mant = t.Mantissa;
  const TRoundedNumber r = RoundForDisplay(m, 0, mant.Count() - mant.DecimalIndex);
  ReplaceDigits(settings, t, mant, grouping, r, false, denominator);
  AddCharactersAtLeft(settings, t, mant, mant.DecimalTextPos, grouping, r);
  if (!r.IsZero()) noNumber = false;
}

// A fraction's tail may hold another fraction, whose tail may hold another: past this many
// levels a bar is plain text, so that a format of many bars renders in bounded depth.
constexpr int32_t kMaxFractionDepth = 4;

TNumberRun RenderRun(u16v section, double v, TSectionSettings& sectionSettings, int32_t& position, u16& result,
                     TAdaptativeFormats& adaptive, int32_t& percentCount, bool& noNumber, bool denominator,
                     int32_t depth);

// The parts of a fraction, each a run of its own over its sub-format, rendered with the
// settings of the fraction's run into the same result.
class TPartRenderer final : public TFractionPartRenderer {
 public:
  TPartRenderer(const TSectionSettings& settings, u16& result, TAdaptativeFormats& adaptive, bool& noNumber,
                int32_t depth)
      : FSettings(settings), FResult(result), FAdaptive(adaptive), FNoNumber(noNumber), FDepth(depth) {}

  void Render(u16v subFormat, double value, bool denominator) override {
    TSectionSettings settings = FSettings;  // a part's locale block holds for that part
    int32_t position = 0;
    int32_t percents = 0;  // the run counted its "%" once already
    RenderRun(subFormat, value, settings, position, FResult, FAdaptive, percents, FNoNumber, denominator,
              FDepth + 1);
  }

 private:
  const TSectionSettings& FSettings;
  u16& FResult;
  TAdaptativeFormats& FAdaptive;
  bool& FNoNumber;
  int32_t FDepth;
};

TNumberRun RenderRun(u16v section, double v, TSectionSettings& sectionSettings, int32_t& position, u16& result,
                     TAdaptativeFormats& adaptive, int32_t& percentCount, bool& noNumber, bool denominator,
                     int32_t depth) {
  if (position < 0 || static_cast<size_t>(position) >= section.size()) return TNumberRun::None;
  // A locale block of the run counts only when the run is a number: a copy to try it on.
  TSectionSettings runSettings = sectionSettings;
  TNumberTemplate t(section, position);
  if (!ScanFormat(section, runSettings, static_cast<size_t>(position), t)) {
    noNumber = true;
    return TNumberRun::None;
  }
  sectionSettings = std::move(runSettings);
  const TFormatSettings& settings = sectionSettings.Get();
  const int32_t end = static_cast<int32_t>(section.size());
  position = end;
  percentCount += t.Percents;
  double m = std::fabs(v);
  for (int32_t i = 0; i < t.Percents; ++i) m *= 100;
  const bool grouping = GetThousands(t, m);
  if (t.ExpPos >= 0) m = std::fabs(v);  // scientific notation shows |v| unscaled
  if (!std::isfinite(m)) {
    result = u"#NUM!";
    adaptive.Clear();
    noNumber = false;  // minus infinity still shows its sign
    return TNumberRun::Rendered;
  }
  // Scientific notation shows |v| itself, so a "%" would print beside a number it did not
  // scale: 0.5 would read "5.00E-01%", a hundredth of the amount.
  if (t.ExpPos >= 0 && t.Percents > 0) return TNumberRun::General;
  if (t.Fraction.IsFraction() && depth < kMaxFractionDepth) {
    if (t.Fraction.FixedDenTooLong()) return TNumberRun::General;
    t.Fraction.Calc(m);
    TPartRenderer parts(sectionSettings, result, adaptive, noNumber, depth);
    CheckFraction(t.Fraction, result, adaptive, noNumber, parts);
    return TNumberRun::Rendered;
  }
  if (t.ExpPos >= 0)
    RenderScientific(settings, t, v, grouping, noNumber);
  else
    RenderFixed(settings, t, m, grouping, denominator, noNumber);
  adaptive.Mix(t.Adaptive, static_cast<int32_t>(result.size()));
  result += t.Text;
  return TNumberRun::Rendered;
}

}  // namespace

TNumberRun CheckNumber(u16v section, double v, TSectionSettings& sectionSettings, int32_t& position, u16& result,
                       TAdaptativeFormats& adaptive, int32_t& percentCount, bool& noNumber) {
  return RenderRun(section, v, sectionSettings, position, result, adaptive, percentCount, noNumber, false, 0);
}

}  // namespace moravex::TVadNumberFormat
