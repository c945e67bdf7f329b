/*
 * Builds XF records from a 20-byte BIFF8 body, a 16-byte BIFF5 body or XLSX fields that are
 * already parsed, and compares and hashes them. Both binary readers share their first bytes
 * through ReadCommon, then unpack borders and fill with bit masks. The borders and fill go into
 * the caller's border and pattern lists, and the XF keeps only the returned indexes. A cell XF's
 * parent passes through the optional map, while a style XF keeps the stored number, and writing an
 * XF through the binary record interface raises.
 */
#include "spreadsheet/model/XFRecord.h"

#include "spreadsheet/core/BitOps.h"
#include "spreadsheet/core/VevoZedHash.h"
#include "spreadsheet/model/BodyCheck.h"
#include "spreadsheet/model/XFExtRecord.h"

namespace moravex {

namespace {

TExcelColor Palette(int32_t index) { return TExcelColor::FromBiff8ColorIndex(index); }

TVadOneBorder Border(int32_t style, int32_t colorIndex) {
  return TVadOneBorder::Create(static_cast<TVadBorderStyle>(style), Palette(colorIndex));
}

// The six "use this XF's own part" flags become the six "follows the parent" flags.
TLinkedStyle LinkedFromAttributes(int32_t attributes) {
  TLinkedStyle l;
  // A set bit means the XF uses its own part, so each follows flag is the cleared bit. For
  // example, attributes 0x05 mean the XF keeps its own number format and alignment and follows the
  // parent in the other four parts.
  l.FollowsNumberFormat = (attributes & 0x01) == 0;
  l.FollowsFont = (attributes & 0x02) == 0;
  l.FollowsAlignment = (attributes & 0x04) == 0;
  l.FollowsBorder = (attributes & 0x08) == 0;
  l.FollowsFill = (attributes & 0x10) == 0;
  l.FollowsProtection = (attributes & 0x20) == 0;
  return l;
}

// Font, format, protection, style mark and parent: the first 6 bytes, alike in both layouts.
void ReadCommon(TXFRecord& xf, std::span<const uint8_t> body, const TBiff8XFMap* map) {
  xf.FontIndex = BitOps::GetWord(body, 0);
  xf.FormatIndex = BitOps::GetWord(body, 2);
  const int32_t w4 = BitOps::GetWord(body, 4);
  // In word 4, bit 0 is locked, bit 1 hidden, bit 2 style, and bits 4-15 hold the parent number.
  // For example, 0x0011 is a locked cell XF with parent 1.
  xf.Protection.Locked = (w4 & 0x01) != 0;
  xf.Protection.Hidden = (w4 & 0x02) != 0;
  xf.IsStyle = (w4 & 0x04) != 0;
  const int32_t parent = w4 >> 4;
  // The parent is mapped only for a cell XF, and only when a map is given.
  xf.Parent = xf.IsStyle || map == nullptr ? parent : map->GetStyleXF2007(parent);
  const uint8_t b6 = body[6];
  // In byte 6, bits 0-2 hold the horizontal alignment, bit 3 the wrap flag and bits 4-6 the
  // vertical alignment.
  xf.Alignment.HAlignment = static_cast<THVadAlignment>(b6 & 0x07);
  xf.Alignment.WrapText = (b6 & 0x08) != 0;
  xf.Alignment.VAlignment = static_cast<TVVadAlignment>((b6 >> 4) & 0x07);
}

}  // namespace

std::unique_ptr<TXFRecord> TXFRecord::CreateFromBiff8(std::span<const uint8_t> body, TBorderList& borders,
                                                      TPatternList& fills, const TBiff8XFMap* map) {
  // Word 18 is the last field read.
  RequireBodyBytes(body, 20);
  std::unique_ptr<TXFRecord> xf(new TXFRecord());
  ReadCommon(*xf, body, map);
  // Bit 3 of word 4 is read only in this layout.
  xf->Lotus123Prefix = (BitOps::GetWord(body, 4) & 0x08) != 0;
  xf->Alignment.JustLast = (body[6] & 0x80) != 0;
  xf->Alignment.Rotation = body[7];
  const int32_t w8 = BitOps::GetWord(body, 8);
  // In word 8, bits 0-3 hold the indent, bit 4 shrink, bits 6-7 reading order, and bits 10-15 the
  // six link attribute flags.
  xf->Alignment.Indent = static_cast<uint8_t>(w8 & 0x0F);
  xf->Alignment.ShrinkToFit = (w8 & 0x10) != 0;
  xf->Alignment.IReadOrder = static_cast<uint8_t>((w8 >> 6) & 0x03);
  xf->LinkedStyle = LinkedFromAttributes(w8 >> 10);

  const int32_t w12 = BitOps::GetWord(body, 12);
  const int32_t w14 = BitOps::GetWord(body, 14);
  // These dwords overlap the words above: d12 covers bytes 12-15 and d14 covers bytes 14-17, so
  // fields that run past word 14 are read as bits of d14.
  const uint32_t d12 = static_cast<uint32_t>(BitOps::GetCardinal(body, 12));
  const uint32_t d14 = static_cast<uint32_t>(BitOps::GetCardinal(body, 14));
  TVadBorders b = TVadBorders::Create();
  // Border styles come from the nibbles of bytes 10 and 11, and colours from 7-bit fields of words
  // 12 and 14. For example, w12 = 0x0408 gives left and right colour both 8.
  b.Left = Border(body[10] & 0x0F, w12 & 0x7F);
  b.Right = Border(body[10] >> 4, (w12 >> 7) & 0x7F);
  b.Top = Border(body[11] & 0x0F, w14 & 0x7F);
  b.Bottom = Border(body[11] >> 4, (w14 >> 7) & 0x7F);
  // The diagonal colour is in bits 14-20 of d14 and its style in bits 21-24. Which diagonals are
  // drawn comes from bits 14-15 of d12.
  b.Diagonal = Border(static_cast<int32_t>((d14 >> 21) & 0x0F), static_cast<int32_t>((d14 >> 14) & 0x7F));
  b.DiagonalStyle = static_cast<TVadDiagonalBorder>((d12 >> 14) & 0x03);
  xf->BorderIndex = borders.Add(b);

  const int32_t w18 = BitOps::GetWord(body, 18);
  // The pattern number in bits 26-31 of d14 is shifted by one, so a stored 0 becomes enum value 1.
  // The two colours come from bits 0-6 and 7-13 of word 18.
  const TVadFillPattern fill(static_cast<TVadPatternStyle>(((d14 >> 26) & 0x3F) + 1), Palette(w18 & 0x7F),
                             Palette((w18 >> 7) & 0x7F));
  xf->FillIndex = fills.Add(fill);
  // Bit 14 of word 18.
  xf->SxButton = (w18 & 0x4000) != 0;
  return xf;
}

std::unique_ptr<TXFRecord> TXFRecord::CreateFromBiff5(std::span<const uint8_t> body, TBorderList& borders,
                                                      TPatternList& fills, const TBiff8XFMap* map) {
  // The word at 14 is the last one read.
  RequireBodyBytes(body, 16);
  std::unique_ptr<TXFRecord> xf(new TXFRecord());
  ReadCommon(*xf, body, map);
  static constexpr uint8_t kRotations[4] = {0, 255, 90, 180};
  // Two bits choose the rotation: 0, 255, 90 or 180. The quote prefix, JustLast, indent and shrink
  // keep their defaults in this layout.
  xf->Alignment.Rotation = kRotations[body[7] & 0x03];
  xf->LinkedStyle = LinkedFromAttributes(body[7] >> 2);

  const int32_t w8 = BitOps::GetWord(body, 8);
  const int32_t w10 = BitOps::GetWord(body, 10);
  // The pattern is in bits 0-5 of word 10, with the same one-step shift as in BIFF8; both colours
  // come from word 8.
  const TVadFillPattern fill(static_cast<TVadPatternStyle>((w10 & 0x3F) + 1), Palette(w8 & 0x7F),
                             Palette((w8 >> 7) & 0x7F));
  xf->FillIndex = fills.Add(fill);

  const int32_t w12 = BitOps::GetWord(body, 12);
  const int32_t w14 = BitOps::GetWord(body, 14);
  TVadBorders b = TVadBorders::Create();
  // The bottom border is in word 10: style in bits 6-8, colour in bits 9-15. Word 12 holds the
  // top, left and right styles in bits 0-2, 3-5 and 6-8, plus the top colour in bits 9-15. Word 14
  // holds the left and right colours.
  b.Bottom = Border((w10 >> 6) & 0x07, (w10 >> 9) & 0x7F);
  b.Top = Border(w12 & 0x07, (w12 >> 9) & 0x7F);
  b.Left = Border((w12 >> 3) & 0x07, w14 & 0x7F);
  b.Right = Border((w12 >> 6) & 0x07, (w14 >> 7) & 0x7F);
  xf->BorderIndex = borders.Add(b);
  return xf;
}

std::unique_ptr<TXFRecord> TXFRecord::CreateFromXlsx(const TXlsxFields& f) {
  std::unique_ptr<TXFRecord> xf(new TXFRecord());
  xf->FontIndex = f.FontIndex;
  xf->FormatIndex = f.FormatIndex;
  xf->FillIndex = f.FillIndex;
  xf->BorderIndex = f.BorderIndex;
  xf->IsStyle = f.IsStyle;
  // A style XF always gets NoParent and no quote prefix, whatever the fields say.
  xf->Parent = f.IsStyle ? NoParent : f.Parent;
  xf->Lotus123Prefix = f.IsStyle ? false : f.QuotePrefix;
  xf->Alignment.HAlignment = f.HAlignment;
  xf->Alignment.VAlignment = f.VAlignment;
  xf->Alignment.WrapText = f.WrapText;
  xf->Alignment.ShrinkToFit = f.ShrinkToFit;
  xf->Alignment.Rotation = f.Rotation;
  xf->Alignment.IReadOrder = f.ReadingOrder;
  xf->Alignment.Indent = f.Indent;
  xf->Protection.Locked = f.Locked;
  xf->Protection.Hidden = f.Hidden;
  xf->SxButton = f.PivotButton;
  xf->LinkedStyle.Assign(f.LinkedStyle);
  xf->LinkedStyle.AutoFollow = false;
  return xf;
}

int32_t TXFRecord::GetActualFontIndex(const TFontRecordList& fonts) const {
  // Stored font numbers skip 4, so numbers of 4 and up lose one: 5 becomes 4, and 3 stays 3. A
  // result outside the list falls back to 0.
  const int32_t p = FontIndex >= 4 ? FontIndex - 1 : FontIndex;
  return p < 0 || p >= fonts.Count() ? 0 : p;
}

int32_t TXFRecord::GetDefaultBgAutoColor(TVadPatternStyle pattern) {
  // The solid and gradient patterns swap the two results of GetDefaultFgAutoColor.
  return pattern == TVadPatternStyle::Solid || pattern == TVadPatternStyle::Gradient ? 2 : 3;
}

int32_t TXFRecord::GetDefaultFgAutoColor(TVadPatternStyle pattern) {
  return pattern == TVadPatternStyle::Solid || pattern == TVadPatternStyle::Gradient ? 3 : 2;
}

bool TXFRecord::Equals(const TXFRecord& o) const {
  const TVadCellAlignment& a = Alignment;
  const TVadCellAlignment& b = o.Alignment;
  // Compares every stored field except FId and the colour caches.
  return FontIndex == o.FontIndex && FormatIndex == o.FormatIndex && a.HAlignment == b.HAlignment &&
         a.VAlignment == b.VAlignment && Protection == o.Protection && a.WrapText == b.WrapText &&
         a.ShrinkToFit == b.ShrinkToFit && Lotus123Prefix == o.Lotus123Prefix && a.Rotation == b.Rotation &&
         a.JustLast == b.JustLast && a.IReadOrder == b.IReadOrder && a.Indent == b.Indent && SxButton == o.SxButton &&
         IsStyle == o.IsStyle && Parent == o.Parent && FillIndex == o.FillIndex && LinkedStyle == o.LinkedStyle &&
         BorderIndex == o.BorderIndex;
}

int32_t TXFRecord::GetHashCode() const {
  // 0 means the hash has not been computed yet, so a hash of exactly 0 is computed again on every
  // call. A change to any hashed field after the first call needs InvalidateCachedHashCode.
  if (FCachedHash != 0) return FCachedHash;
  const TVadCellAlignment& a = Alignment;
  // Uses the same fields as Equals, so equal records hash alike.
  FCachedHash = HashCoder::GetHash(
      {FontIndex, FormatIndex, static_cast<int32_t>(a.HAlignment), static_cast<int32_t>(a.VAlignment),
       Protection.Locked, Protection.Hidden, a.WrapText, a.ShrinkToFit, Lotus123Prefix, a.Rotation, a.JustLast,
       a.IReadOrder, a.Indent, SxButton, IsStyle, Parent, FillIndex, LinkedStyle.GetHashCode(), BorderIndex});
  return FCachedHash;
}

// XF records have no binary writer here, so the size and save methods each raise.
int64_t TXFRecord::TotalSize() const { RaiseNoWriter(); }
int64_t TXFRecord::TotalSizeNoHeaders() const { RaiseNoWriter(); }
void TXFRecord::SaveToStream([[maybe_unused]] TStream& stream, [[maybe_unused]] TSaveData* saveData,
                             [[maybe_unused]] TRecordContext* context) const {
  RaiseNoWriter();
}

std::unique_ptr<TBaseRecord> TXFRecord::DoCopyTo([[maybe_unused]] TRecordContext* context) const {
  std::unique_ptr<TXFRecord> copy(new TXFRecord());
  copy->FId = FId;
  copy->FontIndex = FontIndex;
  copy->BorderIndex = BorderIndex;
  copy->FillIndex = FillIndex;
  copy->FormatIndex = FormatIndex;
  copy->Lotus123Prefix = Lotus123Prefix;
  copy->SxButton = SxButton;
  copy->LinkedStyle = LinkedStyle;
  copy->IsStyle = IsStyle;
  copy->Parent = Parent;
  // The colour caches are deep-copied when present so the two records do not share them; the
  // cached hash is not copied.
  if (FColorCaches != nullptr) copy->FColorCaches = std::make_unique<std::array<TExtColorCache, 7>>(*FColorCaches);
  copy->Alignment = Alignment;
  copy->Protection = Protection;
  return copy;
}

}  // namespace moravex
