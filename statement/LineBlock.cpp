#include "statement/LineBlock.h"

#include <stdexcept>

namespace moravex {

namespace {

size_t UnitBytes(char16_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : 3; }

// The UTF-8 bit layout applied to each unit alone: a surrogate is stored as the unit it is,
// never combined with its partner, so decoding gives back exactly the units stored.
std::byte* PutUnit(char16_t c, std::byte* out) {
  if (c < 0x80) {
    *out++ = std::byte(c);
  } else if (c < 0x800) {
    *out++ = std::byte(0xC0 | (c >> 6));
    *out++ = std::byte(0x80 | (c & 0x3F));
  } else {
    *out++ = std::byte(0xE0 | (c >> 12));
    *out++ = std::byte(0x80 | ((c >> 6) & 0x3F));
    *out++ = std::byte(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace

TLineBlock::TLineBlock(const TStringList& Lines) {
  size_t total = 0;
  for (const u16& line : Lines)
    for (char16_t c : line) total += UnitBytes(c);
  FBytes = TBulkBlock(total);
  FStarts.reserve(static_cast<size_t>(Lines.Count()) + 1);
  std::byte* out = FBytes.Data();
  FStarts.push_back(0);
  for (const u16& line : Lines) {
    for (char16_t c : line) out = PutUnit(c, out);
    FStarts.push_back(static_cast<size_t>(out - FBytes.Data()));
  }
}

const u16& TLineBlock::Get(int Index, u16& Buffer) const {
  const auto* p = reinterpret_cast<const unsigned char*>(FBytes.Data()) + FStarts[static_cast<size_t>(Index)];
  const auto* end = reinterpret_cast<const unsigned char*>(FBytes.Data()) + FStarts[static_cast<size_t>(Index) + 1];
  // At most one unit per byte.
  Buffer.resize(static_cast<size_t>(end - p));
  char16_t* out = Buffer.data();
  while (p < end) {
    const unsigned char b = *p;
    if (b < 0x80) {
      *out++ = b;
      p += 1;
    } else if (b < 0xE0) {
      *out++ = static_cast<char16_t>(((b & 0x1F) << 6) | (p[1] & 0x3F));
      p += 2;
    } else {
      *out++ = static_cast<char16_t>(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
      p += 3;
    }
  }
  Buffer.resize(static_cast<size_t>(out - Buffer.data()));
  return Buffer;
}

u16 TLineBlock::operator[](int Index) const {
  if (Index < 0 || Index >= Count()) throw std::out_of_range("TLineBlock: no such line");
  u16 line;
  Get(Index, line);
  return line;
}

TStringList TLineBlock::Head(int N) const {
  std::vector<u16> items;
  const int n = N < Count() ? N : Count();
  for (int i = 0; i < n; ++i) items.push_back((*this)[i]);
  return TStringList(std::move(items));
}

std::vector<u16> TLineBlock::Lines() const { return Head(Count()).Items(); }

u16 TLineBlock::Text(u16v LineBreak) const {
  u16 text, line;
  for (int i = 0; i < Count(); ++i) {
    text += Get(i, line);
    text += LineBreak;
  }
  return text;
}

void TLineBlock::Clear() {
  FBytes = TBulkBlock(0);
  FStarts.clear();
}

}  // namespace moravex
