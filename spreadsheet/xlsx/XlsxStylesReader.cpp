#include "spreadsheet/xlsx/XlsxStylesReader.h"

#include "spreadsheet/xlsx/XlsxSheetSettings.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#include "spreadsheet/model/FormatRecord.h"
#include "spreadsheet/model/StyleRecord.h"
#include "spreadsheet/model/XFRecord.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/xlsx/OpenXmlReader.h"
#include "spreadsheet/xlsx/XlsAdapterSwitch.h"
#include "spreadsheet/xlsx/XlsxChildElements.h"
#include "spreadsheet/xlsx/XlsxStyleElements.h"

namespace moravex {

namespace {

using enum TXlsxName;

template <class T>
struct TWord {
  TXlsxName Name;
  T Value;
};

constexpr TWord<THVadAlignment> kHorizontal[] = {{general, THVadAlignment::General},
                                                 {left, THVadAlignment::Left},
                                                 {center, THVadAlignment::Center},
                                                 {right, THVadAlignment::Right},
                                                 {fill, THVadAlignment::Fill},
                                                 {justify, THVadAlignment::Justify},
                                                 {centerContinuous, THVadAlignment::CenterContinuous},
                                                 {distributed, THVadAlignment::Distributed}};
constexpr TWord<TVVadAlignment> kVertical[] = {{top, TVVadAlignment::Top},
                                               {center, TVVadAlignment::Center},
                                               {bottom, TVVadAlignment::Bottom},
                                               {justify, TVVadAlignment::Justify},
                                               {distributed, TVVadAlignment::Distributed}};

// Sets value to the table's value for name; leaves it when the table has no such name.
template <class T, size_t N>
void Lookup(const TWord<T> (&table)[N], TXlsxName name, T& value) {
  for (const TWord<T>& word : table)
    if (word.Name == name) value = word.Value;
}

// A "fontId" in the model's numbering, which skips font 4.
int32_t FixFont4(int32_t fontId) { return fontId >= 4 && fontId < INT32_MAX ? fontId + 1 : fontId; }

class TStylesBuilder {
 public:
  TStylesBuilder(TOpenXmlReader& reader, TWorkbookGlobals& globals, const TLoadSettings& settings)
      : FReader(reader), FGlobals(globals), FSettings(settings) {}

  void ReadActualStyles() {
    ForEachChildElement(FReader, [&] {
      switch (XlsAdapterSwitch::HashReadActualStyles(FReader.RecordName())) {
        case numFmts:
          return ForEachNamed(XlsAdapterSwitch::HashReadNumFmts, numFmt, [&] { ReadNumFmt(); });
        case fonts:
          return ForEachNamed(u"font", [&] { ReadFont(); });
        case fills:
          return ForEachNamed(u"fill", [&] { ReadFill(); });
        case borders:
          return ForEachNamed(XlsAdapterSwitch::HashReadBorders, border, [&] { ReadBorder(); });
        case cellStyleXfs:
          return ForEachNamed(u"xf", [&] { ReadXF(true); });
        case cellXfs:
          return ForEachNamed(u"xf", [&] { ReadXF(false); });
        case cellStyles:
          return ForEachNamed(XlsAdapterSwitch::HashReadCellStyles, cellStyle, [&] { ReadCellStyle(); });
        case colors:
          return XlsxSheetSettings::ReadColors(FReader, FGlobals.Palette);
        default:  // dxfs, tableStyles, extLst: no table of the model keeps them
          return FReader.Skip();
      }
    });
  }

 private:
  // The children of a list element with the list's item name, the others passed over.
  template <class F>
  void ForEachNamed(u16v itemName, F&& readItem) {
    ForEachChildElement(FReader, [&] {
      if (FReader.RecordName() == itemName)
        readItem();
      else
        FReader.Skip();
    });
  }
  template <class F>
  void ForEachNamed(TXlsxName (*nameSwitch)(u16v), TXlsxName itemName, F&& readItem) {
    ForEachChildElement(FReader, [&] {
      if (nameSwitch(FReader.RecordName()) == itemName)
        readItem();
      else
        FReader.Skip();
    });
  }

  void ReadNumFmt() {
    const int32_t id = FReader.GetAttributeAsInt(u"numFmtId", -1);
    FGlobals.Formats().SetBucket(TFormatRecord(FReader.GetAttribute(u"formatCode"), id, FSettings));
    FReader.FinishTag();
  }

  void ReadFont() {
    TVadFont font = TVadFont::Create();
    TXlsxFontReaderWriter::ReadFont(FReader, font);
    FGlobals.Fonts().Add(std::make_unique<TFontRecord>(font));
  }

  void ReadFill() {
    TVadFillPattern fill;
    TXlsxFillReaderWriter::LoadFromXml(FReader, false, fill);
    FGlobals.Patterns().AddForced(fill);
  }

  void ReadBorder() {
    TVadBorders value;
    TXlsxBorderReaderWriter::LoadFromXml(FReader, value);
    FGlobals.Borders().AddForced(value);
  }

  // An "apply..." attribute as a linked-style flag. A style format links the parts it
  // applies (all when the attributes are absent); a cell format follows its style for
  // every part it does not apply itself.
  bool Linked(u16v applyName, bool isStyle) const {
    return isStyle ? FReader.GetAttributeAsBool(applyName, true)
                   : !FReader.GetAttributeAsBool(applyName, false);
  }

