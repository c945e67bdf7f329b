#include "statement/ParserCommons.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/NumberText.h"
#include "platform/TextSearch.h"
#include "statement/DateHelper.h"
#include "statement/MatchHelper.h"
#include "statement/PayeeWords.h"

namespace moravex {

namespace {

// Literals as views whose length is known when compiled: a plain literal made a view is
// measured unit by unit at run time, and these are read for every unit of every payee.
using namespace std::string_view_literals;

u16 RemoveAllText(u16v s, u16v what) { return ReplaceAllText(s, what, u""); }

using namespace payee_words;

// Every word of the payee lists has an id: its place in them, one list after the other, so
// that a word listed twice is two words (the second removal can find what the first one's
// cuts made).
constexpr size_t kMemoWordsId = 0;
constexpr size_t kPhrasesId = kMemoWordsId + std::size(kMemoWords);
constexpr size_t kPayeeWordsId = kPhrasesId + std::size(kPayeePhrases);
constexpr size_t kLastWordsId = kPayeeWordsId + std::size(kPayeeWords);
constexpr size_t kPurchaseId = kLastWordsId;
constexpr size_t kWordCount = kLastWordsId + std::size(kLastWords);

// The index below keys words by their first units as ASCII.
constexpr bool AllAscii(std::initializer_list<std::span<const u16v>> lists) {
  for (auto list : lists)
    for (u16v w : list)
      if (w.empty() || !IsAsciiText(w)) return false;
  return true;
}
static_assert(AllAscii({kMemoWords, kPayeePhrases, kPayeeWords, kLastWords}));

// A set of word ids.
class TWordSet {
 public:
  void Clear() { FBits = {}; }
  void Add(size_t id) { FBits[id >> 6] |= uint64_t{1} << (id & 63); }
  void Add(const TWordSet& o) {
    for (size_t i = 0; i < kParts; ++i) FBits[i] |= o.FBits[i];
  }
  bool Has(size_t id) const { return (FBits[id >> 6] >> (id & 63)) & 1; }
  // The least id in [from, end) of the set, else end.
  size_t Next(size_t from, size_t end) const {
    for (size_t part = from >> 6; from < end; part = from >> 6) {
      const uint64_t left = FBits[part] & (~uint64_t{0} << (from & 63));
      if (left) return std::min(end, (part << 6) + static_cast<size_t>(std::countr_zero(left)));
      from = (part + 1) << 6;
    }
    return end;
  }

 private:
  static constexpr size_t kParts = (kWordCount + 63) / 64;
  std::array<uint64_t, kParts> FBits{};
};

// The upper-cased words by id, and which words begin with a given run of three units (or,
// for the words shorter than that, with a given unit). A word can only stand where its
// first units do: one look-up per place of a text, and a comparison of the first units of
// the few words of that run, tell every word the text may hold, and a rule whose words are
// all absent costs nothing more. The index reads a text in the byte form of TCaseText.
class TWordIndex {
 public:
  static const TWordIndex& Get() {
    static const TWordIndex index;
    return index;
  }
  // The word, upper-cased, a byte a unit (it is ASCII).
  std::string_view Word(size_t id) const { return FWords[id]; }
  // A word is taken to stand where its first units, up to this many, stand: a change of the
  // text can make one stand only where these cross the change.
  static constexpr size_t kPrefix = 8;
  // Adds to set the words that may begin at the places [from, to) of s.
  void Mark(std::string_view s, size_t from, size_t to, TWordSet& set) const {
    to = std::min(to, s.size());
    // Every place but the last has a next unit.
    const size_t paired = std::min(to, s.size() - (s.empty() ? 0 : 1));
    // Few pairs of bytes begin a word (a short word's first unit with any next unit counts
    // as one): the rest is looked at only for them.
    const auto* const bytes = reinterpret_cast<const uint8_t*>(s.data());
    const uint8_t* const ids = FPairIds;
    for (const uint8_t *at = bytes + from, *end = bytes + paired; at < end; ++at)
      if (const uint8_t pair = ids[PairAt(at)]) MarkPlace(s, static_cast<size_t>(at - bytes), pair, set);
    if (paired >= from && paired < to && FShortFirst[Byte(s, paired)]) MarkShort(Byte(s, paired), set);
  }

