// The word tables of the date recogniser (weekdays, time zones, ordinal endings, month names
// in several languages), the letter sets that let it skip most of them for a given text, and
// the translation of month names into English. Internal to the recogniser (DateHelper*.cpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "platform/TextUtils.h"

namespace moravex::date_recogniser {

// '0'..'9'. Inline: the recogniser asks it about every unit of every field.
constexpr bool IsDigitUnit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Month name beginnings that tell a date from the words before it in free text.
inline constexpr char16_t kMonthStarts[] = u"JAN,FEB,MAR,APR,MAY,JUN,JUL,AUG,SEP,OCT,NOV,DEC,DIC";

// The letters A-Z present in a text, one bit each. A word can only occur in a text that
// holds all of its letters, which lets most texts skip most of the word tables unsearched.
constexpr uint32_t LetterMask(u16v s) {
  uint32_t m = 0;
  for (char16_t c : s)
    if (c >= u'A' && c <= u'Z') m |= 1u << (c - u'A');
  return m;
}

struct TWord {
  u16v text;
  uint32_t letters;
  constexpr TWord(const char16_t* t) : text(t), letters(LetterMask(t)) {}
};

inline bool MayHold(uint32_t have, const TWord& w) { return (w.letters & have) == w.letters; }

// Which pairs and runs of three letters A-Z stand next to each other in an upper-cased text.
// A word can only occur where its first two letters do, and where its first three are letters,
// where those three do: that rules out nearly every word of the tables for a long text such as
// a payee (the pairs alone let through the many words that share a pair with it). Built when
// first asked, and built again when the text's length has changed since or after Invalidate
// (a rewrite of the same length that writes letters; one that writes no letter can neither
// make nor break a run of letters).
class TLetterPairs {
 public:
  bool May(u16v t, u16v word) {
    if (word.size() < 2) return true;
    const unsigned a = word[0] - u'A', b = word[1] - u'A';
    if (a >= 26 || b >= 26) return true;
    if (!FBuilt || FSize != t.size()) Build(t);
    const unsigned k = a * 26 + b;
    if (!((FBits[k >> 6] >> (k & 63)) & 1)) return false;
    if (word.size() < 3) return true;
    const unsigned c = word[2] - u'A';
    if (c >= 26) return true;
    const unsigned h = TripleSlot(k * 26 + c);
    return (FTriples[h >> 6] >> (h & 63)) & 1;
  }
  void Invalidate() { FBuilt = false; }

 private:
  static unsigned TripleSlot(unsigned k) { return (k * 2654435761u) >> (32 - kTripleBits); }
  void Build(u16v t) {
    std::fill(std::begin(FBits), std::end(FBits), 0);
    std::fill(std::begin(FTriples), std::end(FTriples), 0);
    // Without branches: a pair that is not two letters sets a spare bit past the 676 used.
    unsigned before = kSpare;  // the pair ending at the unit before, or kSpare
    for (size_t i = 1; i < t.size(); ++i) {
      const unsigned a = t[i - 1] - u'A', b = t[i] - u'A';
      const unsigned k = ((a < 26) & (b < 26)) ? a * 26 + b : kSpare;
      FBits[k >> 6] |= uint64_t{1} << (k & 63);
      if (before != kSpare && k != kSpare) {
        const unsigned h = TripleSlot(before * 26 + b);
        FTriples[h >> 6] |= uint64_t{1} << (h & 63);
      }
      before = k;
    }
    FSize = t.size();
    FBuilt = true;
  }

  static constexpr unsigned kSpare = 26 * 26;
  static constexpr unsigned kTripleBits = 11;
  uint64_t FBits[(26 * 26 + 1 + 63) / 64];
  uint64_t FTriples[(1u << kTripleBits) / 64];
  size_t FSize = 0;
  bool FBuilt = false;
};

// The working copy is upper-cased at the start, and everything the recogniser writes into
// it before the month names are translated (blanks, slashes, "DEC") is too. Upper-casing is
// idempotent, so the case-insensitive searches of those steps are plain searches for the
// upper-cased words there.
inline constexpr TWord kWeekdays[7] = {u"MONDAY", u"TUESDAY",  u"WEDNESDAY", u"THURSDAY",
                                       u"FRIDAY", u"SATURDAY", u"SUNDAY"};
inline constexpr TWord kShortWeekdays[7] = {u"MON", u"TUE", u"WED", u"THU",
                                            u"FRI", u"SAT", u"SUN"};

inline constexpr TWord kTimeZones[] = {u"AST",  u"EST",  u"EDT",  u"CST", u"CDT", u"MST",
                                       u"MDT",  u"PST",  u"PDT",  u"AKST", u"AKDT", u"HST",
                                       u"HAST", u"HADT", u"SST",  u"SDT", u"CHST"};

inline constexpr TWord kOrdinalTh[] = {u"THURSDAY", u"THUR", u"THU", u"TH"};

// The other words dropped around the ordinals: "1st", "15 de enero", "2nd", "3rd".
inline constexpr TWord kSt = u"ST", kDe = u"DE ", kNd = u"ND", kRd = u"RD";

// Replaces the month names of r in place by their English ones ("15 de enero" holds
// "January" afterwards): each word of the table replaces its first occurrence, without
// regard to case, in table order. Texts without a letter are left as they are at once.
void MonthToEnglishIn(u16& r);

}  // namespace moravex::date_recogniser
