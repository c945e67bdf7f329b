#include "statement/LineBlock.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "statement/LinePacking.h"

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

// The high bit of each byte of a word: a word of ASCII bytes has none of them.
constexpr uint64_t kHighBits = 0x8080808080808080u;

// The length of the run of ASCII bytes that [Bytes, Bytes + Count) starts with.
size_t AsciiRun(const unsigned char* Bytes, size_t Count) {
  size_t i = 0;
  for (; i + 8 <= Count; i += 8) {
    uint64_t word;
    std::memcpy(&word, Bytes + i, 8);
    if (word & kHighBits) break;
  }
  while (i < Count && Bytes[i] < 0x80) ++i;
  return i;
}

}  // namespace

TLineBlock::TLineBlock(const TStringList& Lines) {
  size_t total = 0;
  for (const u16& line : Lines)
    for (char16_t c : line) total += UnitBytes(c);
  FOpen = TBulkBlock(std::min(total, PackBytes * 2));
  FStarts.reserve(static_cast<size_t>(Lines.Count()) + 1);
  for (const u16& line : Lines) Append(line);
}

TLineBlock& TLineBlock::operator=(TLineBlock&& Source) noexcept {
  if (this == &Source) return *this;
  FPieces = std::exchange(Source.FPieces, {});
  FPackedStore = std::exchange(Source.FPackedStore, TBulkBlocks(kPackedFirstBytes));
  FPackedRoom = std::exchange(Source.FPackedRoom, {});
  FOpen = std::exchange(Source.FOpen, TBulkBlock(0));
  FOpenFirst = std::exchange(Source.FOpenFirst, 0);
  FOpenFirstLine = std::exchange(Source.FOpenFirstLine, 0);
  FPackedQuote = std::exchange(Source.FPackedQuote, false);
  FPackedQuotesMayWrap = std::exchange(Source.FPackedQuotesMayWrap, false);
  FStarts = std::exchange(Source.FStarts, {});
  FInflated = std::exchange(Source.FInflated, SIZE_MAX);
  FInflatedBytes = std::exchange(Source.FInflatedBytes, nullptr);
  FInflatedRoom = std::exchange(Source.FInflatedRoom, 0);
  return *this;
}

void TLineBlock::Reserve(size_t Units, size_t Lines) {
  // Three bytes hold any unit; the open piece needs room for a piece and the line that
  // fills it past PackBytes, no more.
  const size_t bytes = std::min(Units > SIZE_MAX / kMostUnitBytes ? SIZE_MAX : Units * kMostUnitBytes, PackBytes * 2);
  if (bytes > FOpen.Size()) Move(bytes);
  FStarts.reserve(Lines + 1);
}

template <class TNeed>
std::byte* TLineBlock::Room(size_t Units, size_t MostPerUnit, TNeed&& Need) {
  if (FStarts.empty()) FStarts.push_back(0);
  if (OpenUsed() >= PackBytes && OpenUsed() > 0) Pack();
  if (Units > (UINT32_MAX - OpenUsed()) / MostPerUnit) {
    // The piece's offsets must stay within 32 bits: the line starts a piece of its own.
    const size_t need = Need();
    if (need > UINT32_MAX - OpenUsed() && OpenUsed() > 0) Pack();
    if (need > UINT32_MAX) throw std::length_error("TLineBlock: a line of 4 GB or more");
  }
  const size_t used = OpenUsed();
  if (Units > (FOpen.Size() - used) / MostPerUnit) {
    const size_t need = Need();
    if (need > FOpen.Size() - used) Move(std::max(FOpen.Size() * 2, used + need));
  }
  return FOpen.Data() + used;
}

void TLineBlock::Append(u16v Line) {
  if (IsAsciiText(Line)) {
    // Nearly every line of a statement: a byte a unit, narrowed in one pass the compiler
    // turns into vector code, where the unit-by-unit layout below branches on each unit.
    std::byte* const start = Room(Line.size(), 1, [Line] { return Line.size(); });
    std::transform(Line.begin(), Line.end(), start, [](char16_t c) { return std::byte(c); });
    FStarts.push_back(static_cast<uint32_t>(static_cast<size_t>(start - FOpen.Data()) + Line.size()));
    return;
  }
  std::byte* const start = Room(Line.size(), kMostUnitBytes, [Line] {
    size_t need = 0;
    for (char16_t c : Line) need += UnitBytes(c);
    return need;
  });
  std::byte* out = start;
  for (char16_t c : Line) out = PutUnit(c, out);
  FStarts.push_back(static_cast<uint32_t>(static_cast<size_t>(out - FOpen.Data())));
}

bool TLineBlock::IsKeptForm(std::string_view Bytes) {
  if (IsAsciiText(Bytes)) return true;
  const auto* const bytes = reinterpret_cast<const unsigned char*>(Bytes.data());
  size_t i = 0;
  char32_t cp = 0;
  while (i < Bytes.size()) {
    i += AsciiRun(bytes + i, Bytes.size() - i);
    // The strict reading refuses overlong forms, surrogates and bytes out of order.
    if (i < Bytes.size() && (!NextUtf8CodePoint(Bytes, i, cp) || cp > 0xFFFF)) return false;
  }
  return true;
}

