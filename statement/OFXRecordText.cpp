#include "statement/OFXRecordText.h"

#include "statement/AsciiFold.h"
#include "statement/OFXRecordBytes.h"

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
    Size[b] = static_cast<uint8_t>(std::min<size_t>(folded.size(), 2));
    for (size_t i = 0; i < Size[b]; ++i) Text[b][i] = static_cast<unsigned char>(folded[i]);
  }
}

const TNarrowFold& NarrowFold() {
  static const TNarrowFold fold;
  return fold;
}

TByteMap::TByteMap(const TUnitsAsBytes& Page) {
  for (unsigned c = 0; c < 256; ++c) {
    const unsigned u = IsControlUnit(static_cast<char16_t>(c)) ? unsigned{u' '} : c;
    Map[c] = static_cast<uint16_t>(u | (Page.Holds(u) ? 0 : kOutside) |
                                   (c == u'&' || IsAngle(static_cast<char16_t>(c)) ? kSpecial : 0));
  }
}

const TByteMap& TByteMap::Of(const TUnitsAsBytes& Page) {
  static const TByteMap latin1({0x100, 0x80, 0x20});
  static const TByteMap ascii({0x80, 0, 0});
  static const TByteMap none(TUnitsAsBytes{});
  if (Page.Limit == 0x100 && Page.GapFrom == 0x80 && Page.GapSize == 0x20) return latin1;
  if (Page.Limit == 0x80 && Page.GapSize == 0) return ascii;
  if (Page.Limit == 0) return none;
  // Another kind would need its own map; none is known, so none writes bytes straight.
  return none;
}

void AppendUnsigned(u16& out, uint64_t v) {
  // From the last digit back into a buffer of units, then appended at once: every record's
  // made identifier passes here.
  char16_t buf[20];
  char16_t* p = buf + 20;
  do {
    *--p = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v != 0);
  out.append(p, static_cast<size_t>(buf + 20 - p));
}

}  // namespace moravex::ofx_text