 private:
  // The pair id of the pairs that only a short word's first unit begins; the pairs that begin
  // a longer word have the ids after it, up to the most a byte holds.
  static constexpr uint8_t kShortOnly = 1;
  // The most words that begin with one run of three units.
  static constexpr size_t kMostPerRun = 24;
  struct TRunWords {
    uint8_t Count = 0;
    uint16_t Words[kMostPerRun] = {};
  };
  static uint8_t Byte(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }
  // The key of the pair of bytes a, b: the two as they stand in memory read as one unit on a
  // little-endian machine, so that a place is read once, not twice.
  static unsigned PairKey(uint8_t a, uint8_t b) { return unsigned{a} | (unsigned{b} << 8); }
  static unsigned PairAt(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
      uint16_t pair;
      std::memcpy(&pair, p, sizeof pair);
      return pair;
    } else {
      return PairKey(p[0], p[1]);
    }
  }
  // The words that begin at place i of s, which has a next unit, where the pair there has
  // the id pair. The run of three units is looked up by the pair's id and the third unit
  // straight away: a byte past ASCII begins no word, and no run that holds one does.
  void MarkPlace(std::string_view s, size_t i, uint8_t pair, TWordSet& set) const {
    const uint8_t a = Byte(s, i);
    if (FShortFirst[a]) MarkShort(a, set);
    if (i + 2 >= s.size()) return;
    const uint8_t c = Byte(s, i + 2);
    if (c >= 0x80) return;
    if (const uint8_t run = FRunIds[size_t{pair} * 128 + c]) MarkRun(FRuns[run], s.substr(i), set);
  }
  // Adds the words of run whose first units (up to kPrefix) stand at the start of at.
  void MarkRun(const TRunWords& run, std::string_view at, TWordSet& set) const {
    const uint64_t units = Packed(at);
    for (size_t k = 0; k < run.Count; ++k) {
      const size_t id = run.Words[k];
      if ((units & FPrefixMasks[id]) == FPrefixes[id]) set.Add(id);
    }
  }
  // The first kPrefix bytes of s, the first in the lowest byte, a place past the end of s as
  // 0, which no word holds.
  static uint64_t Packed(std::string_view s) {
    static_assert(kPrefix == 8);
    uint64_t packed = 0;
    if (s.size() >= 8) {
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&packed, s.data(), sizeof packed);
        return packed;
      }
      for (size_t k = 0; k < 8; ++k) packed |= uint64_t{Byte(s, k)} << (8 * k);
      return packed;
    }
    for (size_t k = 0; k < s.size(); ++k) packed |= uint64_t{Byte(s, k)} << (8 * k);
    return packed;
  }

  TWordIndex() {
    size_t id = 0;
    for (auto list : {std::span<const u16v>(kMemoWords), std::span<const u16v>(kPayeePhrases),
                      std::span<const u16v>(kPayeeWords), std::span<const u16v>(kLastWords)})
      for (u16v w : list) Add(id++, UpperCase(w));
    // A short word's first unit with any byte after it begins a place to look at too.
    for (unsigned a = 0; a < 0x80; ++a)
      if (FShortFirst[a])
        for (unsigned b = 0; b < 0x100; ++b) {
          uint8_t& pair = FPairIds[PairKey(static_cast<uint8_t>(a), static_cast<uint8_t>(b))];
          if (pair == 0) pair = kShortOnly;
        }
  }
  void Add(size_t id, const u16& upper) {
    FWords[id].assign(upper.begin(), upper.end());  // ASCII: a byte a unit
    const std::string_view w = FWords[id];
    if (w.size() < 3) {
      FShortFirst[Byte(w, 0)] = true;
      FShort.emplace_back(Byte(w, 0), id);
      return;
    }
    const size_t prefix = std::min(w.size(), kPrefix);
    FPrefixes[id] = Packed(w.substr(0, prefix));
    FPrefixMasks[id] = prefix == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * prefix)) - 1;
    TRunWords& run = FRuns[RunOf(PairOf(Byte(w, 0), Byte(w, 1)), Byte(w, 2))];
    if (run.Count == kMostPerRun) throw std::logic_error("too many payee words begin alike");
    run.Words[run.Count++] = static_cast<uint16_t>(id);
  }
  // The id of the pair a, b of a longer word, given it on first sight.
  uint8_t PairOf(uint8_t a, uint8_t b) {
    uint8_t& pair = FPairIds[PairKey(a, b)];
    if (pair != 0) return pair;
    if (FPairCount == 0xFF) throw std::logic_error("too many pairs begin payee words");
    pair = ++FPairCount;
    FRunIds.resize((size_t{FPairCount} + 1) * 128);
    return pair;
  }
  // The index in FRuns of the run of the pair's id and the unit c, made on first sight.
  size_t RunOf(uint8_t pair, uint8_t c) {
    uint8_t& run = FRunIds[size_t{pair} * 128 + c];
    if (run == 0) {
      if (FRuns.size() > 0xFF) throw std::logic_error("too many runs begin payee words");
      run = static_cast<uint8_t>(FRuns.size());
      FRuns.emplace_back();
    }
    return run;
  }
  void MarkShort(uint8_t c, TWordSet& set) const {
    for (const auto& [first, id] : FShort)
      if (first == c) set.Add(id);
  }

  std::array<std::string, kWordCount> FWords;
  // The first units of each word packed as Packed packs them, and the bytes they fill.
  std::array<uint64_t, kWordCount> FPrefixes{};
  std::array<uint64_t, kWordCount> FPrefixMasks{};
  bool FShortFirst[256] = {};
  // The pairs of bytes where MarkPlace may add a word, by PairKey: 0 for the rest (nearly every
  // pair of a text), else the pair's id. A byte a pair: the test is made at every place of
  // every memo.
  uint8_t FPairIds[256 * 256] = {};
  uint8_t FPairCount = kShortOnly;
  // By a pair's id and a third ASCII unit, 128 a pair: the index in FRuns of the words that
  // begin with the three, 0 for none. The rows of kShortOnly and of no pair stay 0.
  std::vector<uint8_t> FRunIds = std::vector<uint8_t>(size_t{kShortOnly + 1} * 128);
  std::vector<TRunWords> FRuns = std::vector<TRunWords>(1);  // the first stands for none
  std::vector<std::pair<uint8_t, size_t>> FShort;
};

