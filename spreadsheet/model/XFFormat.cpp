// Cell formats as complete values: an XF built from a TVadFormat and back, the minimum XFs
// and styles every workbook has, and the move of Pocket Excel XFs into a workbook.
#include "spreadsheet/model/BuiltInStyles.h"
#include "spreadsheet/model/FormatRecord.h"
#include "spreadsheet/model/StyleRecord.h"
#include "spreadsheet/model/XFRecord.h"

namespace moravex {

namespace {

// Which parts of a cell XF follow its parent style: those equal to the parent's.
void ComputeLinks(TXFRecord& xf, const TXFRecord& parent, const TXFTables& t) {
  const TVadCellAlignment& a = xf.Alignment;
  const TVadCellAlignment& p = parent.Alignment;
  TLinkedStyle& l = xf.LinkedStyle;
  // Alignment follows the parent only when all eight fields match.
  l.FollowsAlignment = a.HAlignment == p.HAlignment && a.VAlignment == p.VAlignment && a.WrapText == p.WrapText &&
                       a.JustLast == p.JustLast && a.Rotation == p.Rotation && a.Indent == p.Indent &&
                       a.ShrinkToFit == p.ShrinkToFit && a.IReadOrder == p.IReadOrder;
  // Borders and fills are compared by content from the shared lists, so different indexes with
  // equal contents still count as following; fonts and number formats are compared by index only.
  l.FollowsBorder = t.Borders->Get_Item(xf.BorderIndex) == t.Borders->Get_Item(parent.BorderIndex);
  l.FollowsFill = t.Fills->Get_Item(xf.FillIndex) == t.Fills->Get_Item(parent.FillIndex);
  l.FollowsFont = xf.FontIndex == parent.FontIndex;
  l.FollowsNumberFormat = xf.FormatIndex == parent.FormatIndex;
  l.FollowsProtection = xf.Protection == parent.Protection;
}

}  // namespace

std::unique_ptr<TXFRecord> TXFRecord::CreateFromFormat(const TVadFormat& format, TXFTables& t, bool isDefault,
                                                       bool addBuiltInStyle) {
  std::unique_ptr<TXFRecord> xf(new TXFRecord());
  // The default XF puts the format's font at position 0, replacing an existing font 0 or adding
  // the first one. The cache is invalidated because the slot may change in place.
  if (isDefault) {
    xf->FontIndex = 0;
    auto font = std::make_unique<TFontRecord>(format.Font);
    if (t.Fonts->Count() == 0)
      t.Fonts->Add(std::move(font));
    else
      t.Fonts->SetThis(0, std::move(font));
    t.Fonts->InvalidateCache();
  } else {
    xf->FontIndex = t.Fonts->AddFont(format.Font);
  }
  xf->FormatIndex = t.Formats->AddFormat(format.Format);
  xf->IsStyle = format.IsStyle;
  if (format.IsStyle) {
    xf->Parent = NoParent;
  } else {
    const u16 parentName = format.Get_NotNullParentStyle();
    int32_t parent = t.Styles->GetStyle(parentName);
    // A parent name that is not registered, or that points past the style XFs, becomes a newly
    // added built-in style when that is allowed, and style XF 0 otherwise. AddBuiltIntStyle calls
    // back here with addBuiltInStyle false, so one call adds at most one style.
    if (parent < 0 || parent >= t.StyleXFs->Count()) parent = addBuiltInStyle ? AddBuiltIntStyle(parentName, t) : 0;
    xf->Parent = parent;
  }
  xf->BorderIndex = t.Borders->Add(format.Borders);
  xf->FillIndex = t.Fills->Add(format.FillPattern);
  TVadCellAlignment& a = xf->Alignment;
  a.HAlignment = format.HAlignment;
  a.VAlignment = format.VAlignment;
  a.WrapText = format.WrapText;
  a.ShrinkToFit = format.ShrinkToFit;
  a.Rotation = format.Rotation;
  a.Indent = format.Indent;
  a.IReadOrder = static_cast<uint8_t>(format.ReadingOrder);
  xf->Protection = {format.Locked, format.Hidden};
  xf->Lotus123Prefix = format.QuotePrefix;
  xf->LinkedStyle.Assign(format.LinkedStyle);
  // Links are worked out only when AutoFollow was asked for and the parent exists. Clearing
  // AutoFollow afterwards leaves fixed flags in the stored XF.
  if (!xf->IsStyle && format.LinkedStyle.AutoFollow && xf->Parent >= 0 && xf->Parent < t.StyleXFs->Count())
    ComputeLinks(*xf, *(*t.StyleXFs)[xf->Parent], t);
  xf->LinkedStyle.AutoFollow = false;
  return xf;
}

int32_t TXFRecord::AddBuiltIntStyle(u16v name, TXFTables& t) {
  int32_t level = 0;
  const int32_t id = TBuiltInStyles::GetIdAndLevel(name, level);
  // A name that is not a built-in style falls back to style XF 0 and adds nothing.
  if (id < 0) return 0;
  t.StyleXFs->Add(CreateFromFormat(TBuiltInStyles::GetDefaultStyle(id, level), t, false, false));
  // The new style sits in the last position; registering the name there lets later GetStyle
  // lookups find it.
  const int32_t index = t.StyleXFs->Count() - 1;
  t.Styles->SetStyle(name, index);
  return index;
}

TVadFormat TXFRecord::VadFormat(const TXFTables& t) const {
  TVadFormat f = TVadFormat::Create();
  f.Borders = t.Borders->Get_Item(BorderIndex);
  f.FillPattern = t.Fills->Get_Item(FillIndex);
  // GetActualFontIndex falls back to 0, which still needs a non-empty list; a null slot leaves the
  // format's default font.
  if (t.Fonts->Count() > 0 && (*t.Fonts)[GetActualFontIndex(*t.Fonts)] != nullptr)
    f.Font = (*t.Fonts)[GetActualFontIndex(*t.Fonts)]->VadFont();
  f.Format = t.Formats->Format(FormatIndex);
  f.HAlignment = Alignment.HAlignment;
  f.VAlignment = Alignment.VAlignment;
  f.Hidden = Protection.Hidden;
  f.Locked = Protection.Locked;
  f.Indent = Alignment.Indent;
  f.IsStyle = IsStyle;
  f.LinkedStyle = LinkedStyle;
  f.QuotePrefix = Lotus123Prefix;
  f.Rotation = Alignment.Rotation;
  f.ReadingOrder = static_cast<TVadReadingOrder>(Alignment.IReadOrder);
  f.ShrinkToFit = Alignment.ShrinkToFit;
  f.WrapText = Alignment.WrapText;
  // Style XFs carry no parent style name.
  f.ParentStyle = IsStyle ? u16() : t.Styles->GetStyleNameFromXF(Parent);
  return f;
}

void TXFRecordList::EnsureMinimumCellXFs(TXFTables& tables) {
  // Only an empty list gets an XF. It sets font 0 and, through addBuiltInStyle, creates the parent
  // style when that style is missing.
  if (Count() == 0) Add(TXFRecord::CreateFromFormat(TVadFormat::CreateStandard2007(), tables, true, true));
}

void TXFRecordList::EnsureMinimumStyles(TStyleRecordList& styles) {
  const u16 normal = TBuiltInStyles::GetName(0, 0);
  // The built-in style of id 0 and level 0 is pointed at style XF 0, but only when no style of
  // that name exists yet.
  if (!styles.HasStyle(normal)) styles.SetStyle(normal, 0);
}

void TXFRecordList::MergeFromPxlXF(TXFRecordList& source, int32_t fontOffset, const TXFTables& sourceTables,
                                   TXFTables& targetTables) {
  for (int32_t k = 0; k < source.Count(); ++k) {
    std::unique_ptr<TXFRecord> xf = source.NilRecord(k);
    if (!xf) continue;
    // Font 0 is kept as it is. Example with fontOffset 3: index 2 becomes 5, then 6, which
    // GetActualFontIndex reads back as position 5.
    if (xf->FontIndex > 0) {
      xf->FontIndex += fontOffset;
      if (xf->FontIndex >= 4) ++xf->FontIndex;
    }
    // Format, border and fill are added to the target tables from the source contents, so the XF
    // ends up holding target indexes.
    xf->FormatIndex = targetTables.Formats->AddFormat(sourceTables.Formats->FormatFromPxl(xf->FormatIndex));
    xf->BorderIndex = targetTables.Borders->Add(sourceTables.Borders->Get_Item(xf->BorderIndex));
    xf->FillIndex = targetTables.Fills->Add(sourceTables.Fills->Get_Item(xf->FillIndex));
    // The indexes changed, so any cached hash is dropped before the XF is added.
    xf->InvalidateCachedHashCode();
    Add(std::move(xf));
  }
}

}  // namespace moravex
