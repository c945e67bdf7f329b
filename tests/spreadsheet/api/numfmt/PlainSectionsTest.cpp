// Plain number sections ("#,##0.00"), a section of "General" alone and plain date sections
// ("mm/dd/yyyy") are rendered by
// shortcuts; the general section walk is the reference they must match character for
// character, sign and side outputs included.
#include <gtest/gtest.h>

#include <vector>

#include "spreadsheet/api/numfmt/NumberFormatSection.h"
#include "spreadsheet/api/numfmt/PlainDateSection.h"
#include "spreadsheet/api/numfmt/PlainNumberSection.h"
#include "spreadsheet/api/numfmt/VadNumberFormat.h"
#include "spreadsheet/core/ExcelFileQueries.h"
#include "spreadsheet/core/VadFont.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"
#include "TestSettings.h"
#include "TestText.h"

namespace moravex {
namespace {

using testing::U8;
namespace nf = TVadNumberFormat;

struct TRendered {
  std::string Text;
  TUIColor Color;
  bool HasDate = false, HasTime = false;
  int32_t Percents = 0;
  TAdaptativeFormats Adaptive;
};

// A workbook whose only answers that matter are its date system and its palette.
class DateSystemBook : public TExcelFileQueries {
 public:
  explicit DateSystemBook(bool dates1904) : FDates1904(dates1904) {}
  int32_t GetSheetIndex(u16v, bool) const override { return -1; }
  u16 GetSheetName(int32_t) const override { return u16(); }
  TExcelFileQueries* GetSupportingFile(u16v) const override { return nullptr; }
  TVadFont GetFont(int32_t) const override { return TVadFont(); }
  int32_t AddFont(const TVadFont&) override { return 0; }
  uint32_t GetColorPalette(int32_t index) const override { return 0x010203u * static_cast<uint32_t>(index + 1); }
  bool Get_HideZeroValues() const override { return false; }
  bool Get_OptionsDates1904() const override { return FDates1904; }

