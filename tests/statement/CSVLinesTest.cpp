#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "TestSettings.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "statement/CSVConfig.h"
#include "statement/DateHelper.h"
#include "statement/LineBlock.h"

namespace moravex {
namespace {

TStringList Lines(std::initializer_list<std::string_view> lines) {
  TStringList l;
  for (std::string_view s : lines) l.Add(U(s));
  return l;
}

std::vector<std::string> Texts(const TStringList& l) {
  std::vector<std::string> r;
  for (const u16& s : l) r.push_back(Utf16ToUtf8(s));
  return r;
}

std::vector<std::string> Split(std::string_view line, char16_t sep) {
  TStringList fields;
  ParseCSVLine(U(line), fields, sep);
  return Texts(fields);
}

class CSVLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFixedClock(TFixedClock{EncodeDate(2024, 6, 15) + 0.5, 0});
    TDateHelper::Reset();
  }
  void TearDown() override {
    SetFixedClock(std::nullopt);
    TDateHelper::Reset();
  }
  TFormatSettingsScope FScope{testing::UsSettings()};
};

TEST_F(CSVLinesTest, GuessSeparatorPicksTheCandidateThatSplitsMost) {
  struct Case {
    std::initializer_list<std::string_view> lines;
    char16_t hint;
    char16_t expected;
  };
  const Case cases[] = {
      {{"Date;Payee;Amount", "01/02/2024;Coffee;-4.50"}, u',', u';'},
      {{"Date\tPayee\tAmount", "01/02/2024\tCoffee, large\t-4.50"}, u',', u'\t'},
      // As many commas as semicolons: the hint wins the tie.
      {{"a,b;c", "d,e;f"}, u';', u';'},
      {{"a,b;c", "d,e;f"}, u',', u','},
      // The "; ; ; ; ," filler of summary lines does not count: with it, ';' would win.
      {{"Date,Payee,Amount", "01/02/2024,Coffee,-4.50", "Total; ; ; ; ,", "Fees; ; ; ; ,"},
       u'|',
       u','},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GuessSeparator(Lines(c.lines), c.hint), c.expected)
        << Utf16ToUtf8(TStringList(Lines(c.lines)).Text());
  }
  EXPECT_EQ(GuessSeparator(TStringList{}, u'#'), u'#');
}

TEST_F(CSVLinesTest, GuessSeparatorReadsOnlyTheFirstTwentyLines) {
  TStringList lines;
  for (int i = 0; i < 20; ++i) lines.Add(u"a,b");
  for (int i = 0; i < 100; ++i) lines.Add(u"a;b;c;d");
  EXPECT_EQ(GuessSeparator(lines, u'|'), u',');
}

TEST_F(CSVLinesTest, AHintThatIsNoCandidateBecomesOneForTheRestOfTheRun) {
  EXPECT_EQ(GuessSeparator(Lines({"a^b^c"}), u'^'), u'^');
  EXPECT_EQ(Separators()[0], u"^");
  // Another hint goes first; the earlier one stays a candidate and still wins here.
  EXPECT_EQ(SeparatorsWithCurrent(u',')[0], u",");
  EXPECT_EQ(GuessSeparator(Lines({"a^b^c"}), u','), u'^');
}