// The byte a unit of a text stands for in the upper-cased copy of TCaseText: the unit
// upper-cased where it is ASCII then, else kBeyondAscii. The words looked for are ASCII,
// so they stand in the copy exactly where they stand in the text upper-cased.
constexpr char kBeyondAscii = '\x80';

// Upper of text in that byte form. A unit's upper case is its own but within a surrogate
// pair, whose code point maps to one that needs a pair too (the mapping keeps lengths): a
// half of a pair, alone or not, is never ASCII either way, so each unit is mapped alone and
// a removal that joins or parts halves leaves the copy right.
void UpperBytesOf(u16v text, std::string& upper) {
  upper.resize(text.size());
  const char16_t* in = text.data();
  char* out = upper.data();
  const size_t n = text.size();
  char16_t any = 0;
  size_t i = 0;
#if defined(__SSE2__)
  // Eight units at a time, as bytes: an ASCII unit stays itself, a lower-case letter goes
  // up; a unit past ASCII is written again below.
  __m128i anyUnit = _mm_setzero_si128();
  for (; i + 8 <= n; i += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    anyUnit = _mm_or_si128(anyUnit, units);
    const __m128i bytes = _mm_packus_epi16(units, units);
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('a' - 1)),
                                        _mm_cmplt_epi8(bytes, _mm_set1_epi8('z' + 1)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                     _mm_sub_epi8(bytes, _mm_and_si128(lower, _mm_set1_epi8(32))));
  }
  alignas(16) char16_t lanes[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), anyUnit);
  for (char16_t c : lanes) any |= c;
#endif
  for (; i < n; ++i) {
    const char16_t c = in[i];
    any |= c;
    out[i] = static_cast<char>(c - (static_cast<char16_t>(c - u'a') < 26 ? 32 : 0));
  }
  if (any < 0x80) return;
  const auto beyond = [&](size_t k) {
    const char16_t u = UpperCaseChar(in[k]);
    out[k] = u < 0x80 ? static_cast<char>(u) : kBeyondAscii;
  };
  i = 0;
#if defined(__SSE2__)
  // The units past ASCII are found eight places at a time: a text that has one has few.
  for (; i + 8 <= n; i += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80))),
                                          _mm_setzero_si128());
    for (auto past = static_cast<unsigned>(~_mm_movemask_epi8(ascii) & 0xFFFF); past; past &= past - 1, past &= past - 1)
      beyond(i + static_cast<size_t>(std::countr_zero(past)) / 2);
  }
#endif
  for (; i < n; ++i)
    if (in[i] >= 0x80) beyond(i);
}

