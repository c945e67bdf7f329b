/*
 * Tests the bank-directory lookup window against the fixture directory file: how the list is
 * filled and filtered, how the search box hides entries, and how a bank is taken by double-click,
 * "Select" or Enter into a line edit's text and tooltip. The window runs modally inside
 * `ApplyINTUBIDLookup`, so `TWindowDriver` polls on a timer and plays each scripted action once
 * the window is visible. `FiDirTest` points the resources folder at the fixture folder, scripts
 * the message dialogs and owns an edit inside an owner widget. `TearDown` undoes all of this in a
 * fixed order. The last test covers the US and Canada buttons, which set an id and a currency
 * without any window.
 */
#include "app/FiDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "QtTestApp.h"
#include "TestFolders.h"
#include "ScriptedDialogs.h"
#include "app/Resources.h"

namespace moravex {
namespace {

namespace fs = std::filesystem;

// Held at namespace scope so the call is made during static initialisation, before any test in
// this file runs.
const auto* const gQt = testing::AddQtEnvironment();

// `MORAVEX_FIXTURES` is a string literal, so the folder is joined at compile time;
// `MissingDirectoryFileShowsTheMessageAndKeepsTheEdit` relies on the directory file having the
// name `fidir-qfx.txt`.
const QString kFixtureFolder = QStringLiteral(MORAVEX_FIXTURES "/fidir");
const QString kFixtureFile = kFixtureFolder + QStringLiteral("/fidir-qfx.txt");
// The detail text shown in place of account kinds; the expected rows are built from it so they
// follow the resource string.
const QString kNotAllowed = QString::fromUtf16(SBankNotAllowed);

using TRows = std::vector<std::pair<QString, QString>>;  // title, detail

// Reads title and `DetailRole` text in list order; `visibleOnly` skips items the search box has
// hidden, because searching hides items instead of removing them (the count stays 15).
TRows ShownRows(const QListWidget& list, bool visibleOnly = false) {
  TRows rows;
  for (int i = 0; i < list.count(); ++i) {
    const QListWidgetItem* item = list.item(i);
    if (visibleOnly && item->isHidden()) continue;
    rows.emplace_back(item->text(), item->data(TfmFiDir::DetailRole).toString());
  }
  return rows;
}

QStringList Titles(const TRows& rows) {
  QStringList titles;
  for (const auto& row : rows) titles << row.first;
  return titles;
}

// Returns the first item whose title matches exactly, or `nullptr`; two fixture banks have an
// empty title, so only unique titles pick one bank.
QListWidgetItem* ItemTitled(QListWidget& list, const QString& title) {
  for (int i = 0; i < list.count(); ++i)
    if (list.item(i)->text() == title) return list.item(i);
  return nullptr;
}

// A real double-click on the item, as the mouse gives it: press, release, double-click,
// release.
void DoubleClick(QListWidget& list, QListWidgetItem* item) {
  // Scrolling first puts the item's rectangle inside the viewport; otherwise its centre could lie
  // outside and the events would reach no item.
  list.scrollToItem(item);
  // Viewport coordinates, because the events go to the viewport and not to the list widget.
  const QPointF at = list.visualItemRect(item).center();
  QWidget* viewport = list.viewport();
  const QPointF global = viewport->mapToGlobal(at);
  // `buttons` is the button state after the event: left held for press and double-click, none for
  // release.
  auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  send(QEvent::MouseButtonDblClick, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
}

// Plays the user's part while the window is shown modally: each time the window is seen
// on screen the next action runs. A window shown with no action left is closed with
// "Close" and counted, so that a test can never hang on it.
class TWindowDriver {
 public:
  using TAction = std::function<void(TfmFiDir&)>;
  // The actions are copied into a deque so that `Tick` takes them from the front, in the order
  // given.
  explicit TWindowDriver(std::vector<TAction> actions)
      : FActions(actions.begin(), actions.end()) {
    // The timer fires from the modal window's event loop, so the actions run while the lookup call
    // blocks the test.
    FTimer.setInterval(5);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
    FTimer.start();
  }
  int Unexpected() const { return FUnexpected; }
  size_t Left() const { return FActions.size(); }

 private:
  // Does nothing while no window exists or it is hidden, so a driver can be created before the
  // lookup shows the window.
  void Tick() {
    TfmFiDir* window = TfmFiDir::Instance();
    if (window == nullptr || !window->isVisible()) return;
    if (FActions.empty()) {
      ++FUnexpected;
      // Ends the modal run so a test never hangs; `Unexpected()` lets the test fail on it instead.
      window->reject();
      return;
    }
    // The action is removed before it runs, so a `Tick` reached again while the action spins the
    // event loop takes the next action, not this one again.
    TAction action = std::move(FActions.front());
    FActions.pop_front();
    action(*window);
  }

  std::deque<TAction> FActions;
  QTimer FTimer;
  int FUnexpected = 0;
};

// `ASSERT_NE` inside a lambda returning void leaves only the lambda; the failure is still recorded
// on the test.
TWindowDriver::TAction PickByDoubleClick(const QString& title) {
  return [title](TfmFiDir& w) {
    QListWidgetItem* item = ItemTitled(*w.ListView1, title);
    ASSERT_NE(item, nullptr) << title.toStdString();
    DoubleClick(*w.ListView1, item);
    EXPECT_FALSE(w.isVisible()) << "a double-click on a bank closes the window";
  };
}

class FiDirTest : public ::testing::Test {
 protected:
  // The edit starts with "old" text and tooltip so that the cases can check whether a lookup
  // changed them.
  void SetUp() override {
    Resources.emplace(kFixtureFolder.toStdU16String());
    Edit.setText(QStringLiteral("old"));
    Edit.setToolTip(QStringLiteral("old tip"));
  }
  // `Owner` goes first, taking the edit and any lookup window parented to it, while the resources
  // scope is still active; the filling interval is restored because
  // `LookupPressedAgainWhileTheListFillsIsIgnored` changes it.
  void TearDown() override {
    Owner.reset();
    Resources.reset();
    TfmFiDir::SetFillingEventsInterval(500);
    FTemp.reset();
  }

  // A fresh empty folder, removed after the test.
  QString TempFolder() {
    // Emplacing replaces any earlier temporary folder; `Temp` keeps its path for building file
    // paths.
    Temp = FTemp.emplace("moravex-fidir").Path();
    return QString::fromStdString(Temp.string());
  }

  // Points the program's resources folder elsewhere for the test.
  void UseResourcesFolder(const QString& folder) {
    // Ends the current scope before the new one starts, so the two scopes never overlap.
    Resources.reset();
    Resources.emplace(folder.toStdU16String());
  }

  std::optional<TResourcesFolderScope> Resources;
  TScriptedDialogs Dialogs;
  // Declared after `Dialogs`, so it is built after it and destroyed before it.
  TDialogsScope DialogsScope{Dialogs};
  // The edit sits in a window of its own, as in the program; that window owns the lookup's.
  std::unique_ptr<QWidget> Owner = std::make_unique<QWidget>();
  // Owned by `Owner` through Qt parenthood; the reference stays valid until `TearDown` resets
  // `Owner`.
  QLineEdit& Edit = *new QLineEdit(Owner.get());
  std::optional<testing::TTempFolder> FTemp;
  fs::path Temp;
};

TEST_F(FiDirTest, ListsEveryBankThatIsActiveOrHasNoStatusWithItsAccountKinds) {
  TfmFiDir window;
  window.PopulateList(kFixtureFile, QString(), false);
  // Fixture order is kept. The title is empty where a line gives no name, and a line without tabs
  // puts its whole text into the id part (4113).
  const TRows expected = {
      {"Northwind Savings Bank", "4101 - CHECKING,SAVINGS,CREDITLINE"},
      {"Bluebird Credit Union", "4102 - CHECKING,SAVINGS,CREDITLINE,CREDITCARD"},
      {"Harbor Invest Group", "4104 - INVESTMENT"},
      {"Quarry Direct Bank", "4105 - " + kNotAllowed},
      {"Solstice Card Services", "4106 - " + kNotAllowed},
      {"Uplands Card Co", "4109 - CREDITCARD"},
      {"Vale Community Bank", "4110 - " + kNotAllowed},
      {"Kestrel Bank", "4111 - " + kNotAllowed},
      {"Willow \"Home\" Bank", "4112 - CHECKING,SAVINGS,CREDITLINE,INVESTMENT"},
      {"", "4113 Zephyr Bank without tabs - " + kNotAllowed},
      {"Banque F\u00e9d\u00e9rale de Montr\u00e9al",
       "4114 - CHECKING,SAVINGS,CREDITLINE,CREDITCARD"},
      {"Caisse \u0152uvre d\u2019\u00c9pargne", "4115 - CREDITCARD"},
      {"Shortrow Savings", "4116 - " + kNotAllowed},
      {"", "4117 - " + kNotAllowed},
      {"Anchor-Point Bank", "70-12 - CHECKING,SAVINGS,CREDITLINE"},
  };
  EXPECT_EQ(ShownRows(*window.ListView1), expected);
}

TEST_F(FiDirTest, PopulateListFilterMatchesIdOrNameWithoutRegardToCase) {
  struct Case {
    const char* filter;
    QStringList titles;
  };
  // Matching ignores case, including accented and ligature letters, and takes a part of an id
  // ("70-1"); "zephyr" matches only because that line's whole text counts as its id.
  const Case cases[] = {
      {"f\u00e9d\u00e9rale", {"Banque F\u00e9d\u00e9rale de Montr\u00e9al"}},
      {"\u0153uvre", {"Caisse \u0152uvre d\u2019\u00c9pargne"}},
      {"4104", {"Harbor Invest Group"}},
      {"70-1", {"Anchor-Point Bank"}},
      {"savings", {"Northwind Savings Bank", "Shortrow Savings"}},
      {"zephyr", {""}},  // the whole line without tabs is the id
      {"no such bank", {}},
  };
  // One window for all, as the program keeps it: each new filter must refill the list.
  TfmFiDir window;
  // Each filter refills the same window; the count of 15 with an empty filter afterwards shows
  // that earlier filters leave nothing behind.
  for (const Case& c : cases) {
    window.PopulateList(kFixtureFile, QString::fromUtf8(c.filter), false);
    EXPECT_EQ(Titles(ShownRows(*window.ListView1)), c.titles) << c.filter;
  }
  window.PopulateList(kFixtureFile, QString(), false);
  EXPECT_EQ(window.ListView1->count(), 15);
}

TEST_F(FiDirTest, DoubleClickOnABankPutsItsIdIntoTheEditAndItsAccountKindsIntoTheTooltip) {
  struct Case {
    const char* title;
    const char* id;
    QString supports;
  };
  const Case cases[] = {
      {"Banque F\u00e9d\u00e9rale de Montr\u00e9al", "4114",
       "CHECKING,SAVINGS,CREDITLINE,CREDITCARD"},
      // The id is the bank's own, hyphen and all, without blanks around it.
      {"Anchor-Point Bank", "70-12", "CHECKING,SAVINGS,CREDITLINE"},
      {"Quarry Direct Bank", "4105", kNotAllowed},
  };
  // Successive lookups reuse the one window.
  for (const Case& c : cases) {
    TWindowDriver driver({PickByDoubleClick(QString::fromUtf8(c.title))});
    // Blocks until the window closes; the driver's action does the picking meanwhile.
    ApplyINTUBIDLookup(&Edit);
    // No action left shows that the window was actually shown and the double-click ran.
    EXPECT_EQ(driver.Left(), 0u) << c.title;
    EXPECT_EQ(driver.Unexpected(), 0) << c.title;
    EXPECT_EQ(Edit.text(), QString::fromUtf8(c.id)) << c.title;
    EXPECT_EQ(Edit.toolTip(), c.supports) << c.title;
  }
  // A successful pick shows no message dialog.
  EXPECT_TRUE(Dialogs.Calls.empty());
}

TEST_F(FiDirTest, SearchBoxShowsOnlyTheBanksWhoseNameHoldsItsText) {
  TWindowDriver driver({
      [](TfmFiDir& w) {
        // Upper case with "É" still finds the lower-case "é" in the name.
        w.SearchBox1->setText(QStringLiteral("MONTR\u00c9"));
        EXPECT_EQ(Titles(ShownRows(*w.ListView1, true)),
                  QStringList{"Banque F\u00e9d\u00e9rale de Montr\u00e9al"});
        // The search looks at names only; the list itself keeps every bank.
        w.SearchBox1->setText(QStringLiteral("4101"));
        EXPECT_TRUE(ShownRows(*w.ListView1, true).empty());
        EXPECT_EQ(w.ListView1->count(), 15);
        // "Banque" holds no "bank", so of the two banks with "Banq…"/"Bank…" only the English
        // names match; six are left, in list order.
        w.SearchBox1->setText(QStringLiteral("bank"));
        EXPECT_EQ(Titles(ShownRows(*w.ListView1, true)),
                  (QStringList{"Northwind Savings Bank", "Quarry Direct Bank",
                               "Vale Community Bank", "Kestrel Bank", "Willow \"Home\" Bank",
                               "Anchor-Point Bank"}));
      },
      PickByDoubleClick(QStringLiteral("Kestrel Bank")),
  });
  ApplyINTUBIDLookup(&Edit);
  EXPECT_EQ(driver.Unexpected(), 0);
  EXPECT_EQ(Edit.text(), QStringLiteral("4111"));
}

TEST_F(FiDirTest, ClosingOrSelectingNothingLeavesTheEditAlone) {
  struct Case {
    const char* name;
    TWindowDriver::TAction action;
  };
  const Case cases[] = {
      {"Close", [](TfmFiDir& w) { w.ButtonClose->click(); }},
      {"window closed", [](TfmFiDir& w) { w.close(); }},
      {"Select with nothing selected",
       [](TfmFiDir& w) {
         // With nothing selected, "Select" keeps the window open; "Close" then ends the modal run,
         // as no action is left for the driver.
         w.ListView1->clearSelection();
         w.ButtonSelect->click();
         EXPECT_TRUE(w.isVisible());
         w.ButtonClose->click();
       }},
      {"Select with the selected bank hidden by the search",
       [](TfmFiDir& w) {
         ItemTitled(*w.ListView1, QStringLiteral("Northwind Savings Bank"))->setSelected(true);
         w.SearchBox1->setText(QStringLiteral("card"));
         w.ButtonSelect->click();
         // Two banks are left and neither is selected: there is nothing to take yet.
         EXPECT_TRUE(w.isVisible());
         w.ButtonClose->click();
       }},
  };
  for (const Case& c : cases) {
    // A window of its own for each case, so no search is left over from the last.
    QWidget owner;
    // Owned by `owner`, so the edit and any lookup window parented to it go when `owner` leaves
    // scope at the end of the case.
    auto* edit = new QLineEdit(&owner);
    edit->setText(QStringLiteral("old"));
    edit->setToolTip(QStringLiteral("old tip"));
    TWindowDriver driver({c.action});
    ApplyINTUBIDLookup(edit);
    EXPECT_EQ(driver.Left(), 0u) << c.name;
    EXPECT_EQ(edit->text(), QStringLiteral("old")) << c.name;
    EXPECT_EQ(edit->toolTip(), QStringLiteral("old tip")) << c.name;
  }
  EXPECT_TRUE(Dialogs.Calls.empty());
}

TEST_F(FiDirTest, SelectButtonTakesTheSelectedBank) {
  TWindowDriver driver({[](TfmFiDir& w) {
    ItemTitled(*w.ListView1, QStringLiteral("Uplands Card Co"))->setSelected(true);
    w.ButtonSelect->click();
  }});
  TINTUBID result;
  // Called directly with an owner and no edit; the chosen id and account kinds come back in
  // `result`.
  TfmFiDir::LookupINTUBID(Owner.get(), result);
  EXPECT_EQ(result.id, QStringLiteral("4109"));
  EXPECT_EQ(result.supports, QStringLiteral("CREDITCARD"));
}

TEST_F(FiDirTest, MissingDirectoryFileShowsTheMessageAndKeepsTheEdit) {
  // The resources folder is an empty temporary one, so the directory file cannot be found there.
  UseResourcesFolder(TempFolder());
  // A folder of that name is not the file either.
  fs::create_directory(Temp / "fidir-qfx.txt");
  // With no actions, a window that appeared would be rejected and counted, so `Unexpected() == 0`
  // shows that none was shown.
  TWindowDriver driver({});
  ApplyINTUBIDLookup(&Edit);
  EXPECT_EQ(Dialogs.Messages(),
            QStringList{"Cannot find Bank ID directory. Quicken must be installed to do this "
                        "lookup."});
  EXPECT_EQ(Edit.text(), QStringLiteral("old"));
  EXPECT_EQ(Edit.toolTip(), QStringLiteral("old tip"));
  // The missing file stops the lookup before any window is created.
  EXPECT_EQ(TfmFiDir::Instance(), nullptr);
  EXPECT_EQ(driver.Unexpected(), 0);
}

TEST_F(FiDirTest, AnotherDirectoryFileIsReadAfresh) {
  {
    TWindowDriver driver({[](TfmFiDir& w) {
      EXPECT_EQ(w.ListView1->count(), 15);
      w.reject();
    }});
    ApplyINTUBIDLookup(&Edit);
  }
  const QString folder = TempFolder();
  // Two header lines and one tab-separated bank line; seeing only this bank shows that the new
  // file is read rather than the earlier list kept.
  testing::WriteFile(Temp / "fidir-qfx.txt",
                     "head\r\nhead\r\n"
                     "5001\t1\tA\tLinden M\xfchle Bank\tx\tDE\t-\tACTIVE\t\t\t&WEB-CONNECT CREDIT\r\n");
  UseResourcesFolder(folder);
  TWindowDriver driver({[](TfmFiDir& w) {
    EXPECT_EQ(ShownRows(*w.ListView1),
              (TRows{{"Linden M\u00fchle Bank", "5001 - CREDITCARD"}}));
    PickByDoubleClick(QStringLiteral("Linden M\u00fchle Bank"))(w);
  }});
  ApplyINTUBIDLookup(&Edit);
  EXPECT_EQ(driver.Unexpected(), 0);
  EXPECT_EQ(Edit.text(), QStringLiteral("5001"));
}

TEST_F(FiDirTest, LookupPressedAgainWhileTheListFillsIsIgnored) {
  // The list lets the event loop run while it fills; "Lookup" pressed meanwhile must not
  // start a second lookup that refills the list under the first.
  TfmFiDir::SetFillingEventsInterval(-1);
  QLineEdit other;
  other.setText(QStringLiteral("other"));
  bool pressedAgain = false;
  // A zero-delay shot fires from the event loop the first lookup runs, which stands in for
  // "Lookup" being pressed again.
  QTimer::singleShot(0, [&] {
    ApplyINTUBIDLookup(&other);
    pressedAgain = true;
  });
  TWindowDriver driver({[](TfmFiDir& w) {
    EXPECT_EQ(w.ListView1->count(), 15);
    PickByDoubleClick(QStringLiteral("Harbor Invest Group"))(w);
  }});
  ApplyINTUBIDLookup(&Edit);
  // The second call returned and left its edit alone, while the first lookup still got its pick.
  EXPECT_TRUE(pressedAgain);
  EXPECT_EQ(driver.Unexpected(), 0);
  EXPECT_EQ(other.text(), QStringLiteral("other"));
  EXPECT_EQ(Edit.text(), QStringLiteral("4104"));
}

// Enter in the search box presses "Select", as a user typing a bank's name expects.
void PressEnter(QWidget* widget) {
  // Both press and release go to the search box.
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
  }
}

TEST_F(FiDirTest, EnterTakesTheSelectedBankOrTheOnlyOneTheSearchLeaves) {
  struct Case {
    const char* name;
    TWindowDriver::TAction action;
    // The `id` field's null value stands for an unchanged edit, as the inline comment on that line
    // says; the check below then compares the edit with "old".
    const char* id;  // null: the edit stays as it was
  };
  const Case cases[] = {
      {"the only match",
       [](TfmFiDir& w) {
         w.SearchBox1->setText(QStringLiteral("kestrel"));
         PressEnter(w.SearchBox1);
       },
       "4111"},
      {"the selected one of two",
       [](TfmFiDir& w) {
         // The selection is made before the search; "card" leaves Uplands Card Co and Solstice
         // Card Services visible, and the selected one is taken.
         ItemTitled(*w.ListView1, QStringLiteral("Uplands Card Co"))->setSelected(true);
         w.SearchBox1->setText(QStringLiteral("card"));
         PressEnter(w.SearchBox1);
       },
       "4109"},
      {"two matches, none selected",
       [](TfmFiDir& w) {
         w.SearchBox1->setText(QStringLiteral("card"));
         PressEnter(w.SearchBox1);
         EXPECT_TRUE(w.isVisible()) << "Enter with no single bank to take keeps the list";
         w.ButtonClose->click();
       },
       nullptr},
  };
  for (const Case& c : cases) {
    QWidget owner;
    auto* edit = new QLineEdit(&owner);
    edit->setText(QStringLiteral("old"));
    TWindowDriver driver({c.action});
    ApplyINTUBIDLookup(edit);
    EXPECT_EQ(driver.Unexpected(), 0) << c.name;
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.id != nullptr ? c.id : "old")) << c.name;
  }
}