TEST_F(CSVLinesTest, DeQuoteUnwrapsOnlyLinesQuotedAsAWhole) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"("""Date"",""Payee"",""Amount""")", R"("Date","Payee","Amount")"},
      {R"("""01/02/2024"",""Joe's ""Diner"""",""-4.50""")",
       R"("01/02/2024","Joe's "Diner"","-4.50")"},
      {R"("Date","Payee","Amount")", R"("Date","Payee","Amount")"},  // ends in one quote
      {R"("a"")", R"("a"")"},                                        // ends in two
      {R"(""")", R"(""")"},                                          // too short
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Utf16ToUtf8(DeQuote(U(in))), out) << in;
}

TEST_F(CSVLinesTest, NormalizeLinesJoinsAQuotedMemoThatRunsOverLineBreaks) {
  TStringList lines = Lines({
      "Date,Payee,Memo,Amount",
      R"(01/02/2024,Coffee,"Paid at)",
      R"(Main St, booth 2",-4.50)",
      R"(01/03/2024,Tea,"three)",
      "line",
      R"(memo",-2.00)",
      "01/04/2024,Cake,,-3.00",
  });
  NormalizeLines(lines, u',');
  ASSERT_EQ(lines.Count(), 4);
  EXPECT_EQ(Utf16ToUtf8(lines[1]), R"(01/02/2024,Coffee,"Paid at Main St, booth 2",-4.50)");
  EXPECT_EQ(
      Split(Utf16ToUtf8(lines[1]), u','),
      (std::vector<std::string>{"01/02/2024", "Coffee", "Paid at Main St, booth 2", "-4.50"}));
  EXPECT_EQ(Split(Utf16ToUtf8(lines[2]), u','),
            (std::vector<std::string>{"01/03/2024", "Tea", "three line memo", "-2.00"}));
  EXPECT_EQ(Utf16ToUtf8(lines[3]), "01/04/2024,Cake,,-3.00");
}

TEST_F(CSVLinesTest, NormalizeLinesUnwrapsRowsQuotedAsAWhole) {
  TStringList lines =
      Lines({R"("""Date"",""Payee"",""Amount""")", R"("""01/02/2024"",""ACME, Inc."",""-4.50""")"});
  NormalizeLines(lines, u',');
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(Split(Utf16ToUtf8(lines[0]), u','),
            (std::vector<std::string>{"Date", "Payee", "Amount"}));
  EXPECT_EQ(Split(Utf16ToUtf8(lines[1]), u','),
            (std::vector<std::string>{"01/02/2024", "ACME, Inc.", "-4.50"}));
}

// A quote that no later line closes is a stray character (12" pizza), not a field running
// over a line break: joining would swallow every later row into one.
TEST_F(CSVLinesTest, NormalizeLinesLeavesAStrayQuoteAlone) {
  const std::initializer_list<std::string_view> text = {
      R"(01/02/2024,"Lunch)",  // closed by the next line
      R"(downtown",-9.00)",
      R"(01/03/2024,12" pizza,-9.00)",  // never closed
      "01/04/2024,Tea,-2.00",
      "01/05/2024,Cake,-3.00",
  };
  TStringList lines = Lines(text);
  NormalizeLines(lines, u',');
  EXPECT_EQ(Texts(lines),
            (std::vector<std::string>{R"(01/02/2024,"Lunch downtown",-9.00)",
                                      R"(01/03/2024,12" pizza,-9.00)", "01/04/2024,Tea,-2.00",
                                      "01/05/2024,Cake,-3.00"}));
  TStringList last = Lines({"a,b", R"(c,"open)"});
  NormalizeLines(last, u',');
  EXPECT_EQ(Texts(last), (std::vector<std::string>{"a,b", R"(c,"open)"}));
}

// Whether a block may need unwrapping or joining is told from the bytes its lines are kept
// in. Each line alone in a block, then the one line that needs it among plain ones at every
// place across small packed pieces: the answer is the one the units give.
TEST_F(CSVLinesTest, MayNeedNormalizingSeesQuotesThroughWiderUnits) {
  struct TCase {
    u16 Line;
    bool Needs;
  };
  const TCase cases[] = {
      {u"01/02/2024,Coffee,-4.50", false},
      {u"01/02/2024,\"Caf\u00E9, Main St\",-4.50", false},
      {u"01/02/2024,\"Coffee", true},                // a memo running over the line break
      {u"\u20AC\"\"\"", true},                        // three quotes
      {u"\"\"\"\"", true},                            // quoted as a whole, four units
      {u"\"\u00E9\"\"\"", true},                      // the same around a wider unit
      {u"\"\U0001F600\"\"\"", true},                  // and around a surrogate pair
      {u"\u00E9\"\"\"\"", false},                      // four quotes, not at the start
      {u"\"a\"\"\" ", false},                          // not at the very end
      {u"\u0800\"\uFFFF\"", false},
      {u"", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Line));
    TLineBlock alone;
    alone.Append(c.Line);
    EXPECT_EQ(MayNeedNormalizing(alone), c.Needs);
  }

  const size_t saved = TLineBlock::PackBytes;
  TLineBlock::PackBytes = 40;
  for (int at = 0; at <= 12; ++at) {
    SCOPED_TRACE(at);
    TLineBlock block;
    for (int i = 0; i <= 12; ++i) block.Append(i == at ? u16(u"\u00E9,\"open") : u16(u"\"\u20AC\",x,\"\"\"\"y"));
    EXPECT_TRUE(MayNeedNormalizing(block));
  }
  TLineBlock plain;
  for (int i = 0; i <= 12; ++i) plain.Append(u"\"\u20AC\",x,\"\"\"\"y");
  EXPECT_FALSE(MayNeedNormalizing(plain));
  TLineBlock::PackBytes = saved;
}

TEST_F(CSVLinesTest, TrimStringsDropsOnlyTheLeadingBlankLines) {
  TStringList lines = Lines({"", "   ", "\t", "a,b", "", "c,d"});
  TrimStrings(lines);
  EXPECT_EQ(Texts(lines), (std::vector<std::string>{"a,b", "", "c,d"}));
  TStringList blank = Lines({"", " "});
  TrimStrings(blank);
  EXPECT_TRUE(blank.Empty());
}

TEST_F(CSVLinesTest, ParseCSVLineSplitsFields) {
  using V = std::vector<std::string>;
  struct Case {
    std::string_view line;
    char16_t sep;
    V fields;
  };
  const Case cases[] = {
      {R"(a,"b,c",d)", u',', V{"a", "b,c", "d"}},
      {R"("lone")", u',', V{"lone"}},
      {"a,,b", u',', V{"a", "", "b"}},
      {"a,b,", u',', V{"a", "b", ""}},
      {"a,b, ", u',', V{"a", "b", ""}},
      {" a , b ", u',', V{"a", "b"}},
      {R"("a;b;c")", u';', V{"a", "b", "c"}},
      {R"("a;b;")", u';', V{"a", "b", ""}},
      {R"(a,"say ""hi""",b)", u',', V{"a", R"(say "hi")", "b"}},
      {R"("""x""")", u',', V{"x"}},
      {R"(a,"b,c)", u',', V{"a", "b,c"}},     // a quote left open runs to the end
      {R"(a,"b,)", u',', V{"a", "b,", ""}},   // ... and a last separator still counts
      {R"(a,"b""")", u',', V{"a", R"(b")"}},  // a doubled quote in the last position
      {"01/02/2024\tCoffee, large\t-4.50", u'\t', V{"01/02/2024", "Coffee, large", "-4.50"}},
      {"no separator here", u',', V{"no separator here"}},
      {"   ", u',', V{""}},
      {"", u',', V{}},
      {"1\xC2\xA0"
       "234,x",
       u',', V{"1 234", "x"}},  // a no-break space becomes a space
      // ... and so does the pair that UTF-8's no-break space becomes in a single-byte page,
      // while the Hangul syllable U+C2A0 is text.
      {"SHOP\xC3\x82\xC2\xA0NAME,\xC3\x82\xC2\xA0x", u',', V{"SHOP NAME", "x"}},
      {"\xEC\x8A\xA0\xEB\xA7\x88,1", u',', V{"\xEC\x8A\xA0\xEB\xA7\x88", "1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.line, c.sep), c.fields) << c.line;
}

// The splitter as it read every line before plain lines were split in one pass: a state
// machine over the units of the trimmed line, kept here as the reference.
std::vector<u16> ReferenceSplit(u16v Line, char16_t Separator) {
  constexpr char16_t kQuote = u'"';
  std::vector<u16> out;
  const auto flush = [&out](const u16& f) {
    size_t b = 0, e = f.size();
    while (b < e && f[b] <= u' ') ++b;
    while (e > b && f[e - 1] <= u' ') --e;
    while (e - b > 2 && f[b] == kQuote && f[e - 1] == kQuote) ++b, --e;
    while (b < e && f[b] <= u' ') ++b;
    while (e > b && f[e - 1] <= u' ') --e;
    out.emplace_back(f, b, e - b);
  };
  const size_t n = Line.size();
  if (n == 0) return out;
  size_t b = 0, e = n;
  while (b < e && Line[b] <= u' ') ++b;
  while (e > b && Line[e - 1] <= u' ') --e;
  u16 line(Line.substr(b, e - b));
  if (line.size() >= 2 && line.front() == kQuote && line.back() == kQuote) {
    const u16v inner = u16v(line).substr(1, line.size() - 2);
    if (inner.find(Separator) != u16v::npos && inner.find(kQuote) == u16v::npos)
      line = u16(inner);
  }
  u16 field;
  bool inQuotes = false, endedOnSeparator = false;
  const size_t len = line.size();
  for (size_t i = 0; i < len; ++i) {
    const char16_t c = line[i];
    endedOnSeparator = false;
    if (c == kQuote) {
      if (inQuotes && i + 1 < len && line[i + 1] == kQuote) {
        field += kQuote;
        ++i;
      } else {
        inQuotes = !inQuotes;
      }
    } else if (c == Separator) {
      if (inQuotes) {
        field += c;
      } else {
        flush(field);
        field.clear();
        endedOnSeparator = true;
      }
    } else if (c == u'\u00A0') {
      field += u' ';
    } else if (!(c == u'\u00C2' && i + 1 < len && line[i + 1] == u'\u00A0')) {
      field += c;
    }
  }
  if (!endedOnSeparator || len < n) flush(field);
  if (len == n && line[n - 1] == Separator) flush(u16());
  return out;
}

// The fields of a split into views, as strings.
std::vector<u16> Items(const TFieldViews& Fields) {
  std::vector<u16> out;
  for (int k = 0; k < Fields.Count(); ++k) out.emplace_back(Fields[k]);
  return out;
}

// Every line of up to six units over an alphabet of the units that steer the splitter
// (separators, blanks, quotes, the no-break space and the U+00C2 that may precede it) splits
// as the reference splits it, for a printable separator and for a blank one, into a list and
// into views.
TEST_F(CSVLinesTest, ParseCSVLineSplitsEveryShortLineAsTheReference) {
  const char16_t alphabet[] = {u'a', u' ', u',', u'\t', u'"', u'\u00A0', u'\u00C2'};
  constexpr size_t kSymbols = std::size(alphabet);
  TStringList fields;
  TFieldViews views;
  for (const char16_t sep : {u',', u'\t', u'\u00A0', u'"'}) {
    for (size_t length = 0; length <= 6; ++length) {
      size_t lines = 1;
      for (size_t k = 0; k < length; ++k) lines *= kSymbols;
      u16 line(length, u'a');
      for (size_t code = 0; code < lines; ++code) {
        for (size_t k = 0, rest = code; k < length; ++k, rest /= kSymbols) line[k] = alphabet[rest % kSymbols];
        ParseCSVLine(line, fields, sep);
        ParseCSVLine(line, views, sep);
        ASSERT_EQ(fields.Items(), ReferenceSplit(line, sep))
            << Utf16ToUtf8(line) << " split by U+" << std::hex << static_cast<int>(sep);
        ASSERT_EQ(Items(views), fields.Items()) << Utf16ToUtf8(line) << " split by U+" << std::hex << static_cast<int>(sep);
      }
    }
  }
}

// Lines long enough to be read in blocks: one or two of the units that steer the splitter at
// every pair of places of lines up to twenty units, so that each falls in every lane of a
// block and in the units left over after the last block; into a list and into views.
TEST_F(CSVLinesTest, ParseCSVLineSplitsLongerLinesAsTheReference) {
  const char16_t steering[] = {u' ', u',', u'\t', u'"', u'\u00A0', u'\u00C2', u';'};
  TStringList fields;
  TFieldViews views;
  for (const char16_t sep : {u',', u'\t'}) {
    for (size_t length = 7; length <= 20; ++length) {
      for (size_t p = 0; p < length; ++p)
        for (size_t q = p; q < length; ++q)
          for (const char16_t a : steering)
            for (const char16_t b : steering) {
              u16 line(length, u'a');
              line[p] = a;
              line[q] = b;
              ParseCSVLine(line, fields, sep);
              ParseCSVLine(line, views, sep);
              ASSERT_EQ(fields.Items(), ReferenceSplit(line, sep))
                  << Utf16ToUtf8(line) << " split by U+" << std::hex << static_cast<int>(sep);
              ASSERT_EQ(Items(views), fields.Items())
                  << Utf16ToUtf8(line) << " split by U+" << std::hex << static_cast<int>(sep);
            }
    }
  }
}

// A field of the last split may be split again into the same list: the fields it is split
// into must neither write over the text being split nor move it (a short text lives inside
// the list, which grows).
// A split that keeps only its first fields keeps exactly that many, the first ones, and no
// more on the way: the list's own split says how many the line held, the views' split whether
// a field past the kept ones was not empty. Lines of one field fewer, as many and one more
// than kept, with the field past them empty or filled.
TEST_F(CSVLinesTest, ASplitKeepsExactlyItsFirstFields) {
  constexpr int kKept = 4;
  struct Case {
    const char16_t* line;
    size_t fields;
    bool filledPast;
  };
  const Case cases[] = {
      {u"a,b,c", 3, false}, {u"a,b,c,d", 4, false},    {u"a,b,c,d,", 5, false},
      {u"a,b,c,d,e", 5, true}, {u"a,b,c,d,\"e\"", 5, true}, {u"a,b,c,d,,,e", 7, true},
  };
  const std::vector<std::string> first = {"a", "b", "c", "d"};
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.line));
    const size_t kept = std::min<size_t>(c.fields, kKept);
    const std::vector<std::string> expected(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(kept));
    TStringList list = Lines({"old 1", "old 2", "old 3", "old 4", "old 5", "old 6"});
    EXPECT_EQ(ParseCSVLine(c.line, list, u',', kKept), c.fields);
    EXPECT_EQ(Texts(list), expected);
    TFieldViews views;
    ParseCSVLine(c.line, views, u',', kKept);
    ASSERT_EQ(views.Count(), static_cast<int>(kept));
    for (int k = 0; k < views.Count(); ++k) EXPECT_EQ(Utf16ToUtf8(views[k]), expected[static_cast<size_t>(k)]);
    EXPECT_EQ(views.FilledPastKept(), c.filledPast);
  }
}

