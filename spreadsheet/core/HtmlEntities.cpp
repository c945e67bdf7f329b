/*
 * Reads HTML character references and writes text as HTML. Named references are found by binary
 * search in html_detail::kEntities, which must be sorted by name in code-unit order for
 * lower_bound to find them. Numeric references are parsed digit by digit with a Unicode range
 * check. EncodeAsHtml walks the UTF-16 text once, escaping markup characters and, on request,
 * writing non-ASCII characters as decimal references.
 */
#include "spreadsheet/core/HtmlEntities.h"

#include <algorithm>
#include <charconv>

namespace moravex::THtmlEntities {
namespace {

using html_detail::kEntities;
using html_detail::kEntityCount;
using html_detail::kLongestEntityName;

bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsHexDigit(char16_t c) {
  return IsAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The value of a run of decimal or hexadecimal digits; nothing when it is empty, holds
// another character or exceeds the Unicode range (the running value stops growing there,
// so no digit count can overflow).
std::optional<char32_t> ParseNumber(u16v digits, bool hex) {
  if (digits.empty()) return std::nullopt;
  uint32_t v = 0;
  for (char16_t c : digits) {
    if (!(hex ? IsHexDigit(c) : IsAsciiDigit(c))) return std::nullopt;
    // (c | 0x20) folds 'A'..'F' to 'a'..'f', so both cases give 10..15.
    const uint32_t d = IsAsciiDigit(c) ? c - u'0' : (c | 0x20) - u'a' + 10;
    v = v * (hex ? 16 : 10) + d;
    if (v > 0x10FFFF) return std::nullopt;
  }
  // Values D800..DFFF are surrogate halves, not characters, so they are refused.
  if (v >= 0xD800 && v <= 0xDFFF) return std::nullopt;
  return static_cast<char32_t>(v);
}

void AppendNumericReference(u16& out, char32_t cp) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<uint32_t>(cp));
  out += u"&#";
  for (const char* p = buf; p != r.ptr; ++p) out += static_cast<char16_t>(*p);
  out += u';';
}

}  // namespace

std::optional<char32_t> FindEntity(u16v name) {
  const auto* end = kEntities + kEntityCount;
  const auto* it = std::lower_bound(kEntities, end, name,
                                    [](const html_detail::TEntity& e, u16v n) { return e.Name < n; });
  if (it == end || it->Name != name) return std::nullopt;
  return it->CodePoint;
}

std::optional<char32_t> DecodeReference(u16v html, size_t amp, size_t& end) {
  // The ";" must stand no later than amp + 1 + kLongestEntityName, so the body holds at most 8
  // characters (for example "#1114111" or "#x10FFFF"), and an "&" in plain text never starts a
  // long scan.
  const size_t limit = std::min(html.size(), amp + 2 + kLongestEntityName);
  size_t semi = amp + 1;
  while (semi < limit && html[semi] != u';') ++semi;
  if (semi >= limit) return std::nullopt;
  const u16v body = html.substr(amp + 1, semi - amp - 1);
  std::optional<char32_t> cp;
  if (!body.empty() && body[0] == u'#') {
    // A lone "#" or "#x" leaves no digits, which ParseNumber refuses.
    const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
    cp = ParseNumber(body.substr(hex ? 2 : 1), hex);
  } else {
    cp = FindEntity(body);
  }
  // end moves only on success, so a caller can read a failed "&" as text.
  if (cp) end = semi + 1;
  return cp;
}

u16 EncodeAsHtml(u16v text, bool asciiOnly, bool lineBreaksAsBr) {
  u16 out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    switch (c) {
      case u'&':
        out += u"&amp;";
        continue;
      case u'<':
        out += u"&lt;";
        continue;
      case u'>':
        out += u"&gt;";
        continue;
      case u'"':
        out += u"&quot;";
        continue;
      case u' ':
        if (i == 0 || text[i - 1] == u' ' || text[i - 1] == u'\n')
          out += u"&nbsp;";
        else
          out += c;
        continue;
      case u'\r':
        // The \r of a \r\n pair is dropped when its \n becomes <br>; a lone \r falls through as an
        // ordinary character.
        if (lineBreaksAsBr && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        break;
      case u'\n':
        if (lineBreaksAsBr) {
          out += u"<br>";
          continue;
        }
        break;
      default:
        break;
    }
    if (!asciiOnly || c < 0x80) {
      out += c;
    } else if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // The pair becomes one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
      // written as "&#128512;".
      AppendNumericReference(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      AppendNumericReference(out, c);
    }
  }
  return out;
}

}  // namespace moravex::THtmlEntities
