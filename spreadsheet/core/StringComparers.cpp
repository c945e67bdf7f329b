/*
 * Implements the ordinal comparers and the ASCII-folding comparer declared in the header. The
 * ordinal comparer either compares texts as they are or first lower-cases both with RootLowerCase.
 * It hashes the same form that Compare compares. The shared instances are function-local statics,
 * built once on first use and kept until the program ends. The ASCII comparer upper-cases only a-z
 * in Compare and GetHashCode, and its Equals reuses Compare.
 */
#include "spreadsheet/core/StringComparers.h"

#include <algorithm>

#include "platform/RootCase.h"
#include "spreadsheet/core/VevoZedHash.h"

namespace moravex {
namespace {

int OrdinalBytes(u16v a, u16v b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const int lowA = a[i] & 0xFF, lowB = b[i] & 0xFF;
    if (lowA != lowB) return lowA - lowB;
    // The low bytes are equal, so the high bytes decide: U+0161 against U+0061 gives 1 - 0 = 1.
    return (a[i] >> 8) - (b[i] >> 8);
  }
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

}  // namespace

int TVadOrdinalStringComparer::Compare(const u16& a, const u16& b) const {
  if (CaseSensitive) return OrdinalBytes(a, b);
  return OrdinalBytes(RootLowerCase(a), RootLowerCase(b));
}

bool TVadOrdinalStringComparer::Equals(const u16& a, const u16& b) const {
  if (CaseSensitive) return a == b;
  // Texts of different lengths are unequal here, before any case mapping is tried.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i] || RootLowerCaseChar(a[i]) == RootLowerCaseChar(b[i])) continue;
    // Supplementary characters map as pairs: compare the mapped texts whole.
    if (IsSurrogate(a[i]) || IsSurrogate(b[i])) return RootLowerCase(a) == RootLowerCase(b);
    return false;
  }
  return true;
}

int32_t TVadOrdinalStringComparer::GetHashCode(const u16& s) const {
  return CaseSensitive ? VevoZedHash(s) : VevoZedHash(RootLowerCase(s));
}

const TVadOrdinalStringComparer& TVadStringComparer::Ordinal() {
  // Built once on the first call, thread-safely by the language's rule for local statics, and not
  // destroyed before exit, so the returned reference stays valid.
  static const TVadOrdinalStringComparer instance(true);
  return instance;
}

const TVadOrdinalStringComparer& TVadIStringComparer::Ordinal() {
  static const TVadOrdinalStringComparer instance(false);
  return instance;
}

int TCaseInsensitiveStringComparer::Compare(const u16& a, const u16& b) const {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = AsciiUpperChar(a[i]), y = AsciiUpperChar(b[i]);
    if (x != y) return static_cast<int>(x) - static_cast<int>(y);
  }
  // A shared prefix falls to the length: "Sheet1" against "SHEET10" gives 6 - 7 = -1.
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

int32_t TCaseInsensitiveStringComparer::GetHashCode(const u16& s) const {
  // Folds with AsciiUpperCase, as Compare folds each unit with AsciiUpperChar.
  return HashCoder::Hash(AsciiUpperCase(s));
}

const TCaseInsensitiveStringComparer& TCaseInsensitiveStringComparer::Instance() {
  static const TCaseInsensitiveStringComparer instance;
  return instance;
}

}  // namespace moravex
