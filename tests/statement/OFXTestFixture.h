// What the tests around QFX files share: accounts and rows made by hand, a whole file written
// the way the main window writes it, the values a saved file holds, the process time zone
// changed for one test, and a fixture for the conversion road (a converter, the user's
// settings, a fixed clock and a folder of its own).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ProgramState.h"
#include "TestFolders.h"
#include "TestSettings.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Encoding.h"
#include "platform/File.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"
#include "statement/CSVDetect.h"
#include "statement/DateHelper.h"
#include "statement/OFXParser.h"
#include "statement/ParsedTransaction.h"
#include "statement/StatementConverter.h"

namespace moravex::testing {

// Sets the process time zone for one test and puts the previous one back.
class TTimeZoneScope {
 public:
  explicit TTimeZoneScope(const char* tz) {
    if (const char* old = std::getenv("TZ")) FOld = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~TTimeZoneScope() {
    if (FOld)
      setenv("TZ", FOld->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  TTimeZoneScope(const TTimeZoneScope&) = delete;
  TTimeZoneScope& operator=(const TTimeZoneScope&) = delete;

 private:
  std::optional<std::string> FOld;
};

inline TParsedAccount* MakeAccount(uint8_t type, u16v id, u16v fileName = u"statement.csv") {
  TParsedAccount* a = TParsedAccount::Create(fileName);
  a->SetAccountType(type);
  a->SetAccountID(id);
  return a;
}

// A row of the account, owned by list.
inline TParsedTransaction* AddRow(TParsedTransactionList& list, TParsedAccount* a, TDate date, double amount,
                                  u16v payee) {
  list.push_back(std::make_unique<TParsedTransaction>(a));
  TParsedTransaction* t = list.back().get();
  t->SetDate(date);
  t->SetAmount(amount);
  t->SetPayee(payee);
  return t;
}

// A whole file the way the main window writes it: every account in its own group, and the
// security list, when one is given, after each investment group.
inline TStringList WriteOFXFile(const std::vector<TParsedAccount*>& accounts, u16v intuBid = u"3000",
                                const TSecurityList* securities = nullptr) {
  TStringList lines;
  TOFXParser::AddOFXHeader(lines, intuBid);
  for (TParsedAccount* a : accounts) {
    TOFXParser::AddAccountTypeHeader(lines, a);
    TOFXParser::AddAccountHeader(lines, a);
    for (TParsedTransaction* t : std::vector<TParsedTransaction*>(a->Transactions()))
      TOFXParser::AddTransaction(lines, t);
    TOFXParser::AddAccountFooter(lines, a);
    TOFXParser::AddAccountTypeFooter(lines, a);
    if (securities && a->AccountType() == ACCOUNT_TYPE_INVESTMENT) TOFXParser::OFXSecurities(lines, *securities);
  }
  TOFXParser::AddOFXFooter(lines);
  return lines;
}

// The lines of a saved file (split at CR LF).
inline std::vector<std::string> SavedLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Compares a written QFX file with the one kept under tests/fixtures/qfx/. With
// MORAVEX_REGENERATE_GOLDEN set it writes actual over the kept file instead (review the
// difference before keeping it); on a mismatch the output goes to $TMPDIR/<name>.actual and
// the first differing line is reported.
inline void ExpectSameAsKeptFile(const std::string& actual, const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path golden = fs::path(MORAVEX_FIXTURES) / "qfx" / name;
  if (std::getenv("MORAVEX_REGENERATE_GOLDEN") != nullptr) {
    WriteFileAtomic(golden, actual);
    return;
  }
  const std::string expected = fs::exists(golden) ? ReadFileBytes(golden) : std::string();
  if (actual == expected) return;
  const fs::path out = fs::temp_directory_path() / (name + ".actual");
  WriteFileAtomic(out, actual);
  const std::vector<std::string> a = SavedLines(actual), e = SavedLines(expected);
  size_t i = 0;
  while (i < a.size() && i < e.size() && a[i] == e[i]) ++i;
  ADD_FAILURE() << "output differs from " << golden << " at line " << i + 1 << ": expected \""
                << (i < e.size() ? e[i] : "<end>") << "\", got \"" << (i < a.size() ? a[i] : "<end>")
                << "\"; the output is in " << out;
}

// The values of every line of a saved file that starts with tag, in order.
inline std::vector<std::string> TagValues(const std::string& bytes, const std::string& tag) {
  std::vector<std::string> out;
  for (const std::string& l : SavedLines(bytes))
    if (l.rfind(tag, 0) == 0) out.push_back(l.substr(tag.size()));
  return out;
}

// The conversion road as the main window drives it: a converter, the US user's settings, and
// a folder of the test's own for the statements and QFX files it writes.
class TConversionTest : public ::testing::Test {
 protected:
  explicit TConversionTest(std::string folderPrefix) : FFolderPrefix(std::move(folderPrefix)) {}

  void SetUp() override {
    Install(UsSettings());
    FDir = FFolder.emplace(FFolderPrefix).Path();
  }
  void TearDown() override {
    FConverter.ClearTransactions();
    SetFixedClock(std::nullopt);
    FScope.reset();
    ResetProgramState();
    FFolder.reset();
  }

  // Starts afresh with the settings given and a clock fixed at 15 March 2026 09:36 in a zone
  // five hours behind UTC, so a statement line's 13:00 is 18:00 UTC.
  void Install(const TFormatSettings& settings) {
    FConverter.ClearTransactions();
    FScope.reset();
    FScope = std::make_unique<TFormatSettingsScope>(settings);
    SetFixedClock(TFixedClock{EncodeDate(2026, 3, 15) + EncodeTime(9, 36, 0, 0), -300});
    ResetProgramState();
  }

  // Writes a statement into the test's folder; returns its name as the converter takes it.
  u16 Write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = FDir / name;
    WriteFileAtomic(path, bytes);
    return U(path.string());
  }
  static u16 Fixture(const char* name) {
    return U((std::filesystem::path(MORAVEX_FIXTURES) / "statements" / name).string());
  }

  std::unique_ptr<TFormatSettingsScope> FScope;
  TStatementConverter FConverter;
  std::filesystem::path FDir;

 private:
  std::string FFolderPrefix;
  std::optional<TTempFolder> FFolder;
};

}  // namespace moravex::testing