// A text and its upper-cased copy, kept in step through many case-insensitive removals
// (RemoveAllText one word after another). Case mapping keeps lengths, so a removal cuts
// both at the same places. The copy is a byte a unit (UpperBytesOf): the words removed are
// plain ASCII, so where they are found is the same in the copy and in the text upper-cased
// afresh.
//
// Beside them, the words the text may hold: every word whose first units (up to eight, the
// whole of a shorter word) stand together somewhere in the copy. Each change adds the words
// whose first units may stand across it, so the set only grows past the words the text
// holds: a word outside it is absent, and looking for it is skipped.
class TCaseText {
 public:
  // Works on Text in place, with Upper as the room for its upper-cased copy.
  TCaseText(u16& Text, std::string& Upper) : FText(Text), FUpper(Upper), FIndex(TWordIndex::Get()) {
    Rebuild();
  }
  // After the text was changed from outside.
  void Rebuild() {
    UpperBytesOf(FText, FUpper);
    FPresent.Clear();
    MarkFrom(0, FUpper.size());
  }
  // Pos(word id's upper-cased word, upper-cased text).
  size_t Find(size_t id) const {
    return FPresent.Has(id) ? Pos(FIndex.Word(id), FUpper) : u16::npos;
  }
  // The least id in [from, end) of a word the text may hold, else end.
  size_t NextPresent(size_t from, size_t end) const { return FPresent.Next(from, end); }
  // Replaces n units at p (n >= 1: a phrase is never empty) with one blank. Cut at the same
  // place, the copy stays what upper-casing the text would give. The units after the cut move
  // down in place: no general replacement for a cut.
  void Blank(size_t p, size_t n) {
    FText[p] = u' ';
    FUpper[p] = ' ';
    Move(p + n, FText.size(), p + 1);
    FText.resize(FText.size() - (n - 1));
    FUpper.resize(FUpper.size() - (n - 1));
    MarkChanged(p, p + 1);
  }
  // Every unit c of the text becomes the blank. c is ASCII and no half of a pair, and only c
  // upper-cases to c (c being '#'), so the copy has c where the text has it.
  void BlankEvery(char c) {
    for (size_t p = FUpper.find(c); p != std::string::npos; p = FUpper.find(c, p + 1)) {
      FText[p] = u' ';
      FUpper[p] = ' ';
      MarkChanged(p, p + 1);
    }
  }
  // TrimIn on the text. Only units up to U+0020 go, and nothing else upper-cases to one.
  void Trim() {
    size_t b = 0, e = FText.size();
    while (b < e && IsBlankUnit(FText[b])) ++b;
    while (e > b && IsBlankUnit(FText[e - 1])) --e;
    Keep(b, e);
  }
  // Keeps the units [b, e) of the text; cutting ends makes no new neighbours.
  void Keep(size_t b, size_t e) {
    FText.resize(e);
    FText.erase(0, b);
    FUpper.resize(e);
    FUpper.erase(0, b);
  }
  // RemoveAllText(text, word) for the word of the id.
  void RemoveAll(size_t id) {
    if (!FPresent.Has(id)) return;
    const std::string_view upperWord = FIndex.Word(id);
    size_t p = Pos(upperWord, FUpper);
    if (p == u16::npos) return;
    // Where the text was cut, in the text as it ends up; a text cut in more places than
    // this has its words worked out afresh.
    size_t joins[8];
    size_t joinCount = 0;
    size_t r = p, w = p;
    while (p != u16::npos) {
      Move(r, p, w);
      w += p - r;
      if (joinCount < std::size(joins)) joins[joinCount] = w;
      ++joinCount;
      r = p + upperWord.size();
      p = Pos(upperWord, FUpper, r);
    }
    Move(r, FUpper.size(), w);
    const size_t size = w + (FUpper.size() - r);
    FText.resize(size);
    FUpper.resize(size);
    if (joinCount > std::size(joins)) {
      MarkFrom(0, size);
      return;
    }
    for (size_t i = 0; i < joinCount; ++i) MarkChanged(joins[i], joins[i]);
  }
  // Whether the upper-cased text holds the word of the id.
  bool Holds(size_t id) const { return Find(id) != u16::npos; }
  u16& Text() { return FText; }
  // The upper-cased copy, a byte a unit.
  std::string_view Upper() const { return FUpper; }

 private:
  void MarkFrom(size_t from, size_t to) { FIndex.Mark(FUpper, from, to, FPresent); }
  // After the units [first, end) were put in, or (first == end) two units became neighbours
  // at first: a word whose first units (kPrefix at most) cross the change begins at most
  // kPrefix - 1 units before first, and the units from end on stood together before.
  void MarkChanged(size_t first, size_t end) {
    constexpr size_t reach = TWordIndex::kPrefix - 1;
    MarkFrom(first >= reach ? first - reach : 0, end);
  }
  void Move(size_t from, size_t to, size_t dest) {
    if (dest == from) return;
    std::copy(FText.begin() + from, FText.begin() + to, FText.begin() + dest);
    std::copy(FUpper.begin() + from, FUpper.begin() + to, FUpper.begin() + dest);
  }

  u16& FText;
  std::string& FUpper;
  const TWordIndex& FIndex;
  TWordSet FPresent;
};

// Letters for the payee pass: ASCII letters, and any other character that has two cases.
bool IsLetterChar(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return true;
  if (c < 0x80) return false;
  const u16v one(&c, 1);
  return UpperCase(one) != LowerCase(one);
}

constexpr std::array<const char16_t*, 4> kCheckWords = {u"CHECK", u"CHEQUE", u"CHQ", u"CHK"};

// Whether the character at i belongs to the run of numbers, dates, times and marks that
// follows a boiler-plate phrase ending at runStart.
bool InPhraseTail(u16v s, size_t i, size_t runStart) {
  const char16_t c = s[i];
  if (IsDigit(c) || u" #,-./:"sv.find(c) != u16v::npos) return true;
  if (i == runStart) return false;
  const char16_t prev = s[i - 1];
  const bool nextIsSpace = i + 1 < s.size() && s[i + 1] == u' ';
  const bool nextIsDigit = i + 1 < s.size() && IsDigit(s[i + 1]);
  // The A or P of a time's AM/PM mark, as in 10:30A.
  if (u"APap"sv.find(c) != u16v::npos && prev != u' ' && nextIsSpace) return true;
  // A letter in front of a number, as in X1234 or T12.
  return IsLetterChar(c) && prev == u' ' && nextIsDigit;
}

