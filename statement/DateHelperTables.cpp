#include "statement/DateHelperTables.h"

#include <bit>
#include <stdexcept>
#include <utility>
#include <vector>

namespace moravex::date_recogniser {

namespace {

constexpr size_t npos = u16::npos;

struct TMonthWord {
  u16v from;
  u16v to;
};

// Foreign month names, and the forms they take when a file is read through the wrong code
// page, in the order they are replaced. Longer names come before the short forms that
// would otherwise eat their beginnings.
const TMonthWord kMonthWords[] = {
    // Afrikaans
    {u"Januarie", u"January"}, {u"Februarie", u"February"}, {u"Maart", u"March"},
    {u"Mei", u"May"}, {u"Junie", u"June"}, {u"Julie", u"July"}, {u"Augustus", u"August"},
    {u"Desember", u"December"},
    // Portuguese
    {u"janeiro", u"January"}, {u"fevereiro", u"February"}, {u"mar\u00E7o", u"March"},
    {u"abril", u"April"}, {u"maio", u"May"}, {u"junho", u"June"}, {u"julho", u"July"},
    {u"agosto", u"August"}, {u"setembro", u"September"}, {u"outubro", u"October"},
    {u"novembro", u"November"}, {u"dezembro", u"December"},
    // Spanish
    {u"enero", u"January"}, {u"febrero", u"February"}, {u"marzo", u"March"},
    {u"abril", u"April"}, {u"mayo", u"May"}, {u"junio", u"June"}, {u"julio", u"July"},
    {u"agosto", u"August"}, {u"septiembre", u"September"}, {u"octubre", u"October"},
    {u"noviembre", u"November"}, {u"diciembre", u"December"},
    // French
    {u"janvier", u"January"}, {u"f\u00E9vrier", u"February"}, {u"mars", u"March"},
    {u"avril", u"April"}, {u"mai", u"May"}, {u"juin", u"June"}, {u"juillet", u"July"},
    {u"ao\u00FBt", u"August"}, {u"septembre", u"September"}, {u"octobre", u"October"},
    {u"novembre", u"November"}, {u"d\u00E9cembre", u"December"},
    // Short and mis-encoded forms
    {u"f\u017Dvr", u"Feb"}, {u"f\u00E9v", u"Feb"}, {u"fev", u"Feb"}, {u"avr", u"Apr"},
    {u"ao\u00FB", u"Aug"}, {u"ao\u017Et", u"Aug"}, {u"aou", u"Aug"}, {u"ago", u"Aug"},
    {u"d\u00E9c", u"Dec"}, {u"d\u017Dc", u"Dec"}, {u"dic", u"Dec"}, {u"juin", u"Jun"},
    {u"juil", u"Jul"}, {u"abr", u"apr"}, {u"marzo", u"mar"},
};

// German names come last: "Januar" and "Februar" are prefixes of the English names.
const TMonthWord kGermanMonthWords[] = {
    {u"M\u00E4rz", u"March"}, {u"MYE", u"May"},       {u"Juni", u"June"},
    {u"Juli", u"July"},       {u"Oktober", u"October"}, {u"Dezember", u"December"},
};

// The month words in the order MonthToEnglish applies them, with their upper-cased forms,
// made once. "Januar" and "Februar" apply only where the text lacks the English name.
struct TMonthWordUpper {
  u16 from;  // upper-cased
  u16v to;
  u16 toUpper;
  uint32_t toLetters;
  u16v unless;  // upper-cased English name whose presence skips the word, or empty
};

struct TMonthTable {
  // A set of words by their index in the table.
  struct TSet {
    uint64_t bits[2] = {0, 0};
    void Add(size_t i) { bits[i >> 6] |= uint64_t{1} << (i & 63); }
  };

  std::vector<TMonthWordUpper> words;
  TSet all;
  // needing[L]: the words whose upper-cased form holds the letter 'A' + L. A text lacking
  // a letter rules out every word that needs it, so the words worth searching for are
  // found with a few bit operations instead of a test per word.
  TSet needing[26];

  TMonthTable() {
    auto add = [this](u16v from, u16v to, u16v unless) {
      TMonthWordUpper w{UpperCase(from), to, UpperCase(to), 0, unless};
      w.toLetters = LetterMask(w.toUpper);
      const size_t i = words.size();
      all.Add(i);
      const uint32_t need = LetterMask(w.from);
      for (int l = 0; l < 26; ++l)
        if (need >> l & 1) needing[l].Add(i);
      words.push_back(std::move(w));
    };
    for (const TMonthWord& w : kMonthWords) add(w.from, w.to, u"");
    add(u"Januar", u"January", u"JANUARY");
    add(u"Februar", u"February", u"FEBRUARY");
    for (const TMonthWord& w : kGermanMonthWords) add(w.from, w.to, u"");
    if (words.size() > 128) throw std::logic_error("month table outgrew its word sets");
  }

  // The words whose letters are all among `have`, from index `from` on.
  TSet Possible(uint32_t have, size_t from) const {
    TSet r = all;
    for (int l = 0; l < 26; ++l) {
      if (have >> l & 1) continue;
      r.bits[0] &= ~needing[l].bits[0];
      r.bits[1] &= ~needing[l].bits[1];
    }
    for (size_t k = 0; k < 2; ++k) {
      const size_t lo = k * 64;
      if (from >= lo + 64)
        r.bits[k] = 0;
      else if (from > lo)
        r.bits[k] &= ~uint64_t{0} << (from - lo);
    }
    return r;
  }
};

const TMonthTable& MonthTable() {
  static const TMonthTable table;
  return table;
}

}  // namespace

// MonthToEnglish on r in place. Each word replaces its first case-insensitive occurrence.
// ru is r upper-cased and stays so: a replacement goes into both at the same place (case
// mapping keeps lengths, and a replacement, never empty and ASCII, cannot join or part a
// surrogate pair).
void MonthToEnglishIn(u16& r) {
  // Every month word holds a letter A-Z once upper-cased, and upper-casing only makes
  // A-Z out of a-z, U+0131 and U+017F: a text with none of them holds no month word.
  bool candidate = false;
  for (char16_t c : r) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c >= 0x80) {
      candidate = true;
      break;
    }
  }
  if (!candidate) return;
  thread_local u16 ru;
  ru.assign(r);
  UpperCaseIn(ru);
  uint32_t have = LetterMask(ru);
  if (have == 0) return;
  const TMonthTable& table = MonthTable();
  TLetterPairs pairs;
  // The words are taken in table order; a replacement may bring letters that make later
  // words possible, so the set is worked out again after one.
  TMonthTable::TSet possible = table.Possible(have, 0);
  for (size_t k = 0; k < 2; ++k) {
    while (possible.bits[k] != 0) {
      const size_t i = k * 64 + static_cast<size_t>(std::countr_zero(possible.bits[k]));
      possible.bits[k] &= possible.bits[k] - 1;
      const TMonthWordUpper& w = table.words[i];
      if (!pairs.May(ru, w.from)) continue;
      if (!w.unless.empty() && ru.find(w.unless) != npos) continue;
      const size_t p = ru.find(w.from);
      if (p == npos) continue;
      r.replace(p, w.from.size(), w.to);
      ru.replace(p, w.from.size(), w.toUpper);
      pairs.Invalidate();
      if ((have | w.toLetters) != have) {
        have |= w.toLetters;
        possible = table.Possible(have, i + 1);
      }
    }
  }
}

}  // namespace moravex::date_recogniser
