// A workbook stand-in for rich-string and format tests: a font table that AddFont grows
// (equal fonts share an index) and a palette that tests may change.
#pragma once

#include <array>
#include <vector>

#include "platform/Errors.h"
#include "spreadsheet/core/ExcelColor.h"
#include "spreadsheet/core/ExcelFileQueries.h"
#include "spreadsheet/core/VadFont.h"

namespace moravex::testing_support {

// Sheet queries find nothing: any name gives -1, any index raises, and there is no supporting
// file.
class FontTableWorkbook : public TExcelFileQueries {
 public:
  FontTableWorkbook() {
    // Each palette entry starts as DefaultPaletteColor of its index, so a fresh workbook answers
    // with the default palette.
    for (int32_t i = 0; i < PaletteSize; ++i) Palette[i] = DefaultPaletteColor(i);
  }
  int32_t GetSheetIndex(u16v, bool) const override { return -1; }
  u16 GetSheetName(int32_t) const override { throw EArgumentOutOfRangeException(); }
  TExcelFileQueries* GetSupportingFile(u16v) const override { return nullptr; }
  TVadFont GetFont(int32_t fontIndex) const override {
    if (fontIndex < 0 || fontIndex >= static_cast<int32_t>(Fonts.size()))
      throw EArgumentOutOfRangeException();
    return Fonts[fontIndex];
  }
  // A linear scan returns the index of the first equal font, so adding the same font twice keeps
  // one entry; only a new font grows the table.
  int32_t AddFont(const TVadFont& font) override {
    for (size_t i = 0; i < Fonts.size(); ++i)
      if (Fonts[i] == font) return static_cast<int32_t>(i);
    Fonts.push_back(font);
    return static_cast<int32_t>(Fonts.size() - 1);
  }
  uint32_t GetColorPalette(int32_t index) const override {
    if (index < 0 || index >= PaletteSize) throw EArgumentOutOfRangeException();
    return Palette[index];
  }
  bool Get_HideZeroValues() const override { return false; }
  bool Get_OptionsDates1904() const override { return false; }

  // Public so tests can seed fonts or recolour entries directly; GetFont and GetColorPalette raise
  // EArgumentOutOfRangeException outside these bounds.
  std::vector<TVadFont> Fonts;
  std::array<uint32_t, PaletteSize> Palette{};
};

}  // namespace moravex::testing_support