TEST_F(CSVLinesTest, AFieldIsSplitIntoTheListItCameFrom) {
  const struct {
    const char16_t* line;
    int field;
  } cases[] = {
      {u"x,\"a long field of words;b;c;d\",y", 1},
      {u"x,\"a;b;c;d\"", 1},
      {u"x,\"a long field of words;\"\"b\"\";c\",y", 1},
      {u"\"a long field of words;b;c;d\",y", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.line));
    TStringList fields;
    ParseCSVLine(c.line, fields, u',');
    ASSERT_GT(fields.Count(), c.field);
    const u16 inner = fields[c.field];
    ParseCSVLine(fields[c.field], fields, u';');
    EXPECT_EQ(fields.Items(), ReferenceSplit(inner, u';'));

    // Views of a field the splitter built lie in the room the next split copies into.
    TFieldViews views;
    ParseCSVLine(c.line, views, u',');
    ParseCSVLine(views[c.field], views, u';');
    EXPECT_EQ(Items(views), ReferenceSplit(inner, u';'));
  }
}

TEST_F(CSVLinesTest, ASlashOrDashDateStopsTheDotBeingADateSeparator) {
  for (const bool intoViews : {false, true}) {
    SCOPED_TRACE(intoViews ? "views" : "list");
    const auto split = [intoViews](u16v line, char16_t sep) {
      TStringList fields;
      TFieldViews views;
      if (intoViews)
        ParseCSVLine(line, views, sep);
      else
        ParseCSVLine(line, fields, sep);
    };
    TDateHelper::ConsiderDotAsSeparator(true);
    split(u"12.31.2020,Coffee - Main St,-4.50,12.50", u',');
    EXPECT_TRUE(TDateHelper::IsDotConsideredAsSeparator());
    split(u"12/31/2020,Coffee,-4.50", u',');
    EXPECT_FALSE(TDateHelper::IsDotConsideredAsSeparator());
    TDateHelper::ConsiderDotAsSeparator(true);
    split(u"2020-12-31;Coffee;-4,50", u';');
    EXPECT_FALSE(TDateHelper::IsDotConsideredAsSeparator());
    TDateHelper::ConsiderDotAsSeparator(true);
    split(u"x,\"12/31/2020\",y", u',');  // a field the splitter builds
    EXPECT_FALSE(TDateHelper::IsDotConsideredAsSeparator());
  }
}

