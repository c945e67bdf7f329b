// Growable list of strings with the comma-text and delimited-text conventions of the
// statement recognisers (quoted items, doubled quotes, case-insensitive find).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextUtils.h"
// The recogniser caches that include this header for TTextMap still find it here.

namespace moravex {

// Hands Line each line of Text as SetText splits it (at CR, LF or CR LF; a break at the very
// end starts no further line), without making a string of any. Text may be bytes too, which
// split the same way where every unit is the byte it is stored in (ASCII).
template <class TChar, class TLine>
void ForEachLineIn(std::basic_string_view<TChar> Text, TLine&& Line) {
  size_t start = 0;
  const size_t n = Text.size();
  size_t p = 0;
  while (p < n) {
    const TChar c = Text[p];
    if (c == TChar('\r') || c == TChar('\n')) {
      Line(Text.substr(start, p - start));
      if (c == TChar('\r') && p + 1 < n && Text[p + 1] == TChar('\n')) ++p;
      ++p;
      start = p;
    } else {
      ++p;
    }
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
