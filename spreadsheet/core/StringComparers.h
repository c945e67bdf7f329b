// The string comparers that give string keys of the hash maps ordinal or case-insensitive
// meaning, their shared instances, and the two named string-to-integer tables.
//
// Case-insensitive comparers lower-case with the root locale's simple mapping, the same in
// Equals and GetHashCode, so keys from a file (part names, content types, sheet names)
// meet on every machine whatever the user's locale.
#pragma once

#include <cstdint>

#include "platform/TextUtils.h"
#include "spreadsheet/core/UDictionary.h"
#include "spreadsheet/core/VevoZedObject.h"

namespace moravex {

// Compare, Equals and GetHashCode of strings.
class IStringComparer : public IEqualityComparer<u16> {
 public:
  virtual int Compare(const u16& a, const u16& b) const = 0;
};

// Ordinal comparison. Compare orders by the little-endian bytes of the code units (so
// U+0100 orders before U+0061) and returns the first byte difference, else the length
// difference; case-insensitive mode lower-cases both texts first.
class TVadOrdinalStringComparer : public IStringComparer, public TRefCountObject {
 public:
  explicit TVadOrdinalStringComparer(bool caseSensitive) : CaseSensitive(caseSensitive) {}
  int Compare(const u16& a, const u16& b) const override;
  bool Equals(const u16& a, const u16& b) const override;
  int32_t GetHashCode(const u16& s) const override;
  const bool CaseSensitive;
};

// The shared case-sensitive ordinal comparer.
struct TVadStringComparer {
  static const TVadOrdinalStringComparer& Ordinal();
};
// The shared case-insensitive ordinal comparer.
struct TVadIStringComparer {
  static const TVadOrdinalStringComparer& Ordinal();
};

// The accessors other code asks for: exact comparison, and comparison ignoring case.
struct StringComparer {
  static const IStringComparer& InvariantCulture() { return TVadStringComparer::Ordinal(); }
  static const IStringComparer& OrdinalIgnoreCase() { return TVadIStringComparer::Ordinal(); }
};

// Folds only a-z to A-Z (sheet names): "Sheet1" equals "SHEET1", "ä" and "Ä" differ.
class TCaseInsensitiveStringComparer : public IStringComparer, public TRefCountObject {
 public:
  int Compare(const u16& a, const u16& b) const override;
  bool Equals(const u16& a, const u16& b) const override { return Compare(a, b) == 0; }
  // HashCoder::Hash of the text with a-z upper-cased (0 for the empty text).
  int32_t GetHashCode(const u16& s) const override;
  static const TCaseInsensitiveStringComparer& Instance();
};

// Built-in number formats by format text (case-sensitive).
class StringIntHashtable : public TFDictionary<u16, int32_t> {
 public:
  StringIntHashtable() : TFDictionary<u16, int32_t>(&TVadStringComparer::Ordinal()) {}
};

// The sheet-name index (ASCII case-insensitive).
class TCaseInsensitiveHashtableStrInt : public TFDictionary<u16, int32_t> {
 public:
  TCaseInsensitiveHashtableStrInt() : TFDictionary<u16, int32_t>(&TCaseInsensitiveStringComparer::Instance()) {}
};

}  // namespace moravex
