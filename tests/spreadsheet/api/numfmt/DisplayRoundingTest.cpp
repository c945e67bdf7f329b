// Rounding for display takes a shortcut for amounts that have no more decimals than are
// shown; it must give what rounding the number's shortest digits gives, digit for digit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "spreadsheet/api/numfmt/DisplayRounding.h"

namespace moravex {
namespace {

void ExpectAgree(double m, int32_t decimals) {
  const TRoundedNumber fast = RoundForDisplay(m, 0, decimals);
  const TRoundedNumber slow = RoundForDisplayByDigits(m, 0, decimals);
  EXPECT_EQ(fast.Int, slow.Int) << m << " with " << decimals << " decimals";
  EXPECT_EQ(fast.Frac, slow.Frac) << m << " with " << decimals << " decimals";
}

TEST(DisplayRounding, KnownAmounts) {
  struct Case {
    double m;
    int32_t decimals;
    const char* intDigits;
    const char* frac;
  };
  const Case cases[] = {
      {2.675, 2, "2", "68"},           // stored a hair below: the 15 digits round it up
      {1234.5, 2, "1234", "50"},       {0.07, 2, "", "07"},       {0.5, 0, "1", ""},
      {1.5, 0, "2", ""},               {2.5, 0, "3", ""},         {240000000007.0, 0, "240000000007", ""},
      {999999999999999.0, 0, "999999999999999", ""},               // 15 digits: still exact
      {9999999999999999.0, 0, "10000000000000000", ""},            // 16: the 15 digits round
      {0.1 + 0.2, 2, "", "30"},        {1e-7, 3, "", "000"},      {123.456, 1, "123", "5"},
  };
  for (const Case& c : cases) {
    const TRoundedNumber r = RoundForDisplay(c.m, 0, c.decimals);
    EXPECT_EQ(r.Int, c.intDigits) << c.m;
    EXPECT_EQ(r.Frac, c.frac) << c.m;
    ExpectAgree(c.m, c.decimals);
  }
}

TEST(DisplayRounding, ShortcutAgreesWithTheDigits) {
  std::mt19937_64 gen(20261212);
  // Cents and other short decimals of every size, the values the shortcut takes.
  for (int i = 0; i < 20000; ++i) {
    const int places = static_cast<int>(gen() % 7);
    const double scale = std::pow(10.0, places);
    const auto units = static_cast<double>(gen() % 100000000000000000ULL >> (gen() % 50));
    for (int32_t decimals : {0, 1, 2, 3, places, places + 1, 15}) ExpectAgree(units / scale, decimals);
  }
  // Arbitrary doubles, mostly left to the digits, around the scaled limit of 10^15.
  for (int i = 0; i < 20000; ++i) {
    const double m = std::ldexp(static_cast<double>(gen() >> 11), static_cast<int>(gen() % 80) - 80);
    for (int32_t decimals : {0, 2, 5, 15}) ExpectAgree(m, decimals);
  }
  for (double m : {1e15 - 1, 1e15 - 0.5, 1e15, 1e15 + 2, 99999999999999.99, 9999999999999.999, 5e-16, 4.9e-324})
    for (int32_t decimals : {0, 1, 2, 3}) ExpectAgree(m, decimals);
}

}  // namespace
}  // namespace moravex
