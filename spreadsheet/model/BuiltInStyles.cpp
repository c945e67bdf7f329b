/*
 * Maps built-in style ids to their names and categories and back, and builds each style's default
 * cell format. One table, indexed by id, gives name and category. Ids 1 and 2 are outline styles
 * whose names end in a level digit. Ids 29 to 52 get solid theme-colored fills whose color and
 * tint are worked out from the id.
 */
#include "spreadsheet/model/BuiltInStyles.h"

#include "spreadsheet/core/StringHelpers.h"

namespace moravex {

namespace {

struct TStyleEntry {
  const char16_t* Name;
  int32_t Category;
};

// Copied as the file format defines them; ids index the table.
constexpr TStyleEntry kStyles[TBuiltInStyles::Count] = {
    {u"Normal", 1}, {u"RowLevel_", 2}, {u"ColLevel_", 2}, {u"Comma", 5}, {u"Currency", 5},
    {u"Percent", 5}, {u"Comma [0]", 5}, {u"Currency [0]", 5}, {u"Hyperlink", 2},
    {u"Followed Hyperlink", 2}, {u"Note", 2}, {u"Warning Text", 2}, {u"Emphasis 1 (obsolete)", 4},
    {u"Emphasis 2 (obsolete)", 4}, {u"Emphasis 3 (obsolete)", 4}, {u"Title", 3}, {u"Heading 1", 3},
    {u"Heading 2", 3}, {u"Heading 3", 3}, {u"Heading 4", 3}, {u"Input", 2}, {u"Output", 2},
    {u"Calculation", 2}, {u"Check Cell", 2}, {u"Linked Cell", 2}, {u"Total", 3}, {u"Good", 1},
    {u"Bad", 1}, {u"Neutral", 1}, {u"Accent1", 4}, {u"20% - Accent1", 4}, {u"40% - Accent1", 4},
    {u"60% - Accent1", 4}, {u"Accent2", 4}, {u"20% - Accent2", 4}, {u"40% - Accent2", 4},
    {u"60% - Accent2", 4}, {u"Accent3", 4}, {u"20% - Accent3", 4}, {u"40% - Accent3", 4},
    {u"60% - Accent3", 4}, {u"Accent4", 4}, {u"20% - Accent4", 4}, {u"40% - Accent4", 4},
    {u"60% - Accent4", 4}, {u"Accent5", 4}, {u"20% - Accent5", 4}, {u"40% - Accent5", 4},
    {u"60% - Accent5", 4}, {u"Accent6", 4}, {u"20% - Accent6", 4}, {u"40% - Accent6", 4},
    {u"60% - Accent6", 4}, {u"Explanatory Text", 2},
};

constexpr const char16_t* kCommaFormat = u"_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)";
constexpr const char16_t* kCurrencyFormat =
    u"_(\"$\"\\ * #,##0.00_);_(\"$\"\\ * \\(#,##0.00\\);_(\"$\"\\ * \"-\"??_);_(@_)";
constexpr const char16_t* kComma0Format = u"_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)";
constexpr const char16_t* kCurrency0Format = u"_(\"$\"\\ * #,##0_);_(\"$\"\\ * \\(#,##0\\);_(\"$\"\\ * \"-\"_);_(@_)";

bool IsOutline(int32_t id) { return id == 1 || id == 2; }

void SetAccentFill(TVadFormat& f, int32_t id) {
  static constexpr double kTints[4] = {0, 0.799981688894314, 0.599993896298105, 0.399975585192419};
  // k runs from 0 to 23: k / 4 picks the theme color from 4 up and k % 4 the tint, so id 34 ("20%
  // - Accent2") gives k 5, theme 5 and the second tint.
  const int32_t k = id - 29;
  const TExcelColor color = TExcelColor::FromTheme(4 + k / 4, kTints[k % 4]);
  f.FillPattern = TVadFillPattern(TVadPatternStyle::Solid, color, TExcelColor::FromAutomatic(3));
}

}  // namespace

u16 TBuiltInStyles::GetName(int32_t id, int32_t level) {
  // Only the low 8 bits pick the style, so 0x103 gives "Comma" and 60 gives "INTERNAL__60".
  const int32_t b = id & 0xFF;
  if (b >= Count) return u"INTERNAL__" + IntToString(b);
  // The level is counted from 0, so id 1 with level 0 gives "RowLevel_1".
  if (IsOutline(b)) return kStyles[b].Name + IntToString(level + 1);
  return kStyles[b].Name;
}

int32_t TBuiltInStyles::GetIdAndLevel(u16v name, int32_t& level) {
  level = 0;
  // A name of spaces only passes this check, is trimmed to empty, matches no entry and gives -1.
  if (name.empty()) return 0;
  const u16v n = TrimView(name);
  if (String_Equals(n, kStyles[0].Name, StringComparison::OrdinalIgnoreCase)) return 0;
  // Ids 1 and 2 are left out here, as their table names are prefixes that need a level digit after
  // them.
  for (int32_t id = 3; id < Count; ++id)
    if (String_Equals(n, kStyles[id].Name, StringComparison::OrdinalIgnoreCase)) return id;
  for (int32_t id = 1; id <= 2; ++id) {
    const u16v prefix = kStyles[id].Name;
    // Exactly one character may follow the prefix, so "ColLevel_3" gives id 2 and level 2, while
    // "RowLevel_10" or "RowLevel_0" gives -1.
    if (n.size() != prefix.size() + 1 || !StartsWith(n, prefix, StringComparison::OrdinalIgnoreCase)) continue;
    const char16_t digit = n.back();
    if (digit >= u'1' && digit <= u'9') {
      level = digit - u'1';
      return id;
    }
  }
  return -1;
}

int32_t TBuiltInStyles::GetCategory(int32_t id) { return id >= 0 && id < Count ? kStyles[id].Category : 0; }

TVadFormat TBuiltInStyles::GetDefaultStyle(int32_t id, [[maybe_unused]] int32_t level) {
  if (id < 0) return TVadFormat::Null();
  TVadFormat f = TVadFormat::CreateStandard2007();
  f.IsStyle = true;
  switch (id) {
    case 3: f.Format = kCommaFormat; break;
    case 4: f.Format = kCurrencyFormat; break;
    // Percent keeps the standard number format and changes only the font family.
    case 5: f.Font.Family = 2; break;
    case 6: f.Format = kComma0Format; break;
    case 7: f.Format = kCurrency0Format; break;
    case 15:
      // Title replaces the whole font, where the heading cases below change only size, style and
      // color.
      f.Font = TVadFont::Create(u"Cambria", 360, TExcelColor::FromTheme(3), TVadFontStyles::Bold,
                                TVadUnderline::None, 2, 0, TFontScheme::Major);
      break;
    case 16: f.Font.Size = 300; f.Font.Style = TVadFontStyles::Bold; f.Font.Color = TExcelColor::FromTheme(3); break;
    case 17: f.Font.Size = 260; f.Font.Style = TVadFontStyles::Bold; f.Font.Color = TExcelColor::FromTheme(3); break;
    case 18:
    case 19:
    case 25: f.Font.Style = TVadFontStyles::Bold; break;
    default:
      // Ids 0 to 2, the other ids below 54 and any id of 54 or more fall through with the plain
      // standard format; level is never read.
      if (id >= 29 && id <= 52) SetAccentFill(f, id);
      break;
  }
  return f;
}

}  // namespace moravex
