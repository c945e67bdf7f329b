// Every bank statement of tests/fixtures/statements, saved as .xlsx by two writers (made by
// tests/fixtures/xlsx/make_xlsx_fixtures.py into tests/fixtures/xlsx/statements) and as an
// Excel 95 (BIFF7) workbook (tests/fixtures/older/make_older_fixtures.py into
// tests/fixtures/older/statements), opened
// through the real main window, offscreen, as a user picks it in the file dialog: the
// workbook road reads the package by its bytes and hands the sheet's text to the converter.
// Each twin must convert to the very QFX bytes its CSV converts to (the clock fixed,
// references deterministic), without a message, and a real OFX reader must take the file.
//
//   <stem>.lo.xlsx        LibreOffice, every column imported as text: shared strings, "@"
//                         on the cells that would read as numbers or dates
//   <stem>.openpyxl.xlsx  openpyxl, every field a string: inline strings, General
//   <stem>.biff7.xls      gnumeric's ssconvert from the openpyxl twin: every field a LABEL
//                         in the workbook's code page (Windows-1252)
//   <stem>.biff2.xls      an Excel 2 worksheet of LABEL records (Windows-1252) written by
//                         tests/fixtures/older/make_older_bare_fixtures.py
//
// What the writers change does not reach the QFX, so no twin has a difference of its own:
// LibreOffice keeps a CR LF inside a quoted field (quoted_fields) as LF alone, and the
// converter folds either line break of a field into one blank; the ";" and the byte-order
// mark of eu_semicolon_dayfirst are the CSV's framing, not its fields, and the workbook's
// text is written with the settings' "," (its "1.150,00" then quoted), which the converter
// reads back to the same fields.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>

#include "OfxdumpRunner.h"
#include "WindowTestFixture.h"
#include "app/MainWindow.h"
#include "platform/File.h"

namespace moravex {
namespace {

using namespace moravex::testing;

const fs::path kStatements = fs::path(MORAVEX_FIXTURES) / "statements";
// Where each writer's twins lie, and the end of their names.
struct TWriter {
  const char* Folder;
  const char* Suffix;
};
const TWriter kWriters[] = {
    {"xlsx/statements", ".lo.xlsx"}, {"xlsx/statements", ".openpyxl.xlsx"}, {"older/statements", ".biff7.xls"},
    {"older/statements", ".biff2.xls"}};

fs::path TwinOf(const std::string& stem, const TWriter& writer) {
  return fs::path(MORAVEX_FIXTURES) / writer.Folder / (stem + writer.Suffix);
}

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

struct TTwin {
  const char* Stem;
  int Transactions;  // the "ofx_proc_transaction" blocks ofxdump reports (split parts count apart)
};

void PrintTo(const TTwin& t, std::ostream* os) { *os << t.Stem; }

const TTwin kTwins[] = {
    {"credit_only_cr", 5},        {"dates_many_forms", 9}, {"description_columns", 3},
    {"eu_semicolon_dayfirst", 5}, {"investment", 3},       {"multi_account", 6},
    {"no_header", 4},             {"quoted_fields", 4},    {"split_columns", 5},
    {"type_debit_credit", 5},     {"us_checking_preamble", 6},
};

class XlsxRoadTest : public TWindowTest, public ::testing::WithParamInterface<TTwin> {
 protected:
  // The file opened in a program started afresh and converted into target: the bytes
  // written, and what the window said on the way.
  std::string ConvertAfresh(const fs::path& file, const fs::path& target, QStringList& said) {
    ResetProgramState();
    Dlg.Calls.clear();
    Dlg.OpenAnswers.push_back({Q(file)});
    auto w = Start();
    // Deterministic references keep saved files comparable; nothing is opened after a save.
    w->ckDeterministicReferences->setChecked(true);
    w->ckOpenAfterSave->setChecked(false);
    Dlg.SaveAnswers.push_back(Q(target));
    w->btSave->click();
    said = Dlg.Messages();
    Close(w);
    std::error_code ec;
    return fs::exists(target, ec) ? ReadFileBytes(target) : std::string();
  }
};

// Every twin gives the CSV's bytes; the file of each is a statement ofxdump reads whole.
TEST_P(XlsxRoadTest, WorkbookTwinsConvertLikeTheCsv) {
  const TTwin& twin = GetParam();
  QStringList said;
  const std::string csvQfx = ConvertAfresh(kStatements / (std::string(twin.Stem) + ".csv"), Root / "csv.QFX", said);
  ASSERT_FALSE(csvQfx.empty()) << said.join(u'|').toStdString();
  for (const TWriter& writer : kWriters) {
    SCOPED_TRACE(writer.Suffix);
    const fs::path book = TwinOf(twin.Stem, writer);
    const fs::path target = Root / (std::string("twin") + writer.Suffix + ".QFX");
    const std::string qfx = ConvertAfresh(book, target, said);
    EXPECT_TRUE(said.isEmpty()) << said.join(u'|').toStdString();
    EXPECT_EQ(qfx, csvQfx);
    if (qfx.empty()) continue;
    const TRun run = Ofxdump(target.string());
    EXPECT_EQ(ParseReport(run.Out, "transaction").size(), static_cast<size_t>(twin.Transactions)) << run.Out;
  }
}

// A statement added to the samples has its twins made by the same scripts: it joins the
// table above, and no twin is missing.
TEST(XlsxRoadTwins, EveryStatementHasEveryTwin) {
  for (const auto& entry : fs::directory_iterator(kStatements)) {
    if (entry.path().extension() != ".csv") continue;
    const std::string stem = entry.path().stem().string();
    SCOPED_TRACE(stem);
    EXPECT_NE(std::find_if(std::begin(kTwins), std::end(kTwins), [&](const TTwin& t) { return stem == t.Stem; }),
              std::end(kTwins));
    for (const TWriter& writer : kWriters) EXPECT_TRUE(fs::is_regular_file(TwinOf(stem, writer)));
  }
}

INSTANTIATE_TEST_SUITE_P(Statements, XlsxRoadTest, ::testing::ValuesIn(kTwins),
                         [](const ::testing::TestParamInfo<TTwin>& info) { return std::string(info.param.Stem); });

}  // namespace
}  // namespace moravex
