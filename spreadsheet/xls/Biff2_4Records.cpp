#include "spreadsheet/xls/Biff2_4Records.h"

#include <algorithm>

#include "spreadsheet/model/BodyCheck.h"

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

uint16_t Word(std::span<const uint8_t> body, size_t at) {
  return static_cast<uint16_t>(body[at] | (body[at + 1] << 8));
}

void SetWord(TBytes& body, size_t at, uint32_t value) {
  body[at] = static_cast<uint8_t>(value);
  body[at + 1] = static_cast<uint8_t>(value >> 8);
}

void SetLong(TBytes& body, size_t at, uint32_t value) {
  SetWord(body, at, value & 0xFFFF);
  SetWord(body, at + 2, value >> 16);
}

uint32_t Long(const TBytes& body, size_t at) { return Word(body, at) | (static_cast<uint32_t>(Word(body, at + 2)) << 16); }

void CopyPrefix(std::span<const uint8_t> from, TBytes& to, size_t count, size_t at = 0) {
  std::copy_n(from.begin(), count, to.begin() + static_cast<std::ptrdiff_t>(at));
}

// The pattern and its two colours of an Excel 3/4 XF, from the word at 6.
void FillArea34(std::span<const uint8_t> body, TBytes& xf) {
  const uint16_t area = Word(body, 6);
  const int32_t fg = ConvertColor((area >> 6) & 0x1F);
  const int32_t bg = ConvertColor((area >> 11) & 0x1F);
  SetWord(xf, 8, static_cast<uint32_t>((bg << 7) | fg));
  xf[10] = static_cast<uint8_t>(area & 0x3F);
}

// The four lines of an Excel 3/4 XF: top, left, bottom, right at 8 to 11, each a style in
// bits 0-2 and a colour in bits 3-7.
void FillBorder34(std::span<const uint8_t> body, TBytes& xf) {
  auto style = [&](size_t at) { return static_cast<uint32_t>(body[at] & 7); };
  auto color = [&](size_t at) { return static_cast<uint32_t>(ConvertColor(body[at] >> 3)); };
  const uint32_t bottom = (style(10) << 6) | (color(10) << 9);
  SetWord(xf, 10, Word(xf, 10) | bottom);
  SetWord(xf, 12, style(8) | (style(9) << 3) | (style(11) << 6) | (color(8) << 9));
  SetWord(xf, 14, color(9) | (color(11) << 7));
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
  RequireBodyBytes(body, 4);
  TBytes xf(kXF5Size, 0);
  SetWord(xf, 0, body[0]);
  SetWord(xf, 2, defaults ? 0 : body[2] & 0x3F);
  uint32_t protection = ((body[2] >> 6) & 1) | (((body[2] >> 7) & 1) << 1);
  if (style) protection |= 4 | 0xFFF0;
  SetWord(xf, 4, protection);
  xf[6] = static_cast<uint8_t>((body[3] & 7) | 0x20);
  xf[7] = 0xB4;
  xf[8] = 0xC0;  // pattern colour 64 and background 65, the automatic colours
  xf[9] = 0x20;
  if (defaults) return xf;
  const uint8_t lines = body[3];
  if ((lines & 0x80) != 0) xf[10] = 0x11;
  uint32_t area = Long(xf, 8);
  uint32_t others = 0;
  if ((lines & 0x40) != 0) area |= (kThinLine << 22) | (static_cast<uint32_t>(kAutoColor) << 25);
  if ((lines & 0x20) != 0) others |= kThinLine | (kAutoColor << 9);
  if ((lines & 0x08) != 0) others |= (kThinLine << 3) | (kAutoColor << 16);
  if ((lines & 0x10) != 0) others |= (kThinLine << 6) | (static_cast<uint32_t>(kAutoColor) << 23);
  SetLong(xf, 8, area);
  SetLong(xf, 12, others);
  return xf;
}

TBytes XF3(std::span<const uint8_t> body) {
  RequireBodyBytes(body, 12);
  TBytes xf(kXF5Size, 0);
  SetWord(xf, 0, body[0]);
  SetWord(xf, 2, body[1]);
  SetWord(xf, 4, (Word(body, 4) & 0xFFF0) | (body[2] & 7));
  xf[6] = static_cast<uint8_t>((body[4] & 0x0F) | 0x20);
  xf[7] = static_cast<uint8_t>(body[3] & 0xFC);
  FillArea34(body, xf);
  FillBorder34(body, xf);
  return xf;
}

TBytes XF4(std::span<const uint8_t> body) {
  RequireBodyBytes(body, 12);
  TBytes xf(kXF5Size, 0);
  SetWord(xf, 0, body[0]);
  SetWord(xf, 2, body[1]);
  SetWord(xf, 4, Word(body, 2));
  xf[6] = static_cast<uint8_t>(body[4] & 0x3F);
  xf[7] = static_cast<uint8_t>((body[5] & 0xFC) | (body[4] >> 6));
  FillArea34(body, xf);
  FillBorder34(body, xf);
  return xf;
}

