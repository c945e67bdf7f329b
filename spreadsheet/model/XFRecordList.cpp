// The XF lists, the BIFF XF map and the application of XFEXT records to an XF.
#include <initializer_list>

#include "spreadsheet/core/BitOps.h"
#include "spreadsheet/model/BodyCheck.h"
#include "spreadsheet/model/XFExtRecord.h"
#include "spreadsheet/model/XFRecord.h"

namespace moravex {

// ---- XFEXT ----

void TXFRecord::SetColorCache(TXFColorSlot slot, const TExtColorCache& cache) {
  // The seven caches are allocated only when a slot is given a value: an empty cache on an XF that
  // has none is dropped. Once they exist, any slot may be overwritten, even with an empty cache.
  if (FColorCaches == nullptr) {
    if (!cache.HasValue) return;
    FColorCaches = std::make_unique<std::array<TExtColorCache, 7>>();
  }
  (*FColorCaches)[static_cast<size_t>(slot)] = cache;
}

namespace {

// The XFEXT property types acted on here; any other type reaches the default case and is skipped.
enum TXFExtType : int32_t {
  FillFg = 4, FillBg = 5, Gradient = 6, TopBorder = 7, BottomBorder = 8, LeftBorder = 9, RightBorder = 10,
  DiagonalBorder = 11, TextColor = 13, FontScheme = 14, Indent = 15
};

// 1 gives the major scheme font and 2 the minor one; any other byte gives no scheme.
TFontScheme SchemeFromXFExt(uint8_t value) {
  if (value == 1) return TFontScheme::Major;
  if (value == 2) return TFontScheme::Minor;
  return TFontScheme::None;
}

}  // namespace

// The border and fill are copied out of the shared tables, edited here, and written back once at
// the end. The XF then takes whatever indexes those calls return.
void TXFRecord::AddExt(const TXFExtRecord& ext, TXFTables& tables) {
  InvalidateCachedHashCode();
  TVadBorders borders = tables.Borders->Get_Item(BorderIndex);
  TVadFillPattern fill = tables.Fills->Get_Item(FillIndex);
  // The slot records the new colour beside the colour it replaces. The cache must be made before
  // target is assigned, or both sides would hold the new colour.
  auto setColor = [this](TXFColorSlot slot, TExcelColor& target, const TXFExtProp& p) {
    const TExcelColor c = ColorFromXFExtProp(p.Data);
    SetColorCache(slot, {true, c, target});
    target = c;
  };
  int32_t pos = TXFExtRecord::FirstPropOffset;
  const int32_t count = ext.Get_Count();
  for (int32_t k = 0; k < count; ++k) {
    const TXFExtProp p = ext.GetProp(pos);
    switch (p.Type) {
      case FillFg: setColor(TXFColorSlot::FillFg, fill.FgColor, p); break;
      case FillBg: setColor(TXFColorSlot::FillBg, fill.BgColor, p); break;
      case TopBorder: setColor(TXFColorSlot::Top, borders.Top.Color, p); break;
      case BottomBorder: setColor(TXFColorSlot::Bottom, borders.Bottom.Color, p); break;
      case LeftBorder: setColor(TXFColorSlot::Left, borders.Left.Color, p); break;
      case RightBorder: setColor(TXFColorSlot::Right, borders.Right.Color, p); break;
      case DiagonalBorder: setColor(TXFColorSlot::Diagonal, borders.Diagonal.Color, p); break;
      // The foreground cache pairs the gradient's first stop with the foreground colour from
      // before the gradient. A null or stop-less gradient still replaces the fill's gradient but
      // leaves the cache alone.
      case Gradient: {
        std::unique_ptr<IExcelGradient> g = TBiff8GradientConverter::FromBiff8(p.Data, 0);
        const TExcelColor oldFg = fill.FgColor;
        fill.Set_Gradient(g.get());
        if (g && !g->Get_Stops().empty()) SetColorCache(TXFColorSlot::FillFg, {true, g->Get_Stops()[0].Color, oldFg});
        break;
      }
      // Both go to the font at the XF's actual font index. Without a font table, or with an empty
      // one, they are ignored. The text colour is cached on the font the same way as the XF
      // colours.
      case TextColor:
      case FontScheme:
        if (tables.Fonts != nullptr && tables.Fonts->Count() > 0) {
          TFontRecord* font = (*tables.Fonts)[GetActualFontIndex(*tables.Fonts)];
          if (p.Type == TextColor) {
            const TExcelColor c = ColorFromXFExtProp(p.Data);
            font->SetColorCache({true, c, font->Font.Color});
            font->SetColor(c, *tables.Fonts);
          } else {
            // Checks that the scheme byte exists before Data[0] is read.
            RequireBodyBytes(p.Data, 1);
            font->SetScheme(SchemeFromXFExt(p.Data[0]), *tables.Fonts);
          }
        }
        break;
      case Indent:
        RequireBodyBytes(p.Data, 2);
        // Only the low 8 bits of the 16-bit word are kept; for example, a word of 0x0105 gives
        // indent 5.
        Alignment.Indent = static_cast<uint8_t>(BitOps::GetWord(p.Data, 0));
        break;
      default:
        break;
    }
  }
  BorderIndex = tables.Borders->AddOrReplaceBorder(BorderIndex, borders);
  FillIndex = tables.Fills->AddOrReplacePattern(FillIndex, fill);
}

// ---- the list ----

TXFRecordList::TXFRecordList() : FCache(0, &FComparer) {}

TXFRecordList::~TXFRecordList() = default;

// The dictionary compares by content (Equals and GetHashCode), so any XF equal to xf finds the
// index stored for its key.
int32_t TXFRecordList::Find(const TXFRecord& xf) const {
  int32_t index = -1;
  return FCache.TryGetValue(&xf, index) ? index : -1;
}

void TXFRecordList::OnAdd(TXFRecord* record, int32_t index) {
  if (record == nullptr) return;
  // An insert before the end moves every stored index at or after index up by one, so each still
  // points at its record. An append needs no shift. For example, with {A:2}, inserting B at 1
  // gives {A:3, B:1}.
  if (index != Count() - 1)
    for (auto& e : FCache)
      if (e.Value >= index) ++e.Value;
  FCache.SetItem(record, index);
}

// Indexes after the deleted one move down by one. The key is dropped only when it maps to this
// very index; otherwise another equal XF owns it.
void TXFRecordList::OnDelete(TXFRecord* record, int32_t index) {
  if (record == nullptr || FCache.Count() == 0) return;
  for (auto& e : FCache)
    if (e.Value > index) --e.Value;
  int32_t mapped = -1;
  if (!FCache.TryGetValue(record, mapped) || mapped != index) return;
  FCache.Remove(record);
  // Another equal XF takes the key, at the position it will have once this one is gone.
  for (int32_t p = 0; p < Count(); ++p) {
    // The deleted record still sits at index while this runs, so it is skipped and later positions
    // are lowered. For example, deleting at 2 gives an equal XF at 5 the index 4.
    const TXFRecord* other = (*this)[p];
    if (p == index || other == nullptr || !other->Equals(*record)) continue;
    FCache.SetItem(other, p > index ? p - 1 : p);
    return;
  }
}

void TXFRecordList::InvalidateCache(int32_t index, const std::function<void(TXFRecord&)>& change) {
  TXFRecord* xf = (*this)[index];
  int32_t mapped = -1;
  // The key must leave before change, because afterwards the XF's hash and equality differ and the
  // old entry could no longer be found. The hash is reset after change so that re-entry hashes the
  // new content.
  if (FCache.TryGetValue(xf, mapped) && mapped == index) FCache.Remove(xf);
  xf->InvalidateCachedHashCode();
  change(*xf);
  xf->InvalidateCachedHashCode();
  FCache.SetItem(xf, index);
}

void TXFRecordList::UpdateChangedStyleInCellXF(int32_t oldStyle, int32_t newStyle, const TXFRecord& style) {
  auto copyCaches = [&style](TXFRecord& xf, std::initializer_list<TXFColorSlot> slots) {
    for (const TXFColorSlot slot : slots) xf.SetColorCache(slot, style.ColorCache(slot));
  };
  for (int32_t k = 0; k < Count(); ++k) {
    const TXFRecord* cell = (*this)[k];
    // Style XFs and cells with another parent are skipped. For example, a cell that follows only
    // its font gets parent newStyle and the style's font, and keeps its own border and fill.
    if (cell == nullptr || cell->IsStyle || cell->Parent != oldStyle) continue;
    // Through the cache: the XF's key changes, and two cells may now be equal.
    InvalidateCache(k, [&](TXFRecord& xf) {
      xf.Parent = newStyle;
      const TLinkedStyle& follows = xf.LinkedStyle;
      if (follows.FollowsNumberFormat) xf.FormatIndex = style.FormatIndex;
      if (follows.FollowsFont) xf.FontIndex = style.FontIndex;
      if (follows.FollowsAlignment) xf.Alignment = style.Alignment;
      if (follows.FollowsProtection) xf.Protection = style.Protection;
      if (follows.FollowsFill) {
        xf.FillIndex = style.FillIndex;
        // The colour caches travel with the fill or border, so an empty slot in the style clears
        // the cell's slot when the cell has caches.
        copyCaches(xf, {TXFColorSlot::FillFg, TXFColorSlot::FillBg});
      }
      if (follows.FollowsBorder) {
        xf.BorderIndex = style.BorderIndex;
        copyCaches(xf, {TXFColorSlot::Left, TXFColorSlot::Top, TXFColorSlot::Right, TXFColorSlot::Bottom,
                        TXFColorSlot::Diagonal});
      }
    });
  }
}

void TXFRecordList::Clear() {
  // With the dictionary emptied first, OnDelete returns at its first check and skips its scan.
  FCache.Clear();
  TBaseRecordList<TXFRecord>::Clear();
}

void TXFRecordList::AddExt(const TXFExtRecord& ext, int32_t index, TXFTables& tables) {
  // Goes through InvalidateCache because the XFEXT changes the border index, fill index and
  // indent, which are all part of the XF's key.
  InvalidateCache(index, [&](TXFRecord& xf) { xf.AddExt(ext, tables); });
}

// ---- the BIFF map ----

void TBiff8XFMap::Add(std::unique_ptr<TXFRecord> record) {
  const bool isStyle = record->IsStyle;
  TXFRecordList& list = isStyle ? FStyleXFs : FCellXFs;
  list.Add(std::move(record));
  // The XF number is the record's position in FPositions, and Index is its position in its own
  // list. For example, reading style, style, cell maps the numbers 0, 1, 2 to style 0, style 1 and
  // cell 0.
  FPositions.push_back({list.Count() - 1, &list, isStyle});
}

int32_t TBiff8XFMap::GetStyleXF2007(int32_t xfNumber) const {
  if (!InRange(xfNumber)) return 0;
  const TBiff8XFPos& p = FPositions[static_cast<size_t>(xfNumber)];
  return p.IsStyle ? p.Index : 0;
}

int32_t TBiff8XFMap::GetXF2007(int32_t xfNumber, bool& isStyle) const {
  // Cleared first, so that an out-of-range number reports cell XF 0.
  isStyle = false;
  if (!InRange(xfNumber)) return 0;
  const TBiff8XFPos& p = FPositions[static_cast<size_t>(xfNumber)];
  isStyle = p.IsStyle;
  return p.Index;
}

void TBiff8XFMap::AddExt(const std::vector<std::unique_ptr<TXFExtRecord>>& records, TXFTables& tables) {
  for (const auto& ext : records) {
    const int32_t xf = ext->Get_XF();
    // Each applied record goes through its list's AddExt, which keeps that list's dictionary in
    // step.
    if (!InRange(xf)) continue;
    const TBiff8XFPos& p = FPositions[static_cast<size_t>(xf)];
    p.List->AddExt(*ext, p.Index, tables);
  }
}

bool TBiff8XFMap::AddExtWhenValid(const TXFCRCRecord* crc, int32_t xfCount, uint32_t checksum,
                                  const std::vector<std::unique_ptr<TXFExtRecord>>& records, int32_t loadingOption,
                                  TXFTables& tables) {
  if (crc == nullptr || crc->XFCount != xfCount || crc->CRC != checksum || records.empty() || loadingOption == 1)
    return false;
  AddExt(records, tables);
  return true;
}

}  // namespace moravex
