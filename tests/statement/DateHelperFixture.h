#pragma once

// The date helper's tests run under both a US and a German locale, on a fixed clock.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "statement/DateHelper.h"
#include "TestSettings.h"

namespace moravex {

enum class Locale { Us, German };

inline std::string LocaleName(const ::testing::TestParamInfo<Locale>& info) {
  return info.param == Locale::Us ? "Us" : "German";
}

// Today is 15 March 2026 for every test: the two-digit-year window ends at 2056.
class DateHelperTest : public ::testing::TestWithParam<Locale> {
 protected:
  void SetUp() override {
    FScope = std::make_unique<TFormatSettingsScope>(GetParam() == Locale::Us ? testing::UsSettings()
                                                                             : testing::GermanSettings());
    SetFixedClock(TFixedClock{EncodeDate(2026, 3, 15) + 0.4, 0});
    TDateHelper::Reset();
  }
  void TearDown() override {
    SetFixedClock(std::nullopt);
    FScope.reset();
    TDateHelper::Reset();
  }

 private:
  std::unique_ptr<TFormatSettingsScope> FScope;
};

}  // namespace moravex
