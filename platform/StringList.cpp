#include "platform/StringList.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace moravex {

namespace {

// Reads a quoted item starting at text[p] (which is the quote); two quotes inside stand
// for one. Leaves p just after the closing quote, or at the end when the quote is never
// closed (the rest of the text then belongs to the item).
u16 ExtractQuoted(u16v text, size_t& p, char16_t quote) {
  u16 item;
  ++p;
  while (p < text.size()) {
    char16_t c = text[p];
    if (c == quote) {
      if (p + 1 < text.size() && text[p + 1] == quote) {
        item.push_back(quote);
        p += 2;
        continue;
      }
      ++p;
      return item;
    }
    item.push_back(c);
    ++p;
  }
  return item;
}

bool NeedsQuotes(u16v s, char16_t delimiter, char16_t quote) {
  for (char16_t c : s)
    if (IsBlankUnit(c) || c == quote || c == delimiter) return true;
  return false;
}

u16 Quoted(u16v s, char16_t quote) {
  u16 out;
  out.reserve(s.size() + 2);
  out.push_back(quote);
  for (char16_t c : s) {
    out.push_back(c);
    if (c == quote) out.push_back(quote);
  }
  out.push_back(quote);
  return out;
}

}  // namespace

int TStringList::Add(u16 s) {
  FItems.push_back(std::move(s));
  return Count() - 1;
}

void TStringList::Insert(int index, u16 s) {
  if (index < 0 || index > Count()) throw std::out_of_range("TStringList::Insert: index out of bounds");
  FItems.insert(FItems.begin() + index, std::move(s));
}

void TStringList::Delete(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("TStringList::Delete: index out of bounds");
  FItems.erase(FItems.begin() + index);
}

int TStringList::IndexOf(u16v s) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (SameText(FItems[i], s)) return static_cast<int>(i);
  return -1;
}

void TStringList::SetCommaText(u16v text) { SetDelimitedText(text, u',', u'"', false); }

u16 TStringList::CommaText() const { return DelimitedText(u',', u'"'); }

void TStringList::SetDelimitedText(u16v text, char16_t delimiter, char16_t quote,
                                   bool strictDelimiter) {
  FItems.clear();
  const size_t n = text.size();
  size_t p = 0;
  auto skipBlanks = [&] {
    if (!strictDelimiter)
      while (p < n && IsBlankUnit(text[p]) && text[p] != delimiter) ++p;
  };
  skipBlanks();
  // Every pass either consumes at least one unit or ends the loop, so the loop is bounded
  // by the text's length.
  while (p < n) {
    if (text[p] == quote) {
      FItems.push_back(ExtractQuoted(text, p, quote));
    } else {
      size_t start = p;
      while (p < n && text[p] != delimiter && (strictDelimiter || !IsBlankUnit(text[p]))) ++p;
      FItems.emplace_back(text.substr(start, p - start));
    }
    skipBlanks();
    if (p < n && text[p] == delimiter) {
      ++p;
      if (p == n) FItems.emplace_back();  // a trailing delimiter ends with an empty item
      skipBlanks();
    }
  }
}

u16 TStringList::DelimitedText(char16_t delimiter, char16_t quote) const {
  // A single empty item must survive a round trip, so it is written as two quotes.
  if (FItems.size() == 1 && FItems[0].empty()) return u16{quote, quote};
  u16 out;
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (i > 0) out.push_back(delimiter);
    if (NeedsQuotes(FItems[i], delimiter, quote))
      out += Quoted(FItems[i], quote);
    else
      out += FItems[i];
  }
  return out;
}

void TStringList::SetText(u16v text) {
  FItems.clear();
  ForEachTextLine(text, [this](u16v line) { FItems.emplace_back(line); });
}

u16 TStringList::Text(u16v lineBreak) const {
  u16 out;
  for (const auto& s : FItems) {
    out += s;
    out += lineBreak;
  }
  return out;
}

const TStringList& CachedCommaText(u16v text) {
  // Entries are never removed, and map nodes do not move, so the returned reference
  // stays valid for the life of the process.
  static std::mutex mutex;
  static std::map<u16, std::unique_ptr<TStringList>, std::less<>> cache;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.find(text);
  if (it == cache.end()) {
    auto list = std::make_unique<TStringList>();
    list->SetCommaText(text);
    it = cache.emplace(u16(text), std::move(list)).first;
  }
  return *it->second;
}

}  // namespace moravex
