#include "platform/RootCase.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace moravex {

char16_t RootLowerCaseChar(char16_t c) {
  if (c < 0x80) return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
  if (U16_IS_SURROGATE(c)) return c;
  // u_tolower is ICU's locale-independent simple mapping; a BMP character never maps
  // outside the BMP under it.
  const UChar32 m = u_tolower(static_cast<UChar32>(c));
  return m >= 0 && m < 0x10000 && !U16_IS_SURROGATE(m) ? static_cast<char16_t>(m) : c;
}

u16 RootLowerCase(u16v s) {
  u16 out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    const char16_t c = out[i];
    if (U16_IS_LEAD(c) && i + 1 < out.size() && U16_IS_TRAIL(out[i + 1])) {
      const UChar32 m = u_tolower(U16_GET_SUPPLEMENTARY(c, out[i + 1]));
      // Simple mappings keep supplementary characters supplementary: two units stay two.
      if (m > 0xFFFF) {
        out[i] = U16_LEAD(m);
        out[i + 1] = U16_TRAIL(m);
      }
      ++i;
      continue;
    }
    out[i] = RootLowerCaseChar(c);
  }
  return out;
}

}  // namespace moravex