// Removes each boiler-plate phrase, once, together with the numbers that follow it. A
// phrase with nothing after it, or followed directly by a letter, is part of a name.
void RemovePayeePhrases(TCaseText& text) {
  const u16& payee = text.Text();
  constexpr size_t kEnd = kPhrasesId + std::size(kPayeePhrases);
  // Only the phrases the text may hold are looked for, in their order; a blank put in adds
  // those it may have made.
  for (size_t id = text.NextPresent(kPhrasesId, kEnd); id < kEnd; id = text.NextPresent(id + 1, kEnd)) {
    const size_t p = text.Find(id);
    if (p == u16v::npos) continue;
    const size_t runStart = p + kPayeePhrases[id - kPhrasesId].size();
    size_t i = runStart;
    while (i < payee.size() && InPhraseTail(payee, i, runStart)) ++i;
    if (i == runStart) continue;
    if (u16v(payee).substr(i, 3) == u"AT "sv) i += 3;
    // The phrase begins with a unit that is no half of a pair, and so does the tail's last
    // unit: the blank joins or splits no pair.
    text.Blank(p, i - p);
  }
}

// What the last steps make of a unit: a space or comma ends a word, a digit, "-" or "/" is part
// of a run of numbers, anything else (every unit past ASCII among them) is copied. One look-up
// a unit, not five comparisons: the walk reads every unit of every payee.
enum class TTidyClass : uint8_t { Other, Break, RunChar };
constexpr std::array<TTidyClass, 128> kTidyClasses = [] {
  std::array<TTidyClass, 128> classes{};
  for (char c = '0'; c <= '9'; ++c) classes[static_cast<size_t>(c)] = TTidyClass::RunChar;
  classes['-'] = classes['/'] = TTidyClass::RunChar;
  classes[' '] = classes[','] = TTidyClass::Break;
  return classes;
}();
TTidyClass TidyClassOf(char16_t c) { return c < kTidyClasses.size() ? kTidyClasses[c] : TTidyClass::Other; }

// The last steps of the payee on s (the text the removals left, trimmed): "AT " and a comma
// in front go; the card, store and reference numbers written after the first word go (a run
// from a digit, "-" or "/" to the last such character before the next space or comma, when it
// is at least three characters long or ends the text; the first word, as "7-ELEVEN", stays);
// every comma becomes a space; then trimmed, without leading dashes, every run of spaces one
// space, trimmed, without one trailing dash, trimmed. Written into out in one pass and a look
// at the ends: a run of spaces is made one as it is written. Doing so before the trim and the
// dashes in front go, not after, gives the same: those only cut the ends, and a run of spaces
// never spans the end of a run of blanks or dashes at either end, so the runs inside are the
// same either way. A run of numbers lies within the word being written, after the last space
// or comma written, so cutting it out before that space or comma is written keeps the text
// written before; the space or comma is then made one with a space before the run if the run
// was the whole word.
u16v TidyPayee(u16v s, u16& out) {
  if (s.starts_with(u"AT "sv)) s.remove_prefix(3);
  if (s.starts_with(u',')) s.remove_prefix(1);
  out.resize(s.size());
  char16_t* const o = out.data();
  const size_t n = s.size();
  size_t i = 0, w = 0;
  for (; i < n && TidyClassOf(s[i]) != TTidyClass::Break; ++i) o[w++] = s[i];
  size_t runStart = u16::npos;  // in out, as runLast
  size_t runLast = 0;
  for (; i < n; ++i) {
    const char16_t c = s[i];
    const TTidyClass kind = TidyClassOf(c);
    // Most units are letters, copied as they are.
    if (kind == TTidyClass::Other) [[likely]] {
      o[w++] = c;
      continue;
    }
    if (kind == TTidyClass::Break) {
      if (runStart != u16::npos && runLast - runStart + 1 >= 3) {
        std::copy(o + runLast + 1, o + w, o + runStart);
        w -= runLast + 1 - runStart;
      }
      runStart = u16::npos;
      if (w == 0 || o[w - 1] != u' ') o[w++] = u' ';
      continue;
    }
    if (runStart == u16::npos) runStart = w;
    runLast = w;
    o[w++] = c;
  }
  if (runStart != u16::npos && runLast + 1 == w) w = runStart;
  u16v r = TrimView(u16v(out).substr(0, w));
  while (r.starts_with(u'-')) r.remove_prefix(1);
  r = TrimView(r);
  if (r.ends_with(u'-')) r.remove_suffix(1);
  return TrimView(r);
}

