#include "spreadsheet/api/TextLineWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "spreadsheet/api/FieldBlocks.h"

namespace moravex {

namespace {

// What a field holds that matters to the line writer.
struct TFieldUnits {
  bool Stops = false;       // the delimiter, a double quote, CR or LF: the field must be quoted
  bool Surrogates = false;  // a surrogate, paired or not
};

// Fields are looked at eight units at a time: nearly every field of a statement is plain,
// so it is read to its end anyway.
using namespace field_blocks;

TFieldUnits LookAtField(u16v text, char16_t delimiter) {
  const char16_t* const chars = text.data();
  const size_t count = text.size();
  TUnitBlock stops{}, surrogates{};
  const auto look = [&](TUnitBlock units) {
    stops |= (units == Splat(delimiter)) | (units == Splat(u'"')) | (units == Splat(u'\r')) | (units == Splat(u'\n'));
    surrogates |= (units - Splat(0xD800)) < Splat(0x800);
  };
  if (count >= UnitBlock) {
    // Whole blocks, the last one ending at the end (it may cover units looked at already).
    for (size_t i = 0;; i += UnitBlock) {
      if (i > count - UnitBlock) i = count - UnitBlock;
      TUnitBlock units;
      std::memcpy(&units, chars + i, sizeof units);
      look(units);
      if (i == count - UnitBlock) break;
    }
  } else if (count >= UnitBlock / 2) {
    // The first four units and the last four, overlapping below eight, in one block.
    uint64_t first = 0, last = 0;
    std::memcpy(&first, chars, sizeof first);
    std::memcpy(&last, chars + count - UnitBlock / 2, sizeof last);
    look(reinterpret_cast<TUnitBlock>(TWordPair{first, last}));
  } else {
    TFieldUnits units;
    for (const char16_t c : text) {
      units.Stops |= c == delimiter || c == u'"' || c == u'\r' || c == u'\n';
      units.Surrogates |= c >= 0xD800 && c <= 0xDFFF;
    }
    return units;
  }
  return TFieldUnits{AnyLane(stops), AnyLane(surrogates)};
}

// Whether a byte of chars is the delimiter (when it is a byte), a double quote, CR or LF,
// eight bytes a step: each of the four is looked for as a zero byte of the word XORed with
// it, which the borrow of the subtraction below finds exactly.
bool LooksStopped(std::string_view chars, char16_t delimiter) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  const auto zeroByte = [](uint64_t x) { return ((x - kOnes) & ~x & kHighs) != 0; };
  // A delimiter past a byte is never met; the quote stands in for it.
  const uint64_t d = kOnes * (delimiter < 0x100 ? delimiter : u'"');
  const auto stops = [&](uint64_t w) {
    return zeroByte(w ^ d) || zeroByte(w ^ (kOnes * '"')) || zeroByte(w ^ (kOnes * '\r')) || zeroByte(w ^ (kOnes * '\n'));
  };
  size_t i = 0;
  for (; i + 8 <= chars.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, chars.data() + i, sizeof w);
    if (stops(w)) return true;
  }
  for (; i < chars.size(); ++i) {
    const auto c = static_cast<char16_t>(static_cast<uint8_t>(chars[i]));
    if (c == delimiter || c == u'"' || c == u'\r' || c == u'\n') return true;
  }
  return false;
}

}  // namespace

void TTextLineWriter::Write(u16v text) {
  while (!text.empty()) {
    const size_t stop = text.find_first_of(u"\r\n");
    const u16v run = text.substr(0, stop);
    if (!run.empty()) {
      FAfterCR = false;
      if (!FSurrogates) std::for_each(run.begin(), run.end(), [this](char16_t c) { Mark(c); });
      FLine.append(run);
    }
    if (stop == u16v::npos) return;
    Break(text[stop]);
    text.remove_prefix(stop + 1);
  }
}

bool TTextLineWriter::TryWritePlainField(u16v text, char16_t delimiter) {
  const TFieldUnits units = LookAtField(text, delimiter);
  if (units.Stops) return false;
  if (text.empty()) return true;
  FAfterCR = false;
  FSurrogates |= units.Surrogates;
  FLine.append(text);
  return true;
}

bool TTextLineWriter::TryWritePlainField(std::string_view chars, char16_t delimiter) {
  // No byte is a surrogate; the stops are those of the UTF-16 field, each byte read as the
  // unit it widens to.
  if (LooksStopped(chars, delimiter)) return false;
  if (chars.empty()) return true;
  FAfterCR = false;
  const size_t at = FLine.size();
  FLine.resize(at + chars.size());
  char16_t* const out = FLine.data() + at;
  for (size_t i = 0; i < chars.size(); ++i) out[i] = static_cast<uint8_t>(chars[i]);
  return true;
}

void TTextLineWriter::Break(char16_t c) {
  // CR LF is one break: the LF after a CR that ended a line ends nothing more.
  if (c == u'\n' && FAfterCR) {
    FAfterCR = false;
    return;
  }
  FAfterCR = c == u'\r';
  if (FSurrogates) {
    // What the UTF-8 writer does with a half of a pair that stands alone.
    for (size_t i = 0; i < FLine.size(); ++i) {
      const char16_t u = FLine[i];
      if (IsHighSurrogate(u) && i + 1 < FLine.size() && IsLowSurrogate(FLine[i + 1]))
        ++i;
      else if (IsHighSurrogate(u) || IsLowSurrogate(u))
        FLine[i] = u'?';
    }
    FSurrogates = false;
  }
  FSink(FLine);
  FLine.clear();
}

void TTextLineWriter::Flush() {
  if (FLine.empty()) return;
  // The open line ends here as the text does: no LF can follow to join a CR.
  Break(u'\n');
  FAfterCR = false;
}

}  // namespace moravex
