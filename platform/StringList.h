// Growable list of strings with the comma-text and delimited-text conventions of the
// statement recognisers (quoted items, doubled quotes, case-insensitive find).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextUtils.h"
// The recogniser caches that include this header for TTextMap still find it here.

namespace moravex {

// The position of the first CR or LF of Text at or after From, or Text.size().
template <class TChar>
size_t NextLineBreak(std::basic_string_view<TChar> Text, size_t From) {
  if constexpr (sizeof(TChar) == 1 && std::endian::native == std::endian::little) {
    // Bytes are looked at eight at a time: a byte equal to CR or LF is a zero byte of the word
    // XORed with it, and the lowest byte the usual zero-byte test flags is exactly the first
    // zero byte (its borrow can flag only bytes above a true zero). The first flag of either
    // test is therefore the first break.
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHigh = 0x8080808080808080u;
    for (; From + 8 <= Text.size(); From += 8) {
      uint64_t word;
      std::memcpy(&word, Text.data() + From, 8);
      const uint64_t lf = word ^ (kOnes * '\n');
      const uint64_t cr = word ^ (kOnes * '\r');
      const uint64_t hits = (((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & kHigh;
      if (hits != 0) return From + static_cast<size_t>(std::countr_zero(hits)) / 8;
    }
  }
  while (From < Text.size() && Text[From] != TChar('\r') && Text[From] != TChar('\n')) ++From;
  return From;
}

// Hands Line each line of Text as SetText splits it (at CR, LF or CR LF; a break at the very
// end starts no further line), without making a string of any. Text may be bytes too, which
// split the same way where every unit is the byte it is stored in (ASCII).
template <class TChar, class TLine>
void ForEachLineIn(std::basic_string_view<TChar> Text, TLine&& Line) {
  const size_t n = Text.size();
  size_t start = 0;
  for (size_t p = NextLineBreak(Text, 0); p < n; p = NextLineBreak(Text, start)) {
    Line(Text.substr(start, p - start));
    if (Text[p] == TChar('\r') && p + 1 < n && Text[p + 1] == TChar('\n')) ++p;
    start = p + 1;
  }
  if (start < n) Line(Text.substr(start));
}
template <class TLine>
void ForEachTextLine(u16v Text, TLine&& Line) {
  ForEachLineIn(Text, Line);
}

class TStringList {
 public:
  TStringList() = default;
  explicit TStringList(std::vector<u16> items) : FItems(std::move(items)) {}

  int Count() const { return static_cast<int>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }
  const u16& operator[](int i) const { return FItems.at(static_cast<size_t>(i)); }
  u16& operator[](int i) { return FItems.at(static_cast<size_t>(i)); }
  int Add(u16 s);
  void Insert(int index, u16 s);
  void Delete(int index);
  void Clear() { FItems.clear(); }
  // Index of the first item equal to s without regard to case, else -1.
  int IndexOf(u16v s) const;
  std::vector<u16>& Items() { return FItems; }
  const std::vector<u16>& Items() const { return FItems; }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

  // Comma text. Reading: items are separated by commas; outside quotes, blanks and
  // control characters (<= U+0020) also separate items; an item that begins with a
  // double quote runs to the closing quote, two quotes inside standing for one.
  // Writing: items joined with ","; an item holding a blank, comma, quote or a control
  // character is quoted with inner quotes doubled.
  void SetCommaText(u16v text);
  u16 CommaText() const;

  // Delimited text with a chosen delimiter and quote. With strictDelimiter false, blanks
  // (<= U+0020) outside quotes separate items as well (the platform's classic rule); with
  // true only the delimiter does.
  void SetDelimitedText(u16v text, char16_t delimiter, char16_t quote = u'"',
                        bool strictDelimiter = false);
  u16 DelimitedText(char16_t delimiter, char16_t quote = u'"') const;

  // Lines: split at CR LF, LF or CR; a final line break does not add an empty item.
  void SetText(u16v text);
  // Items joined, each followed by lineBreak.
  u16 Text(u16v lineBreak = u"\r\n") const;

 private:
  std::vector<u16> FItems;
};

// Splits a comma-text list once and keeps the split form, keyed by the list text, for the
// life of the process. Phrase tables are constants, so the cache stays small.
const TStringList& CachedCommaText(u16v text);

}  // namespace moravex
