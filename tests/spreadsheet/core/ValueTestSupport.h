// What the tests of cell and formula values share: explicit US settings as the current
// ones, a workbook that only knows its sheet names, and the message of a raised error.
#pragma once

#include <vector>

#include "platform/Errors.h"
#include "spreadsheet/core/ExcelFileQueries.h"
#include "spreadsheet/core/VadFont.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"
#include "TestSettings.h"

namespace moravex::testing {

// Current settings of a US user with a long time that shows AM and PM, never the machine's.
class UsValueTest : public ::testing::Test {
 protected:
  UsValueTest() : FUs(u"en_US", Us()), FScope(FUs) {}
  static TFormatSettings Us() {
    TFormatSettings s = UsSettings();
    s.LongTimeFormat = u"h:mm:ss AMPM";
    return s;
  }

 private:
  TVevoZedFormatSettings FUs;
  TCurrentSettingsScope FScope;
};

// The address texts ask the workbook for sheet names; nothing else is needed of it.
class FakeWorkbook : public TExcelFileQueries {
 public:
  explicit FakeWorkbook(std::vector<u16> names) : FNames(std::move(names)) {}
  int32_t GetSheetIndex(u16v, bool) const override { return -1; }
  u16 GetSheetName(int32_t i) const override { return FNames.at(static_cast<size_t>(i - 1)); }
  TExcelFileQueries* GetSupportingFile(u16v) const override { return nullptr; }
  TVadFont GetFont(int32_t) const override { return TVadFont(); }
  int32_t AddFont(const TVadFont&) override { return 0; }
  uint32_t GetColorPalette(int32_t) const override { return 0; }
  bool Get_HideZeroValues() const override { return false; }
  bool Get_OptionsDates1904() const override { return false; }

 private:
  std::vector<u16> FNames;
};

template <typename F>
u16 MessageOf(F&& f) {
  try {
    f();
  } catch (const ERunTimeError& e) {
    return e.Message();
  }
  return u"(nothing raised)";
}

}  // namespace moravex::testing