void TLineBlock::AppendKept(std::string_view Line) {
  std::byte* const start = Room(Line.size(), 1, [Line] { return Line.size(); });
  if (!Line.empty()) std::memcpy(start, Line.data(), Line.size());
  FStarts.push_back(static_cast<uint32_t>(static_cast<size_t>(start - FOpen.Data()) + Line.size()));
}

void TLineBlock::Move(size_t Bytes) {
  TBulkBlock larger(Bytes);
  const size_t used = OpenUsed();
  if (used > 0) std::memcpy(larger.Data(), FOpen.Data(), used);
  FOpen = std::move(larger);
}

void TLineBlock::Pack() {
  const size_t used = OpenUsed();
  const auto* bytes = reinterpret_cast<const unsigned char*>(FOpen.Data());
  // Looked at now, while the bytes are at hand, rather than unpacked again to be asked. Until
  // the offset below is reset, the piece's last line ends where its bytes do.
  const bool quote = std::memchr(bytes, '"', used) != nullptr;
  FPackedQuote |= quote;
  if (quote && !FPackedQuotesMayWrap)
    FPackedQuotesMayWrap = QuotesMayWrapIn(FOpen.Data(), FOpenFirstLine, FStarts.size() - 1);
  // The packer, with its table, is kept for the next piece, as is the room packed into aside.
  static thread_local TLinePacker packer;
  const size_t bound = LinePackBound(used);
  auto* room = reinterpret_cast<unsigned char*>(FPackedRoom.data());
  size_t packedBytes = 0;
  if (FPackedRoom.size() >= bound) {
    packedBytes = packer.Pack(bytes, used, room);
  } else {
    static thread_local std::vector<unsigned char> aside;
    if (aside.size() < bound) aside.resize(bound);
    packedBytes = packer.Pack(bytes, used, aside.data());
    if (packedBytes > FPackedRoom.size()) {
      FPackedRoom = FPackedStore.Add(bound);
      room = reinterpret_cast<unsigned char*>(FPackedRoom.data());
    }
    std::memcpy(room, aside.data(), packedBytes);
  }
  FPackedRoom = FPackedRoom.subspan(packedBytes);
  FPieces.push_back(TPiece{FOpenFirst, used, FOpenFirstLine, room, packedBytes});
  FOpenFirst += used;
  FOpenFirstLine = static_cast<size_t>(Count());
  // The next line starts the new piece.
  FStarts.back() = 0;
}

const unsigned char* TLineBlock::Inflated(size_t Index) const {
  const TPiece& piece = FPieces[Index];
  if (FInflated != Index) {
    FInflated = SIZE_MAX;
    // Room that only the unpacking writes: nothing to fill first.
    if (FInflatedRoom < piece.Bytes) {
      FInflatedBytes = std::make_unique_for_overwrite<unsigned char[]>(piece.Bytes);
      FInflatedRoom = piece.Bytes;
    }
    // The piece was packed here from exactly these bytes: a refusal means the memory that
    // held it was damaged.
    if (!UnpackLines(piece.Packed, piece.PackedBytes, FInflatedBytes.get(), piece.Bytes))
      throw std::runtime_error("TLineBlock: a packed piece is damaged");
    FInflated = Index;
  }
  return FInflatedBytes.get();
}

size_t TLineBlock::PieceOf(size_t Line) const {
  // The readers walk the lines in order: a line is most often in the piece unpacked last.
  if (FInflated < FPieces.size() && Line >= FPieces[FInflated].FirstLine && Line < NextFirstLine(FInflated))
    return FInflated;
  const auto after = std::upper_bound(FPieces.begin(), FPieces.end(), Line,
                                      [](size_t i, const TPiece& p) { return i < p.FirstLine; });
  return static_cast<size_t>(after - FPieces.begin()) - 1;
}

