// Texts that many transactions of one statement hold alike (the dates of a day's rows, the
// payee of a merchant) kept once and shared, rather than once per row: a statement of a
// million rows would otherwise hold a million copies of a few thousand texts.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/OpenTable.h"
#include "platform/TextUtils.h"

namespace moravex {

// An immutable text shared by the rows that hold it; null stands for the empty text. One
// pointer wide, with the count of its holders kept beside the text: a transaction holds
// three of these, and a million transactions with a counted pointer of two words each spent
// 24 MB on the second words alone.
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

  // Text as a shared text of its own (null when empty).
  static TSharedText Make(u16v Text);

  explicit operator bool() const { return FBody != nullptr; }
  const u16& operator*() const { return FBody->Text; }
  const u16* operator->() const { return &FBody->Text; }
  // The same text object, not merely equal texts.
  friend bool operator==(const TSharedText& A, const TSharedText& B) { return A.FBody == B.FBody; }
  friend bool operator==(const TSharedText& A, std::nullptr_t) { return A.FBody == nullptr; }

 private:
  struct TBody {
    // Counted atomically, as a shared pointer is: a text may be copied off the GUI thread.
    std::atomic<uint32_t> Holders{1};
    u16 Text;
  };
  void Hold() const noexcept {
    if (FBody) FBody->Holders.fetch_add(1, std::memory_order_relaxed);
  }
  void Release() noexcept;

  TBody* FBody = nullptr;
};

// Text as a shared text of its own (null when empty).
inline TSharedText MakeSharedText(u16v Text) { return TSharedText::Make(Text); }

// Hands out one shared text for equal texts, for the life of the interner (one scan, one
// fill of the payees); the texts themselves live as long as a row holds them. Past
// kMostTexts texts or kMostUnits units kept, a new text is handed out unshared, so that a
// statement of all-different texts does not grow the table without end.
class TTextInterner {
 public:
  static constexpr size_t kMostTexts = size_t(1) << 16;
  static constexpr size_t kMostUnits = size_t(1) << 22;

  TSharedText Share(u16v Text);

 private:
  struct TSlot {
    uint64_t KeyHash = 0;
    uint32_t Index = 0;  // + 1 into FTexts; 0 marks a free slot
    bool Free() const { return Index == 0; }
    uint64_t Hash() const { return KeyHash; }
  };
  TOpenTable<TSlot> FTable;
  std::vector<TSharedText> FTexts;
  size_t FUnits = 0;
};

}  // namespace moravex
