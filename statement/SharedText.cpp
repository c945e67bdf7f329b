#include "statement/SharedText.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "platform/AsanPoison.h"
#include "platform/TextSearch.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace moravex {

namespace {

// The arena the texts are carved from. Each thread carves from a block of its own with a
// bump of a pointer, and a block counts the texts alive in it (plus one while a thread still
// carves from it); the last text released frees it, whichever thread releases it. The room of
// a text released is not used again before its whole block goes, but for the text carved
// last, whose room the bump takes back: the texts of a statement are made by its scan and its
// payee fill and go together with its rows, so a block empties when the rows are cleared. A text too large to share a block gets one of its own. Blocks
// are aligned to their size, so a text finds its block from its own address.
struct TTextBlock {
  std::atomic<uint32_t> Live{1};
};

constexpr size_t kTextBlockBytes = size_t{2} << 20;
constexpr size_t kBodyAlign = alignof(uint32_t);
// Past this a text takes a block of its own: at most a sixteenth of a block is left uncarved.
constexpr size_t kLargestShared = kTextBlockBytes / 16;

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

constexpr size_t kHeaderBytes = (sizeof(TTextBlock) + kBodyAlign - 1) / kBodyAlign * kBodyAlign;

TTextBlock* BlockOf(const void* Body) {
  return reinterpret_cast<TTextBlock*>(reinterpret_cast<uintptr_t>(Body) & ~uintptr_t{kTextBlockBytes - 1});
}

// A block of Bytes (a multiple of kTextBlockBytes), aligned to kTextBlockBytes.
TTextBlock* NewBlock(size_t Bytes) {
  void* room = std::aligned_alloc(kTextBlockBytes, Bytes);
  if (!room) throw std::bad_alloc();
#if defined(__linux__)
  // Advice only: one fault for each 2 MiB of a large statement's texts.
  madvise(room, Bytes, MADV_HUGEPAGE);
#endif
  auto* block = ::new (room) TTextBlock;
  // Room not handed out yet reads as freed memory to the sanitizer.
  MORAVEX_POISON(static_cast<std::byte*>(room) + kHeaderBytes, Bytes - kHeaderBytes);
  return block;
}

void Unhold(TTextBlock* Block, size_t Bytes) noexcept {
  if (Block->Live.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  Block->~TTextBlock();
  MORAVEX_UNPOISON(Block, Bytes);
  std::free(Block);
}

// The block a thread carves from, plain data so that it stays readable for the whole life of
// the thread: a text held by an object of static storage may be released after the thread's
// objects with destructors are gone (TArenaEnd then has cleared it).
struct TTextArena {
  TTextBlock* Block = nullptr;
  std::byte* Next = nullptr;
  std::byte* End = nullptr;
};
thread_local constinit TTextArena tArena;

// Lets the thread's block go when the thread ends.
struct TArenaEnd {
  ~TArenaEnd() {
    if (tArena.Block) Unhold(tArena.Block, kTextBlockBytes);
    tArena = TTextArena{};
  }
};
thread_local TArenaEnd tArenaEnd;

// Room for Bytes (a multiple of kBodyAlign), its block's count raised.
std::byte* Carve(size_t Bytes) {
  if (Bytes > kLargestShared) {
    TTextBlock* own = NewBlock(RoundUp(kHeaderBytes + Bytes, kTextBlockBytes));
    std::byte* room = reinterpret_cast<std::byte*>(own) + kHeaderBytes;
    MORAVEX_UNPOISON(room, Bytes);
    return room;
  }
  TTextArena& arena = tArena;
  if (!arena.Block || static_cast<size_t>(arena.End - arena.Next) < Bytes) {
    (void)&tArenaEnd;  // registers the thread's end
    TTextBlock* fresh = NewBlock(kTextBlockBytes);
    if (arena.Block) Unhold(arena.Block, kTextBlockBytes);
    arena.Block = fresh;
    arena.Next = reinterpret_cast<std::byte*>(fresh) + kHeaderBytes;
    arena.End = reinterpret_cast<std::byte*>(fresh) + kTextBlockBytes;
  }
  std::byte* room = arena.Next;
  arena.Next += Bytes;
  MORAVEX_UNPOISON(room, Bytes);
  arena.Block->Live.fetch_add(1, std::memory_order_relaxed);
  return room;
}

// Takes back the room of Bytes at Room when it is the last this thread carved: a text made
// and let go before any other is made (a row's payee that turns out to be a piece of its
// memo) then leaves no hole of fresh memory behind. False when it is not.
bool GiveBack(std::byte* Room, size_t Bytes) noexcept {
  TTextArena& arena = tArena;
  if (Room + Bytes != arena.Next || BlockOf(Room) != arena.Block) return false;
  arena.Next = Room;
  // The thread's own hold keeps the count above 0.
  arena.Block->Live.fetch_sub(1, std::memory_order_relaxed);
  return true;
}

}  // namespace

bool NarrowInto(u16v Text, unsigned char* Out) {
  size_t i = 0;
  char16_t any = 0;
#if defined(__SSE2__)
  __m128i anyUnit = _mm_setzero_si128();
  for (; i + 8 <= Text.size(); i += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text.data() + i));
    anyUnit = _mm_or_si128(anyUnit, units);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + i), _mm_packus_epi16(units, units));
  }
  // A unit from U+0100 up has a bit of 0xFF00 set in the units or'ed together.
  any = static_cast<char16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(anyUnit, _mm_set1_epi16(static_cast<short>(0xFF00))),
                                                              _mm_setzero_si128())) != 0xFFFF
                                  ? 0x100
                                  : 0);
