/*
 * Reads the style part's colour, font, fill and border elements into the model's formats. ColorOf
 * holds the colour rules shared by cell formats (GetColor, where a damaged attribute fails the
 * open) and settings (GetSettingColor, where it reads as its default). The font, fill and border
 * readers walk children with ForEachChildElement and choose by names hashed through
 * XlsAdapterSwitch; the colour and font leaves they read are closed with FinishTag, and children
 * they do not know are passed over with Skip. Pattern and border style names become enum values by
 * their position in a fixed table.
 */
#include "spreadsheet/xlsx/XlsxStyleElements.h"

#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Errors.h"
#include "spreadsheet/core/VadMath.h"
#include "spreadsheet/model/XFRecord.h"
#include "spreadsheet/xlsx/OpenXmlReader.h"
#include "spreadsheet/xlsx/XlsAdapterSwitch.h"
#include "spreadsheet/xlsx/XlsxChildElements.h"

namespace moravex {

using enum TXlsxName;

// ---- colour ----

namespace {

// The colour rules, with the attribute getters of a cell format (a damaged value fails the
// open) or, for a setting, those that read a damaged value as its default. An attribute is
// read only where its rule is reached, so a damaged value a winning rule hides decides
// nothing.
TExcelColor ColorOf(const TOpenXmlReader& reader, int32_t automaticKind, bool setting) {
  // Each getter picks the lenient settings form or the strict cell-format form, so one chain of
  // rules serves both public entry points.
  const auto real = [&](u16v name, double d) {
    return setting ? reader.GetSettingAsDouble(name, d) : reader.GetAttributeAsDouble(name, d);
  };
  const auto flag = [&](u16v name, bool d) {
    return setting ? reader.GetSettingAsBool(name, d) : reader.GetAttributeAsBool(name, d);
  };
  const auto integer = [&](u16v name, int32_t d) {
    return setting ? reader.GetSettingAsInt(name, d) : reader.GetAttributeAsInt(name, d);
  };
  // Tint is read before any rule is tested. It is passed on only with a theme or RGB colour; an
  // automatic or indexed colour drops it.
  const double tint = real(u"tint", 0);
  // auto="1" wins over theme, rgb and indexed, whatever those attributes hold.
  if (flag(u"auto", false)) return TExcelColor::FromAutomatic(automaticKind);
  // A theme index past the twelve theme colours is no theme colour: the rules below decide.
  const int32_t theme = integer(u"theme", -1);
  if (theme >= 0 && theme <= 11) return TExcelColor::FromTheme(theme, tint);
  const int64_t rgb = setting ? reader.GetSettingAsHex(u"rgb", -1) : reader.GetAttributeAsHex(u"rgb", -1);
  // Only the low 32 bits of the hex value are kept, so "FFFF0000" gives 0xFFFF0000 together with
  // the tint read above.
  if (rgb >= 0) return TExcelColor::FromArgb(static_cast<uint32_t>(rgb & 0xFFFFFFFF), tint);
  // Indexes 8 and up are the palette entries 1 and up, as the model numbers them.
  const int32_t indexed = integer(u"indexed", -1);
  // Indexed 10 becomes palette entry 3; indexes 0 to 7 become -7 to 0.
  if (indexed >= 0) return TExcelColor::FromIndex(indexed - 7);
  // With none of auto, a theme index from 0 to 11, rgb or indexed present, the colour is the
  // automatic kind the caller passed.
  return TExcelColor::FromAutomatic(automaticKind);
}

}  // namespace

TExcelColor TXlsxColorReaderWriter::GetColor(const TOpenXmlReader& reader, int32_t automaticKind) {
  return ColorOf(reader, automaticKind, false);
}

TExcelColor TXlsxColorReaderWriter::GetSettingColor(const TOpenXmlReader& reader, int32_t automaticKind) {
  return ColorOf(reader, automaticKind, true);
}

// ---- font ----

namespace {

// Sets or clears only the given bits of Style; the other style bits are kept.
void SetStyle(TVadFont& font, uint16_t bit, bool on) {
  font.Style = on ? static_cast<uint16_t>(font.Style | bit) : static_cast<uint16_t>(font.Style & ~bit);
}

// An unknown value falls to the default and reads as single, the same as a missing one.
TVadUnderline UnderlineOf(u16v val) {
  switch (XlsAdapterSwitch::HashReadFont(val)) {
    case none:
      return TVadUnderline::None;
    case double_:
      return TVadUnderline::Double;
    case singleAccounting:
      return TVadUnderline::SingleAccounting;
    case doubleAccounting:
      return TVadUnderline::DoubleAccounting;
    default:  // single, and "u" without a value
      return TVadUnderline::Single;
  }
}

// Subscript and superscript each set only their own bit and do not clear the other. Any other
// value, including an unknown one, clears both.
void ApplyVertAlign(TVadFont& font, u16v val) {
  switch (XlsAdapterSwitch::HashReadFont(val)) {
    case subscript:
      SetStyle(font, TVadFontStyles::Subscript, true);
      break;
    case superscript:
      SetStyle(font, TVadFontStyles::Superscript, true);
      break;
    default:  // baseline
      SetStyle(font, TVadFontStyles::Subscript | TVadFontStyles::Superscript, false);
      break;
  }
}

// The size in twentieths of a point: val 11 gives 220, 10.5 gives 210, and a missing val gives 10,
// so 200. The negated range test also rejects NaN, because comparisons with NaN are false.
int32_t SizeInTwentieths(const TOpenXmlReader& reader) {
  const double twentieths = VadMath::Round(reader.GetAttributeAsDouble(u"val", 10) * 20);
  if (!(twentieths >= INT32_MIN && twentieths <= INT32_MAX)) throw ERangeError("Range check error");
  return static_cast<int32_t>(twentieths);
}

// One child of a font, read for its attributes only.
void ReadFontChild(const TOpenXmlReader& reader, TVadFont& font) {
  // A flag child without val counts as on, so <b/> sets bold and val="0" clears it.
  const auto style = [&](uint16_t bit) { SetStyle(font, bit, reader.GetAttributeAsBool(u"val", true)); };
  switch (XlsAdapterSwitch::HashReadFont(reader.RecordLocalName())) {
    case b:
      return style(TVadFontStyles::Bold);
    case i:
      return style(TVadFontStyles::Italic);
    case strike:
      return style(TVadFontStyles::StrikeOut);
    case condense:
      return style(TVadFontStyles::Condense);
    case extend:
      return style(TVadFontStyles::Extend);
    case outline:
      return style(TVadFontStyles::Outline);
    case shadow:
      return style(TVadFontStyles::Shadow);
    case charset:
      // Charset and family keep only the low 8 bits of the number, so 256 becomes 0.
      font.CharSet = static_cast<uint8_t>(reader.GetAttributeAsInt(u"val", 0));
      return;
    case family:
      font.Family = static_cast<uint8_t>(reader.GetAttributeAsInt(u"val", 0));
      return;
    case color:
      // Font colours use automatic kind 1, border colours 2 and gradient stops 0; fill colours
      // take theirs from the pattern.
      font.Color = TXlsxColorReaderWriter::GetColor(reader, 1);
      return;
    case name:
    case rFont:
      // Both name and rFont set the font name.
      font.Name = u16(reader.GetAttribute(u"val"));
      return;
    case scheme:
      font.Scheme = TXlsxFontReaderWriter::GetFontScheme(reader.GetAttribute(u"val"));
      return;
    case sz:
      font.Size = SizeInTwentieths(reader);
      return;
    case u:
      font.Underline = UnderlineOf(reader.GetAttribute(u"val"));
      return;
    case vertAlign:
      ApplyVertAlign(font, reader.GetAttribute(u"val"));
      return;
    default:
      return;
  }
}

}  // namespace

// The font is not reset first: only the properties whose children appear change, and the rest keep
// what the caller passed in.
void TXlsxFontReaderWriter::ReadFont(TOpenXmlReader& reader, TVadFont& font) {
  // The children the format defines are all leaves; one written with children of its own
  // leaves FinishTag at its first child, and the loop's end test then finds the wrong end
  // tag (reader message 4).
  ForEachChildElement(reader, [&] {
    ReadFontChild(reader, font);
    reader.FinishTag();
  });
}

TFontScheme TXlsxFontReaderWriter::GetFontScheme(u16v text) {
  switch (XlsAdapterSwitch::HashGetFontScheme(text)) {
    case major:
      return TFontScheme::Major;
    case minor:
      return TFontScheme::Minor;
    default:
      return TFontScheme::None;
  }
}

// ---- fill ----

TVadPatternStyle TXlsxFillReaderWriter::GetPattern(u16v text) {
  // The names in the order of their styles, solid 2 to gray0625 19.
  static constexpr TXlsxName kPatterns[] = {
      solid,     mediumGray, darkGray,  lightGray,    darkHorizontal,  darkVertical,
      darkDown,  darkUp,     darkGrid,  darkTrellis,  lightHorizontal, lightVertical,
      lightDown, lightUp,    lightGrid, lightTrellis, gray125,         gray0625};
  // Table position k is style k+2, so solid (k=0) is 2 and gray125 (k=16) is 18. A name that is
  // not in the table, "none" among them, gives None.
  const TXlsxName found = XlsAdapterSwitch::HashGetPattern(text);
  for (int32_t k = 0; k < static_cast<int32_t>(std::size(kPatterns)); ++k)
    if (kPatterns[k] == found) return static_cast<TVadPatternStyle>(k + 2);
  return TVadPatternStyle::None;
}

void TXlsxFillReaderWriter::LoadFromXml(TOpenXmlReader& reader, bool differential, TVadFillPattern& fill) {
  // The fill is reset to its created default before any child is read, so what the element leaves
  // out keeps that default.
  fill = TVadFillPattern::Create();
  ForEachChildElement(reader, [&] {
    switch (XlsAdapterSwitch::HashLoadFromXml(reader.RecordName())) {
      case patternFill:
        // In a differential format a patternFill without patternType counts as solid; LoadPattern
        // replaces this only when the attribute is present.
        if (differential) fill.Pattern = TVadPatternStyle::Solid;
        LoadPattern(reader, fill);
        break;
      case gradientFill:
        LoadGradient(reader, fill);
        break;
      default:
        reader.Skip();
        break;
    }
  });
}

void TXlsxFillReaderWriter::LoadPattern(TOpenXmlReader& reader, TVadFillPattern& fill) {
  // The pattern is read before the colour children because the automatic kind of fgColor and
  // bgColor depends on it.
  if (reader.HasAttribute(u"patternType")) fill.Pattern = GetPattern(reader.GetAttribute(u"patternType"));
  ForEachChildElement(reader, [&] {
    switch (XlsAdapterSwitch::HashLoadPattern(reader.RecordName())) {
      case fgColor:
        fill.FgColor =
            TXlsxColorReaderWriter::GetColor(reader, TXFRecord::GetDefaultFgAutoColor(fill.Pattern));
        reader.FinishTag();
        break;
      case bgColor:
        fill.BgColor =
            TXlsxColorReaderWriter::GetColor(reader, TXFRecord::GetDefaultBgAutoColor(fill.Pattern));
        reader.FinishTag();
        break;
      default:
        reader.Skip();
        break;
    }
  });
}

void TXlsxFillReaderWriter::LoadGradient(TOpenXmlReader& reader, TVadFillPattern& fill) {
  std::unique_ptr<IExcelGradient> gradient;
  // Type "path" gives a rectangular gradient from left, right, top and bottom; any other type, or
  // none, gives a linear one at "degree".
  if (XlsAdapterSwitch::HashLoadGradient(reader.GetAttribute(u"type")) == path)
    gradient = std::make_unique<TExcelRectangularGradient>(
        reader.GetAttributeAsDouble(u"left", 0), reader.GetAttributeAsDouble(u"right", 0),
        reader.GetAttributeAsDouble(u"top", 0), reader.GetAttributeAsDouble(u"bottom", 0));
  else
    gradient = std::make_unique<TExcelLinearGradient>(reader.GetAttributeAsDouble(u"degree", 0));
  std::vector<TGradientStop> stops;
  ForEachChildElement(reader, [&] {
    if (reader.RecordName() != u"stop") {
      reader.Skip();
      return;
    }
    TGradientStop stop;
    // A stop without position sits at 0. Stops are kept in file order, with no sorting.
    stop.Position = reader.GetAttributeAsDouble(u"position", 0);
    ReadGradientStop(reader, stop);
    stops.push_back(stop);
  });
  gradient->SetStops(std::move(stops));
  fill.Set_Gradient(gradient.get());
}

void TXlsxFillReaderWriter::ReadGradientStop(TOpenXmlReader& reader, TGradientStop& stop) {
  ForEachChildElement(reader, [&] {
    if (XlsAdapterSwitch::HashReadGradientStop(reader.RecordName()) == color) {
      stop.Color = TXlsxColorReaderWriter::GetColor(reader, 0);
      reader.FinishTag();
    } else {
      reader.Skip();
    }
  });
}

// ---- border ----

TVadBorderStyle TXlsxBorderReaderWriter::GetBorderStyle(u16v text) {
  // The names in the order of their styles, 1 (thin) to 13 (slantDashDot).
  static constexpr TXlsxName kStyles[] = {
      thin,    medium,        dashed,     dotted,           thick,       double_, hair, mediumDashed,
      dashDot, mediumDashDot, dashDotDot, mediumDashDotDot, slantDashDot};
  // Table position k is style k+1: thin is 1, double_ (k=5) is 6 and slantDashDot is 13. An
  // unknown name gives None.
  const TXlsxName found = XlsAdapterSwitch::HashGetBorderStyle(text);
  for (int32_t k = 0; k < static_cast<int32_t>(std::size(kStyles)); ++k)
    if (kStyles[k] == found) return static_cast<TVadBorderStyle>(k + 1);
  return TVadBorderStyle::None;
}

void TXlsxBorderReaderWriter::LoadFromXml(TOpenXmlReader& reader, TVadBorders& borders) {
  // The reader must be at the border start tag, because the diagonal flags are read from its
  // attributes.
  if (reader.RecordName() != u"border")
    throw ERunTimeError("LoadFromXml should be called from the start of a border element");
  borders = TVadBorders::Create();
  // diagonalUp and diagonalDown both true give Both; diagonalDown alone gives DiagDown.
  if (reader.GetAttributeAsBool(u"diagonalUp", false)) borders.DiagonalStyle = TVadDiagonalBorder::DiagUp;
  if (reader.GetAttributeAsBool(u"diagonalDown", false))
    borders.DiagonalStyle = borders.DiagonalStyle == TVadDiagonalBorder::DiagUp
                                ? TVadDiagonalBorder::Both
                                : TVadDiagonalBorder::DiagDown;
  ForEachChildElement(reader, [&] {
    switch (XlsAdapterSwitch::HashLoadFromXml(reader.RecordName())) {
      case left:
        return LoadBorder(reader, borders.Left);
      case right:
        return LoadBorder(reader, borders.Right);
      case top:
        return LoadBorder(reader, borders.Top);
      case bottom:
        return LoadBorder(reader, borders.Bottom);
      case diagonal:
        return LoadBorder(reader, borders.Diagonal);
      default:  // horizontal and vertical belong to differential formats; start, end unknown
        return reader.Skip();
    }
  });
}

void TXlsxBorderReaderWriter::LoadBorder(TOpenXmlReader& reader, TVadOneBorder& border) {
  // Without a style attribute the side keeps the style that TVadBorders::Create gave it in
  // LoadFromXml.
  if (reader.HasAttribute(u"style")) border.Style = GetBorderStyle(reader.GetAttribute(u"style"));
  ForEachChildElement(reader, [&] {
    if (reader.RecordName() == u"color") {
      // Each color child replaces the one read before it, so the last color child in the side's
      // element decides.
      border.Color = TXlsxColorReaderWriter::GetColor(reader, 2);
      reader.FinishTag();
    } else {
      reader.Skip();
    }
  });
}

}  // namespace moravex