// The dot stops being a date separator exactly when a field that holds a slash or a dash is a
// date: fields of every length up to 24 made of date pieces, so that the slash or dash falls
// in every lane of a block and in the last block read over units already seen.
TEST_F(CSVLinesTest, TheDotStopsOnlyForADateWithASlashOrDash) {
  const u16v pieces[] = {u"1", u"2", u"0", u"/", u"-", u".", u" ", u"a", u"Dec", u"12/31/2020", u"2020-12-31"};
  std::mt19937 random(5702);
  TFieldViews views;
  for (int round = 0; round < 3000; ++round) {
    u16 field;
    const size_t length = 1 + random() % 24;
    while (field.size() < length) field += pieces[random() % std::size(pieces)];
    field.resize(length);
    const u16v trimmed = TrimView(field);
    TDateHelper::Reset();
    const bool expected = !(trimmed.find_first_of(u"/-") != u16v::npos && MayBeDate(trimmed) && TDateHelper::IsDate(trimmed));
    TDateHelper::Reset();
    ParseCSVLine(field, views, u';');
    ASSERT_EQ(TDateHelper::IsDotConsideredAsSeparator(), expected) << Utf16ToUtf8(field);
  }
  // A weekday ahead of the date moves its slashes and dashes through every lane and into the
  // units read over again at the end.
  for (size_t blanks = 1; blanks <= 17; ++blanks)
    for (const char16_t* date : {u"12/31/2020", u"2020-12-31"}) {
      const u16 field = u"Monday" + u16(blanks, u' ') + date;
      TDateHelper::Reset();
      ASSERT_TRUE(TDateHelper::IsDate(field)) << Utf16ToUtf8(field);
      TDateHelper::Reset();
      ParseCSVLine(field, views, u';');
      ASSERT_FALSE(TDateHelper::IsDotConsideredAsSeparator()) << Utf16ToUtf8(field);
    }
}