  void ReadXF(bool isStyle) {
    TXFRecord::TXlsxFields fields;
    fields.IsStyle = isStyle;
    fields.LinkedStyle.FollowsNumberFormat = Linked(u"applyNumberFormat", isStyle);
    fields.LinkedStyle.FollowsFont = Linked(u"applyFont", isStyle);
    fields.LinkedStyle.FollowsFill = Linked(u"applyFill", isStyle);
    fields.LinkedStyle.FollowsBorder = Linked(u"applyBorder", isStyle);
    fields.LinkedStyle.FollowsAlignment = Linked(u"applyAlignment", isStyle);
    fields.LinkedStyle.FollowsProtection = Linked(u"applyProtection", isStyle);
    fields.FormatIndex = FReader.GetAttributeAsInt(u"numFmtId", 0);
    fields.FillIndex = FReader.GetAttributeAsInt(u"fillId", 0);
    fields.BorderIndex = FReader.GetAttributeAsInt(u"borderId", 0);
    fields.Parent = FReader.GetAttributeAsInt(u"xfId", 0);
    fields.QuotePrefix = FReader.GetAttributeAsBool(u"quotePrefix", false);
    fields.PivotButton = FReader.GetAttributeAsBool(u"pivotButton", false);
    fields.FontIndex = FixFont4(FReader.GetAttributeAsInt(u"fontId", 0));
    std::unique_ptr<TXFRecord> xf = TXFRecord::CreateFromXlsx(fields);
    // The parts are filled before the record enters its list, whose lookup hashes them.
    ForEachChildElement(FReader, [&] {
      switch (XlsAdapterSwitch::HashReadXF(FReader.RecordName())) {
        case alignment:
          return ReadAlignment(xf->Alignment);
        case protection:
          return ReadProtection(xf->Protection);
        default:
          return FReader.Skip();
      }
    });
    (isStyle ? FGlobals.StyleXF() : FGlobals.CellXF()).Add(std::move(xf));
  }

  void ReadAlignment(TVadCellAlignment& a) {
    // An absent or unknown word leaves the default.
    Lookup(kHorizontal, XlsAdapterSwitch::HashReadAlignment(FReader.GetAttribute(u"horizontal")),
           a.HAlignment);
    Lookup(kVertical, XlsAdapterSwitch::HashReadAlignment(FReader.GetAttribute(u"vertical")), a.VAlignment);
    // Kept in the widths the binary record has.
    a.Rotation = static_cast<uint8_t>(FReader.GetAttributeAsInt(u"textRotation", 0));
    a.WrapText = FReader.GetAttributeAsBool(u"wrapText", false);
    a.Indent = static_cast<uint8_t>(FReader.GetAttributeAsInt(u"indent", 0));
    a.JustLast = FReader.GetAttributeAsBool(u"justifyLastLine", false);
    a.ShrinkToFit = FReader.GetAttributeAsBool(u"shrinkToFit", false);
    a.IReadOrder = static_cast<uint8_t>(FReader.GetAttributeAsInt(u"readingOrder", 0));
    a.RelativeIndent = FReader.GetAttributeAsInt(u"relativeIndent", 0);
    FReader.FinishTag();
  }

  void ReadProtection(TVadProtection& p) {
    p.Hidden = FReader.GetAttributeAsBool(u"hidden", false);
    p.Locked = FReader.GetAttributeAsBool(u"locked", true);
    FReader.FinishTag();
  }

  void ReadCellStyle() {
    const int32_t level = FReader.GetAttributeAsInt(u"iLevel", -1);
    const bool hidden = FReader.GetAttributeAsBool(u"hidden", false);
    const bool customBuiltIn = FReader.GetAttributeAsBool(u"customBuiltin", false);
    const int32_t builtInId = FReader.GetAttributeAsInt(u"builtinId", -1);
    const int32_t xf = FReader.GetAttributeAsInt(u"xfId", 0);
    // The name is optional in the file, but the model names every style it keeps: a style
    // without a name and without a built-in id (which gives one) is left out, since a
    // named style changes nothing that is shown and must not end the open.
    const u16v name = FReader.GetAttribute(u"name");
    if (builtInId >= 0 || !name.empty())
      FGlobals.Styles().Add(TStyleRecord::CreateFromXlsx(name, xf, builtInId, level, hidden, customBuiltIn));
    ForEachChildElement(FReader, [&] { FReader.Skip(); });
  }

  TOpenXmlReader& FReader;
  TWorkbookGlobals& FGlobals;
  const TLoadSettings& FSettings;
};

}  // namespace

void TXlsxStylesReader::ReadStyles(TOpenXmlReader& reader, TWorkbookGlobals& globals,
                                   const TLoadSettings& settings) {
  reader.SelectStyles();
  if (!reader.NextTag()) return;
  while (!reader.AtEndElement()) {
    if (XlsAdapterSwitch::HashReadStyles(reader.RecordName()) == styleSheet)
      TStylesBuilder(reader, globals, settings).ReadActualStyles();
    else
      reader.Skip();
  }
}

}  // namespace moravex