#endif
  for (; i < Text.size(); ++i) {
    any |= Text[i];
    Out[i] = static_cast<unsigned char>(Text[i]);
  }
  return any < 0x100;
}

TSharedText TSharedText::Make(u16v Text, bool Narrow) {
  TSharedText made;
  if (Text.empty()) return made;
  if (Text.size() >= (size_t{1} << 31) - sizeof(TBody))
    throw std::length_error("TSharedText: a text of 2 G units or more");
  const bool narrow = Narrow || AllUnitsBelow(Text, 0x100);
  const size_t unitBytes = narrow ? 1 : sizeof(char16_t);
  std::byte* room = Carve(RoundUp(sizeof(TBody) + Text.size() * unitBytes, kBodyAlign));
  TBody* body = ::new (static_cast<void*>(room)) TBody;
  body->Size = static_cast<uint32_t>(Text.size()) & 0x7FFFFFFFu;
  body->Narrow = narrow ? 1 : 0;
  if (narrow)
    NarrowInto(Text, body->Bytes());
  else
    std::memcpy(body->Units(), Text.data(), Text.size() * sizeof(char16_t));
  made.FBody = body;
  return made;
}

u16 TSharedText::Text() const {
  if (!FBody) return u16();
  if (!FBody->Narrow) return u16(FBody->Units(), FBody->Size);
  const unsigned char* bytes = FBody->Bytes();
  return u16(bytes, bytes + FBody->Size);
}

bool TSharedText::Equals(u16v Other) const { return BodyEquals(FBody, Other); }

bool TSharedText::BodyEquals(const TBody* Body, u16v Other) {
  if ((Body ? Body->Size : 0) != Other.size()) return false;
  if (!Body) return true;
  if (!Body->Narrow) return u16v(Body->Units(), Body->Size) == Other;
  return std::equal(Other.begin(), Other.end(), Body->Bytes());
}

bool TSharedText::Equals(const TSharedText& Other) const {
  if (FBody == Other.FBody) return true;
  if (Size() != Other.Size()) return false;
  if (!Other.FBody->Narrow) return Equals(u16v(Other.FBody->Units(), Other.FBody->Size));
  if (!FBody->Narrow) return Other.Equals(u16v(FBody->Units(), FBody->Size));
  return std::memcmp(FBody->Bytes(), Other.FBody->Bytes(), FBody->Size) == 0;
}