// Check numbers are written in decimal; a text such as "$100" is an amount, not a check.
bool IsCheckNumber(u16v s) {
  if (s.empty()) return false;
  for (char16_t c : s)
    if (!IsDigit(c)) return false;
  int32_t n = 0;
  return TryStrToInt(s, n) && n != 0;
}

// Whether the upper-cased memo holds CHE, CHQ or CHK, where every check word begins. No
// character outside ASCII upper-cases to an ASCII letter but I and S, so the memo itself is
// tested with its ASCII letters folded. The rewrites of BlankNumberWordsIn only put blanks
// where other units were, so they never make a check word that was not there before.
bool MayHoldCheckWord(u16v memo) {
  const auto folded = [&memo](size_t i) { return static_cast<char16_t>(memo[i] | 0x20); };
  // Whether the H at i has the C before it and an E, Q or K after it.
  const auto checkWordAt = [&folded](size_t i) {
    if (folded(i - 1) != u'c') return false;
    const char16_t c = folded(i + 1);
    return c == u'e' || c == u'q' || c == u'k';
  };
  // Looks for the H, the rarer letter, first.
  size_t i = 1;
#if defined(__SSE2__)
  // Eight places at a time: most memos hold no check word and are read whole.
  const __m128i h = _mm_set1_epi16(u'h'), fold = _mm_set1_epi16(0x20);
  for (; i + 8 < memo.size(); i += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(memo.data() + i));
    auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(units, fold), h)));
    for (; hits; hits &= hits - 1, hits &= hits - 1)  // two bits a place
      if (checkWordAt(i + static_cast<size_t>(std::countr_zero(hits)) / 2)) return true;
  }
#endif
  for (; i + 1 < memo.size(); ++i)
    if (folded(i) == u'h' && checkWordAt(i)) return true;
  return false;
}

// The words that introduce a number (NUMBER, NBR, NUM, NO, replaced one after the other) and
// the marks . , # : - / each become a blank, in one pass over the upper-cased text. The
// passes one after the other give the same: the words all begin with N and hold no other N,
// so two of them can only overlap where they begin, and there the earlier word of the list
// is the longer one (NUMBER before NUM) or the other cannot match; a blank put in never
// makes or breaks a word.
void BlankNumberWordsIn(u16& s) {
  static constexpr u16v kWords[] = {u"NUMBER", u"NBR", u"NUM", u"NO"};
  size_t w = 0;
  for (size_t r = 0; r < s.size(); ++w) {
    const char16_t c = s[r];
    size_t taken = 0;
    if (c == u'N') {
      const u16v rest = u16v(s).substr(r);
      for (u16v word : kWords)
        if (rest.starts_with(word)) {
          taken = word.size();
          break;
        }
    }
    if (taken) {
      s[w] = u' ';
      r += taken;
      continue;
    }
    s[w] = u".,#:-/"sv.find(c) != u16v::npos ? u' ' : c;
    ++r;
  }
  s.resize(w);
}

}  // namespace

namespace {

// CleanupText in place: three replacements of one unit by another that none of them
// replaces again, so one pass.
void CleanupTextIn(u16& r) {
  const auto clean = [](char16_t& c) {
    if (c == u'\u00B7' || c == u'\u2022')
      c = u'-';
    else if (c == u'\u2018')
      c = u'\'';
  };
  char16_t* const units = r.data();
  const size_t n = r.size();
#if defined(__SSE2__)
  // Eight units at a time, the last eight as one block (over units already seen: a unit made
  // clean is none of the three). The three are past ASCII, and a block of ASCII units (nearly
  // every block, even in German or French) is passed over with one test.
  if (n >= 8) {
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i dot = _mm_set1_epi16(static_cast<short>(u'\u00B7'));
    const __m128i bullet = _mm_set1_epi16(static_cast<short>(u'\u2022'));
    const __m128i quote = _mm_set1_epi16(static_cast<short>(u'\u2018'));
    const auto block = [&](size_t i) {
      const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(at, high), _mm_setzero_si128())) == 0xFFFF) return;
      const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(at, dot), _mm_cmpeq_epi16(at, bullet)),
                                        _mm_cmpeq_epi16(at, quote));
      if (_mm_movemask_epi8(hits) == 0) return;
      for (size_t k = i; k < i + 8; ++k) clean(units[k]);
    };
    for (size_t i = 0; i + 8 <= n; i += 8) block(i);
    block(n - 8);
    return;
  }
#endif
  for (size_t i = 0; i < n; ++i) clean(units[i]);
}

// How many texts the payee clean-up has recognised as dates on this thread. The recogniser
// can only learn from a text it recognises, so a clean-up that leaves this unchanged taught
// it nothing (see TPayeeCleaner).
thread_local uint64_t gDatesRecognised = 0;

