/*
 * Converts the text of an XML part between its forms. Reading widens UTF-8 through an ASCII fast
 * path before the platform decoder sees the rest, and resolves references to one or two UTF-16
 * units. Writing escapes text for rebuilt markup. Both directions handle surrogates: decoding
 * builds a pair for a code point above U+FFFF, while escaping copies a well-formed pair whole and
 * writes a lone half as an escape.
 */
#include "spreadsheet/xlsx/xml/XmlText.h"

#include <cstdint>
#include <cstring>

#include "platform/Encoding.h"

#include "platform/Errors.h"
#include "spreadsheet/core/NumberConvert.h"
#include "spreadsheet/core/VevoZedException.h"

namespace moravex {

namespace {

[[noreturn]] void RaiseInvalidXml() { throw EVevoZedException("Invalid XML file."); }

// At most nine digits follow "#x" in a reference of eleven characters, so the value fits.
int64_t HexValue(u16v digits) {
  int64_t value = 0;
  for (char16_t c : digits) {
    const int v = HexDigitValue(c);
    if (v < 0) throw EConvertError(u"'" + u16(digits) + u"' is not a valid integer value");
    // One digit is shifted in per step: "41" gives 4 * 16 + 1 = 65.
    value = value * 16 + v;
  }
  return value;
}

void AppendCodePoint(int64_t cp, u16& into) {
  // The check comes before any unit is written, so into is unchanged when this raises.
  if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) RaiseInvalidXml();
  if (cp <= 0xFFFF) {
    into += static_cast<char16_t>(cp);
  } else {
    // For U+1F600: 0xF600 remains, its top ten bits 0x3D give 0xD83D and its low ten bits 0x200
    // give 0xDE00.
    cp -= 0x10000;
    into += static_cast<char16_t>(0xD800 + (cp >> 10));
    into += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

bool IsEscapeShape(u16v text, size_t i) {
  // The length test comes first so that text[i + 6] stays inside the view; the seven units are
  // "_x", four hex digits and "_".
  if (text.size() - i < 7 || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_') return false;
  for (size_t k = 2; k < 6; ++k)
    if (HexDigitValue(text[i + k]) < 0) return false;
  return true;
}

void AppendNumericReference(char16_t c, u16& into) {
  into += u"&#";
  into += Convert::ToString(static_cast<int32_t>(c));
  into += u';';
}

bool IsPairAt(u16v text, size_t i) {
  return i + 1 < text.size() && IsHighSurrogate(text[i]) && IsLowSurrogate(text[i + 1]);
}

// A surrogate without its partner, which no character reference and no UTF-8 can stand for.
void AppendUnitEscape(char16_t c, u16& into) {
  static constexpr char16_t Hex[] = u"0123456789ABCDEF";
  into += u"_x";
  for (int shift = 12; shift >= 0; shift -= 4) into += Hex[(c >> shift) & 0xF];
  into += u'_';
}

}  // namespace

void AppendUtf8(std::string_view bytes, u16& into) {
  const size_t start = into.size();
  into.resize(start + bytes.size());
  // The fast path writes into the room just made; on a non-ASCII byte that tail is dropped and the
  // run is scanned again below.
  if (WidenAscii(bytes, into.data() + start)) return;
  into.resize(start);
  size_t ascii = 0;
  // Eight bytes at a time while none has its high bit set: nearly every run of a workbook
  // part is ASCII throughout.
  for (uint64_t word = 0; ascii + 8 <= bytes.size(); ascii += 8) {
    std::memcpy(&word, bytes.data() + ascii, 8);
    // The mask tests all eight high bits at once; the byte loop after it finds the exact first
    // non-ASCII byte.
    if (word & 0x8080808080808080ull) break;
  }
  while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
  into.resize(start + ascii);
  WidenAscii(bytes.substr(0, ascii), into.data() + start);
  into += DecodeBytes(bytes.substr(ascii), CP_UTF8);
}

void AssignUtf8(std::string_view bytes, u16& into) {
  into.resize(bytes.size());
  if (WidenAscii(bytes, into.data())) return;
  into.clear();
  AppendUtf8(bytes, into);
}

void AppendReference(u16v name, u16& into) {
  if (name.size() >= 2 && name[0] == u'#') {
    const u16v number = name.substr(1);
    const bool hex = number.size() >= 2 && number[0] == u'x';
    AppendCodePoint(hex ? HexValue(number.substr(1)) : Convert::ToInt64(number), into);
  } else if (name == u"amp") {
    into += u'&';
  } else if (name == u"quot") {
    into += u'"';
  } else if (name == u"lt") {
    into += u'<';
  } else if (name == u"gt") {
    into += u'>';
  } else if (name == u"apos") {
    into += u'\'';
  } else {
    RaiseInvalidXml();
  }
}

void AppendXmlEscaped(u16v text, u16& into) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    switch (c) {
      case u'"': into += u"&quot;"; break;
      case u'&': into += u"&amp;"; break;
      case u'<': into += u"&lt;"; break;
      case u'>': into += u"&gt;"; break;
      default:
        // A tab becomes "&#9;"; surrogates lie below 0xFFFD, so only U+FFFE and U+FFFF pass the
        // upper test.
        if (c < u' ' || c > 0xFFFD) {
          AppendNumericReference(c, into);
        } else if (IsPairAt(text, i)) {
          into += c;
          // The low half is copied here and skipped by the loop.
          into += text[++i];
        } else if (IsSurrogate(c)) {
          AppendUnitEscape(c, into);
        } else if (IsEscapeShape(text, i)) {
          // "_x0041_" becomes "_x005F_x0041_", so decoding the escapes gives the literal text
          // back.
          into += u"_x005F_";
        } else {
          into += c;
        }
    }
  }
}

}  // namespace moravex
