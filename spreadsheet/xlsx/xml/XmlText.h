// The text forms of the XML reader: references decoded when a part is read, and text
// escaped when an element is rebuilt as XML.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/TextUtils.h"

namespace moravex {

// The value of a hexadecimal digit of either case, or -1.
constexpr int HexDigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Appends UTF-8 bytes as UTF-16: a leading run of ASCII is widened, the rest goes through
// the platform's decoder (malformed bytes become U+FFFD). Cutting a text into runs at ASCII
// bytes and appending each decodes the same as appending it whole: an ASCII byte is never
// part of a longer sequence, not even a malformed one.
void AppendUtf8(std::string_view bytes, u16& into);
// The same in place of into's content; ASCII text, nearly all of a part, goes in one pass.
void AssignUtf8(std::string_view bytes, u16& into);
// Widens ASCII bytes into to, which has room for them; false (with to half written) when
// one of them is past ASCII.
inline bool WidenAscii(std::string_view bytes, char16_t* to) {
  unsigned char seen = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    seen |= b;
    to[i] = b;
  }
  return seen < 0x80;
}

// Appends what the reference named by name (the text between "&" and ";") stands for:
// one of the five predefined entities, or a decimal ("#65") or hexadecimal ("#x42")
// character reference, above U+FFFF as a surrogate pair. No other entity exists for the
// reader, so nothing a document declares is ever expanded. An unknown name, and a code
// point that is negative, a surrogate or above U+10FFFF, raise "Invalid XML file."; digits
// that do not make a number raise EConvertError.
void AppendReference(u16v name, u16& into);

// Appends text escaped so that reading it back as an attribute value or element content
// gives text again: quotes, "&", "<" and ">" as entities, control characters and the
// non-characters U+FFFE and U+FFFF as character references, a surrogate without its partner
// (which an _xHHHH_ escape can make) as such an escape, so that the text can be written as
// UTF-8, and the underscore of anything shaped like an _xHHHH_ escape as the escape of an
// underscore.
void AppendXmlEscaped(u16v text, u16& into);

}  // namespace moravex
