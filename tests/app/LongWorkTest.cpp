// Long work lets the window repaint: reading a workbook and its sheet's lines, the scan, the
// payee and memo fill and the re-scans let the event loop run, at most once a second of the
// window's tick count, while every command that would change the rows under the work is
// refused, input still queued when the work ends included. The progress text stays the
// first scan's own: the workbook road shows none.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WindowTestFixture.h"
#include "app/MainWindow.h"
#include "platform/File.h"

namespace moravex {
namespace {

using namespace moravex::testing;

const fs::path kBook = fs::path(MORAVEX_FIXTURES) / "sheettext" / "many_rows.xlsx";
const fs::path kBinaryBook = fs::path(MORAVEX_FIXTURES) / "sheettext" / "many_rows.xls";
const fs::path kOther = fs::path(MORAVEX_FIXTURES) / "statements" / "credit_only_cr.csv";
constexpr int kBookRows = 300;

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// A click on Control as the window system queues it: taken the next time events run.
void QueueClick(QWidget* Control) {
  const QPointF at(Control->width() / 2.0, Control->height() / 2.0);
  const QPointF global = Control->mapToGlobal(at);
  QCoreApplication::postEvent(Control, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(Control, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

int Rows(TfmMain& w) { return w.grTransactions->model()->rowCount(); }

class LongWorkTest : public TWindowTest {
 protected:
  void Browse(TfmMain& w, const fs::path& file) {
    Dlg.OpenAnswers.push_back({Q(file)});
    w.btBrowseClick();
  }

  // Runs Work with a timer that fires whenever the event loop runs; each firing while the
  // window is busy calls During. Returns the firings while busy.
  static int WhileBusy(TfmMain& w, const std::function<void()>& Work, const std::function<void()>& During) {
    int ran = 0;
    QTimer driver;
    driver.setInterval(0);
    QObject::connect(&driver, &QTimer::timeout, [&] {
      if (!w.Busy()) return;
      ++ran;
      During();
    });
    driver.start();
    Work();
    driver.stop();
    return ran;
  }

  // What a user may try while the window works; none of it may run.
  std::vector<std::function<void()>> Attempts(TfmMain& w) {
    return {
        [&] { w.btBrowseClick(); },
        [&] { w.MenuItem5->trigger(); },
        [&] { w.btSaveClick(); },
        [&] { w.ReloadFile(); },
        [&] { w.ReloadCSVFile(); },
        [&] { w.btChangeAmountSignClick(); },
        [&] { w.AdjustYear(2020); },
        [&] { w.DuplicateMemoPayeeChange(); },
        [&] { w.ClearListView(); },
        [&] { w.ShowCSVFile(Q(kOther)); },
        [&] { w.ShowExcelFile(Q(kOther)); },
        [&] { w.SaveOFXFile(Q(Root / "during.qfx")); },
    };
  }
};

// Reading the workbook and its lines, preparing them and detecting their layout, and the
// scan with the payee fill, each let the event loop run; the commands are off meanwhile and
// refused when called, a click still queued at the end included; no progress text shows, and
// the workbook's rows are what the grid holds at the end.
TEST_F(LongWorkTest, WorkbookRoadLetsTheWindowRepaint) {
  for (const fs::path& book : {kBook, kBinaryBook}) {
    SCOPED_TRACE(book.filename().string());
    ResetProgramState();
    Dlg.Calls.clear();
    auto w = Start();
    uint32_t tick = 0;
    w->TickCount = [&tick] { return tick += 1001; };
    const auto attempts = Attempts(*w);
    bool reading = false, preparing = false, scanning = false, labelled = false;
    const int ran = WhileBusy(*w, [&] { Browse(*w, book); }, [&] {
      // The file's name shows once its text is read (the workbook opened and its sheet
      // written as lines); then its lines are prepared and its layout detected before the
      // first row is made; the converter is busy in the scan and the payee fill.
      if (w->Converter.Busy())
        scanning = true;
      else if (w->edFileName->text() != Q(book))
        reading = true;
      else if (w->transactions.empty())
        preparing = true;
      labelled |= !w->laProgress->text().isEmpty();
      EXPECT_FALSE(w->btBrowse->isEnabled());
      EXPECT_FALSE(w->btSave->isEnabled());
      EXPECT_FALSE(w->MenuItem5->isEnabled());
      for (const auto& attempt : attempts) attempt();
      // A click in the scan or the payee fill is taken the next time events run; the one of
      // the last firing there is still queued when the work ends, and must find the window
      // as busy as it was.
      if (w->Converter.Busy()) QueueClick(w->btBrowse);
    });
    SpinEvents();
    EXPECT_GT(ran, 0);
    EXPECT_TRUE(reading);
    EXPECT_TRUE(preparing);
    EXPECT_TRUE(scanning);
    EXPECT_FALSE(labelled) << "the workbook road shows no progress";
    EXPECT_TRUE(Dlg.Messages().isEmpty()) << Dlg.Messages().join(u'|').toStdString();
    EXPECT_EQ(OpenDialogs(), 2u) << "only the start's dialog and this load's";
    EXPECT_FALSE(fs::exists(Root / "during.qfx"));
    EXPECT_FALSE(w->Busy());
    EXPECT_EQ(Rows(*w), kBookRows);
    EXPECT_EQ(w->edFileName->text(), Q(book));
    EXPECT_TRUE(w->btBrowse->isEnabled());
    EXPECT_TRUE(w->MenuItem5->isEnabled());
    // Once the work is over, the same click is the user's command again.
    QueueClick(w->btBrowse);
    SpinEvents();
    EXPECT_EQ(OpenDialogs(), 3u);
    Close(w);
  }
}

// However often the work pulses, the event loop runs at most once per 1000 ms of ticks.
TEST_F(LongWorkTest, EventsRunAtMostOnceASecond) {
  auto w = Start();
  uint32_t tick = 0;
  int asked = 0;
  w->TickCount = [&] {
    ++asked;
    return tick += 250;
  };
  const int ran = WhileBusy(*w, [&] { Browse(*w, kBook); }, [] {});
  EXPECT_EQ(Rows(*w), kBookRows);
  ASSERT_GE(asked, 8);
  EXPECT_GE(ran, 1);
  EXPECT_LE(ran, asked / 4);
}

// The payee and memo fill and the re-scans let the event loop run as well, refusing what
// would change the rows; afterwards every command is back.
TEST_F(LongWorkTest, PayeeFillAndRescansLetTheWindowRepaint) {
  auto w = Start();
  Browse(*w, kBook);
  ASSERT_EQ(Rows(*w), kBookRows);
  uint32_t tick = 0;
  w->TickCount = [&tick] { return tick += 1001; };
  const auto attempts = Attempts(*w);
  const std::vector<std::pair<const char*, std::function<void()>>> works = {
      {"memo from name", [&] { w->DuplicateMemoPayee->click(); }},
      {"date order", [&] { w->InputDateFormat->setCurrentIndex(1); }},
      {"process as is", [&] { w->ckProcessAsIs->click(); }},
  };
  for (const auto& [name, work] : works) {
    SCOPED_TRACE(name);
    bool cleaning = false;
    const int ran = WhileBusy(*w, work, [&] {
      cleaning |= w->Converter.Busy();
      for (const auto& attempt : attempts) attempt();
      EXPECT_EQ(w->edFileName->text(), Q(kBook));
    });
    EXPECT_GT(ran, 0);
    EXPECT_TRUE(cleaning);
    EXPECT_EQ(Rows(*w), kBookRows);
    EXPECT_TRUE(w->btBrowse->isEnabled());
    EXPECT_TRUE(w->DuplicateMemoPayee->isEnabled());
  }
  EXPECT_TRUE(Dlg.Messages().isEmpty()) << Dlg.Messages().join(u'|').toStdString();
  EXPECT_TRUE(w->laProgress->text().isEmpty());
}

}  // namespace
}  // namespace moravex
