#include "spreadsheet/xls/Biff2_4Records.h"

#include <algorithm>

#include "spreadsheet/core/BodyCursor.h"

namespace moravex::Biff2_4 {

namespace {

// The Excel 5 XF body (16 bytes) and the BIFF8 bodies made here.
constexpr size_t kXF5Size = 16;
constexpr size_t kRowSize = 16;
constexpr size_t kColInfoSize = 12;
constexpr size_t kWindowSize = 18;
constexpr size_t kSetupSize = 34;
constexpr size_t kTableSize = 16;
// The automatic colours of the BIFF8 palette: text and pattern (64), background (65).
constexpr int32_t kAutoColor = 64;
constexpr int32_t kAutoBackground = 65;
constexpr uint8_t kThinLine = 1;

// The old body, refused (reader message 14) when shorter than the fixed part of size
// bytes, before any field of it is read.
TBodyCursor Fixed(std::span<const uint8_t> body, size_t size) {
  TBodyCursor in(body, TXlsErr::ErrorReadingRecord);
  in.Require(size);
  return in;
}

// The pattern and its two colours of an Excel 3/4 XF, from its area word.
void FillArea34(uint16_t area, TBodyWriter& xf) {
  const int32_t fg = ConvertColor((area >> 6) & 0x1F);
  const int32_t bg = ConvertColor((area >> 11) & 0x1F);
  xf.U16At(8, static_cast<uint32_t>((bg << 7) | fg));
  xf.U8At(10, area & 0x3F);
}

// The four lines of an Excel 3/4 XF, the next four bytes: top, left, bottom, right, each a
// style in bits 0-2 and a colour in bits 3-7.
void FillBorder34(TBodyCursor& in, TBodyWriter& xf) {
  const uint8_t top = in.U8(), left = in.U8(), bottom = in.U8(), right = in.U8();
  auto style = [](uint8_t line) { return static_cast<uint32_t>(line & 7); };
  auto color = [](uint8_t line) { return static_cast<uint32_t>(ConvertColor(line >> 3)); };
  xf.U16At(10, xf.U16Of(10) | (style(bottom) << 6) | (color(bottom) << 9));
  xf.U16At(12, style(top) | (style(left) << 3) | (style(right) << 6) | (color(top) << 9));
  xf.U16At(14, color(left) | (color(right) << 7));
}

}  // namespace

int32_t ConvertColor(int32_t color) {
  if (color == 24) return kAutoColor;
  if (color == 25) return kAutoBackground;
  return color;
}

int32_t XFOfAttributes(uint8_t attribute, int32_t ixfe) {
  const int32_t x = attribute & 0x3F;
  return ixfe > 0 && x == 63 ? ixfe + 2 : x + 2;
}

TBytes XF2(std::span<const uint8_t> body, bool style, bool defaults) {
  TBodyCursor in = Fixed(body, 4);
  const uint8_t font = in.U8();
  in.Skip(1);
  const uint8_t format = in.U8();
  const uint8_t lines = in.U8();
  TBytes xf(kXF5Size, 0);
  TBodyWriter out(xf);
  out.U16At(0, font);
  out.U16At(2, defaults ? 0 : format & 0x3F);
  uint32_t protection = ((format >> 6) & 1) | (((format >> 7) & 1) << 1);
  if (style) protection |= 4 | 0xFFF0;
  out.U16At(4, protection);
  out.U8At(6, (lines & 7) | 0x20);
  out.U8At(7, 0xB4);
  out.U8At(8, 0xC0);  // pattern colour 64 and background 65, the automatic colours
  out.U8At(9, 0x20);
  if (defaults) return xf;
  if ((lines & 0x80) != 0) out.U8At(10, 0x11);
  uint32_t area = out.U32Of(8);
  uint32_t others = 0;
  if ((lines & 0x40) != 0) area |= (kThinLine << 22) | (static_cast<uint32_t>(kAutoColor) << 25);
  if ((lines & 0x20) != 0) others |= kThinLine | (kAutoColor << 9);
  if ((lines & 0x08) != 0) others |= (kThinLine << 3) | (kAutoColor << 16);
  if ((lines & 0x10) != 0) others |= (kThinLine << 6) | (static_cast<uint32_t>(kAutoColor) << 23);
  out.U32At(8, area);
  out.U32At(12, others);
  return xf;
}

TBytes XF3(std::span<const uint8_t> body) {
  TBodyCursor in = Fixed(body, 12);
  const uint8_t font = in.U8(), format = in.U8(), protection = in.U8(), alignment = in.U8();
  const uint16_t used = in.U16();  // the attributes used, in its low byte the alignment
  TBytes xf(kXF5Size, 0);
  TBodyWriter out(xf);
  out.U16At(0, font);
  out.U16At(2, format);
  out.U16At(4, (used & 0xFFF0) | (protection & 7));
  out.U8At(6, (used & 0x0F) | 0x20);
  out.U8At(7, alignment & 0xFC);
  FillArea34(in.U16(), out);
  FillBorder34(in, out);
  return xf;
}

TBytes XF4(std::span<const uint8_t> body) {
  TBodyCursor in = Fixed(body, 12);
  const uint8_t font = in.U8(), format = in.U8();
  const uint16_t protection = in.U16();
  const uint8_t alignment = in.U8(), used = in.U8();
  TBytes xf(kXF5Size, 0);
  TBodyWriter out(xf);
  out.U16At(0, font);
  out.U16At(2, format);
  out.U16At(4, protection);
  out.U8At(6, alignment & 0x3F);
  out.U8At(7, (used & 0xFC) | (alignment >> 6));
  FillArea34(in.U16(), out);
  FillBorder34(in, out);
  return xf;
}

TBytes Font(std::span<const uint8_t> body, bool biff2) {
  const size_t e = biff2 ? 0 : 2;
  TBodyCursor in = Fixed(body, 4 + e);
  const std::span<const uint8_t> head = in.Bytes(4 + e);
  const std::span<const uint8_t> name = in.Rest();
  const uint16_t options = in.At(2).U16();
  TBytes font(body.size() + 10 - e, 0);
  TBodyWriter out(font);
  out.BytesAt(0, head);
  if (biff2) out.U16At(4, 8);
  out.BytesAt(14, name);
  out.U16At(6, (options & 1) != 0 ? 700 : 400);
  out.U8At(10, (options & 4) != 0 ? 1 : 0);
  return font;
}

void Row2(std::span<const uint8_t> body, TBytes& row) {
  TBodyCursor in = Fixed(body, 8);
  row.assign(kRowSize, 0);
  TBodyWriter out(row);
  out.BytesAt(0, in.Bytes(8));
  if (in.Size() >= 18 && in.At(10).U8() == 1) out.U16At(14, in.At(16).U16() & 0x0FFF);
}

TBytes ColWidth2(std::span<const uint8_t> body) {
  TBodyCursor in = Fixed(body, 4);
  TBytes col(kColInfoSize, 0);
  TBodyWriter out(col);
  out.U16At(0, in.U8());
  out.U16At(2, in.U8());
  out.U16At(4, in.U16());
  out.U16At(8, 2);
  return col;
}

TBytes ColInfo34(std::span<const uint8_t> body) {
  TBodyCursor in = Fixed(body, 10);
  TBytes col = MakeDynArray(in.Rest());
  TBodyWriter(col).OrU8At(8, 2);
  return col;
}

TBytes DefaultRowHeight2(std::span<const uint8_t> body) {
  TBodyCursor in = Fixed(body, 2);
  TBytes height(4, 0);
  TBodyWriter(height).U16At(2, in.U16() & 0x7FFF);
  return height;
}

TBytes Window1(std::span<const uint8_t> body) {
  TBodyCursor in = Fixed(body, 9);
  TBytes window(kWindowSize, 0);
  TBodyWriter out(window);
  out.BytesAt(0, in.Bytes(8));
  out.U8At(8, (in.U8() & 1) | 0x38);
  out.U8At(14, 1);
  out.U16At(16, 600);
  return window;
}

namespace {
TBytes Window2(uint16_t options, uint16_t topRow, uint16_t leftCol) {
  TBytes window(kWindowSize, 0);
  TBodyWriter out(window);
  out.U16At(0, options);
  out.U16At(2, topRow);
  out.U16At(4, leftCol);
  out.U16At(6, kAutoColor);
  return window;
}
}  // namespace

TBytes Window2For2(std::span<const uint8_t> body) {
  TBodyCursor in = Fixed(body, 9);
  uint16_t options = 0;
  for (size_t bit = 0; bit < 5; ++bit)
    if (in.U8() != 0) options = static_cast<uint16_t>(options | (1u << bit));
  const uint16_t topRow = in.U16();
  return Window2(options, topRow, in.U16());
}

TBytes Window2For34(std::span<const uint8_t> body) {
  TBodyCursor in = Fixed(body, 6);
  const uint16_t options = in.U16();
  const uint16_t topRow = in.U16();
  return Window2(options, topRow, in.U16());
}

TBytes Setup(std::span<const uint8_t> body) {
  TBodyCursor in = Fixed(body, 12);
  TBytes setup(kSetupSize, 0);
  TBodyWriter out(setup);
  out.BytesAt(0, in.Bytes(10));
  out.U16At(10, in.U16() & 0x000F);
  return setup;
}

TBytes PageBreaks(std::span<const uint8_t> body) {
  // The count word is what the writer says it wrote: bytes past its breaks are padding or
  // junk, not breaks. A count past the breaks the body holds reads those it holds, so the
  // result is sized by the body as well. A body without even the count word is damaged.
  TBodyCursor in = Fixed(body, 2);
  const size_t written = in.U16();
  const size_t count = std::min(written, in.Remaining() / 2);
  TBytes breaks(2 + 6 * count, 0);
  TBodyWriter out(breaks);
  out.U16At(0, static_cast<uint32_t>(count));
  for (size_t i = 0; i < count; ++i) {
    out.U16At(2 + 6 * i, in.U16());
    out.U16At(6 + 6 * i, 0x00FF);
  }
  return breaks;
}

TBytes Table2(std::span<const uint8_t> body, bool twoInputs) {
  TBodyCursor in = Fixed(body, twoInputs ? 16 : 12);
  TBytes table(kTableSize, 0);
  TBodyWriter out(table);
  out.BytesAt(0, in.Bytes(7));
  const uint8_t inputInRow = in.U8();
  if (twoInputs) {
    out.OrU8At(6, 8);
    out.BytesAt(8, in.Bytes(8));
  } else {
    if (inputInRow != 0) out.OrU8At(6, 4);
    out.BytesAt(8, in.Bytes(4));
  }
  return table;
}

void Cell2(std::span<const uint8_t> body, int32_t xf, size_t size, TBytes& cell) {
  TBodyCursor in = Fixed(body, 7);
  cell.assign(std::max<size_t>(size, 6), 0);
  TBodyWriter out(cell);
  out.BytesAt(0, in.Bytes(4));
  out.U16At(4, static_cast<uint32_t>(xf));
}

}  // namespace moravex::Biff2_4