// Fields marked as no date are the only ones the splitter does not offer to the recogniser:
// the date in the next column still stops the dot, in a plain line and one with quotes.
TEST_F(CSVLinesTest, OnlyTheFieldsMarkedNoDateArePassedOver) {
  TFieldViews views;
  for (const char16_t* line : {u"CARD SHOP 12-31;12/31/2020;x", u"\"CARD SHOP 12-31\";12/31/2020;x"}) {
    SCOPED_TRACE(Utf16ToUtf8(line));
    for (const int marked : {0, 2}) {
      TDateHelper::Reset();
      ParseCSVLine(line, views, u';', INT_MAX, uint64_t{1} << marked);
      EXPECT_FALSE(TDateHelper::IsDotConsideredAsSeparator()) << "column " << marked << " marked";
    }
    TDateHelper::Reset();
    ParseCSVLine(line, views, u';', INT_MAX, uint64_t{1} << 1);
    EXPECT_TRUE(TDateHelper::IsDotConsideredAsSeparator()) << "the date's own column marked";
  }
}

// A text may be a date when it holds a digit 1-9 and is at most 128 units long: the units next
// to the digits on either side ('0', ':', and their kin beyond ASCII) at every place of texts
// up to 24 units, so that each falls in every lane of a block and in the last block read over
// units already seen; every unit at both ends of a text of nine.
TEST_F(CSVLinesTest, MayBeDateWantsADigitOneToNineAnywhere) {
  const auto expected = [](char16_t c) { return c >= u'1' && c <= u'9'; };
  const char16_t near[] = {u'0', u'1', u'5', u'9', u':', u'/', u'\0', u'\u0131', u'\u0139', u'\uFF11', u'\uFFFF'};
  for (size_t length = 1; length <= 24; ++length)
    for (size_t at = 0; at < length; ++at)
      for (const char16_t c : near) {
        u16 text(length, u'0');
        text[at] = c;
        ASSERT_EQ(MayBeDate(text), expected(c)) << length << " units, U+" << std::hex << static_cast<int>(c) << " at " << std::dec << at;
      }
  for (uint32_t unit = 0; unit <= 0xFFFF; ++unit)
    for (const size_t at : {size_t{0}, size_t{8}}) {
      u16 text(9, u'a');
      text[at] = static_cast<char16_t>(unit);
      ASSERT_EQ(MayBeDate(text), expected(static_cast<char16_t>(unit))) << "U+" << std::hex << unit << " at " << at;
    }
  u16 longest(128, u'0');
  longest.back() = u'1';
  EXPECT_TRUE(MayBeDate(longest));
  EXPECT_FALSE(MayBeDate(longest + u'1'));
  EXPECT_FALSE(MayBeDate(u""));
}

