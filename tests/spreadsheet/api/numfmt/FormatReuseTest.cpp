// Cell after cell the engine reuses what it parsed and refers to the settings in force
// instead of copying them: nothing one cell's rendering leaves behind may show in another.
#include <gtest/gtest.h>

#include <string>

#include "platform/FormatSettings.h"
#include "spreadsheet/api/numfmt/ParsedFormatCache.h"
#include "spreadsheet/api/numfmt/VadNumberFormat.h"
#include "spreadsheet/core/VadDateTime.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"
#include "TestSettings.h"
#include "TestText.h"

namespace moravex {
namespace {

using testing::U8;
namespace nf = TVadNumberFormat;

class FormatReuse : public ::testing::Test {
 protected:
  TVevoZedFormatSettings FSettings{u"en_US", testing::UsSettings()};
  TCurrentSettingsScope FScope{FSettings};
};

// "0.000..." with `decimals` zeros, and what it shows for 1.5.
u16 Decimals(size_t decimals) { return decimals == 0 ? u16(u"0") : u"0." + u16(decimals, u'0'); }
std::string OneAndAHalf(size_t decimals) {
  return decimals == 0 ? "2" : "1.5" + std::string(decimals - 1, '0');
}

TEST_F(FormatReuse, ManyFormatsInTurnEachKeepTheirOwnText) {
  // More formats than are kept parsed, visited in turns, so that every slot is reused.
  const size_t count = nf::kParsedFormatSlots * 2 + 3;
  for (int round = 0; round < 3; ++round)
    for (size_t k = 0; k < count; ++k)
      ASSERT_EQ(U8(nf::FormatValue(TCellValue(1.5), Decimals(k), nullptr)), OneAndAHalf(k))
          << "round " << round << " decimals " << k;
}

TEST_F(FormatReuse, AFormatTooLongToKeepStillRenders) {
  const u16 format = u"#,##0.00" + u16(nf::kMaxCachedFormatLength + 10, u' ');
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(U8(nf::FormatValue(TCellValue(1234.5), format, nullptr)),
              "1,234.50" + std::string(nf::kMaxCachedFormatLength + 10, ' '));
}

TEST_F(FormatReuse, AParsedFormatOutlivesItsSlot) {
  const auto kept = nf::ParsedFormat(u"0.00;(0.00)");
  for (size_t k = 0; k < nf::kParsedFormatSlots * 2; ++k) nf::ParsedFormat(Decimals(k + 5));
  EXPECT_EQ(U8(kept->Sections.Format), "0.00;(0.00)");
  EXPECT_EQ(U8(kept->UpperSections[1]), "(0.00)");
  EXPECT_NE(nf::ParsedFormat(u"0.00;(0.00)"), kept);  // parsed afresh after its slot went
}

TEST_F(FormatReuse, ALocaleBlockHoldsForItsCellOnly) {
  const double january = 45306;  // 15 January 2024
  struct Case {
    const char16_t* format;
    const char* expected;
  };
  const Case cases[] = {
      {u"[$-407]mmmm", "Januar"}, {u"mmmm", "January"},  {u"[$-40C]mmmm yyyy", "janvier 2024"},
      {u"mmmm", "January"},       {u"[$-407]#,##0.00", "45,306.00"}, {u"dddd", "Monday"},
  };
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases)
      EXPECT_EQ(U8(nf::FormatValue(TCellValue(january), c.format, nullptr)), c.expected) << U8(c.format);
  // The record in force itself never changes.
  EXPECT_EQ(U8(TVevoZedFormatSettings::Current().ActiveRecord().LongMonthNames[0]), "January");
}

TEST_F(FormatReuse, TheSettingsInForceAreReadAtEachCall) {
  // The same parsed format under other settings: separators come from the call, not the
  // parse.
  EXPECT_EQ(U8(nf::FormatValue(TCellValue(1234.5), u"#,##0.00", nullptr)), "1,234.50");
  TVevoZedFormatSettings german(u"de_DE", testing::GermanSettings());
  {
    TCurrentSettingsScope scope(german);
    EXPECT_EQ(U8(nf::FormatValue(TCellValue(1234.5), u"#,##0.00", nullptr)), "1.234,50");
    EXPECT_EQ(U8(nf::FormatValue(TCellValue(1234.5), u"", nullptr)), "1234,5");
  }
  EXPECT_EQ(U8(nf::FormatValue(TCellValue(1234.5), u"#,##0.00", nullptr)), "1,234.50");
}

// The shortcut past the choice of a section is taken for a lone "General" only: a
// condition, a colour, a second section or a text section keeps the renderer's walk.
TEST(ParsedFormatTest, OnlyALoneGeneralSectionIsGeneralOnly) {
  const struct {
    const char16_t* Format;
    bool GeneralOnly;
  } cases[] = {
      {u"General", true},
      {u"gEnErAl", true},
      {u"", false},
      {u"General;", false},
      {u"General;(General)", false},
      {u"General;@", false},
      {u"[>100]General", false},
      {u"[Red]General", false},
      {u"General ", false},
      {u"@", false},
      {u"0.00", false},
      {u"\"General\"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(nf::ParsedFormat(c.Format)->GeneralOnly, c.GeneralOnly) << U8(c.Format);
}

}  // namespace
}  // namespace moravex
