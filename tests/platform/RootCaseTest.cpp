#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "platform/RootCase.h"

namespace moravex {
namespace {

TEST(RootCaseTest, IgnoresTheDefaultLocale) {
  const icu::Locale saved = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
  ASSERT_TRUE(U_SUCCESS(status));
  // Under a Turkish locale a locale-aware mapping gives dotless i; keys from files must not.
  EXPECT_EQ(RootLowerCase(u"BIN/Image.PNG"), u"bin/image.png");
  EXPECT_EQ(RootLowerCase(u"\u0130"), u"i");  // capital dotted I: simple mapping, one unit
  icu::Locale::setDefault(saved, status);
}

TEST(RootCaseTest, KeepsLengthsAndUnpairedSurrogates) {
  struct Case { u16 in, out; } cases[] = {
      {u"\u00C4\u03A3X", u"\u00E4\u03C3x"},
      {u"\U00010400", u"\U00010428"},  // a supplementary capital maps as a pair
      {u16(1, char16_t(0xD801)) + u"A", u16(1, char16_t(0xD801)) + u"a"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RootLowerCase(c.in), c.out);
    EXPECT_EQ(RootLowerCase(c.in).size(), c.in.size());
  }
}

}  // namespace
}  // namespace moravex