// Once a field of a line has stopped the dot, the fields after it are not offered to the
// recogniser: a day-first date among them would otherwise prove its order while the line is
// split. Plain lines and lines with quotes alike.
TEST_F(CSVLinesTest, FieldsAfterTheDateThatStopsTheDotTeachNothing) {
  for (const char16_t* line : {u"01/02/2020,13/01/2020,-4.50", u"01/02/2020,\"13/01/2020\",-4.50"}) {
    for (const bool intoViews : {false, true}) {
      SCOPED_TRACE(Utf16ToUtf8(line) + (intoViews ? " into views" : " into a list"));
      TDateHelper::Reset();
      TDateHelper::SetPreferredDateFormat(u"m/d/y");
      const u16 confirmed = TDateHelper::ConfirmedDateFormat();
      TStringList fields;
      TFieldViews views;
      if (intoViews)
        ParseCSVLine(line, views, u',');
      else
        ParseCSVLine(line, fields, u',');
      EXPECT_FALSE(TDateHelper::IsDotConsideredAsSeparator());
      EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), confirmed);
      EXPECT_FALSE(TDateHelper::RescanNeeded());
    }
  }
}

TEST_F(CSVLinesTest, CSVFieldByNameLooksTheTitleUp) {
  const TStringList header = Lines({"Date", "Memo", "Amount"});
  const TStringList fields = Lines({"01/02/2024", "  Coffee  ", "-4.50"});
  u16 value = u"stale";
  CSVFieldByName(u"memo", header, fields, value);  // titles compare without regard to case
  EXPECT_EQ(value, u"Coffee");
  EXPECT_TRUE(CSVFieldByNameExists(u"Amount", header, fields, value));
  EXPECT_EQ(value, u"-4.50");

  EXPECT_FALSE(CSVFieldByNameExists(u"Payee", header, fields, value));
  EXPECT_EQ(value, u"");
  EXPECT_FALSE(CSVFieldByNameExists(u"", header, fields, value));  // an unset role
  // A row shorter than the header reads empty instead of past its end.
  EXPECT_TRUE(CSVFieldByNameExists(u"Amount", header, Lines({"01/02/2024"}), value));
  EXPECT_EQ(value, u"");
}

