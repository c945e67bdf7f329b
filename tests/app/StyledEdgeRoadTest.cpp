// Workbooks whose formatted blank cells reach the sheet's last cell (XFD1048576 in an .xlsx,
// IV65536 in an .xls; tests/fixtures/display) through the real main window, offscreen: the
// window loads them at once and shows the three lines their values fill, where it once hung
// building gigabytes of empty fields.
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include <filesystem>
#include <memory>

#include "WindowTestFixture.h"
#include "app/MainWindow.h"

namespace moravex {
namespace {

using namespace moravex::testing;

const fs::path kStyledFolder = fs::path(MORAVEX_FIXTURES) / "display";

class StyledEdgeRoadTest : public TWindowTest {};

TEST_F(StyledEdgeRoadTest, WorkbooksStyledToTheLastCellLoadTheirValuesOnly) {
  for (const char* name : {"styled_edge.xlsx", "styled_edge_biff.xls"}) {
    SCOPED_TRACE(name);
    ResetProgramState();
    Dlg.Calls.clear();
    Dlg.OpenAnswers.push_back({QString::fromStdString((kStyledFolder / name).string())});
    auto w = Start();
    EXPECT_TRUE(Dlg.Messages().isEmpty()) << Dlg.Messages().join(u'|').toStdString();
    const QStringList lines = w->meSource->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << w->meSource->toPlainText().left(200).toStdString();
    EXPECT_TRUE(lines[0].startsWith("first")) << lines[0].toStdString();
    EXPECT_TRUE(lines[2].endsWith("42.5")) << lines[2].toStdString();
    Close(w);
  }
}

}  // namespace
}  // namespace moravex