bool TSharedText::LastHold(TBody* Body) noexcept {
  // A holder that reads a count of 1 is the only one: no other thread can hold the text, so
  // none can change the count, and the locked decrement (most texts, a row's memo, have one
  // holder) is not needed.
  if (Body->Holders.load(std::memory_order_acquire) == 1) return true;
  return Body->Holders.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

void TSharedText::Release() noexcept {
  if (FBody && LastHold(FBody)) {
    const size_t bytes = RoundUp(sizeof(TBody) + FBody->Size * FBody->UnitBytes(), kBodyAlign);
    TTextBlock* block = BlockOf(FBody);
    FBody->~TBody();
    // Its room is handed out again only when it was the last carved (GiveBack); a read of it
    // is a read of freed memory either way.
    MORAVEX_POISON(FBody, bytes);
    if (!GiveBack(reinterpret_cast<std::byte*>(FBody), bytes)) Unhold(block, RoundUp(kHeaderBytes + bytes, kTextBlockBytes));
  }
  FBody = nullptr;
}

void TSharedTextOrPiece::SetPiece(size_t Start, size_t Length) noexcept {
  ForgetPiece();
  FText = nullptr;
  const uintptr_t word = uintptr_t{Start} << kHalf | uintptr_t{Length} << 2 | 1;
  FText.FBody = reinterpret_cast<TSharedText::TBody*>(word);
}

bool TSharedTextOrPiece::Fit(const TPiece* Pieces, size_t Count) {
  if (Count < 2 || Count > kMostPieces) return false;
  return std::all_of(Pieces, Pieces + Count, [](const TPiece& piece) {
    return piece.Length > 0 && piece.Start <= kMostPieceUnits && piece.Length <= kMostPieceUnits;
  });
}

void TSharedTextOrPiece::SetPieces(const TPiece* Pieces, size_t Count) noexcept {
  ForgetPiece();
  FText = nullptr;
  uintptr_t word = uintptr_t{Count - 1} << 2 | 3;
  for (size_t k = 0; k < Count; ++k) {
    const unsigned at = 4 + 2 * kPieceBits * static_cast<unsigned>(k);
    word |= uintptr_t{Pieces[k].Start} << at | uintptr_t{Pieces[k].Length} << (at + kPieceBits);
  }
  FText.FBody = reinterpret_cast<TSharedText::TBody*>(word);
}

TSharedText TSharedTextOrPiece::Own(const TSharedText& Whole) const {
  if (!IsPiece()) return FText;
  return TSharedText::Make(Text(Whole));
}

u16 TSharedTextOrPiece::Text(const TSharedText& Whole) const {
  return Visit(Whole, [](auto text) { return u16(text.begin(), text.end()); });
}

TSharedText TTextInterner::Share(u16v Text, bool Narrow) {
  if (Text.empty()) return nullptr;
  if (FGivenUp) {
    // Two rows of one merchant one after the other still share their text, at the cost of
    // a comparison that nearly always fails on the length.
    if (!FLastGiven.Equals(Text)) FLastGiven = TSharedText::Make(Text, Narrow);
    return FLastGiven;
  }
  TSharedText given = ShareFromTable(Text, Narrow);
  if (++FAsked == kJudgedAfter) Judge();
  return given;
}

void TTextInterner::Judge() {
  if (FFound * 8 >= FAsked) return;
  FGivenUp = true;
  // The rows hold the texts they were given; the table's own holds and room go.
  FTable.Clear();
  std::vector<TSharedText>().swap(FTexts);
  FLast = nullptr;
  FUnits = 0;
}

TSharedText TTextInterner::ShareFromTable(u16v Text, bool Narrow) {
  // Rows come in date order, so a day's rows hand in the same date one after the other. The
  // table holds one text for each text it keeps, so when the text it handed out last equals
  // Text, that is the very text the lookup would find: it is compared first, without a hash.
  if (FLast && TSharedText::BodyEquals(FLast, Text)) {
    ++FFound;
    return TSharedText::HoldOf(FLast);
  }
  const uint64_t hash = std::hash<u16v>{}(Text);
  const auto holds = [&](const TSlot& slot) {
    return slot.KeyHash == hash && TSharedText::BodyEquals(slot.Body, Text);
  };
  if (const TSlot* found = FTable.Find(hash, holds)) {
    ++FFound;
    FLast = found->Body;
    return TSharedText::HoldOf(FLast);
  }
  TSharedText made = TSharedText::Make(Text, Narrow);
  if (FTexts.size() < kMostTexts && FUnits + Text.size() <= kMostUnits) {
    FTable.ReserveOne();
    TSlot& slot = FTable.Probe(hash, holds);
    FTexts.push_back(made);
    slot = TSlot{hash, made.FBody};
    FTable.Filled();
    FUnits += Text.size();
    FLast = made.FBody;
  }
  return made;
}

}  // namespace moravex
