/*
 * Escapes markup characters, folds UTF-16 text to ASCII for the "Western" encoding, and turns that
 * fold into a per-byte table built once.
 */
#include "statement/OFXRecordText.h"

#include "statement/AsciiFold.h"

namespace moravex::ofx_text {

void AppendEscaped(u16& out, u16v s) {
  for (char16_t c : s) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      default: out.push_back(c); break;
    }
  }
}

void AppendFoldedASCII(u16& r, u16v s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    // Units below 0x20 become blanks, and other ASCII units are kept as they are.
    if (c < 0x20) {
      r.push_back(u' ');
    } else if (c < 0x80) {
      r.push_back(c);
    } else if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
      r.push_back(u'?');  // one character, one stand-in
      ++i;
    } else {
      AppendAsciiFold(c, r);
    }
  }
}

TNarrowFold::TNarrowFold() {
  u16 folded;
  for (unsigned b = 0; b < 256; ++b) {
    folded.clear();
    const char16_t c = static_cast<char16_t>(b);
    AppendFoldedASCII(folded, u16v(&c, 1));
    // A fold longer than two units is cut to its first two.
    Size[b] = static_cast<uint8_t>(std::min<size_t>(folded.size(), 2));
    for (size_t i = 0; i < Size[b]; ++i) Text[b][i] = static_cast<unsigned char>(folded[i]);
  }
}

const TNarrowFold& NarrowFold() {
  // Built on the first call only. Every later call returns the same table.
  static const TNarrowFold fold;
  return fold;
}

}  // namespace moravex::ofx_text