bool IsDateCounted(u16v s) {
  // Every date has a digit 1-9, and the recogniser refuses a text without one before it
  // learns anything: a word such as CHECKCARD is refused here, without the settings looked up.
  if (!TDateHelper::HoldsDayDigit(s)) return false;
  const bool date = TDateHelper::IsDate(s);
  if (date) ++gDatesRecognised;
  return date;
}

// Removes the words of the ids [from, end) one after the other, in their order. A word the
// text cannot hold is skipped: removing it would change nothing, so every removal after it
// meets the text it met before, and the result is that of the whole list.
void RemoveWords(TCaseText& text, size_t from, size_t end) {
  for (size_t id = text.NextPresent(from, end); id < end; id = text.NextPresent(id + 1, end)) text.RemoveAll(id);
}

// CleanupMemoForPayee on the text in place; MemoSize is the length of the memo it was made
// from. The upper-cased copy stays in step, for the rules that follow.
void CleanupMemoForPayeeIn(TCaseText& text, size_t MemoSize) {
  RemoveWords(text, kMemoWordsId, kPhrasesId);
  text.BlankEvery('#');
  text.Trim();

  const u16& r = text.Text();
  // A date in front: "01/02/2024 SHELL OIL".
  const size_t space = r.find(u' ');
  if (space != u16::npos && space >= 8 && IsDateCounted(u16v(r).substr(0, space)))
    text.Keep(space + 1, r.size());

  // A date at the end: "TESCO STORES 03/02/2024".
  if (MemoSize > 11 && r.size() >= 11 && r[r.size() - 11] == u' ' &&
      IsDateCounted(u16v(r).substr(r.size() - 10)))
    text.Keep(0, r.size() - 11);
  text.Trim();
}

// Whether UpperCase(s) starts with the upper-case ASCII text prefix, without making the
// upper-cased copy: where s stands outside a surrogate pair its units map one by one, and a
// unit of a pair is never ASCII either way.
bool UpperStartsWith(u16v s, u16v prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (UpperCaseChar(s[i]) != prefix[i]) return false;
  return true;
}

// TMatchHelper::Match(text, "\"PURCHASES\"", false, false): whether the text without the marks
// Match ignores and its blanks, upper-cased, holds PURCHASES. Match reads a copy it makes of
// the whole text in UTF-16; an ASCII text is read here from its upper-cased byte copy, where
// that copy is the text itself upper-cased unit by unit, and the marks (all ASCII or past it,
// so an ASCII mark is one of them exactly when Match drops it) and the blanks are skipped as
// the letters are read. Match also writes "_" between PAYMENT and a following S that a blank
// parted; PURCHASES holds no "_" and no T before an S, so no "_" is inside an occurrence or
// splits one: it finds PURCHASES exactly when the units without it do. And PURCHASES has no
// beginning that is also its end, so a failed comparison starts again with the unit it
// failed on.
bool ReadsPurchases(TCaseText& text) {
  const u16& units = text.Text();
  if (!IsAsciiText(units)) return TMatchHelper::Match(units, u"\"PURCHASES\"", false, false);
  static constexpr std::string_view kWord = "PURCHASES";
  static const std::array<bool, 128> kSkipped = [] {
    std::array<bool, 128> skipped{};
    for (char16_t c = 0; c < 128; ++c) skipped[c] = c == u' ' || TMatchHelper::Ignores(c);
    return skipped;
  }();
  size_t matched = 0;
  for (const char c : text.Upper()) {
    if (kSkipped[static_cast<uint8_t>(c)]) continue;
    if (c != kWord[matched]) matched = 0;
    if (c == kWord[matched] && ++matched == kWord.size()) return true;
  }
  return false;
}

}  // namespace

u16 CleanupText(u16v S) {
  u16 r(S);
  CleanupTextIn(r);
  return r;
}

u16 CleanupMemoForPayee(u16v Memo) {
  u16 r(Memo);
  std::string upper;
  TCaseText text(r, upper);
  CleanupMemoForPayeeIn(text, Memo.size());
  return r;
}

