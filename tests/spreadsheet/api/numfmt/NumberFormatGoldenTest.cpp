// The number-format engine against the texts a real spreadsheet program displays for the
// same values and formats (tests/fixtures/numfmt: goldens.<locale>.csv, made once by
// make_numfmt_goldens.py under en_US and de_DE).
//
// Every row must render as that program shows it, except the rows of kOverrides below: there
// the engine renders differently on purpose (its own date epoch, its General rule, its
// built-in table, ...), and the table holds the engine's text with the reason. The golden
// files keep the other program's text, so an override that no longer differs from it, or
// that names a row the files lack, fails too.
#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"
#include "spreadsheet/api/numfmt/VadNumberFormat.h"
#include "spreadsheet/core/CellValue.h"
#include "spreadsheet/core/ExcelFileQueries.h"
#include "spreadsheet/core/VadFont.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"
#include "spreadsheet/model/FormatRecord.h"
#include "TestSettings.h"

namespace moravex {
namespace {

// ---------------------------------------------------------------------------------------
// Settings records of the two locales the goldens were made under. Names are spelled as
// the other program's locale data spells them ("Jan", "vorm."), so that a row compares the
// engine's rules, not two sources of month names.

TFormatSettings EnUs() { return testing::UsGoldenSettings(); }

TFormatSettings DeDe() {
  TFormatSettings s = testing::GermanSettings();
  s.TimeSeparator = u':';
  s.LongDateFormat = u"dddd, d. MMMM yyyy";
  s.ShortTimeFormat = u"HH:mm";
  s.LongTimeFormat = u"HH:mm:ss";
  s.TimeAMString = u"vorm.";
  s.TimePMString = u"nachm.";
  s.CurrencyString = u"\u20AC";
  s.ShortMonthNames = {u"Jan", u"Feb", u"M\u00E4r", u"Apr", u"Mai", u"Jun",
                       u"Jul", u"Aug", u"Sep",      u"Okt", u"Nov", u"Dez"};
  s.ShortDayNames = {u"So", u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa"};
  s.LongDayNames = {u"Sonntag", u"Montag", u"Dienstag", u"Mittwoch", u"Donnerstag", u"Freitag", u"Samstag"};
  return s;
}

// A workbook that only answers the date system; zeros show, the palette is black.
class DateSystemWorkbook : public TExcelFileQueries {
 public:
  explicit DateSystemWorkbook(bool dates1904) : F1904(dates1904) {}
  int32_t GetSheetIndex(u16v, bool) const override { return -1; }
  u16 GetSheetName(int32_t) const override { return u"Cases"; }
  TExcelFileQueries* GetSupportingFile(u16v) const override { return nullptr; }
  TVadFont GetFont(int32_t) const override { return TVadFont(); }
  int32_t AddFont(const TVadFont&) override { return 0; }
  uint32_t GetColorPalette(int32_t) const override { return 0; }
  bool Get_HideZeroValues() const override { return false; }
  bool Get_OptionsDates1904() const override { return F1904; }

 private:
  bool F1904;
};

// ---------------------------------------------------------------------------------------
// The rows where the engine holds against the other program.

enum class TWhy {
  Defined,    // the engine's own rule; the reason says which
  Unsettled,  // the engine's output as observed, not yet settled against its rules
};

struct TOverride {
  const char* Case;
  const char* Locale;  // "en_US", "de_DE", or nullptr for both
  const char16_t* Expected;
  TWhy Why;
  const char* Reason;
};

constexpr const char* kEpoch =
    "1900 system: serials below 60 count from 31/12/1899 (1 is 1/1/1900); the other program "
    "counts from 30/12/1899 and shifts them by a day";
constexpr const char* kEmptyGeneral =
    "the empty format keeps its short text (10 significant digits below 1E10, 11 below 1E11, 6 "
    "beyond, scientific from there and below 0.0001) where it reads back as the same number; "
    "the other program writes such numbers in full";
constexpr const char* kBuiltinGeneral =
    "built-in ids 5-8 and 41-44 are not in the engine's built-in table: they render as General";
constexpr const char* kBuiltin37 =
    "built-ins 37-40 are \"#,##0 _$;-#,##0 _$\" (and .00) here: a width space, minus for "
    "negatives; the other program uses \"#,##0 ;(#,##0)\"";
constexpr const char* kAmPmCase =
    "an am/pm marker is written in the letter case of the format, whatever the locale's "
    "designators; the other program writes the locale's designators";
constexpr const char* kTimeRounding =
    "date-times are rounded to the millisecond (or to the digits of a second shown) before "
    "they are split; the other program truncates";
constexpr const char* kNegDate1900 =
    "a negative serial or one past 31/12/9999 is no date in the 1900 system: 19 \"#\"";
constexpr const char* kNegDate1904 =
    "1904 system: a negative serial shows \"-\" and the date of its absolute value";
constexpr const char* kFifteen =
    "numbers are shown with at most 15 significant digits";
constexpr const char* kGermanDates =
    "built-ins 15-17 are the fixed codes d-mmm-yy, d-mmm, mmm-yy in every locale; the other "
    "program uses its German locale's own date codes";
constexpr const char* kGermanPercent =
    "built-ins 9 and 10 are the fixed codes 0% and 0.00%; the other program uses its German "
    "locale's \"0 %\"";
constexpr const char* kPointStays =
    "a decimal point stays when no digit follows it (\"#.##\" shows 5 as \"5.\")";
constexpr const char* kFallback =
    "a section whose text is neither placeholders, date tokens nor literals (an unquoted "
    "letter, a \".\" with no digit placeholder) shows the General text of the number, no minus";
constexpr const char* kNegTime1900 =
    "a negative serial is no time of day in the 1900 system: the minutes and seconds after "
    "an elapsed block cannot be shown (19 \"#\"); \"[h]\" alone shows \"-12\"";

const TOverride kOverrides[] = {
    // General, the empty format.
    {"general.11", nullptr, u"9E-5", TWhy::Defined, kEmptyGeneral},
    {"general.12", nullptr, u"1E+20", TWhy::Defined, kEmptyGeneral},
    {"general.13", nullptr, u"-1E+20", TWhy::Defined, kEmptyGeneral},
    // The "General" keyword: 15 significant digits, scientific below 0.0001.
    {"generalkw.2", nullptr, u"9E-5", TWhy::Defined,
     "the General keyword writes magnitudes below 0.0001 in scientific notation"},
    {"int.5", nullptr, u"1234567890123460", TWhy::Defined, kFifteen},
    // Dates below serial 60 and outside the range.
    {"dmy.2", "en_US", u"31/12/1899", TWhy::Defined, kEpoch},
    {"dmy.2", "de_DE", u"31.12.1899", TWhy::Defined, kEpoch},
    {"dmy.3", "en_US", u"1/1/1900", TWhy::Defined, kEpoch},
    {"dmy.3", "de_DE", u"1.1.1900", TWhy::Defined, kEpoch},
    {"dmy.4", "en_US", u"28/2/1900", TWhy::Defined, kEpoch},
    {"dmy.4", "de_DE", u"28.2.1900", TWhy::Defined, kEpoch},
    {"dmy.7", nullptr, u"###################", TWhy::Defined, kNegDate1900},
    {"iso.1", nullptr, u"1899-12-31 00:00:00", TWhy::Defined, kEpoch},
    {"year.2", nullptr, u"###################", TWhy::Defined, kNegDate1900},
    {"d1904.dmy.6", "en_US", u"-2/1/1904", TWhy::Defined, kNegDate1904},
    {"d1904.dmy.6", "de_DE", u"-2.1.1904", TWhy::Defined, kNegDate1904},
    {"d1904.iso.2", nullptr, u"-1904-01-02 06:00", TWhy::Defined, kNegDate1904},
    // Times: rounding, markers.
    {"hmm.2", nullptr, u"18:00", TWhy::Defined, kTimeRounding},
    {"ss000.1", "en_US", u"01.000", TWhy::Defined, kTimeRounding},
    {"ss000.1", "de_DE", u"01,000", TWhy::Defined, kTimeRounding},
    {"hhmmap.1", nullptr, u"06:00 am", TWhy::Defined, kAmPmCase},
    {"hhmmap.2", nullptr, u"06:00 pm", TWhy::Defined, kAmPmCase},
    {"hmmap.1", "de_DE", u"6:00 PM", TWhy::Defined, kAmPmCase},
    {"hmmap.2", "de_DE", u"6:00 AM", TWhy::Defined, kAmPmCase},
    {"hmmap.3", "de_DE", u"12:00 AM", TWhy::Defined, kAmPmCase},
    {"builtin18.1", "de_DE", u"6:00 PM", TWhy::Defined, kAmPmCase},
    {"builtin19.1", "de_DE", u"6:00:00 PM", TWhy::Defined, kAmPmCase},
    {"builtin15.1", "de_DE", u"15-Jan-24", TWhy::Defined, kGermanDates},
    {"builtin16.1", "de_DE", u"15-Jan", TWhy::Defined, kGermanDates},
    {"builtin17.1", "de_DE", u"Jan-24", TWhy::Defined, kGermanDates},
    // Sections and literals.
    {"hashdot.1", "en_US", u"5.", TWhy::Defined, kPointStays},
    {"hashdot.1", "de_DE", u"5,", TWhy::Defined, kPointStays},
    {"pctpct.1", "en_US", u"100.0%%", TWhy::Defined, "every \"%\" multiplies by 100"},
    {"pctpct.1", "de_DE", u"100,0%%", TWhy::Defined, "every \"%\" multiplies by 100"},
    {"sect4.3", nullptr, u"0", TWhy::Defined, kFallback},
    {"lit1.3", nullptr, u"0", TWhy::Defined, kFallback},
    {"lit25.2", nullptr, u"5", TWhy::Defined, kFallback},
    {"elapsedh.2", nullptr, u"###################", TWhy::Defined, kNegTime1900},
    {"elapsedm.2", nullptr, u"###################", TWhy::Defined, kNegTime1900},
    {"elapsedh.4", nullptr, u"23:59:59", TWhy::Defined,
     "0.9999999 of a day is 23:59:59.991 to the millisecond, as \"hh:mm:ss\" shows it in both "
     "programs; the other program shows 24:00:00 after an elapsed-hours block"},
    // Built-in formats the engine's table defines its own way.
    {"builtin5.1", "en_US", u"1234.567", TWhy::Defined, kBuiltinGeneral},
    {"builtin5.1", "de_DE", u"1234,567", TWhy::Defined, kBuiltinGeneral},
    {"builtin5.2", "en_US", u"-1234.567", TWhy::Defined, kBuiltinGeneral},
    {"builtin5.2", "de_DE", u"-1234,567", TWhy::Defined, kBuiltinGeneral},
    {"builtin6.1", "en_US", u"-1234.567", TWhy::Defined, kBuiltinGeneral},
    {"builtin6.1", "de_DE", u"-1234,567", TWhy::Defined, kBuiltinGeneral},
    {"builtin7.1", "en_US", u"1234.567", TWhy::Defined, kBuiltinGeneral},
    {"builtin7.1", "de_DE", u"1234,567", TWhy::Defined, kBuiltinGeneral},
    {"builtin7.2", "en_US", u"-1234.567", TWhy::Defined, kBuiltinGeneral},
    {"builtin7.2", "de_DE", u"-1234,567", TWhy::Defined, kBuiltinGeneral},
    {"builtin8.1", "en_US", u"-1234.567", TWhy::Defined, kBuiltinGeneral},
    {"builtin8.1", "de_DE", u"-1234,567", TWhy::Defined, kBuiltinGeneral},
    {"builtin41.1", "en_US", u"1234.567", TWhy::Defined, kBuiltinGeneral},
    {"builtin41.1", "de_DE", u"1234,567", TWhy::Defined, kBuiltinGeneral},
    {"builtin41.2", "en_US", u"-1234.567", TWhy::Defined, kBuiltinGeneral},
    {"builtin41.2", "de_DE", u"-1234,567", TWhy::Defined, kBuiltinGeneral},
    {"builtin42.1", "en_US", u"-1234.567", TWhy::Defined, kBuiltinGeneral},
    {"builtin42.1", "de_DE", u"-1234,567", TWhy::Defined, kBuiltinGeneral},
    {"builtin43.1", "en_US", u"1234.567", TWhy::Defined, kBuiltinGeneral},
    {"builtin43.1", "de_DE", u"1234,567", TWhy::Defined, kBuiltinGeneral},
    {"builtin43.2", "en_US", u"-1234.567", TWhy::Defined, kBuiltinGeneral},
    {"builtin43.2", "de_DE", u"-1234,567", TWhy::Defined, kBuiltinGeneral},
    {"builtin44.1", "en_US", u"-1234.567", TWhy::Defined, kBuiltinGeneral},
    {"builtin44.1", "de_DE", u"-1234,567", TWhy::Defined, kBuiltinGeneral},
    {"builtin37.1", "en_US", u"1,235  ", TWhy::Defined, kBuiltin37},
    {"builtin37.1", "de_DE", u"1.235  ", TWhy::Defined, kBuiltin37},
    {"builtin37.2", "en_US", u"-1,235  ", TWhy::Defined, kBuiltin37},
    {"builtin37.2", "de_DE", u"-1.235  ", TWhy::Defined, kBuiltin37},
    {"builtin38.1", "en_US", u"-1,235  ", TWhy::Defined, kBuiltin37},
    {"builtin38.1", "de_DE", u"-1.235  ", TWhy::Defined, kBuiltin37},
    {"builtin39.1", "en_US", u"1,234.57  ", TWhy::Defined, kBuiltin37},
    {"builtin39.1", "de_DE", u"1.234,57  ", TWhy::Defined, kBuiltin37},
    {"builtin39.2", "en_US", u"-1,234.57  ", TWhy::Defined, kBuiltin37},
    {"builtin39.2", "de_DE", u"-1.234,57  ", TWhy::Defined, kBuiltin37},
    {"builtin40.1", "en_US", u"-1,234.57  ", TWhy::Defined, kBuiltin37},
    {"builtin40.1", "de_DE", u"-1.234,57  ", TWhy::Defined, kBuiltin37},
    {"builtin9.1", "de_DE", u"-123457%", TWhy::Defined, kGermanPercent},
    {"builtin10.1", "de_DE", u"-123456,70%", TWhy::Defined, kGermanPercent},
};

// ---------------------------------------------------------------------------------------
// Reading the golden files.

struct TGolden {
  std::string Case;
  std::string Value;
  std::string Format;
  std::string Shown;
};

// Splits one CSV record: fields separated by ",", a field in double quotes may hold commas
// and doubled quotes. The files hold no line breaks inside fields.
std::vector<std::string> SplitCsv(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

std::vector<TGolden> ReadGoldens(const std::string& locale) {
  std::ifstream in(std::string(MORAVEX_FIXTURES) + "/numfmt/goldens." + locale + ".csv", std::ios::binary);
  std::vector<TGolden> rows;
  std::string line;
  if (!std::getline(in, line) || line != "case,value,format,shown") return rows;
  while (std::getline(in, line)) {
    std::vector<std::string> f = SplitCsv(line);
    if (f.size() != 4) {
      ADD_FAILURE() << locale << ": a record without four fields: " << line;
      continue;
    }
    rows.push_back({f[0], f[1], f[2], f[3]});
  }
  return rows;
}

// The cell value of a golden row: a text after "'", else a number.
TCellValue ValueOf(const std::string& text) {
  if (!text.empty() && text[0] == '\'') return TCellValue(Utf8ToUtf16(text.substr(1)));
  double d = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
  EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size()) << "not a number: " << text;
  return TCellValue(d);
}

// The format code of a golden row; "builtin:<id>" names a built-in format, which the
// engine gets from the format table as a workbook that names it by id does.
u16 FormatOf(const std::string& text) {
  constexpr std::string_view kBuiltin = "builtin:";
  if (text.rfind(kBuiltin, 0) != 0) return Utf8ToUtf16(text);
  return TFormatRecordList::XlsBuiltInFormats(std::stoi(text.substr(kBuiltin.size())));
}

bool Is1904(const TGolden& g) { return g.Case.rfind("d1904.", 0) == 0; }

const TOverride* OverrideOf(const std::string& locale, const std::string& caseId) {
  for (const TOverride& o : kOverrides) {
    if (caseId == o.Case && (o.Locale == nullptr || locale == o.Locale)) return &o;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------

class NumberFormatGoldenTest : public ::testing::TestWithParam<const char*> {
 protected:
  NumberFormatGoldenTest()
      : FSettings(Utf8ToUtf16(GetParam()), std::string(GetParam()) == "de_DE" ? DeDe() : EnUs()),
        FScope(FSettings),
        FGoldens(ReadGoldens(GetParam())) {}

  const std::vector<TGolden>& Goldens() const { return FGoldens; }

 private:
  TVevoZedFormatSettings FSettings;
  TCurrentSettingsScope FScope;
  std::vector<TGolden> FGoldens;
};

TEST_P(NumberFormatGoldenTest, RendersEveryRowAsShownOrAsTheEngineDefines) {
  const std::string locale = GetParam();
  ASSERT_GT(Goldens().size(), 100u) << "goldens." << locale << ".csv missing or cut short";
  const DateSystemWorkbook book1900(false), book1904(true);
  for (const TGolden& g : Goldens()) {
    const TOverride* o = OverrideOf(locale, g.Case);
    const u16 expected = o != nullptr ? u16(o->Expected) : Utf8ToUtf16(g.Shown);
    const u16 shown = TVadNumberFormat::FormatValue(ValueOf(g.Value), FormatOf(g.Format),
                                                    Is1904(g) ? &book1904 : &book1900);
    EXPECT_EQ(Utf16ToUtf8(shown), Utf16ToUtf8(expected))
        << g.Case << ": " << g.Value << " with \"" << g.Format << "\" under " << locale
        << (o == nullptr ? std::string()
            : o->Why == TWhy::Defined ? std::string("; engine rule: ") + o->Reason
                                      : std::string("; unsettled, as observed: ") + o->Reason);
  }
}

// An override stays only while it is needed: it must name a row of the files, and the
// other program must still show something else there.
TEST_P(NumberFormatGoldenTest, EveryOverrideNamesARowThatDiffers) {
  const std::string locale = GetParam();
  std::map<std::string, const TGolden*> byCase;
  for (const TGolden& g : Goldens()) byCase[g.Case] = &g;
  std::set<std::string> seen;
  for (const TOverride& o : kOverrides) {
    if (o.Locale != nullptr && locale != o.Locale) continue;
    EXPECT_TRUE(seen.insert(o.Case).second) << "two overrides of " << o.Case << " under " << locale;
    const auto it = byCase.find(o.Case);
    if (it == byCase.end()) {
      ADD_FAILURE() << "override of a case the goldens lack: " << o.Case << " under " << locale;
      continue;
    }
    EXPECT_NE(it->second->Shown, Utf16ToUtf8(o.Expected))
        << o.Case << " under " << locale << ": the other program agrees now; drop the override";
  }
}

INSTANTIATE_TEST_SUITE_P(Locales, NumberFormatGoldenTest, ::testing::Values("en_US", "de_DE"),
                         [](const ::testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

// Both files must describe the same cases, so that a difference between the locales is one
// of rendering, never of input.
TEST(NumberFormatGoldenFilesTest, BothLocalesHoldTheSameCases) {
  const std::vector<TGolden> en = ReadGoldens("en_US"), de = ReadGoldens("de_DE");
  ASSERT_EQ(en.size(), de.size());
  std::set<std::string> ids;
  size_t differing = 0;
  for (size_t i = 0; i < en.size(); ++i) {
    EXPECT_EQ(en[i].Case, de[i].Case);
    EXPECT_EQ(en[i].Value, de[i].Value) << en[i].Case;
    EXPECT_EQ(en[i].Format, de[i].Format) << en[i].Case;
    EXPECT_TRUE(ids.insert(en[i].Case).second) << "case id twice: " << en[i].Case;
    if (en[i].Shown != de[i].Shown) ++differing;
  }
  EXPECT_GT(differing, 0u) << "the two locales show the same texts: was de_DE really used?";
}

}  // namespace
}  // namespace moravex
