// Texts that many transactions of one statement hold alike (the dates of a day's rows, the
// payee of a merchant) kept once and shared, rather than once per row: a statement of a
// million rows would otherwise hold a million copies of a few thousand texts.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/OpenTable.h"
#include "platform/TextUtils.h"

namespace moravex {

// An immutable text shared by the rows that hold it; null stands for the empty text. One
// pointer wide, with the count of its holders and the length kept before the units, all in
// one piece: a transaction holds three of these, and a million transactions with a counted
// pointer of two words each spent 24 MB on the second words alone; a string object inside
// the body, its units in a heap allocation of their own, cost about 50 bytes more a text.
class TSharedText {
 public:
  TSharedText() = default;
  TSharedText(std::nullptr_t) {}  // NOLINT: null is the empty text, as for a pointer
  TSharedText(const TSharedText& Other) noexcept : FBody(Other.FBody) { Hold(); }
  TSharedText(TSharedText&& Other) noexcept : FBody(Other.FBody) { Other.FBody = nullptr; }
  TSharedText& operator=(TSharedText Other) noexcept {
    std::swap(FBody, Other.FBody);
    return *this;
  }
  ~TSharedText() { Release(); }

  // Text as a shared text of its own (null when empty). Throws std::length_error for a text
  // of 2^32 units or more. Narrow: the caller has found every unit of Text below U+0100,
  // which spares Make the look (false: Make looks itself).
  static TSharedText Make(u16v Text, bool Narrow = false);

  explicit operator bool() const { return FBody != nullptr; }
  // The text, widened where it is kept a byte a unit; empty for null.
  u16 Text() const;
  u16 operator*() const { return Text(); }
  // Calls Use with the text in the form it is kept, without a copy: a view of bytes (each a
  // unit below U+0100) or of UTF-16 units; an empty view of units for null. Use must take
  // both forms (a template or a generic lambda) and return the same type for each.
  template <class F>
  decltype(auto) Visit(F&& Use) const {
    if (!FBody) return Use(u16v());
    if (FBody->Narrow) return Use(std::basic_string_view<unsigned char>(FBody->Bytes(), FBody->Size));
    return Use(u16v(FBody->Units(), FBody->Size));
  }
  size_t Size() const { return FBody ? FBody->Size : 0; }
  // Whether the text reads Other, unit for unit.
  bool Equals(u16v Other) const;
  bool Equals(const TSharedText& Other) const;
  // The same text object, not merely equal texts.
  friend bool operator==(const TSharedText& A, const TSharedText& B) { return A.FBody == B.FBody; }
  friend bool operator==(const TSharedText& A, std::nullptr_t) { return A.FBody == nullptr; }

 private:
  // Carved from the blocks of a text arena (see SharedText.cpp), which hand out room for a
  // million texts at the cost of a pointer's bump each, where the heap, among the small
  // texts a statement's rows free around them, took a search.
  // A text whose every unit is below U+0100 (a statement's texts nearly all are, accented
  // letters and umlauts included) is kept a byte a unit, half the room of its UTF-16 units.
  struct TBody {
    // Counted atomically, as a shared pointer is: a text may be copied off the GUI thread.
    std::atomic<uint32_t> Holders{1};
    uint32_t Size : 31 = 0;   // in UTF-16 units
    uint32_t Narrow : 1 = 0;  // the units follow as bytes, else as UTF-16 units
    // The units follow the body, in the same allocation.
    const unsigned char* Bytes() const { return reinterpret_cast<const unsigned char*>(this + 1); }
    unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(this + 1); }
    const char16_t* Units() const { return reinterpret_cast<const char16_t*>(this + 1); }
    char16_t* Units() { return reinterpret_cast<char16_t*>(this + 1); }
    size_t UnitBytes() const { return Narrow ? 1 : sizeof(char16_t); }
  };
  void Hold() const noexcept {
    if (FBody) FBody->Holders.fetch_add(1, std::memory_order_relaxed);
  }
  void Release() noexcept;
  // Lets a hold of Body go; true when it was the last.
  static bool LastHold(TBody* Body) noexcept;

