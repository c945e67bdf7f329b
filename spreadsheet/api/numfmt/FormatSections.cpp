#include "spreadsheet/api/numfmt/FormatSections.h"

#include "spreadsheet/core/ValueConversions.h"

namespace moravex {

namespace {

// Whether a section shows a text: an "@" that stands for the text itself. An "@" inside
// quotes or a bracket block, or the operand of "\", "_" or "*", is a literal character of a
// number section ('0;"@ "0' shows -100 as "@ 100").
bool HoldsTextPlaceholder(u16v section) {
  const size_t n = section.size();
  size_t i = 0;
  while (i < n) {
    const char16_t c = section[i];
    if (c == u'@') return true;
    if (c == u'"') {
      const size_t close = section.find(u'"', i + 1);
      i = close == u16v::npos ? n : close + 1;
    } else if (c == u'[') {
      const size_t close = section.find(u']', i + 1);
      i = close == u16v::npos ? n : close + 1;
    } else {
      i += c == u'\\' || c == u'_' || c == u'*' ? 2 : 1;
    }
  }
  return false;
}

}  // namespace

TFormatSections::TFormatSections(u16v format) : Format(format) {
  if (!Format.empty()) ParseSections();
}

void TFormatSections::ParseSections() {
  const u16v f = Format;
  const size_t n = f.size();
  size_t start = 0;
  size_t i = 0;
  bool inQuote = false;
  while (i < n) {
    const char16_t c = f[i];
    if (inQuote) {
      if (c == u'"') inQuote = false;
      ++i;
    } else if (c == u'"') {
      inQuote = true;
      ++i;
    } else if (c == u'*' || c == u'_' || c == u'\\') {
      i += 2;  // the next character is the operand, never a separator
    } else if (c == u'[') {
      bool isTrue = false;
      if (EvalCondition(f, static_cast<int32_t>(i + 1), 0, isTrue))
        Sections[static_cast<size_t>(SectionCount)].ConditionPos = static_cast<int32_t>(i + 1);
      const size_t close = f.find(u']', i + 1);
      i = close == u16v::npos ? n : close + 1;
    } else if (c == u';') {
      Sections[static_cast<size_t>(SectionCount)].SectionText = u16(f.substr(start, i - start));
      ++SectionCount;
      start = ++i;
      if (SectionCount == 4) break;  // a fifth section and beyond are ignored
    } else {
      ++i;
    }
  }
  if (SectionCount < 4) {
    Sections[static_cast<size_t>(SectionCount)].SectionText = start < n ? u16(f.substr(start)) : u16();
    ++SectionCount;
  }
  MakeAtSectionLast();
}

void TFormatSections::MakeAtSectionLast() {
  const int32_t numeric = SectionCount < 3 ? SectionCount : 3;
  for (int32_t k = 0; k < numeric; ++k) {
    const size_t sk = static_cast<size_t>(k);
    if (HoldsTextPlaceholder(Sections[sk].SectionText)) {
      // The first section that shows text becomes the text section; it and the numeric
      // positions after it no longer show numbers.
      Sections[3] = Sections[sk];
      for (size_t j = sk; j < 3; ++j) {
        Sections[j] = TFormatSection{};
        SectionPresent[j] = false;
      }
      SectionPresent[3] = true;
      SectionCount = 4;
      return;
    }
    SectionPresent[sk] = true;
  }
  SectionPresent[3] = false;
}

bool TFormatSections::EvalCondition(u16v format, int32_t p, double v, bool& isTrue) {
  isTrue = false;
  if (p < 0 || format.size() <= static_cast<size_t>(p) + 2) return false;
  const u16v rest = format.substr(static_cast<size_t>(p));
  // Two-character operators before their one-character prefixes.
  static constexpr u16v kOperators[] = {u"<=", u"<>", u"<", u"=", u">=", u">"};
  size_t op = 0;
  while (op < std::size(kOperators) && !StartsWith(rest, kOperators[op])) ++op;
  if (op == std::size(kOperators)) return false;
  const size_t numStart = kOperators[op].size();
  const size_t close = rest.find(u']', numStart);
  if (close == u16v::npos) return false;
  double n = 0;
  if (!ConvertToNumber(rest.substr(numStart, close - numStart), false, n)) return false;
  switch (op) {
    case 0: isTrue = v <= n; break;
    case 1: isTrue = v != n; break;
    case 2: isTrue = v < n; break;
    case 3: isTrue = v == n; break;
    case 4: isTrue = v >= n; break;
    default: isTrue = v > n; break;
  }
  return true;
}

bool TFormatSections::ConditionHolds(int32_t index, double v) const {
  bool isTrue = false;
  return EvalCondition(Format, Sections[static_cast<size_t>(index)].ConditionPos, v, isTrue) && isTrue;
}

TChosenSection TFormatSections::GetSection(double v) const {
  TChosenSection r;
  // The second section writes the sign of its numbers itself, however it was chosen
  // ("[>100]0;0" shows -3 as "3", "[>100]0;[<-100]0" shows -150 as "150"); any other
  // section shows the number as it is, sign included ("[<=-5]0;0" shows -10 as "-10").
  int32_t chosen = -1;
  for (int32_t k = 0; k < 4 && chosen < 0; ++k)
    if (HasCondition(k) && ConditionHolds(k, v)) chosen = k;
  if (chosen < 0) {
    if (!HasCondition(0) && (v > 0 || SectionCount <= 1 || (v == 0 && SectionCount <= 2))) {
      chosen = 0;
    } else if (!HasCondition(1) && (v < 0 || SectionCount <= 2) && SectionPresent[1]) {
      chosen = 1;
    } else {
      chosen = HasCondition(2) ? 3 : 2;
      if (!SectionPresent[static_cast<size_t>(chosen)]) {
        // No section of the format is meant for this value. When the first one is ruled
        // out by its condition the value shows as General ("[>100]0;[<-100]0": 5 is "5"),
        // as under a missing section; else the first section serves it ("0.00;@": -1 is
        // "-1.00").
        if (HasCondition(0)) {
          r.Found = true;
          r.UseGeneral = true;
          return r;
        }
        chosen = 0;
      }
      if (HasCondition(chosen)) return r;  // its condition was false: no section applies
    }
  }
  if (chosen >= SectionCount) return r;
  r.Found = true;
  r.OmitMinus = chosen == 1;
  if (!SectionPresent[static_cast<size_t>(chosen)]) {
    r.UseGeneral = true;
    return r;
  }
  r.Text = Sections[static_cast<size_t>(chosen)].SectionText;
  r.Index = chosen;
  return r;
}

bool TFormatSections::ConvertRichToString() const {
  if (SectionCount == 4) return Sections[3].SectionText != u"@";
  if (SectionCount == 1) {
    const u16& s = Sections[0].SectionText;
    return !s.empty() && s != u"@" && HoldsTextPlaceholder(s);
  }
  return false;
}

}  // namespace moravex
