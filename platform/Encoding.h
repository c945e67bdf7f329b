// Text encodings by code page (through ICU converters) and byte-order marks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/TextUtils.h"

namespace moravex {

// Code page numbers as the Windows platform numbers them.
constexpr int CP_UTF8 = 65001;
constexpr int CP_UTF16LE = 1200;
constexpr int CP_UTF16BE = 1201;
// The "system ANSI" code page. Linux has none; statements written on Western machines use
// windows-1252, which is also what an output file's CHARSET:1252 header declares.
constexpr int CP_ANSI = 1252;

// True when ICU has a converter for the code page (1250-1258, 437, 850, 932, 936, 949,
// 950, 10000, UTF-8, UTF-16LE/BE, ...).
bool IsCodePageSupported(int codePage);

// Decodes bytes in the code page. Bytes that do not decode become U+FFFD; never throws for
// bad bytes. An unsupported code page throws std::invalid_argument. A byte-order mark is NOT
// removed here.
u16 DecodeBytes(std::string_view bytes, int codePage);
// Whether the code page reads each ASCII byte as the unit of its value, so that DecodeBytes
// gives a text of ASCII bytes back widened as it is. Throws as DecodeBytes for a page ICU lacks.
bool DecodesAsciiAsItself(int codePage);

// The units a code page writes as the one byte of the same value: every unit below Limit
// outside the gap [GapFrom, GapFrom + GapSize). A writer that makes text of such units only
// may put the bytes out itself, without a converter; it gives what EncodeText gives.
struct TUnitsAsBytes {
  unsigned Limit = 0;  // 0: none (a page that does not even write ASCII as itself)
  unsigned GapFrom = 0;
  unsigned GapSize = 0;
  constexpr bool Holds(unsigned c) const { return c < Limit && c - GapFrom >= GapSize; }
};
// The units the code page writes as themselves: ASCII for UTF-8 and the pages that keep it,
// ASCII and U+00A0..U+00FF for windows-1252. Throws as EncodeText for a page ICU lacks.
TUnitsAsBytes UnitsWrittenAsBytes(int codePage);

// How a code page writes each unit of the Basic Multilingual Plane, for a page that writes
// every character by itself (no shift state, no sequence of characters written as one) and no
// character past U+FFFF, as the single-byte and the Asian double-byte pages do: a text without
// surrogates is then written as its units' bytes one after another, so what a text or any part
// of it is written as is known in one pass over its units, without encoding it. Each entry is
// what EncodeText writes for the unit alone and what DecodeBytes reads back from those bytes.
class TPageUnits {
 public:
  struct TUnit {
    char16_t Shown = 0;  // the unit the bytes read back as: itself, "?" for one the page lacks,
                         // or another that the page writes it as (a best fit)
    uint8_t Bytes = 0;   // 0: written as nothing (a default-ignorable character the page lacks)
  };
  // Units: the entries of the 65,536 units in their order.
  explicit TPageUnits(std::vector<TUnit> Units) : FUnits(std::move(Units)) {}
  // A surrogate's entry is what the page writes for it alone; a pair is written as one
  // character, not as its two units.
  const TUnit& operator[](char16_t c) const { return FUnits[c]; }

 private:
  std::vector<TUnit> FUnits;
};
// The units of the code page, made once per page and process and kept: null when the page is
// not such a page (UTF-8, UTF-16, a stateful page, one that writes characters past U+FFFF or
// sequences of characters) or ICU lacks it.
const TPageUnits* PageUnits(int codePage);

// Encodes text in the code page. A character the code page lacks becomes "?"; *lossy (when
// given) tells whether that happened. UTF-16 targets write no byte-order mark.
std::string EncodeText(u16v text, int codePage, bool* lossy = nullptr);
// The same into out (its content replaced), so that a caller encoding a long text piece by
// piece reuses one buffer.
void EncodeTextInto(u16v text, int codePage, std::string& out, bool* lossy = nullptr);

// Recognises a UTF-8, UTF-16LE or UTF-16BE byte-order mark at the start of bytes; returns
// its code page and sets bomLength, or returns 0 (and bomLength 0) when there is none.
int DetectBom(std::string_view bytes, size_t& bomLength);

// The byte-order mark of a code page ("" for code pages that have none).
std::string BomOf(int codePage);

// Whether the code page gives every character one byte (the Windows pages 1250-1258, 437,
// 850, 10000); false for the multi-byte pages (932, 936, 949, 950), UTF-8, UTF-16 and a page
// ICU lacks.
bool IsSingleByteCodePage(int codePage);
// Whether bytes are UTF-8 throughout and hold at least one multi-byte sequence. Letters of a
// single-byte code page almost never fall into UTF-8's lead-and-continuation order, so such
// bytes were written as UTF-8, whatever encoding the reader was told.
bool LooksLikeUtf8(std::string_view bytes);
// The code page to read a file's bytes in when the user chose `chosen`: UTF-8 when the choice
// is a single-byte code page and LooksLikeUtf8(bytes), so that a UTF-8 statement without a
// byte-order mark does not turn every accented letter into two; otherwise `chosen` (a
// multi-byte page such as Japanese 932 stays: its text can be valid UTF-8 by chance).
int ReadingCodePage(std::string_view bytes, int chosen);

// Decodes a whole file's bytes: a byte-order mark at the start decides the encoding and is
// skipped; without one the given code page is used.
u16 DecodeText(std::string_view bytes, int codePage);

}  // namespace moravex