  TBody* FBody = nullptr;

  // The text of Body, a hold of its own taken.
  static TSharedText HoldOf(TBody* Body) noexcept {
    TSharedText held;
    held.FBody = Body;
    held.Hold();
    return held;
  }
  static bool BodyEquals(const TBody* Body, u16v Other);

  friend class TSharedTextOrPiece;
  friend class TTextInterner;
};

// A text kept in one word: either a shared text of its own, or the place of a piece of another
// shared text that its holder keeps and hands in at every read, or (in a 64-bit word) the
// places of a few such pieces read one after the other. The payee of a card line is mostly
// made of the line's memo (the merchant's name in the bank's description, a card number or a
// reference dropped from inside it): held so, it costs no room of its own, where a copy cost
// about 44 bytes a row.
class TSharedTextOrPiece {
 public:
  // The most pieces one word holds, and the most units a piece of several may start at or run.
  static constexpr size_t kMostPieces = sizeof(uintptr_t) >= 8 ? 4 : 1;
  static constexpr size_t kMostPieceUnits = 127;
  struct TPiece {
    size_t Start = 0;
    size_t Length = 0;
  };

  TSharedTextOrPiece() = default;
  ~TSharedTextOrPiece() { ForgetPiece(); }
  TSharedTextOrPiece(const TSharedTextOrPiece&) = delete;
  TSharedTextOrPiece& operator=(const TSharedTextOrPiece&) = delete;

  // Whether a piece at Start of Length units can be held (each below half a word's bits).
  static bool Fits(size_t Start, size_t Length) { return Start <= kMostField && Length <= kMostField; }
  // Whether Count pieces can be held as several: 2 up to kMostPieces of them, each above 0
  // units and starting and running at most kMostPieceUnits.
  static bool Fit(const TPiece* Pieces, size_t Count);

  // Whether the text is not empty.
  explicit operator bool() const { return static_cast<bool>(FText); }
  bool IsPiece() const { return (Word() & 1) != 0; }
  void SetText(TSharedText Text) noexcept {
    ForgetPiece();
    FText = std::move(Text);
  }
  // The units [Start, Start + Length) of the text that every read is handed; Length must be
  // above 0 and the two must fit.
  void SetPiece(size_t Start, size_t Length) noexcept;
  // The pieces of the text every read is handed, one after the other; they must Fit.
  void SetPieces(const TPiece* Pieces, size_t Count) noexcept;
  // The shared text itself when it is one of its own, else Whole's pieces as a new text.
  TSharedText Own(const TSharedText& Whole) const;
  // As TSharedText's, Whole the text a piece is cut from, which must read as it did when the
  // piece was set: a holder that changes it first takes Own in place of the piece. Use gets
  // several pieces joined in a room that goes when it returns: it must not keep the view.
  u16 Text(const TSharedText& Whole) const;
  template <class F>
  decltype(auto) Visit(const TSharedText& Whole, F&& Use) const {
    if (!IsPiece()) return FText.Visit(Use);
    return Whole.Visit([&](auto whole) -> decltype(auto) {
      using TView = decltype(whole);
      if (!IsSeveral()) return Use(whole.substr(Start(), Length()));
      typename TView::value_type joined[kMostPieces * kMostPieceUnits];
      size_t size = 0;
      for (size_t k = 0; k < Count(); ++k) {
        const TView piece = whole.substr(PieceStart(k), PieceLength(k));
        std::copy(piece.begin(), piece.end(), joined + size);
        size += piece.size();
      }
      return Use(TView(joined, size));
    });
  }