namespace {

// CleanupPayee; true when Payee may hold units of Memo as it stands, which CleanupText has
// not seen: the payee is then the memo itself, or made from it. Else every unit came through
// CleanupText, and the removals and tidying after it make none of the units it replaces.
bool CleanupPayeeFrom(u16v Memo, u16& Payee) {
  // Runs for every row of a statement: the work is done in buffers that keep their room
  // from call to call, and Payee is written once, at the end.
  thread_local u16 work;
  thread_local u16 fallback;
  thread_local std::string upper;
  work.assign(Memo);
  CleanupTextIn(work);
  // One upper-cased copy serves the memo's clean-up, the phrase pass and the word removals.
  TCaseText text(work, upper);
  CleanupMemoForPayeeIn(text, Memo.size());
  if (work.empty()) {
    Payee.assign(Memo);
    return true;
  }
  fallback.assign(work);
  const bool loan = UpperStartsWith(Memo, u"LOAN PAYMENT NO"sv);
  if (loan) fallback.assign(Memo);

  RemovePayeePhrases(text);
  text.Trim();
  if (work.empty()) {
    work.assign(fallback);
    text.Rebuild();
  }
  fallback.assign(work);

  RemoveWords(text, kPayeeWordsId, kLastWordsId);
  // Removing a word the text does not hold changes nothing, so the costly test of the
  // whole text for PURCHASES is only made when PURCHASE is there to remove.
  if (text.Holds(kPurchaseId) && !ReadsPurchases(text))
    text.RemoveAll(kPurchaseId);
  RemoveWords(text, kPurchaseId + 1, kWordCount);

  TrimIn(work);
  if (work.empty()) work.assign(fallback);
  // Tidied in Payee's own room; what stays is moved to its front, not copied again.
  const u16v payee = TidyPayee(work, Payee);
  if (payee.empty()) {
    Payee.assign(work);
    return loan;
  }
  const size_t start = static_cast<size_t>(payee.data() - Payee.data());
  Payee.resize(start + payee.size());
  Payee.erase(0, start);
  return loan;
}

}  // namespace

void CleanupPayee(u16v Memo, u16& Payee) { CleanupPayeeFrom(Memo, Payee); }

u16v TPayeeCleaner::Derive() {
  // Statements of unrelated or huge lines must not make the table grow without end; past
  // this many memos, or this much text, the new ones are worked out without being kept.
  constexpr size_t kMostMemos = size_t(1) << 16;
  constexpr size_t kMostUnits = size_t(1) << 22;
  // Judged on the first memos: below one in eight found again, keeping more is not worth it.
  constexpr size_t kJudgedAfter = 4096;
  ++FLookups;
  // Past the judgement, a table that stopped growing is hardly ever hit: it is not asked.
  const bool worthKeeping = FLookups < kJudgedAfter || FHits * 8 >= FLookups;
  const uint64_t hash = worthKeeping ? std::hash<u16v>{}(FMemo) : 0;
  const auto holds = [&](const TSlot& slot) {
    const TKnown& known = FKnown[slot.Index - 1];
    return slot.KeyHash == hash && u16v(FMemos).substr(known.Offset, known.Size) == u16v(FMemo);
  };
  if (worthKeeping) {
    if (const TSlot* found = FTable.Find(hash, holds)) {
      ++FHits;
      const TKnown& known = FKnown[found->Index - 1];
      return u16v(FKnownPayees).substr(known.PayeeOffset, known.PayeeSize);
    }
  }
  const uint64_t recognised = gDatesRecognised;
  if (CleanupPayeeFrom(FMemo, FPayee)) CleanupTextIn(FPayee);
  if (worthKeeping && gDatesRecognised == recognised && FKnown.size() < kMostMemos &&
      FMemos.size() + FMemo.size() <= kMostUnits) {
    FTable.ReserveOne();
    TSlot& slot = FTable.Probe(hash, holds);
    FKnown.push_back({FMemos.size(), FMemo.size(), FKnownPayees.size(), FPayee.size()});
    FMemos += FMemo;
    FKnownPayees += FPayee;
    slot = TSlot{hash, static_cast<uint32_t>(FKnown.size())};
    FTable.Filled();
  }
  return FPayee;
}

u16 CleanUpCheck(u16v S) {
  u16 r(S);
  TrimIn(r);
  RemoveCharIn(r, u'*');
  if (r.find(u' ') != u16::npos) r = RemoveAllText(r, u" T");
  for (char16_t c : {u'^', u'<', u'>', u'|', u'\u2022'}) RemoveCharIn(r, c);
  TrimIn(r);
  return r;
}

void ExtractCheckFromMemo(u16v Memo, u16& Check) {
  Check.clear();
  // A check number has a digit 1-9 (it is not 0), and nothing below writes one.
  if (!TDateHelper::HoldsDayDigit(Memo)) return;
  // Without a check word there is no check number (and the clean-up of an empty one is
  // empty); most memos are ruled out here, before any copy is made.
  if (!MayHoldCheckWord(Memo)) return;
  thread_local u16 s;
  s.assign(Memo);
  UpperCaseIn(s);
  // A payment for a check is not a check.
  if (Contains(s, u" FOR CHE")) return;
  BlankNumberWordsIn(s);
  for (const char16_t* word : kCheckWords) {
    const size_t p = Pos(word, s);
    if (p == u16::npos) continue;
    s = Trim(u16v(s).substr(p + u16v(word).size()));
    Check = s.substr(0, s.find(u' '));
    if (IsCheckNumber(Check)) break;
    Check.clear();
  }
  Check = CleanUpCheck(Check);
}

}  // namespace moravex