TEST_F(CSVLinesTest, GetNewCSVConfigResetsTheRolesAndKeepsWhatItShould) {
  TFormatSettings german = testing::GermanSettings();
  TFormatSettingsScope scope(german);
  TDateHelper::Reset();
  TCSVConfig c;
  c.DateField = u"Date";
  c.Split8Field = u"Fee";
  c.TickerField = u"Symbol";
  c.EntryField = u"Entry";
  c.AdjustmentField = u"Adj";
  c.BillableField = u"Bill";
  c.StartLine = 7;
  c.CHasHeader = false;
  c.ReadyWithoutReview = true;
  GetNewCSVConfig(c);
  EXPECT_EQ(c.DateField, u"");
  EXPECT_EQ(c.Split8Field, u"");
  EXPECT_EQ(c.TickerField, u"");
  EXPECT_EQ(c.EntryField, u"Entry");
  EXPECT_EQ(c.AdjustmentField, u"Adj");
  EXPECT_EQ(c.BillableField, u"Bill");
  EXPECT_EQ(c.StartLine, 1);
  EXPECT_TRUE(c.CHasHeader);
  EXPECT_FALSE(c.ReadyWithoutReview);
  EXPECT_EQ(c.CFieldSeparator, u';');  // the locale's list separator
  EXPECT_EQ(c.CDateFormat, u"d/m/y");  // the date recogniser's current order

  // From a source: the layout stays, the role mapping goes; the same record works.
  c.StartLine = 4;
  c.CFieldSeparator = u'\t';
  c.CHasHeader = false;
  c.CDateFormat = u"y/m/d";
  c.MemoField = u"Description";
  GetNewCSVConfig(c, c);
  EXPECT_EQ(c.StartLine, 4);
  EXPECT_EQ(c.CFieldSeparator, u'\t');
  EXPECT_FALSE(c.CHasHeader);
  EXPECT_EQ(c.CDateFormat, u"y/m/d");
  EXPECT_EQ(c.MemoField, u"");
}

