#include "spreadsheet/xlsx/XlsxCellScanner.h"

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace moravex::XlsxCellScanner {

namespace {

// What each byte is to the scan: one table look-up per byte of a text.
enum : uint8_t { Blank = 1, StopsValue = 2, StopsText = 4, StopsFormula = 8 };
constexpr std::array<uint8_t, 256> ByteClasses = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned char c : {' ', '\t', '\n', '\r'}) t[c] |= Blank;
  // A value ends at its quote; "&" and "_" start what the general reader decodes.
  for (unsigned char c : {'"', '&', '_'}) t[c] |= StopsValue;
  // Text ends at a tag; "&", "_" and a carriage return are decoded or changed there.
  for (unsigned char c : {'<', '&', '_', '\r'}) t[c] |= StopsText | StopsFormula;
  // A formula's text is taken in ASCII alone, which widens to UTF-16 byte by byte.
  for (unsigned c = 0x80; c < 0x100; ++c) t[c] |= StopsFormula;
  return t;
}();
bool Is(char c, uint8_t classes) { return (ByteClasses[static_cast<unsigned char>(c)] & classes) != 0; }
bool IsBlank(char c) { return Is(c, Blank); }

#if defined(__SSE2__)
// The ASCII bytes of a class, read from the table, and whether it holds every byte past ASCII
// (no class holds only some of them): what a block of 16 bytes is compared with at once.
template <uint8_t Classes>
struct TStopBytes {
  static constexpr bool PastAscii = (ByteClasses[0x80] & Classes) != 0;
  static_assert([] {
    for (size_t c = 0x80; c < 0x100; ++c)
      if (((ByteClasses[c] & Classes) != 0) != PastAscii) return false;
    return true;
  }());
  static constexpr size_t Count = [] {
    size_t n = 0;
    for (size_t c = 0; c < 0x80; ++c) n += (ByteClasses[c] & Classes) != 0 ? 1 : 0;
    return n;
  }();
  static constexpr std::array<char, Count> Bytes = [] {
    std::array<char, Count> bytes{};
    size_t n = 0;
    for (size_t c = 0; c < 0x80; ++c)
      if ((ByteClasses[c] & Classes) != 0) bytes[n++] = static_cast<char>(c);
    return bytes;
  }();
};

// One bit for each of the 16 bytes at p that is of the classes.
template <uint8_t Classes>
unsigned StopMask(const char* p) {
  using S = TStopBytes<Classes>;
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i found = _mm_setzero_si128();
  for (char c : S::Bytes) found = _mm_or_si128(found, _mm_cmpeq_epi8(block, _mm_set1_epi8(c)));
  if constexpr (S::PastAscii) found = _mm_or_si128(found, block);  // the high bit is the mark
  return static_cast<unsigned>(_mm_movemask_epi8(found));
}
#endif

// A cursor over the bytes; every test checks the room left first.
struct TCursor {
  const char* P;
  const char* End;

  // The tags are a few bytes long: a plain loop the compiler unrolls beats a call to compare.
  template <size_t N>
  bool Take(const char (&literal)[N]) {
    constexpr size_t length = N - 1;
    if (static_cast<size_t>(End - P) < length) return false;
    for (size_t i = 0; i < length; ++i)
      if (P[i] != literal[i]) return false;
    P += length;
    return true;
  }
  void SkipBlanks() {
    while (P < End && IsBlank(*P)) ++P;
  }
  // Moves to the first byte of those classes (or the end). The texts of a statement run to
  // a few dozen bytes: 16 of them are looked at in one step where the machine can.
  template <uint8_t Classes>
  void SkipUntil() {
#if defined(__SSE2__)
    for (; End - P >= 16; P += 16) {
      if (const unsigned mask = StopMask<Classes>(P); mask != 0) {
        P += __builtin_ctz(mask);
        return;
      }
    }
#endif
    while (P < End && !Is(*P, Classes)) ++P;
  }
};

// name="value" for r, s or t, each once; the value without "&" or "_", which the general
// reader decodes.
bool TakeAttribute(TCursor& in, TXlsxScannedCell& cell) {
  if (in.End - in.P < 3 || in.P[1] != '=' || in.P[2] != '"') return false;
  std::string_view* slot = nullptr;
  switch (in.P[0]) {
    case 'r':
      slot = &cell.Ref;
      break;
    case 's':
      slot = &cell.Style;
      break;
    case 't':
      slot = &cell.Type;
      break;
    default:
      return false;
  }
  // A repeated name: the general reader takes the first; it is left to it.
  if (slot->data() != nullptr) return false;
  in.P += 3;
  const char* const value = in.P;
  in.SkipUntil<StopsValue>();
  if (in.P == in.End || *in.P != '"') return false;
  *slot = std::string_view(value, static_cast<size_t>(in.P - value));
  ++in.P;
  return true;
}