TBytes Font(std::span<const uint8_t> body, bool biff2) {
  const size_t e = biff2 ? 0 : 2;
  RequireBodyBytes(body, static_cast<int64_t>(4 + e));
  TBytes font(body.size() + 10 - e, 0);
  CopyPrefix(body, font, 4 + e);
  if (biff2) SetWord(font, 4, 8);
  std::copy(body.begin() + static_cast<std::ptrdiff_t>(4 + e), body.end(), font.begin() + 14);
  const uint16_t options = Word(body, 2);
  SetWord(font, 6, (options & 1) != 0 ? 700 : 400);
  font[10] = (options & 4) != 0 ? 1 : 0;
  return font;
}

void Row2(std::span<const uint8_t> body, TBytes& row) {
  RequireBodyBytes(body, 8);
  row.assign(kRowSize, 0);
  CopyPrefix(body, row, 8);
  if (body.size() >= 18 && body[10] == 1) SetWord(row, 14, Word(body, 16) & 0x0FFF);
}

TBytes ColWidth2(std::span<const uint8_t> body) {
  RequireBodyBytes(body, 4);
  TBytes col(kColInfoSize, 0);
  SetWord(col, 0, body[0]);
  SetWord(col, 2, body[1]);
  SetWord(col, 4, Word(body, 2));
  SetWord(col, 8, 2);
  return col;
}

TBytes ColInfo34(std::span<const uint8_t> body) {
  RequireBodyBytes(body, 10);
  TBytes col(body.begin(), body.end());
  col[8] |= 2;
  return col;
}

TBytes DefaultRowHeight2(std::span<const uint8_t> body) {
  RequireBodyBytes(body, 2);
  TBytes height(4, 0);
  SetWord(height, 2, Word(body, 0) & 0x7FFF);
  return height;
}

TBytes Window1(std::span<const uint8_t> body) {
  RequireBodyBytes(body, 9);
  TBytes window(kWindowSize, 0);
  CopyPrefix(body, window, 8);
  window[8] = static_cast<uint8_t>((body[8] & 1) | 0x38);
  window[14] = 1;
  SetWord(window, 16, 600);
  return window;
}

namespace {
TBytes Window2(uint16_t options, uint16_t topRow, uint16_t leftCol) {
  TBytes window(kWindowSize, 0);
  SetWord(window, 0, options);
  SetWord(window, 2, topRow);
  SetWord(window, 4, leftCol);
  SetWord(window, 6, kAutoColor);
  return window;
}
}  // namespace

TBytes Window2For2(std::span<const uint8_t> body) {
  RequireBodyBytes(body, 9);
  uint16_t options = 0;
  for (size_t bit = 0; bit < 5; ++bit)
    if (body[bit] != 0) options = static_cast<uint16_t>(options | (1u << bit));
  return Window2(options, Word(body, 5), Word(body, 7));
}

TBytes Window2For34(std::span<const uint8_t> body) {
  RequireBodyBytes(body, 6);
  return Window2(Word(body, 0), Word(body, 2), Word(body, 4));
}

TBytes Setup(std::span<const uint8_t> body) {
  RequireBodyBytes(body, 12);
  TBytes setup(kSetupSize, 0);
  CopyPrefix(body, setup, 10);
  SetWord(setup, 10, Word(body, 10) & 0x000F);
  return setup;
}

TBytes PageBreaks(std::span<const uint8_t> body) {
  // Sized by the body, not by the count word it starts with: a body without even that word
  // is damaged.
  RequireBodyBytes(body, 2);
  const size_t count = (body.size() - 2) / 2;
  TBytes breaks(2 + 6 * count, 0);
  SetWord(breaks, 0, static_cast<uint32_t>(count));
  for (size_t i = 0; i < count; ++i) {
    SetWord(breaks, 2 + 6 * i, Word(body, 2 + 2 * i));
    SetWord(breaks, 6 + 6 * i, 0x00FF);
  }
  return breaks;
}

TBytes Table2(std::span<const uint8_t> body, bool twoInputs) {
  RequireBodyBytes(body, twoInputs ? 16 : 12);
  TBytes table(kTableSize, 0);
  CopyPrefix(body, table, 7);
  if (twoInputs) {
    table[6] |= 8;
    std::copy(body.begin() + 8, body.begin() + 16, table.begin() + 8);
  } else {
    if (body[7] != 0) table[6] |= 4;
    std::copy(body.begin() + 8, body.begin() + 12, table.begin() + 8);
  }
  return table;
}

void Cell2(std::span<const uint8_t> body, int32_t xf, size_t size, TBytes& cell) {
  RequireBodyBytes(body, 7);
  cell.assign(std::max<size_t>(size, 6), 0);
  CopyPrefix(body, cell, 4);
  SetWord(cell, 4, static_cast<uint32_t>(xf));
}

}  // namespace moravex::Biff2_4
