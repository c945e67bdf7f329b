#include "statement/LineBlock.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace moravex {

namespace {

constexpr size_t kMostUnitBytes = 3;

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
  for (const u16& line : Lines) Append(line);
}

void TLineBlock::Reserve(size_t Units, size_t Lines) {
  // Three bytes hold any unit, so nothing written within the reservation moves the block.
  const size_t bytes = Units > SIZE_MAX / kMostUnitBytes ? SIZE_MAX : Units * kMostUnitBytes;
  if (bytes > FBytes.Size()) Move(bytes);
  FStarts.reserve(Lines + 1);
}

void TLineBlock::Append(u16v Line) {
  if (FStarts.empty()) FStarts.push_back(0);
  const size_t used = FStarts.back();
  if (Line.size() > (FBytes.Size() - used) / kMostUnitBytes) {
    size_t need = 0;
    for (char16_t c : Line) need += UnitBytes(c);
    if (need > FBytes.Size() - used) Move(std::max(FBytes.Size() * 2, used + need));
  }
  std::byte* out = FBytes.Data() + used;
  for (char16_t c : Line) out = PutUnit(c, out);
  FStarts.push_back(static_cast<size_t>(out - FBytes.Data()));
}

void TLineBlock::Move(size_t Bytes) {
  TBulkBlock larger(Bytes);
  const size_t used = FStarts.empty() ? 0 : FStarts.back();
  if (used > 0) std::memcpy(larger.Data(), FBytes.Data(), used);
  FBytes = std::move(larger);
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

bool TLineBlock::Holds(char16_t Unit) const {
  // Every byte of a unit stored in two or three is 0x80 or above, so an ASCII byte is that
  // unit and no other.
  return Bytes() > 0 && std::memchr(FBytes.Data(), static_cast<unsigned char>(Unit), Bytes()) != nullptr;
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
  std::vector<size_t>().swap(FStarts);
}

}  // namespace moravex
