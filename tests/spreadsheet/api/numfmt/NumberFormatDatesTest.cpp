#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "spreadsheet/api/numfmt/NumberFormatDates.h"
#include "spreadsheet/api/numfmt/VadNumberFormat.h"
#include "spreadsheet/model/FormatRecord.h"
#include "TestSettings.h"
#include "TestText.h"

namespace moravex {
namespace {

using testing::GermanSettings;
using testing::U8;
using testing::UsSettings;
namespace nf = TVadNumberFormat;

const u16 kHashes = nf::kDateErrorText;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct Rendered {
  u16 text;
  bool hasDate = false;
  bool hasTime = false;
  bool consumedAll = false;
};

// Walks a section made of date runs and elapsed blocks only, the way the section renderer
// calls the two operations (an hours block links to an "m" run right after it).
Rendered Render(u16v section, double v, const TFormatSettings& fs, bool dates1904 = false) {
  const u16 upper = AsciiUpperCase(section);
  Rendered r;
  int32_t pos = 0, afterHours = -1;
  while (pos < static_cast<int32_t>(section.size())) {
    const int32_t start = pos;
    nf::CheckEllapsedTime(upper, pos, r.text, v, dates1904, r.hasDate, r.hasTime, afterHours);
    if (pos < static_cast<int32_t>(section.size()))
      nf::CheckDate(fs, section, upper, v, dates1904, pos, r.text, pos == afterHours, r.hasDate, r.hasTime);
    if (pos == start) break;
  }
  r.consumedAll = pos == static_cast<int32_t>(section.size());
  return r;
}

u16 Show(u16v section, double v, const TFormatSettings& fs, bool dates1904 = false) {
  return Render(section, v, fs, dates1904).text;
}

struct Case {
  const char16_t* section;
  double v;
  const char16_t* expected;
};

void ExpectTable(std::initializer_list<Case> cases, const TFormatSettings& fs, bool dates1904 = false) {
  for (const Case& c : cases)
    EXPECT_EQ(U8(Show(c.section, c.v, fs, dates1904)), U8(c.expected)) << U8(c.section) << " with " << c.v;
}

// Tuesday 5 March 2024, 14:07:09.250.
const double kTue = 45356 + EncodeTime(14, 7, 9, 250);

TEST(NumberFormatDatesTest, EveryPatternLetter) {
  ExpectTable({{u"d", kTue, u"5"},
               {u"dd", kTue, u"05"},
               {u"ddd", kTue, u"Tue"},
               {u"dddd", kTue, u"Tuesday"},
               {u"m", kTue, u"3"},
               {u"mm", kTue, u"03"},
               {u"mmm", kTue, u"Mar"},
               {u"mmmm", kTue, u"March"},
               {u"mmmmm", kTue, u"M"},
               {u"mmmmmm", kTue, u"March"},
               {u"y", kTue, u"24"},
               {u"yy", kTue, u"24"},
               {u"yyy", kTue, u"2024"},
               {u"YYYY", kTue, u"2024"},
               {u"h", kTue, u"14"},
               {u"HH", kTue, u"14"},
               {u"h:m", kTue, u"14:7"},
               {u"h:mm", kTue, u"14:07"},
               {u"s", kTue, u"9"},
               {u"hh:mm:ss", kTue, u"14:07:09"},
               {u"mm:ss", kTue, u"07:09"},                         // minutes before seconds
               {u"m\"min\"ss", kTue, u"7min09"},                   // quoted text does not break the link
               {u"mm yyyy ss", kTue, u"03 2024 09"},               // a year between: months
               {u"mmm ss", kTue, u"Mar 09"},                       // names are never minutes
               {u"d-mmm-yy", kTue, u"5-Mar-24"},
               {u"dddd, mmmm d, yyyy", kTue, u"Tuesday, March 5, 2024"},
               {u"yyyy\"\u5E74\"m\"\u6708\"d\"\u65E5\"", kTue, u"2024\u5E743\u67085\u65E5"},
               {u"d\\d m\\m", kTue, u"5d 3m"},                     // escaped letters are text
               {u"dd_)mm*-yy", kTue, u"05 03-24"},
               {u"d \"x", kTue, u"5 x"},                           // unterminated quote: the rest
               {u"d'mm", kTue, u"5'03"},                           // an apostrophe is no quote here
               {u"d z f t", kTue, u"5 z f t"},                     // no millisecond fields
               {u"d a", kTue, u"5 a"},                             // an "a" that starts no marker
               {u"0 days", 3, u"0 3a000"}},                        // a date letter anywhere makes a run
              UsSettings());
}

TEST(NumberFormatDatesTest, SeparatorsComeFromTheSettings) {
  TFormatSettings de = GermanSettings();
  de.TimeSeparator = u'.';
  ExpectTable({{u"d/m/yyyy", 43831, u"1.1.2020"}, {u"h:mm", 0.75, u"18.00"}, {u"dd-mmm-yy", 43831, u"01-Jan.-20"}},
              de);
  ExpectTable({{u"d/m/yyyy", 43831, u"1/1/2020"}, {u"dd-mmm-yy", 43831, u"01-Jan-20"}}, UsSettings());
}

TEST(NumberFormatDatesTest, TwelveHourClockAndMarkers) {
  ExpectTable({{u"h:mm AM/PM", 0.75, u"6:00 PM"},
               {u"hh:mm am/pm", 0.25, u"06:00 am"},
               {u"h:mm", 0.75, u"18:00"},
               {u"h AM/PM", 0, u"12 AM"},
               {u"h AM/PM", 0.5, u"12 PM"},
               {u"h a/p", 0.75, u"6 p"},
               {u"h A/P", 0.25, u"6 A"},
               {u"h Am/Pm", 0.75, u"6 PM"},   // the case of the a and of the p rule their halves
               {u"h aM/pM", 0.75, u"6 pm"},
               {u"h am/PM", 0.25, u"6 am"},
               {u"h am/PM", 0.75, u"6 PM"},
               {u"hhh AM/PM", 0.75, u"06 PM"},  // one hour field, not two
               {u"h:mm AM/PM hh:mm", kTue, u"2:07 PM 14:07"},
               // The fraction ends the first run, so its hour knows no marker.
               {u"h:mm:ss.0 AM/PM", 0.75, u"18:00:00.0 PM"}},
              UsSettings());
  TFormatSettings noMarkers = UsSettings();
  noMarkers.TimeAMString.clear();
  noMarkers.TimePMString.clear();
  ExpectTable({{u"h am/pm", 0.75, u"6 PM"}, {u"h a/p", 0.25, u"6 A"}}, noMarkers);
}

TEST(NumberFormatDatesTest, SerialsAndDateSystems) {
  const TFormatSettings us = UsSettings();
  ExpectTable({{u"d/m/yyyy", 0, u"31/12/1899"},
               {u"d/m/yyyy", 1, u"1/1/1900"},
               {u"d/m/yyyy", 59, u"28/2/1900"},
               {u"d/m/yyyy", 60, u"28/2/1900"},  // the 29 February 1900 that never was
               {u"d/m/yyyy", 61, u"1/3/1900"},
               {u"yyyy", 2958465.5, u"9999"},
               {u"yyyy", 2958466, kHashes.c_str()},
               {u"d/m/yyyy", -1, kHashes.c_str()},
               {u"d/m/yyyy", -0.5, kHashes.c_str()},
               {u"d/m/yyyy", kNaN, kHashes.c_str()},
               {u"d/m/yyyy", kInf, kHashes.c_str()}},
              us);
  // In the 1904 system a negative serial shows the date of its absolute value; the caller
  // puts the minus sign in front.
  ExpectTable({{u"d/m/yyyy", 0, u"1/1/1904"},
               {u"d/m/yyyy", 1, u"2/1/1904"},
               {u"d/m/yyyy", -1, u"2/1/1904"},
               {u"d/m/yyyy", 2957003, u"31/12/9999"},
               {u"d/m/yyyy", 2957004, kHashes.c_str()},
               {u"d/m/yyyy", -2957004, kHashes.c_str()}},
              us, true);
}

TEST(NumberFormatDatesTest, AnOutOfRangeRunReplacesWhatCameBefore) {
  u16 result = u"abc";
  const u16 section = u"YYYY";
  int32_t pos = 0;
  bool hasDate = false, hasTime = false;
  EXPECT_TRUE(nf::CheckDate(UsSettings(), section, section, 3e6, false, pos, result, false, hasDate, hasTime));
  EXPECT_EQ(U8(result), U8(kHashes));
  EXPECT_EQ(pos, 4);
}

TEST(NumberFormatDatesTest, RoundingCarriesIntoEveryField) {
  const double ms = 1.0 / 86400000;
  ExpectTable({{u"h:mm", 0.7499999999, u"18:00"},
               {u"h:mm:ss", 0.75 - 0.4 * ms, u"18:00:00"},
               {u"d/m/yyyy h:mm", 43830.99999999999, u"1/1/2020 0:00"},
               {u"ss.000", 0.9996 / 86400, u"01.000"},
               {u"ss.00", 0.996 / 86400, u"01.00"},
               {u"ss.0", 0.94 / 86400, u"00.9"},
               {u"mm:ss.00", 1.5 / 86400, u"00:01.50"},
               {u"h:mm:ss.000", 59.9996 / 86400, u"0:01:00.000"},
               {u"d/m/yyyy hh:mm:ss.00", 43830 + (86399.996 / 86400), u"1/1/2020 00:00:00.00"},
               // A later run knows the digits shown: the date rolls over with them.
               {u"ss.0 d/m", 43830 + (86399.96 / 86400), u"00.0 1/1"},
               {u"mmmmm", 43861 + (86399.9999 / 86400), u"F"},
               {u"yyyy", 2958465.9999999995, kHashes.c_str()}},  // rounds past the last day
              UsSettings());
  // The separator of the fraction is the decimal separator in force.
  ExpectTable({{u"ss.00", 1.5 / 86400, u"01,50"}}, GermanSettings());
}

TEST(NumberFormatDatesTest, ElapsedTime) {
  const TFormatSettings us = UsSettings();
  ExpectTable({{u"[h]:mm:ss", 1.25, u"30:00:00"},
               {u"[mm]", 0.5, u"720"},
               {u"[ss]", 1, u"86400"},
               {u"[hh]", 5.0 / 24, u"05"},
               {u"[h]", 30.0 / 24, u"30"},
               {u"[H]:MM", 1.5 / 24, u"1:30"},
               {u"[h]:mm", 0.999999996, u"24:00"},    // within half a millisecond of 24 hours
               {u"[h]:mm", 0.9999999, u"23:59"},      // 23:59:59.991 is not yet 24 hours
               {u"[h]:mm:ss.0", 0.99999995, u"24:00:00.0"},
               {u"[m]:ss", 0.0416666, u"59:59"},
               {u"[h]", -0.5, u"-12"},
               {u"[m]", -0.5, u"-720"},
               {u"[h]", 1e7, kHashes.c_str()},       // no date-time for its minutes
               {u"[m]", -1e7, kHashes.c_str()},
               {u"[s]", 1e7, u"864000000000"},
               {u"[s]", 1e14, u"8640000000000000000"},
               {u"[s]", 1e15, kHashes.c_str()},      // more than 64 bits of seconds
               {u"[s]", kNaN, kHashes.c_str()},
               {u"[h]", kInf, kHashes.c_str()}},
              us);
  ExpectTable({{u"[h]", -0.5, u"12"}, {u"[h]:mm", -1.75, u"42:00"}}, us, true);
}

TEST(NumberFormatDatesTest, ElapsedBlockContract) {
  const u16 upper = u"[H]X[HM][]";
  u16 result;
  bool hasDate = false, hasTime = false;
  int32_t pos = 0, afterHours = 7;
  EXPECT_TRUE(nf::CheckEllapsedTime(upper, pos, result, 0.5, false, hasDate, hasTime, afterHours));
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(afterHours, 3);
  EXPECT_TRUE(hasTime);
  EXPECT_FALSE(hasDate);
  for (int32_t start : {3, 4, 8, 10, -1}) {  // a letter, mixed letters, an empty block, the end, no place
    pos = start;
    EXPECT_FALSE(nf::CheckEllapsedTime(upper, pos, result, 0.5, false, hasDate, hasTime, afterHours)) << start;
    EXPECT_EQ(pos, start);
    EXPECT_EQ(afterHours, -1);
  }
  EXPECT_EQ(U8(result), "12");
}

TEST(NumberFormatDatesTest, MinutesFollowAnHoursBlockOnlyRightAfterIt) {
  const TFormatSettings us = UsSettings();
  for (bool linked : {true, false}) {
    const u16 section = u"mm";
    u16 result;
    int32_t pos = 0;
    bool hasDate = false, hasTime = false;
    ASSERT_TRUE(nf::CheckDate(us, section, u"MM", kTue, false, pos, result, linked, hasDate, hasTime));
    EXPECT_EQ(U8(result), linked ? "07" : "03");
    EXPECT_EQ(hasDate, !linked);
    EXPECT_EQ(hasTime, linked);
  }
}

TEST(NumberFormatDatesTest, RunBoundariesAndFlags) {
  const TFormatSettings us = UsSettings();
  struct RunCase {
    const char16_t* section;
    int32_t start, end;  // end == start: no run
    const char16_t* text;
    bool hasDate, hasTime;
  } cases[] = {
      {u"#,##0.00", 0, 0, u"", false, false},
      {u"\"day\" 0", 0, 0, u"", false, false},
      {u"General", 0, 0, u"", false, false},
      {u"d/m [Red]", 0, 4, u"5/3 ", true, false},      // stops before a bracket
      {u"d/m/yyyy", 2, 8, u"3/2024", true, false},
      {u"mm:ss", 0, 5, u"07:09", false, true},
      {u"h:mm", 0, 4, u"14:07", false, true},
      {u"ss.00 d", 0, 5, u"09.25", false, true},       // the fraction ends the run
      {u"d.m.yy", 0, 2, u"5.", true, false},           // so does a plain dot after a date part
      {u"d [$-409]mmm", 0, 12, u"5 Mar", true, false}, // a locale block does not
  };
  for (const RunCase& c : cases) {
    const u16 upper = AsciiUpperCase(c.section);
    u16 result;
    int32_t pos = c.start;
    bool hasDate = false, hasTime = false;
    const bool ran = nf::CheckDate(us, c.section, upper, kTue, false, pos, result, false, hasDate, hasTime);
    EXPECT_EQ(ran, c.end != c.start) << U8(c.section);
    EXPECT_EQ(pos, c.end) << U8(c.section);
    EXPECT_EQ(U8(result), U8(c.text)) << U8(c.section);
    EXPECT_EQ(hasDate, c.hasDate) << U8(c.section);
    EXPECT_EQ(hasTime, c.hasTime) << U8(c.section);
  }
}

TEST(NumberFormatDatesTest, LocaleBlockInsideARun) {
  // The block switches the names for the rest of the run; the machine's separators stay.
  EXPECT_EQ(U8(Show(u"d/[$-407]mmmm", kTue, UsSettings())), "5/M\u00E4rz");
  EXPECT_EQ(U8(Show(u"d. [$-409]mmmm", kTue, GermanSettings())), "5. March");
  // Its text is printed as written, letters and quotes included.
  EXPECT_EQ(U8(Show(u"d [$hd\"]", kTue, UsSettings())), "5 hd\"");
}

// Formats 14 and 22 follow the machine's short date and long time patterns; the date cells
// of most statements carry one of the two.
TEST(NumberFormatDatesTest, RegionalFormats14And22) {
  struct Locale {
    const char* name;
    const char16_t *shortDate, *longTime;
    char16_t dateSeparator;
    const char16_t *f14, *f22, *shown14, *shown22;
  } locales[] = {
      {"en-US", u"M/d/yyyy", u"h:mm:ss AMPM", u'/', u"m/d/yyyy", u"m/d/yyyy h:mm", u"1/15/2024", u"1/15/2024 12:00"},
      {"en-GB", u"dd/MM/yyyy", u"hh:mm:ss", u'/', u"dd/mm/yyyy", u"dd/mm/yyyy hh:mm", u"15/01/2024",
       u"15/01/2024 12:00"},
      {"de-DE", u"dd.MM.yyyy", u"hh:mm:ss", u'.', u"dd\\.mm\\.yyyy", u"dd\\.mm\\.yyyy hh:mm", u"15.01.2024",
       u"15.01.2024 12:00"},
      {"ja-JP", u"yyyy/MM/dd", u"h:mm:ss", u'/', u"yyyy/mm/dd", u"yyyy/mm/dd h:mm", u"2024/01/15",
       u"2024/01/15 12:00"},
  };
  for (const Locale& l : locales) {
    TFormatSettings fs = UsSettings();
    fs.ShortDateFormat = l.shortDate;
    fs.LongTimeFormat = l.longTime;
    fs.DateSeparator = l.dateSeparator;
    // Looked up through the format table each time, under each locale in turn: nothing of
    // the previous locale may stick.
    TFormatSettingsScope scope(fs);
    const u16 f14 = TFormatRecordList::XlsBuiltInFormats(14), f22 = TFormatRecordList::XlsBuiltInFormats(22);
    EXPECT_EQ(U8(f14), U8(l.f14)) << l.name;
    EXPECT_EQ(U8(f22), U8(l.f22)) << l.name;
    EXPECT_EQ(U8(Show(f14, 45306.5, fs)), U8(l.shown14)) << l.name;
    EXPECT_EQ(U8(Show(f22, 45306.5, fs)), U8(l.shown22)) << l.name;
  }
}

TEST(NumberFormatDatesTest, HasDateOrTime) {
  TFormatSettingsScope scope(UsSettings());
  struct {
    const char16_t* format;
    bool shows;
  } cases[] = {{u"d/m/yyyy", true}, {u"h:mm", true}, {u"[h]", true},  {u"mm:ss", true},
               {u"0.00", false},    {u"", false},    {u"\\d0", false}, {u"#,##0;[Red]-0", false}};
  for (const auto& c : cases) EXPECT_EQ(nf::HasDateOrTime(c.format), c.shows) << U8(c.format);
}

}  // namespace
}  // namespace moravex
