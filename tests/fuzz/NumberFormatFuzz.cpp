// Number-format strings from outside: a workbook stores them as text of its own, and the
// export renders every cell through one. Whatever the string, rendering must end, never
// raise and give a text whose length the format and the number bound.
//
// Input layout: a control byte (bit 0: German settings instead of US ones; bits 1-2: the
// value is a number, a Boolean, an error or a text), 8 bytes of the value (a little-endian
// double; for a text, ignored), then the format as UTF-8 (for a text value, the text is
// "abc" and the whole rest is the format).
#include <cstring>

#include "FuzzTargets.h"
#include "TestSettings.h"
#include "spreadsheet/api/numfmt/VadNumberFormat.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"

namespace moravex::fuzz {

namespace {

TCellValue ValueOf(uint8_t kind, double number) {
  switch (kind) {
    case 0: return TCellValue(number);
    case 1: return TCellValue(number != 0);
    case 2: return TCellValue(TVadFormulaErrorValue::ErrDiv0);
    default: return TCellValue(u16(u"abc"));
  }
}

}  // namespace

void NumberFormatFuzz(std::string_view bytes) {
  if (bytes.size() < 9) return;
  static const TVevoZedFormatSettings us(u"en_US", testing::UsSettings());
  static const TVevoZedFormatSettings german(u"de_DE", testing::GermanSettings());
  const auto control = static_cast<uint8_t>(bytes[0]);
  double number = 0;
  std::memcpy(&number, bytes.data() + 1, sizeof number);
  const u16 format = Utf8ToUtf16(bytes.substr(9));

  TCurrentSettingsScope scope((control & 1) != 0 ? german : us);
  const u16 shown = TVadNumberFormat::FormatValue(ValueOf((control >> 1) & 3, number), format, nullptr);
  // Each format character stands for a few characters at most (a month or day name, a
  // locale's long date); the number itself adds at most a few hundred digits.
  FuzzCheck(shown.size() <= 16 * format.size() + 1024, "the text is bounded by the format and the number");
}

MORAVEX_FUZZ_TARGET(NumberFormatFuzz)

}  // namespace moravex::fuzz
