#include "statement/utils_cmd.h"

namespace moravex {

u16 FixSpace(u16v s) {
  // A no-break space written in UTF-8 and read as a single-byte code page arrives as the
  // pair U+00C2 U+00A0; the pair stands for one space. A lone U+C2A0 is a Hangul syllable
  // and is left alone.
  u16 r = ReplaceAll(s, u"\u00C2\u00A0", u" ");
  return ReplaceAll(r, u"\u00A0", u" ");
}

u16 FNV1aHash(u16v s) { return IntToStr(static_cast<int64_t>(Fnv1aOfUtf8(s))); }

int mymaxint(int a, int b) { return b > a ? b : a; }

u16 iif(bool condition, u16v a, u16v b) { return u16(condition ? a : b); }

u16 join(u16v separator, const TStringList& list, const TTextTransform& transform) {
  u16 r;
  for (int i = 0; i < list.Count(); ++i) {
    if (i > 0) r += separator;
    if (transform)
      r += transform(list[i]);
    else
      r += list[i];
  }
  return r;
}

}  // namespace moravex