// Plain text up to "</leaf>", which is taken too.
template <uint8_t Stops, size_t Close>
bool TakeText(TCursor& in, const char (&close)[Close], std::string_view& text) {
  const char* const start = in.P;
  in.SkipUntil<Stops>();
  text = std::string_view(start, static_cast<size_t>(in.P - start));
  return in.Take(close);
}

// "<leaf>" or the leaf that keeps its blanks, plain text, "</leaf>".
template <size_t Open, size_t Preserving, size_t Close>
bool TakeLeaf(TCursor& in, const char (&open)[Open], const char (&openPreserving)[Preserving],
              const char (&close)[Close], std::string_view& text) {
  if (!in.Take(open) && !in.Take(openPreserving)) return false;
  return TakeText<StopsText>(in, close, text);
}

// A formula of a cell of its own: "<f>" without attributes, its text in plain ASCII and not
// empty (an empty one makes no formula), then the cell's value or the cell's end.
bool TakeFormula(TCursor& in, TXlsxScannedCell& cell) {
  using C = TXlsxScannedCell::TContent;
  if (!in.Take("<f>") || !TakeText<StopsFormula>(in, "</f>", cell.Formula) || cell.Formula.empty()) return false;
  cell.Depth = 2;
  if (in.Take("</c>")) {
    cell.Content = C::Nothing;
    return true;
  }
  if (!TakeLeaf(in, "<v>", "<v xml:space=\"preserve\">", "</v>", cell.Text)) return false;
  cell.Content = C::Value;
  return in.Take("</c>");
}

bool TakeContent(TCursor& in, TXlsxScannedCell& cell) {
  using C = TXlsxScannedCell::TContent;
  if (in.Take("</c>")) {
    cell.Content = C::Nothing;
    cell.Depth = 1;
    return true;
  }
  // Each form is tried from the content's start: a value cut short by a child must not
  // leave the cursor on that child for the next form to take.
  const char* const content = in.P;
  if (TakeLeaf(in, "<v>", "<v xml:space=\"preserve\">", "</v>", cell.Text)) {
    cell.Content = C::Value;
    cell.Depth = 2;
    return in.Take("</c>");
  }
  in.P = content;
  if (in.Take("<is>") && TakeLeaf(in, "<t>", "<t xml:space=\"preserve\">", "</t>", cell.Text)) {
    cell.Content = C::InlineString;
    cell.Depth = 3;
    return in.Take("</is></c>");
  }
  in.P = content;
  return TakeFormula(in, cell);
}

// Each member set where it lies: assigning a fresh cell was built aside in halves and read
// back whole, a stalled store-to-load forwarding on every member that showed as most of the
// scan's time on a large sheet.
void Clear(TXlsxScannedCell& cell) {
  cell.Ref = cell.Style = cell.Type = cell.Text = cell.Formula = std::string_view();
  cell.Content = TXlsxScannedCell::TContent::Nothing;
  cell.Length = 0;
  cell.Depth = 0;
}

}  // namespace

bool Scan(std::string_view bytes, TXlsxScannedCell& cell) {
  TCursor in{bytes.data(), bytes.data() + bytes.size()};
  in.SkipBlanks();
  // "<c" and the end of the name.
  if (in.End - in.P < 3 || in.P[0] != '<' || in.P[1] != 'c' || !(IsBlank(in.P[2]) || in.P[2] == '>' || in.P[2] == '/'))
    return false;
  in.P += 2;
  Clear(cell);
  for (;;) {
    in.SkipBlanks();
    if (in.P == in.End) return false;
    if (*in.P == '>') {
      ++in.P;
      if (!TakeContent(in, cell)) return false;
      break;
    }
    if (*in.P == '/') {
      if (!in.Take("/>")) return false;
      cell.Content = TXlsxScannedCell::TContent::EmptyTag;
      cell.Depth = 1;
      break;
    }
    if (!TakeAttribute(in, cell)) return false;
  }
  cell.Length = static_cast<size_t>(in.P - bytes.data());
  return true;
}

}  // namespace moravex::XlsxCellScanner
