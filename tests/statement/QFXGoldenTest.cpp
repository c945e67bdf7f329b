// Every statement sample through the whole conversion road (read, loaded, re-scanned, saved
// as QFX) compared byte for byte with a file kept in tests/fixtures/qfx/. Finance programs
// spot lines already imported by their FITID, so a changed byte in a reference duplicates
// transactions on the next import: any change to the written file must be deliberate.
//
// When the output changes on purpose, run this test with MORAVEX_REGENERATE_GOLDEN=1: it
// then writes what it produces over the expected files (review the difference before keeping
// it). Without it, a mismatch writes the output to $TMPDIR/<name>.actual for review.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "OFXTestFixture.h"
#include "platform/Encoding.h"
#include "platform/File.h"
#include "statement/StatementConverter.h"

namespace moravex {
namespace {

namespace fs = std::filesystem;

class QFXGoldenTest : public testing::TConversionTest {
 protected:
  QFXGoldenTest() : TConversionTest("moravex-golden") {}
};

TEST_F(QFXGoldenTest, EveryStatementSampleWritesTheKeptFile) {
  const struct {
    const char* statement;
    int dateOrder;             // 0 m/d/y, 1 d/m/y
    const char16_t* encoding;  // output encoding item
    const char* golden;
  } cases[] = {
      {"credit_only_cr.csv", 0, u"Western (ANSI)", "credit_only_cr.qfx"},
      {"dates_many_forms.csv", 0, u"Western (ANSI)", "dates_many_forms.qfx"},
      {"description_columns.csv", 0, u"Western (ANSI)", "description_columns.qfx"},
      {"eu_semicolon_dayfirst.csv", 1, u"Western (ANSI)", "eu_semicolon_dayfirst.qfx"},
      // Names outside ASCII are kept in UTF-8 output and hashed in full into the references.
      {"eu_semicolon_dayfirst.csv", 1, u"UTF8", "eu_semicolon_dayfirst.utf8.qfx"},
      {"investment.csv", 0, u"Western (ANSI)", "investment.qfx"},
      {"multi_account.csv", 0, u"Western (ANSI)", "multi_account.default.qfx"},
      {"no_header.csv", 0, u"Western (ANSI)", "no_header.qfx"},
      {"quoted_fields.csv", 0, u"Western (ANSI)", "quoted_fields.qfx"},
      {"quoted_fields.csv", 0, u"UTF8", "quoted_fields.utf8.qfx"},
      {"split_columns.csv", 0, u"Western (ANSI)", "split_columns.qfx"},
      {"type_debit_credit.csv", 0, u"Western (ANSI)", "type_debit_credit.qfx"},
      {"us_checking_preamble.csv", 0, u"Western (ANSI)", "us_checking_preamble.qfx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    Install(testing::UsSettings());
    TLoadOptions load;
    load.DateOrderIndex = c.dateOrder;
    ASSERT_GT(FConverter.ShowCSVFile(Fixture(c.statement), load), 0);
    ASSERT_GT(FConverter.ReloadCSVFile(load), 0);
    TQFXSaveOptions options;
    options.Encoding = c.encoding;
    options.BankID = u"021000021";
    options.INTUBID = u"3000";
    options.Balance = u"1234.56";
    options.DeterministicReferences = true;
    const TQFXSaveResult r = FConverter.SaveOFXFile(U((FDir / "out.qfx").string()), options);
    ASSERT_TRUE(r.Saved) << r.Error;
    const std::string actual = ReadFileBytes(FDir / "out.qfx");

    testing::ExpectSameAsKeptFile(actual, c.golden);
  }
}

}  // namespace
}  // namespace moravex
