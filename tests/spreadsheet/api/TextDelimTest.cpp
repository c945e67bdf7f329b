// Which fields the delimited-text export must quote: those holding the delimiter, a double
// quote, CR or LF, whatever the delimiter's place among the characters is.
#include <gtest/gtest.h>

#include "spreadsheet/api/TextDelim.h"

namespace moravex {
namespace {

TEST(TextDelimTest, QuotesExactlyTheFieldsHoldingADelimiterQuoteOrLineBreak) {
  struct TCase {
    char16_t Delimiter;
    u16 Text;
    bool Quoted;
  };
  // Delimiters below, between and above the quote and the line breaks, with neighbours
  // of each sought character that must not count.
  const TCase cases[] = {
      {u',', u"12.50", false},           {u',', u"1,250.00", true},     {u',', u"say \"hi\"", true},
      {u',', u"two\nlines", true},       {u',', u"cr\rhere", true},     {u',', u"a!#+-;\t\v", false},
      {u',', u"", false},                {u'\t', u"a\tb", true},        {u'\t', u"a,b;c", false},
      {u'\t', u"q\"", true},             {u'\t', u"\x08\x0B\x0C", false}, {u';', u"a;b", true},
      {u';', u"a,b:<", false},           {u'|', u"x|y", true},          {u'|', u"x{}~", false},
      {u'|', u"end\"", true},            {u'\u00A7', u"\u00A7", true},  {u'\u00A7', u"\u00A6\u00A8", false},
  };

  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.Delimiter) << " / " << std::string(c.Text.begin(), c.Text.end()));
    EXPECT_EQ(TextDelim::ContainsDelims(c.Delimiter, c.Text), c.Quoted);
  }
}

}  // namespace
}  // namespace moravex
