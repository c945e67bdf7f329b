// The workbook road keeps the sheet's text as the text road reads it: small statement
// workbooks whose cells hold what the delimited text must frame (the separator, another
// candidate separator, double quotes, line breaks, blanks at the ends, a one-column sheet of
// whole records, empty rows above the header), each opened through the real main window,
// offscreen. What the Source tab shows and the QFX bytes "Convert" writes are kept beside the
// workbooks (tests/fixtures/sheettext, made by its script) and must not change: a user's
// statement must convert tomorrow as it converts today.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "OfxdumpRunner.h"
#include "WindowTestFixture.h"
#include "app/MainWindow.h"
#include "platform/File.h"

namespace moravex {
namespace {

using namespace moravex::testing;

const fs::path kFolder = fs::path(MORAVEX_FIXTURES) / "sheettext";

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

struct TSheetCase {
  const char* Name;
  int Transactions;  // the "ofx_proc_transaction" blocks ofxdump reports
};

void PrintTo(const TSheetCase& c, std::ostream* os) { *os << c.Name; }

const TSheetCase kCases[] = {
    {"list_separator", 4}, {"other_separator", 4}, {"double_quote", 4}, {"line_break", 4},
    {"outer_blanks", 4},   {"one_column", 4},      {"leading_blank", 4},
};

// Compares what the road gave with the kept file; with MORAVEX_REGENERATE_GOLDEN set it writes
// the kept file instead (review the difference before keeping it).
void ExpectKept(const std::string& actual, const fs::path& kept) {
  if (std::getenv("MORAVEX_REGENERATE_GOLDEN") != nullptr) {
    WriteFileAtomic(kept, actual);
    return;
  }
  std::error_code ec;
  ASSERT_TRUE(fs::exists(kept, ec)) << kept;
  EXPECT_EQ(actual, ReadFileBytes(kept)) << kept;
}

class SheetTextRoadTest : public TWindowTest, public ::testing::WithParamInterface<TSheetCase> {};

TEST_P(SheetTextRoadTest, SourceAndQfxAreTheKeptOnes) {
  const TSheetCase& c = GetParam();
  const fs::path book = kFolder / (std::string(c.Name) + ".xlsx");
  Dlg.OpenAnswers.push_back({Q(book)});
  auto w = Start();
  // Deterministic references keep saved files comparable; nothing is opened after a save.
  w->ckDeterministicReferences->setChecked(true);
  w->ckOpenAfterSave->setChecked(false);
  EXPECT_TRUE(Dlg.Messages().isEmpty()) << Dlg.Messages().join(u'|').toStdString();
  ExpectKept(w->meSource->toPlainText().toStdString() + "\n", kFolder / (std::string(c.Name) + ".source.txt"));

  const fs::path target = Root / "sheet.QFX";
  Dlg.SaveAnswers.push_back(Q(target));
  w->btSave->click();
  Close(w);
  std::error_code ec;
  ASSERT_TRUE(fs::exists(target, ec));
  ExpectKept(ReadFileBytes(target), kFolder / (std::string(c.Name) + ".qfx"));
  const TRun run = Ofxdump(target.string());
  EXPECT_EQ(ParseReport(run.Out, "transaction").size(), static_cast<size_t>(c.Transactions)) << run.Out;
}

INSTANTIATE_TEST_SUITE_P(Sheets, SheetTextRoadTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TSheetCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace moravex