 private:
  static constexpr unsigned kHalf = sizeof(uintptr_t) * 4;
  static constexpr size_t kMostField = (uintptr_t{1} << (kHalf - 2)) - 1;
  // Several pieces: bits 2-3 the count less one, then each piece's start and length in seven
  // bits each, from bit 4 on.
  static constexpr unsigned kPieceBits = 7;
  uintptr_t Word() const { return reinterpret_cast<uintptr_t>(FText.FBody); }
  bool IsSeveral() const { return (Word() & 3) == 3; }
  size_t Start() const { return static_cast<size_t>(Word() >> kHalf); }
  size_t Length() const { return static_cast<size_t>(Word() >> 2) & kMostField; }
  size_t Count() const { return static_cast<size_t>(Word() >> 2 & 3) + 1; }
  size_t PieceStart(size_t k) const { return static_cast<size_t>(Word() >> (4 + 2 * kPieceBits * k)) & kMostPieceUnits; }
  size_t PieceLength(size_t k) const {
    return static_cast<size_t>(Word() >> (4 + kPieceBits + 2 * kPieceBits * k)) & kMostPieceUnits;
  }
  // A piece's word is no body: the text must not release it.
  void ForgetPiece() noexcept {
    if (IsPiece()) FText.FBody = nullptr;
  }

  // Its body, or for one piece the word Start << kHalf | Length << 2 | 1 in the body's place
  // (a body is aligned to 4 bytes, so its low bits are clear), for several the word above
  // with its two low bits set.
  TSharedText FText;
};

// Text as a shared text of its own (null when empty).
inline TSharedText MakeSharedText(u16v Text) { return TSharedText::Make(Text); }

// Text's units as bytes at Out (room for Text.size() of them): whether each was below U+0100,
// else what a unit from U+0100 up became is unspecified.
bool NarrowInto(u16v Text, unsigned char* Out);

// Hands out one shared text for equal texts, for the life of the interner (one scan, one
// fill of the payees); the texts themselves live as long as a row holds them. Past
// kMostTexts texts or kMostUnits units kept, a new text is handed out unshared, so that a
// statement of all-different texts does not grow the table without end.
//
// An interner serves one column. Once kJudgedAfter texts have been asked for, a column whose
// texts came again less than one time in eight (a bank's descriptions, nearly each one of its
// own) is judged not worth the table: the table is let go, and from then on a text is shared
// only with the text handed out just before it. Sharing decides no text's value, only how
// many copies of it are kept.
class TTextInterner {
 public:
  static constexpr size_t kMostTexts = size_t(1) << 16;
  static constexpr size_t kMostUnits = size_t(1) << 22;
  static constexpr size_t kJudgedAfter = 4096;

  // One text for equal texts; Narrow as for TSharedText::Make.
  TSharedText Share(u16v Text, bool Narrow = false);
  // Whether the table is still asked (false once the column was judged not worth it).
  bool Sharing() const { return !FGivenUp; }

 private:
  TSharedText ShareFromTable(u16v Text, bool Narrow);
  void Judge();

  // A slot names the text it stands for by its body, so a look-up that finds the hash reads
  // that text straight away: a table of a million rows' texts is far beyond the caches, and a
  // slot naming a place in the list of texts cost one more read from afar for every text
  // found. The list holds the texts (FTexts); the slots, plain words, move freely as the table
  // grows.
  using TBody = TSharedText::TBody;
  struct TSlot {
    uint64_t KeyHash = 0;
    TBody* Body = nullptr;  // null marks a free slot
    bool Free() const { return Body == nullptr; }
    uint64_t Hash() const { return KeyHash; }
  };
  TOpenTable<TSlot> FTable;
  std::vector<TSharedText> FTexts;
  size_t FUnits = 0;
  TBody* FLast = nullptr;  // the text kept that was handed out last; null for none
  size_t FAsked = 0;   // texts asked for, up to the judgement
  size_t FFound = 0;   // of them, texts handed out shared
  bool FGivenUp = false;
  TSharedText FLastGiven;  // once given up: the text handed out last
};

}  // namespace moravex