TEST_F(FiDirTest, TheWindowBelongsToTheEditsWindowKeepsItsSearchAndGoesWithIt) {
  {
    // Sets a search and closes without a pick, so the next lookup can show whether the search was
    // kept.
    TWindowDriver first({[](TfmFiDir& w) {
      w.SearchBox1->setText(QStringLiteral("harbor"));
      w.reject();
    }});
    ApplyINTUBIDLookup(&Edit);
  }
  // `QPointer` becomes null when the window is destroyed, which the check after `Owner.reset()`
  // relies on.
  QPointer<TfmFiDir> window = TfmFiDir::Instance();
  ASSERT_FALSE(window.isNull());
  // The window's parent is the edit's window, not the edit.
  EXPECT_EQ(window->parent(), Owner.get());
  // The next lookup from the same window shows the same list and search.
  TWindowDriver second({[&](TfmFiDir& w) {
    EXPECT_EQ(&w, window.data());
    EXPECT_EQ(Titles(ShownRows(*w.ListView1, true)), QStringList{"Harbor Invest Group"});
    // The kept search leaves only Harbor Invest Group, so Enter takes it and the edit gets 4104.
    PressEnter(w.SearchBox1);
  }});
  ApplyINTUBIDLookup(&Edit);
  EXPECT_EQ(second.Unexpected(), 0);
  EXPECT_EQ(Edit.text(), QStringLiteral("4104"));
  // Destroying the owner destroys the lookup window and clears the instance.
  Owner.reset();
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(TfmFiDir::Instance(), nullptr);
}

TEST(FiDirButtons, UsAndCanadaSetTheIdAndTheFirstExactCurrency) {
  QLineEdit edit;
  QComboBox currency;
  // Index 0 holds "usd" in lower case, so the US button's pick of index 2 shows that the match is
  // exact and the first one wins over index 4.
  currency.addItems({"usd", "EUR", "USD", "CAD", "USD"});
  currency.setCurrentIndex(1);
  ApplyINTUBIDUS(&edit, &currency);
  EXPECT_EQ(edit.text(), QStringLiteral("3000"));
  EXPECT_EQ(currency.currentIndex(), 2);
  ApplyINTUBIDCanada(&edit, &currency);
  // Canada sets id "2" and the first "CAD" item.
  EXPECT_EQ(edit.text(), QStringLiteral("2"));
  EXPECT_EQ(currency.currentText(), QStringLiteral("CAD"));

  // A currency list without the item keeps its choice.
  QComboBox noCad;
  noCad.addItems({"EUR", "GBP"});
  noCad.setCurrentIndex(1);
  // With no "CAD" item, the current index stays at 1.
  ApplyINTUBIDCanada(&edit, &noCad);
  EXPECT_EQ(noCad.currentIndex(), 1);
}

}  // namespace
}  // namespace moravex