 private:
  bool FDates1904;
};

// The general walk over one section.
TRendered Walk(u16v section, double v, bool omitMinus, bool dates1904 = false,
               const TExcelFileQueries* workbook = nullptr) {
  TRendered r;
  r.Text = U8(nf::FormatNumber(workbook, omitMinus, section, v, dates1904, r.Color, r.HasDate, r.HasTime, r.Percents,
                               r.Adaptive));
  return r;
}

// The whole engine, which takes the shortcut wherever it applies.
TRendered Engine(u16v format, double v, const TExcelFileQueries* workbook = nullptr) {
  TRendered r;
  r.Text = U8(nf::FormatValue(TCellValue(v), format, r.Color, workbook, r.HasDate, r.HasTime, r.Percents,
                              r.Adaptive)
                  .ToString());
  return r;
}

void ExpectSame(const TRendered& walk, const TRendered& engine, const std::string& what) {
  EXPECT_EQ(engine.Text, walk.Text) << what;
  EXPECT_EQ(engine.Color, walk.Color) << what;
  EXPECT_EQ(engine.HasDate, walk.HasDate) << what;
  EXPECT_EQ(engine.HasTime, walk.HasTime) << what;
  EXPECT_EQ(engine.Percents, walk.Percents) << what;
  EXPECT_EQ(engine.Adaptive.FillPos, walk.Adaptive.FillPos) << what;
  EXPECT_EQ(engine.Adaptive.Separators, walk.Adaptive.Separators) << what;
}

// Plain shapes, and near misses that must stay with the walk (a scaling comma, percent,
// exponent, brackets, quotes, width spaces, a second decimal point, letters).
const std::vector<std::u16string> kSections = {
    u"0",         u"0.00",       u"#,##0.00",  u"#,##0",       u"#.##",       u"#",          u"0.0#",
    u"00000",     u"#,###",      u"###0.00",   u",##0",        u"0,.00",      u"-#,##0.00",  u"(#,##0.00)",
    u"$#,##0.00", u"$ #,##0 ",   u"0.00-",     u".00",         u"#.",         u"0#,#0",      u"0,",
    u"#,##0,",    u"0.00%",      u"0.0E+0",    u"[Red]0.00",   u"# ?/?",      u"0.00_)",     u"\"$\"0",
    u"0.00 \"x\"", u"0.0.0",     u"\\$0.00",   u"0.00*-",      u"0.00 USD",   u"-",          u"0.??",
    u"General",   u"general",    u"General ",  u"[Red]General", u"General\"x\"", u"000,000.0#",
    // Currency sections as writers save them: locale blocks (a culture of their own or
    // none), escaped characters, a leading colour, the blocks after the number too.
    u"[$$-409]#,##0.00", u"[Red]\\-[$$-409]#,##0.00", u"[$\u20AC-407] #,##0.00", u"#,##0.00 [$\u20AC-407]",
    u"[$USD] 0.00",  u"[$-409]0.00", u"[$-1010409]#,##0", u"[$$-1009]#,##0.00_)", u"[Blue][$$-409]0.00",
    u"[Color10]0.00", u"[Color99]0.00", u"[COLOR0]0", u"[$$-409]0,", u"[$$-409]0.00%", u"[$]0.00",
    u"[$$-409", u"0.00[$$-409]", u"\\E0.00", u"\\\\0", u"[$-407][$$-409]#,##0.00", u"[$a-b-c]0",
    u"0.00 [$Kr.-406]",
};

const std::vector<double> kValues = {0,        0.4,      0.5,      1,       -1,        9.995,    -9.995,
                                     999.995,  1234.5,   -1234.5,  0.001,   -0.004,    -0.005,   2.675,
                                     1234567.891, -1234567.891, 12345678901234.5, 1E15, -1E20, 123456789,
                                     0.1 + 0.2, 0.05, -0.07, 12, 123.456, -12345.6};

TEST(PlainNumberSection, MatchesTheSectionWalk) {
  const std::vector<TFormatSettings> records = {testing::UsSettings(), testing::GermanSettings(), [] {
                                                  TFormatSettings s = testing::UsSettings();
                                                  s.ThousandSeparator = 0;  // a locale without grouping
                                                  return s;
                                                }()};
  for (const TFormatSettings& record : records) {
    TVevoZedFormatSettings settings(u"en_US", record);
    TCurrentSettingsScope scope(settings);
    const DateSystemBook book(false);  // the palette's colours
    for (const std::u16string& section : kSections) {
      for (double v : kValues) {
        const std::string what = "section " + U8(section) + " value " + std::to_string(v) + " decimal " +
                                 U8(u16(1, record.DecimalSeparator));
        ExpectSame(Walk(section, v, false, false, &book), Engine(section, v, &book), what);
        // As the negative section, which writes the sign itself.
        if (v < 0)
          ExpectSame(Walk(section, v, true, false, &book), Engine(u"0.000;" + section, v, &book), what + " negative");
      }
    }
  }
}

// Plain date shapes, and near misses: names, initials, times, a "." the walk may read as a
// fraction of a second, a locale block, a leading literal.
const std::vector<std::u16string> kDateSections = {
    u"mm/dd/yyyy", u"d-m-yy",    u"yyyy-mm-dd", u"MM/DD/YYYY", u"m/d/y",      u"yyy",     u"d, m yyyy",
    u"dd mm",      u"yyyyy",     u"mmm d",      u"mmmmm",      u"dddd",       u"dd.mm.yyyy", u"mm/dd/yyyy h:mm",
    u"[$-407]dd/mm/yyyy", u"-mm",
};

// Around the epochs, the 1900 leap day, midnight carries, the last day and beyond.
const std::vector<double> kSerials = {0,     0.5,       1,           59,        60,       61,      366,
                                      45306, 45306.75,  45306.99999999, 45306.9999999999, 2958465,
                                      2958465.9999999999, 2958466, -1,  -45306.5, 1E300};

TEST(PlainDateSection, MatchesTheSectionWalk) {
  TVevoZedFormatSettings dashes(u"en_US", [] {
    TFormatSettings s = testing::UsSettings();
    s.DateSeparator = u'-';
    return s;
  }());
  TCurrentSettingsScope scope(dashes);
  for (bool dates1904 : {false, true}) {
    const DateSystemBook book(dates1904);
    for (const std::u16string& section : kDateSections) {
      for (double v : kSerials) {
        const std::string what =
            "section " + U8(section) + " value " + std::to_string(v) + (dates1904 ? " 1904" : " 1900");
        ExpectSame(Walk(section, v, false, dates1904), Engine(section, v, &book), what);
      }
    }
  }
}

TEST(PlainNumberSection, TakesOnlyPlainShapes) {
  struct Case {
    const char16_t* section;
    bool plain;
  };
  const Case cases[] = {
      {u"#,##0.00", true}, {u"-#,##0.00", true}, {u"($#,##0)", true}, {u"0,.0", true},
      {u"[Red]0", true},   {u"[$$-409]#,##0.00", true}, {u"[Red]\\-[$$-409]#,##0.00", true},
      {u"0.00 [$\u20AC-407]", true}, {u"[$$-409", false}, {u"0[Red]", false},
      // The machine's date and time blocks and conditions are read by the engine before any
      // section is walked, so such a section never takes the shortcut.
      {u"[$-F800]0", false}, {u"0[$-f400]", false}, {u"[>100]0", false},
      {u"0,", false},      {u"0%", false},       {u"0E+0", false},
      {u"0_)", false},     {u"0.0.0", false},    {u"\"a\"0", false},  {u"", false},
      {u"-", false},       {u"0.0?", false},     {u"mm/dd", false},   {u"General", false},
  };
  for (const Case& c : cases) {
    nf::TPlainNumberSection plan;
    EXPECT_EQ(nf::TPlainNumberSection::TryParse(c.section, plan), c.plain) << U8(c.section);
  }
}

TEST(PlainDateSection, TakesOnlyPlainShapes) {
  struct Case {
    const char16_t* section;
    bool plain;
  };
  const Case cases[] = {
      {u"mm/dd/yyyy", true}, {u"yyyy-m-d", true}, {u"dd, mm yy", true}, {u"mmm", false},
      {u"ddd", false},       {u"dd.mm", false},   {u"h:mm", false},    {u"/mm", false},
      {u"0.00", false},      {u"", false},        {u"mm\\/dd", false}, {u"[Red]mm", false},
  };
  for (const Case& c : cases) {
    nf::TPlainDateSection plan;
    EXPECT_EQ(nf::TPlainDateSection::TryParse(c.section, plan), c.plain) << U8(c.section);
  }
}

}  // namespace
}  // namespace moravex
