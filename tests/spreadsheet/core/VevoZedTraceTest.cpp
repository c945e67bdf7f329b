/*
 * Checks error tracing: RaiseOnProblem deciding from an action set and a recovery flag whether a
 * problem raises, TVevoZedTrace::Write handing a report to the handler and destroying it on every
 * path, and the codes and fields each error-info kind carries. The handler and the enabled flag
 * are set through static calls, so their state outlives a single test. For that reason the write
 * tests share a fixture whose TearDown clears the handler and turns tracing back on. The report
 * type used in those tests counts its own destruction, which lets a test see when Write freed it.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "spreadsheet/core/VevoZedTrace.h"

namespace moravex {
namespace {

using A = TExcelFileErrorAction;

TEST(VevoZedTraceTest, RaiseOrGoOnDecisions) {
  // 0xFF sets every bit of the set, so any member finds its own bit.
  constexpr auto all = static_cast<TExcelFileErrorActions>(0xFF);
  // Each case gives an action set, the recovery flag, the problem's member and whether the call
  // must raise; None stands for a problem without a member, which raises even with an empty set
  // unless recovery is on.
  const struct {
    TExcelFileErrorActions actions;
    bool recovery;
    A member;
    bool raises;
  } cases[] = {
      // The converter's settings: a missing part and the problems without a member raise;
      // long formula strings, bad defined names and hyperlinks go on.
      {DefaultErrorActions, DefaultRecoveryMode, A::RaiseOnXlsxMissingPart, true},
      {DefaultErrorActions, DefaultRecoveryMode, A::None, true},
      {DefaultErrorActions, DefaultRecoveryMode, A::RaiseOnLongFormulaString, false},
      {DefaultErrorActions, DefaultRecoveryMode, A::RaiseOnXlsxInvalidName, false},
      {DefaultErrorActions, DefaultRecoveryMode, A::RaiseOnXlsxInvalidHyperlink, false},
      // Recovery goes on past everything, whatever the set holds.
      {DefaultErrorActions, true, A::RaiseOnXlsxMissingPart, false},
      {DefaultErrorActions, true, A::None, false},
      {all, true, A::RaiseOnXlsxInvalidName, false},
      // Each member answers for its own bit only.
      {0, false, A::RaiseOnXlsxMissingPart, false},
      {0, false, A::None, true},
      {all, false, A::RaiseOnTooManyPageBreaks, true},
      {static_cast<TExcelFileErrorActions>(A::RaiseOnXlsxInvalidName), false, A::RaiseOnXlsxInvalidName, true},
      {static_cast<TExcelFileErrorActions>(A::RaiseOnXlsxInvalidName), false, A::RaiseOnXlsxInvalidHyperlink, false},
  };
  // On failure the message prints the set, flag and member as numbers, so the failing case can be
  // found.
  for (const auto& c : cases)
    EXPECT_EQ(RaiseOnProblem(c.actions, c.recovery, c.member), c.raises)
        << int(c.actions) << " " << c.recovery << " " << int(c.member);
}

// An info object that tells when it is destroyed.
class TCountedInfo : public TRecoveryInvalidFormat {
 public:
  // The format text "0.00" is what the handler below checks after reaching the report through its
  // base type.
  explicit TCountedInfo(int& destroyed)
      : TRecoveryInvalidFormat(u"The file has an invalid format.", u"book.xls", u"0.00"), FDestroyed(destroyed) {}
  // The destructor bumps the test's counter, so a test can see exactly when Write freed the
  // report.
  ~TCountedInfo() override { ++FDestroyed; }

 private:
  // Held by reference, so the counter must outlive the object.
  int& FDestroyed;
};

class VevoZedTraceWriteTest : public ::testing::Test {
 protected:
  // Runs after each test in the fixture, even when an expectation failed, so no handler or
  // disabled state reaches the next test.
  void TearDown() override {
    TVevoZedTrace::SetHandler(nullptr);
    TVevoZedTrace::SetEnabled(true);
  }
};

TEST_F(VevoZedTraceWriteTest, WriteFreesTheReportWithOrWithoutListener) {
  int destroyed = 0;
  // No handler is set yet, so there is no listener.
  EXPECT_FALSE(TVevoZedTrace::Get_HasListeners());
  // Write takes ownership and, with nobody to hear, destroys the report before returning.
  TVevoZedTrace::Write(std::make_unique<TCountedInfo>(destroyed));
  EXPECT_EQ(destroyed, 1);

  int heard = 0;
  // The handler captures heard by reference and sees the report through the base type.
  TVevoZedTrace::SetHandler([&](const TVevoZedErrorInfo& info) {
    ++heard;
    EXPECT_EQ(info.Error, TVevoZedError::RecoveryInvalidFormat);
    EXPECT_EQ(static_cast<const TRecoveryInvalidFormat&>(info).FormatText, u"0.00");
  });
  // Setting a handler is enough to count as a listener.
  EXPECT_TRUE(TVevoZedTrace::Get_HasListeners());
  TVevoZedTrace::Write(std::make_unique<TCountedInfo>(destroyed));
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(destroyed, 2);

  TVevoZedTrace::SetEnabled(false);  // disabled: nobody hears, the report is still freed
  // Disabling hides the listener, even though the handler is still set.
  EXPECT_FALSE(TVevoZedTrace::Get_HasListeners());
  TVevoZedTrace::Write(std::make_unique<TCountedInfo>(destroyed));
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(destroyed, 3);
  TVevoZedTrace::Write(nullptr);  // nothing to report is no fault
}

TEST_F(VevoZedTraceWriteTest, HandlerThatRaisesStillFreesTheReport) {
  int destroyed = 0;
  TVevoZedTrace::SetHandler([](const TVevoZedErrorInfo&) { throw std::runtime_error("stop"); });
  // The handler's exception passes out of Write to the caller, yet the report is destroyed first:
  // the count is 1.
  EXPECT_THROW(TVevoZedTrace::Write(std::make_unique<TCountedInfo>(destroyed)), std::runtime_error);
  EXPECT_EQ(destroyed, 1);
}

// Each kind fixes its own code: 0x102 and 0x103 for the two xlsx kinds, and 0x600 to 0x602 for the
// recovery kinds.
TEST(VevoZedErrorInfoTest, EachKindCarriesItsCodeAndFields) {
  const TXlsxMissingPartError missing(u"The file \"a.xlsx\" doesn't contain the part \"xl/styles.xml\".", u"a.xlsx",
                                      u"xl/styles.xml");
  EXPECT_EQ(static_cast<int>(missing.Error), 0x103);
  EXPECT_EQ(missing.PartName, u"xl/styles.xml");
  const TXlsxInvalidNameError name(u"m", u"a.xlsx", u"Total", u"=SUM(");
  EXPECT_EQ(static_cast<int>(name.Error), 0x102);
  EXPECT_EQ(name.FormulaText, u"=SUM(");
  // The sheet number is kept as given, here 2.
  const TRecoveryInvalidNameError sheet(u"m", u"b.xls", 2, u"Error reading record");
  EXPECT_EQ(static_cast<int>(sheet.Error), 0x600);
  EXPECT_EQ(sheet.SheetNumber, 2);
  EXPECT_EQ(static_cast<int>(TRecoveryInvalidFormulaTokens(u"m", u"b.xls").Error), 0x601);
  EXPECT_EQ(static_cast<int>(TRecoveryInvalidFormat(u"m", u"b.xls", u"x").Error), 0x602);
}

}  // namespace
}  // namespace moravex
