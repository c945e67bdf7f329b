// TDateHelper's settings (orders, separators, current year, dot flag) and the set-up of the
// state that holds them. The set-up goes through these members, so it lives beside them;
// the recognition rules in DateHelper.cpp only read and update the state.
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "statement/DateHelper.h"
#include "statement/DateHelperState.h"

namespace moravex {

using date_recogniser::TDateState;

int TDateHelper::DefaultYear = 0;

namespace {

TDateState& State() {
  static TDateState state;
  return state;
}

// Start-up initialisation. On the first use a DefaultYear that a caller already wrote is
// kept; Reset() always takes it from the clock.
void Initialise(bool reset) {
  TDateState& st = State();
  st.initialized = true;
  ++st.generation;
  st.formatsBuilt = false;
  st.formats.Clear();
  st.separatorsBuilt = false;
  st.separators.Clear();
  st.dotFlag = true;
  st.preferred.clear();
  st.confirmed.clear();
  st.currentYear = YearOf(Today());
  if (reset || TDateHelper::DefaultYear == 0) TDateHelper::DefaultYear = st.currentYear;
  const u16& shortDate = FormatSettings().ShortDateFormat;
  // A year-first locale starts with month-day-year: the year-first order is only ever
  // learnt from the data, where an eight-digit or four-digit leading year proves it.
  if (!shortDate.empty() && (shortDate[0] == u'Y' || shortDate[0] == u'y'))
    TDateHelper::SetPreferredDateFormat(u"M/D/Y");
  else
    TDateHelper::SetPreferredDateFormat(shortDate);
}

}  // namespace

TDateState& TDateHelper::Ready() {
  TDateState& st = State();
  if (!st.initialized) Initialise(false);
  return st;
}

// ---------------------------------------------------------------------------------------
// Orders and separators

const TStringList& TDateHelper::GetDefaultDateFormats() {
  TDateState& st = State();
  if (!st.formatsBuilt) {
    st.formats.SetCommaText(u"m/d/y,d/m/y,y/m/d");
    st.formatsBuilt = true;
  }
  return st.formats;
}

const TStringList& TDateHelper::GetDateSeparators() {
  TDateState& st = Ready();
  if (!st.separatorsBuilt) {
    st.separators.Clear();
    auto add = [&st](char16_t c) {
      if (c == 0) return;
      const u16 sep(1, c);
      for (const u16& have : st.separators)
        if (have == sep) return;
      st.separators.Add(sep);
    };
    add(FormatSettings().DateSeparator);
    add(u'/');
    add(u'-');
    if (st.dotFlag) add(u'.');
    add(u'\'');
    st.digitSeparator = false;
    for (const u16& sep : st.separators)
      for (char16_t c : sep) st.digitSeparator |= c >= u'0' && c <= u'9';
    st.separatorsBuilt = true;
  }
  return st.separators;
}

// Kept with the list of separators, and built with it: it speaks of the separators in use.
bool date_recogniser::NoDigitSeparator() {
  const TDateState& st = TDateHelper::Ready();
  if (!st.separatorsBuilt) TDateHelper::GetDateSeparators();
  return !st.digitSeparator;
}

u16 TDateHelper::GetDateFormatByIndex(int i, const TStringList* list) {
  const TStringList& l = list ? *list : GetDefaultDateFormats();
  if (i < 0) i = 0;
  if (i >= l.Count()) return u16();
  return l[i];
}

int TDateHelper::GetDateFormatIndex(u16v aShortDateFormat) {
  TDateState& st = Ready();
  u16v f = aShortDateFormat;
  if (f.empty()) f = TrimView(st.preferred);
  if (f.empty()) return -1;
  const char16_t first = f[0] >= u'A' && f[0] <= u'Z' ? static_cast<char16_t>(f[0] + 32) : f[0];
  const TStringList& formats = GetDefaultDateFormats();
  for (int i = 0; i < formats.Count(); ++i) {
    if (!formats[i].empty() && formats[i][0] == first) return i;
  }
  return -1;
}

u16 TDateHelper::GetCurrentDateFormat() {
  return GetDateFormatByIndex(GetDateFormatIndex(u""), &GetDefaultDateFormats());
}

u16 TDateHelper::NormalizeDateFormat(u16v s) {
  u16 r;
  for (char16_t c : s) {
    if (c == u'"') continue;
    if (c == u'D' || c == u'd' || c == u'M' || c == u'm' || c == u'Y' || c == u'y') {
      r += c;
    } else {
      r += u'"';
      r += c;
      r += u'"';
    }
  }
  return r;
}

// ---------------------------------------------------------------------------------------
// State

u16 TDateHelper::PreferredDateFormat() { return Ready().preferred; }
u16v TDateHelper::PreferredDateFormatView() { return Ready().preferred; }
u16 TDateHelper::ConfirmedDateFormat() { return Ready().confirmed; }
int TDateHelper::CurrentYear() { return Ready().currentYear; }
bool TDateHelper::IsDotConsideredAsSeparator() { return Ready().dotFlag; }

void TDateHelper::SetPreferredDateFormat(u16v s) {
  TDateState& st = Ready();
  st.preferred = GetDateFormatByIndex(GetDateFormatIndex(s));
  st.confirmed = st.preferred;
}

void TDateHelper::SetConfirmedDateFormat(u16v s) {
  TDateState& st = Ready();
  if (st.confirmed != s) st.confirmed = u16(s);
}

void TDateHelper::SetConfirmedAsPreferredDateFormat() {
  TDateState& st = Ready();
  st.preferred = st.confirmed;
}

bool TDateHelper::RescanNeeded() {
  TDateState& st = Ready();
  return GetDateFormatIndex(st.preferred) != GetDateFormatIndex(st.confirmed);
}

void TDateHelper::ConsiderDotAsSeparator(bool value) {
  TDateState& st = Ready();
  ++st.generation;
  st.dotFlag = value;
  st.separatorsBuilt = false;
  st.separators.Clear();
}

void TDateHelper::InitCurrentYear() {
  TDateState& st = Ready();
  ++st.generation;
  st.currentYear = YearOf(Today());
}

void TDateHelper::SetCurrentYear(int y) {
  TDateState& st = Ready();
  ++st.generation;
  st.currentYear = y;
}

void TDateHelper::Reset() { Initialise(true); }

}  // namespace moravex
