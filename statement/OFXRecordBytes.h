// A record's lines put straight into the bytes of a file, for a code page that writes each of
// the record's units as the one byte of the same value (the page's TUnitsAsBytes): the bytes
// are those of the same lines made as text (a value line trimmed of blanks and angle brackets,
// "&" escaped, the brackets between dropped, every control character a blank, then CR LF)
// and encoded, without the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Encoding.h"
#include "platform/TextUtils.h"
#include "statement/OFXRecordText.h"

namespace moravex::ofx_text {

// A unit a value line writes as itself on a page that writes ASCII so, wherever it stands but at
// the line's ends: the printable ASCII characters and the blank, less "&", "<" and ">".
constexpr bool IsPlainAscii(unsigned c) { return c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>'; }

// Whether each of the eight bytes of x is one IsPlainAscii takes. Each test below is
// nonzero exactly when some byte meets it (a byte from 0x80 up; one below 0x20, once no byte
// from 0x80 up is left to borrow from; one equal to 0x7F, "&", "<" or ">").
constexpr bool ArePlainAscii(uint64_t x) {
  constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
  const auto zero = [](uint64_t v) { return (v - ones) & ~v & highs; };
  if (x & highs) return false;
  return (((x - 0x20 * ones) & ~x & highs) | zero(x ^ 0x7F * ones) | zero(x ^ '&' * ones) |
          zero(x ^ '<' * ones) | zero(x ^ '>' * ones)) == 0;
}

#if defined(__SSE2__)
// Whether each of the sixteen bytes from p is one IsPlainAscii takes: twice the bytes of
// ArePlainAscii in fewer steps.
inline bool ArePlainAscii16(const unsigned char* p) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Compared as signed bytes, every byte from 0x80 up is below 0x20 too.
  __m128i refused = _mm_or_si128(_mm_cmplt_epi8(x, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(x, _mm_set1_epi8(0x7F)));
  refused = _mm_or_si128(refused, _mm_cmpeq_epi8(x, _mm_set1_epi8('&')));
  refused = _mm_or_si128(refused, _mm_cmpeq_epi8(x, _mm_set1_epi8('<')));
  refused = _mm_or_si128(refused, _mm_cmpeq_epi8(x, _mm_set1_epi8('>')));
  return _mm_movemask_epi8(refused) == 0;
}
#endif

// What a unit below U+0100 becomes in a value line, for a code page: the byte it is written as
// (a control character a blank), kOutside when the page does not write that byte as the unit,
// kSpecial for "&", "<" and ">", which a line does not write as themselves, and kTrim for the
// units a value line loses at its ends (blanks and angle brackets). Blanking is the same map
// for a value whose "&"s are blanks: "&" is a blank there, trimmed at the ends.
struct TByteMap {
  static constexpr uint16_t kOutside = 0x100;
  static constexpr uint16_t kSpecial = 0x200;
  static constexpr uint16_t kTrim = 0x400;
  uint16_t Map[256];
  uint16_t Blanking[256];
  // Whether both maps write every plain ASCII unit (see IsPlainAscii) as itself, flagging
  // nothing but a blank's trim.
  bool PlainAscii;
  explicit TByteMap(const TUnitsAsBytes& Page);
  // The map of a page: there are but three kinds of them (Latin-1, ASCII, none).
  static const TByteMap& Of(const TUnitsAsBytes& Page);
};

// The bytes of a value line kept for the records that write the same one: the lines of a
// statement come in runs of one date, and a record's type is one of three.
struct TKeptItem {
  uint64_t Version = 0;  // see KeptItem
  u16 Value;
  const TByteMap* Map = nullptr;  // none: nothing kept yet
  bool Close = false;
  bool Fits = false;
  std::string Line;
};

class TByteLines {
 public:
  // Lines written from At on; CloseAll gives every value line its closing tag.
  TByteLines(char* At, const TUnitsAsBytes& Page, bool CloseAll)
      : TByteLines(At, TByteMap::Of(Page), CloseAll) {}
  TByteLines(char* At, const TByteMap& Map, bool CloseAll) : FAt(At), FMap(&Map), FCloseAll(CloseAll) {}

  // The most a value line of a tag and a value of these lengths takes: the tag, "&amp;" for
  // every unit, the closing tag and CR LF.
  static constexpr size_t ItemBound(size_t Tag, size_t Value) { return 2 * Tag + 1 + 5 * Value + 2; }
  static constexpr size_t PlainBound(size_t Line) { return Line + 2; }

  // A line of the writer's own, ASCII without control characters.
  [[gnu::always_inline]] void Plain(std::string_view Line) {
    Put(Line);
    Put("\r\n");
  }

  // The value line of Tag (ASCII, "<NAME>") and Value, a view of UTF-16 units or of bytes
  // that each stand for a unit below U+0100; nothing when the value is nothing but blanks and
  // angle brackets.
  template <class View>
  void Item(std::string_view Tag, View Value) {
    Line(Tag, Value, FMap->Map);
  }
  // The line Item writes for Value with each of its "&"s made a blank, without making them.
  void ItemBlankingAmpersands(std::string_view Tag, bytesv Value) { Line(Tag, Value, FMap->Blanking); }

  // The line Item writes for Value, bytes each of which IsPlainAscii takes, neither the first
  // nor the last a blank (a value the writer makes itself): each is written as itself.
  // Always inlined, so that the tag is copied as a constant.
  [[gnu::always_inline]] void AsciiItem(std::string_view Tag, std::string_view Value) {
    if (!FMap->PlainAscii) FOutside |= TByteMap::kOutside;
    Put(Tag);
    Put(Value);
    if (FCloseAll) {
      Put("</");
      Put(Tag.substr(1));
    }
    Put("\r\n");
  }

  // Item(Tag, Value) through Kept, which holds the line of the last value written with Tag.
  // The caller's Version of a value, unless 0, stands for its text: a value of the version
  // kept is the value kept, and is not compared.
  void KeptItem(std::string_view Tag, u16v Value, TKeptItem& Kept, uint64_t Version);

  char* End() const { return FAt; }
  // Whether every unit written is one the page writes as its own byte: else the bytes are
  // not the file's, and the record must be made as text and encoded.
  bool Fits() const { return FOutside == 0; }

 private:

  [[gnu::always_inline]] void Put(std::string_view s) {
    std::memcpy(FAt, s.data(), s.size());
    FAt += s.size();
  }

  static bool Trimmed(const uint16_t* Map, unsigned char c) { return Map[c] & TByteMap::kTrim; }
  static bool Trimmed(const uint16_t* Map, char16_t c) { return c < 0x100 && (Map[c] & TByteMap::kTrim); }

  template <class View>
  void Line(std::string_view Tag, View Value, const uint16_t* Map) {
    size_t b = 0, e = Value.size();
    while (b < e && Trimmed(Map, Value[b])) ++b;
    while (e > b && Trimmed(Map, Value[e - 1])) --e;
    if (b == e) return;
    Put(Tag);
    // Each unit as its byte, the map telling what each is: the markup characters are rare
    // enough to be met by a second pass over the few values that hold them.
    char* const from = FAt;
    char* p = from;
    unsigned seen = 0;
    size_t i = b;
    if constexpr (std::is_same_v<View, bytesv>) {
      // Sixteen or eight plain bytes at a time, as themselves; the others a byte at a time.
      if (FMap->PlainAscii) {
        for (; e - i >= 8; i += 8) {
#if defined(__SSE2__)
          if (e - i >= 16 && ArePlainAscii16(Value.data() + i)) {
            std::memcpy(p, Value.data() + i, 16);
            p += 16;
            i += 8;  // and eight more as the loop goes on
            continue;
          }
#endif
          uint64_t x;
          std::memcpy(&x, Value.data() + i, 8);
          if (ArePlainAscii(x)) {
            std::memcpy(p, &x, 8);
            p += 8;
            continue;
          }
          for (size_t k = i; k < i + 8; ++k) {
            const unsigned m = Map[Value[k]];
            *p++ = static_cast<char>(m);
            seen |= m;
          }
        }
      }
    }
    for (; i < e; ++i) {
      const unsigned c = Value[i];
      const unsigned m = c < 0x100 ? Map[c] : TByteMap::kOutside;
      *p++ = static_cast<char>(m);
      seen |= m;
    }
    if (seen & TByteMap::kSpecial) {
      p = from;
      for (size_t i = b; i < e; ++i) {
        const unsigned c = Value[i];
        const unsigned m = c < 0x100 ? Map[c] : 0;
        if (!(m & TByteMap::kSpecial)) {
          *p++ = static_cast<char>(m);
        } else if (c == u'&') {
          std::memcpy(p, "&amp;", 5);
          p += 5;
        }
      }
    }
    FAt = p;
    FOutside |= seen & TByteMap::kOutside;
    if (FCloseAll) {
      Put("</");
      Put(Tag.substr(1));
    }
    Put("\r\n");
  }

  char* FAt;
  const TByteMap* FMap;
  bool FCloseAll;
  unsigned FOutside = 0;
};

}  // namespace moravex::ofx_text
