/*
 * Folds one UTF-16 unit to ASCII text. Letters in U+00C0..U+017F are looked up in two tables
 * indexed by their offset from each range's start, and a '\1' entry defers to TwoLetterFold.
 * Space, dash, quote and dot variants map through a switch, and anything else becomes "?".
 */
#include "statement/AsciiFold.h"

namespace moravex {

namespace {

// Latin-1 letters U+00C0..U+00FF and Latin Extended-A U+0100..U+017F without their accents;
// '\1' marks the few that need two letters (see TwoLetterFold).
constexpr char16_t kLatin1Fold[] =
    u"AAAAAA\1CEEEEIIIIDNOOOOOxOUUUUY\1\1aaaaaa\1ceeeeiiiidnooooo/ouuuuy\1y";
constexpr char16_t kLatinExtAFold[] =
    u"AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi\1\1"
    u"JjKkkLlLlLlLlLlNnNnNnnNnOoOoOo\1\1"
    u"RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
// One entry per code point of each range plus the literal's terminating null, so an index of c
// minus the range start always stays in bounds.
static_assert(sizeof(kLatin1Fold) / sizeof(char16_t) == 64 + 1);
static_assert(sizeof(kLatinExtAFold) / sizeof(char16_t) == 128 + 1);

const char16_t* TwoLetterFold(char16_t c) {
  switch (c) {
    case 0x00C6: return u"AE";
    case 0x00DE: return u"TH";
    case 0x00DF: return u"ss";
    case 0x00E6: return u"ae";
    case 0x00FE: return u"th";
    case 0x0132: return u"IJ";
    case 0x0133: return u"ij";
    case 0x0152: return u"OE";
    case 0x0153: return u"oe";
    // A '\1' entry with no case here still yields ASCII.
    default: return u"?";
  }
}

}  // namespace

void AppendAsciiFold(char16_t c, u16& out) {
  char16_t single = 0;
  if (c >= 0x00C0 && c <= 0x00FF) {
    // For example, U+00C9 reads kLatin1Fold[0xC9 - 0xC0], entry 9.
    single = kLatin1Fold[c - 0x00C0];
  } else if (c >= 0x0100 && c <= 0x017F) {
    single = kLatinExtAFold[c - 0x0100];
  } else {
    switch (c) {
      case 0x00A0: case 0x2002: case 0x2003: case 0x2004: case 0x2005: case 0x2006:
      case 0x2007: case 0x2008: case 0x2009: case 0x200A: case 0x202F:
        single = u' ';
        break;
      case 0x00AD: case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014:
      case 0x2015: case 0x2022: case 0x2212:
        single = u'-';
        break;
      case 0x00B4: case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032:
        single = u'\'';
        break;
      case 0x00AB: case 0x00BB: case 0x201C: case 0x201D: case 0x201E: case 0x201F:
      case 0x2033:
        single = u'"';
        break;
      case 0x00B7:
        single = u'.';
        break;
      // The ellipsis needs three units, more than single can hold, so it appends them and returns
      // early.
      case 0x2026:
        out += u"...";
        return;
      default:
        single = u'?';
        break;
    }
  }
  if (single == u'\1')
    out += TwoLetterFold(c);
  else
    out.push_back(single);
}

}  // namespace moravex