namespace {

// The units of the kept bytes [p, end), whole units, written from out on (one per byte at
// most); returns the end of what was written.
char16_t* DecodeUnits(const unsigned char* p, const unsigned char* const end, char16_t* out) {
  // Most lines are ASCII from end to end, and the others mostly ASCII: runs of ASCII bytes are
  // widened sixteen, then eight at a time while no byte of them has its high bit, in the same
  // pass that looks, and a unit at a time only where that fails.
  for (;;) {
#if defined(__SSE2__)
    while (end - p >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      if (_mm_movemask_epi8(bytes) != 0) break;
      const __m128i zero = _mm_setzero_si128();
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
      p += 16;
      out += 16;
    }
#endif
    while (end - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      if (word & kHighBits) break;
      for (int i = 0; i < 8; ++i) out[i] = p[i];
      p += 8;
      out += 8;
    }
    if (p == end) break;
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
  return out;
}

}  // namespace

std::pair<const unsigned char*, const unsigned char*> TLineBlock::BytesOf(size_t Line) const {
  const size_t from = FStarts[Line];
  size_t to = FStarts[Line + 1];
  const unsigned char* piece = nullptr;
  if (Line >= FOpenFirstLine) {
    piece = reinterpret_cast<const unsigned char*>(FOpen.Data());
  } else {
    // A piece is packed at a line's end, so a line lies in one piece.
    const size_t index = PieceOf(Line);
    if (Line + 1 == NextFirstLine(index)) to = FPieces[index].Bytes;
    piece = Inflated(index);
  }
  return {piece + from, piece + to};
}

bool TLineBlock::Blank(int Index) const {
  // Every byte of a unit stored in two or three is 0x80 or above: a line is blank exactly
  // when each of its bytes is a unit up to a space.
  const auto [p, end] = BytesOf(static_cast<size_t>(Index));
  return std::all_of(p, end, [](unsigned char b) { return b <= ' '; });
}

const u16& TLineBlock::Get(int Index, u16& Buffer) const {
  auto [p, end] = BytesOf(static_cast<size_t>(Index));
  const auto most = static_cast<size_t>(end - p);  // at most one unit per byte
  // A reused buffer is only lengthened, never emptied first: the units it held are
  // overwritten, where emptying it would have every unit filled with zero before it is
  // written.
  if (Buffer.capacity() >= most) {
    if (Buffer.size() < most) Buffer.resize(most);
    Buffer.resize(static_cast<size_t>(DecodeUnits(p, end, Buffer.data()) - Buffer.data()));
    return Buffer;
  }
  // Room it lacks is taken without that fill: the units are decoded a piece at a time and
  // appended, so that a line that never ends is written once, not twice.
  Buffer.clear();
  Buffer.reserve(most);
  constexpr size_t kPiece = 4096;
  char16_t units[kPiece];
  while (p < end) {
    const unsigned char* stop = end - p > static_cast<std::ptrdiff_t>(kPiece) ? p + kPiece : end;
    // A piece ends before a unit's first byte, never inside its bytes.
    while (stop < end && (*stop & 0xC0) == 0x80) --stop;
    Buffer.append(units, static_cast<size_t>(DecodeUnits(p, stop, units) - units));
    p = stop;
  }
  return Buffer;
}

bool TLineBlock::QuotesMayWrap() const {
  return FPackedQuotesMayWrap || (!FStarts.empty() && QuotesMayWrapIn(FOpen.Data(), FOpenFirstLine, FStarts.size() - 1));
}

bool TLineBlock::QuotesMayWrapIn(const std::byte* Bytes, size_t First, size_t End) const {
  // The test made on the bytes a line is kept in, where the quote is the byte '"' and no
  // other unit's bytes hold it: the count of quotes is the same, and so is the three-quote
  // ending. A text of four bytes or more that begins with a quote byte and ends with three
  // holds four distinct one-byte units, so it is four units long too; one of fewer than four
  // bytes is fewer than four units.
  // A line without a quote is neither: the lines' bytes are searched whole for the next quote,
  // and only the line it stands in is looked at, rather than each line searched on its own.
  if (First >= End) return false;
  const auto* const bytes = reinterpret_cast<const char*>(Bytes);
  const char* const stop = bytes + FStarts[End];
  const char* at = bytes + FStarts[First];
  size_t line = First;
  while (at < stop && (at = static_cast<const char*>(std::memchr(at, '"', static_cast<size_t>(stop - at))))) {
    // The line holding the quote: the last that starts at or before it (lines may be empty).
    const auto offset = static_cast<size_t>(at - bytes);
    while (FStarts[line + 1] <= offset) ++line;
    const std::string_view text(bytes + FStarts[line], FStarts[line + 1] - FStarts[line]);
    const char* const end = text.data() + text.size();
    size_t quotes = 0;
    while (at < end && (at = static_cast<const char*>(std::memchr(at, '"', static_cast<size_t>(end - at))))) {
      ++quotes;
      ++at;
    }
    if (quotes % 2 == 1 || (text.size() >= 4 && text.front() == '"' && text.ends_with("\"\"\"")))
      return true;
    at = end;
  }
  return false;
}

bool TLineBlock::Holds(char16_t Unit) const {
  // Every byte of a unit stored in two or three is 0x80 or above, so an ASCII byte is that
  // unit and no other.
  if (Unit >= 0x80) return false;
  const auto byte = static_cast<unsigned char>(Unit);
  if (OpenUsed() > 0 && std::memchr(FOpen.Data(), byte, OpenUsed()) != nullptr) return true;
  if (Unit == u'"') return FPackedQuote;
  // Other units are looked for in the packed pieces themselves: only the quote is asked for
  // on the way every statement takes.
  for (size_t i = 0; i < FPieces.size(); ++i)
    if (std::memchr(Inflated(i), byte, FPieces[i].Bytes) != nullptr) return true;
  return false;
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
  std::vector<TPiece>().swap(FPieces);
  FPackedStore.Clear();
  FPackedRoom = {};
  FOpen = TBulkBlock(0);
  FOpenFirst = 0;
  FOpenFirstLine = 0;
  FPackedQuote = false;
  FPackedQuotesMayWrap = false;
  std::vector<uint32_t>().swap(FStarts);
  FInflated = SIZE_MAX;
  FInflatedBytes.reset();
  FInflatedRoom = 0;
}

}  // namespace moravex
