// Readers of the style elements of a workbook package: a colour, a font (also the run
// format of rich text), a fill and a border, each turned into the cell-format values of the
// spreadsheet core. The styles part reads its font, fill and border lists through them,
// and the shared strings read each run format with the font reader.
//
// The text export uses none of these values, but the styles part must be read through
// them to reach the number formats and cell formats that follow. Each reader works on the
// element the package reader stands on and leaves the reader on the tag after it; children
// it does not know are passed over with Skip. Attribute errors are the package reader's:
// a Boolean other than the six words raises core message 1, a number or hexadecimal text
// that does not convert EConvertError.
#pragma once

#include <cstdint>

#include "platform/TextUtils.h"
#include "spreadsheet/core/ExcelColor.h"
#include "spreadsheet/core/VadFont.h"
#include "spreadsheet/core/VadFormat.h"

namespace moravex {

class TOpenXmlReader;

class TXlsxColorReaderWriter {
 public:
  // The colour named by the attributes of the current element (the element itself is left
  // to the caller), the first rule that applies winning: "auto" true gives the automatic
  // colour of automaticKind; "theme" 0..11 a theme colour; "rgb" (hexadecimal ARGB) an RGB
  // colour; "indexed" n >= 0 palette entry n - 7; else the automatic colour. "tint" goes
  // with theme and RGB colours. Kinds: 1 font, 2 border, 0 gradient stop; fills pass the
  // kind their pattern gives (TXFRecord::GetDefaultFgAutoColor and ...BgAutoColor).
  static TExcelColor GetColor(const TOpenXmlReader& reader, int32_t automaticKind);
  // The same for a colour that decides no cell (a sheet's tab): each attribute a writer
  // damaged reads as its default and the sound ones stand, so a sound "rgb" beside a
  // damaged "tint" gives that colour with tint 0, and a damaged "theme" leaves the rules
  // below it to decide.
  static TExcelColor GetSettingColor(const TOpenXmlReader& reader, int32_t automaticKind);
};

class TXlsxFontReaderWriter {
 public:
  // Reads a font, run format (rPr) or differential font element into font, which the
  // caller has prepared: only the values the element names change. Every child is read as
  // a leaf. A size ("sz", points) is kept in twentieths, halves to even; one that does not
  // fit 32 bits raises ERangeError.
  static void ReadFont(TOpenXmlReader& reader, TVadFont& font);
  // "major" and "minor"; any other text no scheme.
  static TFontScheme GetFontScheme(u16v text);
};

class TXlsxFillReaderWriter {
 public:
  // Reads a fill element into fill, which starts as TVadFillPattern::Create. A patternFill
  // without "patternType" keeps pattern 1 (none), or is solid in a differential format;
  // a gradientFill makes a gradient fill.
  static void LoadFromXml(TOpenXmlReader& reader, bool differential, TVadFillPattern& fill);
  // The pattern style of a "patternType": none and unknown texts 1, solid 2, mediumGray 3
  // ... gray0625 19.
  static TVadPatternStyle GetPattern(u16v text);

 private:
  static void LoadPattern(TOpenXmlReader& reader, TVadFillPattern& fill);
  static void LoadGradient(TOpenXmlReader& reader, TVadFillPattern& fill);
  static void ReadGradientStop(TOpenXmlReader& reader, TGradientStop& stop);
};

class TXlsxBorderReaderWriter {
 public:
  // Reads a border element into borders, which starts as TVadBorders::Create. The sides
  // left, right, top, bottom and diagonal are read; horizontal, vertical, start and end
  // are passed over. Called on any other element it raises ERunTimeError.
  static void LoadFromXml(TOpenXmlReader& reader, TVadBorders& borders);
  // The line style of a border side's "style": none and unknown texts none, thin 1 ...
  // slantDashDot 13.
  static TVadBorderStyle GetBorderStyle(u16v text);

 private:
  static void LoadBorder(TOpenXmlReader& reader, TVadOneBorder& border);
};

}  // namespace moravex