// Broken files must neither crash nor stall the line preparation; none of these asserts a
// time, but a routine that rebuilds its text per joined line or per field would not finish.
TEST_F(CSVLinesTest, MalformedInputIsHandledInLinearTime) {
  // Every UTF-16 code unit, lone surrogates and NULs included.
  TStringList binary;
  for (int start = 0; start < 0x10000; start += 4096) {
    u16 line;
    for (int c = start; c < start + 4096; ++c) line += static_cast<char16_t>(c);
    binary.Add(line);
  }
  const char16_t sep = GuessSeparator(binary, u',');
  NormalizeLines(binary, sep);
  TrimStrings(binary);
  TStringList fields;
  for (const u16& line : binary) {
    ParseCSVLine(line, fields, sep);
    EXPECT_GE(fields.Count(), 1);
  }

  // A 1 MB line of separators.
  TStringList wide;
  wide.Add(u16(1 << 20, u','));
  EXPECT_EQ(GuessSeparator(wide, u';'), u',');
  ParseCSVLine(wide[0], fields, u',');
  EXPECT_EQ(fields.Count(), (1 << 20) + 1);

  // A line of a million quotes, then lines that each end in three quotes: every join makes
  // the text a wrapped row again.
  TStringList quotes;
  quotes.Add(u16((1 << 20) + 1, u'"'));
  for (int i = 0; i < 100000; ++i) quotes.Add(u"a\"\"\"");
  NormalizeLines(quotes, u',');
  EXPECT_GE(quotes.Count(), 1);

  // A million rows, every tenth with a memo over two lines, then a stray quote that no later
  // line closes.
  TStringList rows;
  for (int i = 0; i < 1000000; ++i) {
    if (i % 10 == 0) {
      rows.Add(u"01/02/2024,\"Coffee shop");
      rows.Add(u"Main St, booth 2\",-4.50");
    } else {
      rows.Add(u"01/02/2024,Tea,-2.00");
    }
  }
  rows.Add(u"01/01/2024,12\" pizza,-9.00");
  for (int i = 0; i < 1000; ++i) rows.Add(u"01/02/2024,Tea,-2.00");
  NormalizeLines(rows, u',');
  ASSERT_EQ(rows.Count(), 1000000 + 1 + 1000);
  long long total = 0;
  for (const u16& line : rows) {
    ParseCSVLine(line, fields, u',');
    total += fields.Count();
  }
  EXPECT_EQ(total,
            3 * (1000000 + 1 + 1000) - 1);  // the stray quote runs to the end of its own line

  TStringList empty;
  NormalizeLines(empty, u',');
  TrimStrings(empty);
  EXPECT_TRUE(empty.Empty());
}

}  // namespace
}  // namespace moravex
