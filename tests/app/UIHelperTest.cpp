/*
 * Tests the UI helpers: combo-box selection by text, message boxes that go through scripted
 * dialogs, opening files and addresses through a replaceable URL opener, finding the downloads
 * folder, reporting storage failures once, and turning filter text into Qt name filters. Each
 * fixture test points HOME and XDG_CONFIG_HOME at a private temporary folder and unsets
 * XDG_DOWNLOAD_DIR. TearDown restores all three variables. Dialog answers are queued in
 * TScriptedDialogs, and TDialogsScope installs them for its lifetime. Every call is recorded so
 * its kind, buttons and text can be checked.
 */
#include "app/UIHelper.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "QtTestApp.h"
#include "TestFolders.h"
#include "ScriptedDialogs.h"
#include "app/StringConstantsUI.h"
#include "app/settings_helper.h"

namespace moravex {
namespace {

namespace fs = std::filesystem;

// Adds the Qt test environment to gtest when the program starts, before any test makes a widget.
const auto* const gQt = testing::AddQtEnvironment();

// Private home and configuration folders, so that neither the user's Downloads folder nor
// their settings are seen.
class UIHelperTest : public ::testing::Test {
 protected:
  // The variables are saved before they are overwritten so that TearDown can put them back.
  // Unsetting XDG_DOWNLOAD_DIR leaves the downloads lookup to the folders under Home.
  void SetUp() override {
    Root = FRootFolder.emplace("moravex-ui").Path();
    Home = Root / "home";
    fs::create_directories(Home / ".config");
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DOWNLOAD_DIR"}) FSaved.Save(name);
    setenv("HOME", Home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Home / ".config").c_str(), 1);
    unsetenv("XDG_DOWNLOAD_DIR");
  }
  void TearDown() override {
    // Clears the failure handler that ShowStorageFailures installs, so it does not outlive the
    // test. The root folder is deleted last, after the environment is restored.
    Storage().SetOnFailure(nullptr);
    FSaved.Restore();
    FRootFolder.reset();
  }

  // Optional, so that TearDown can delete the temporary folder at a chosen point.
  std::optional<testing::TTempFolder> FRootFolder;
  fs::path Root, Home;

 private:
  testing::TSavedEnvironment FSaved;
};

TEST_F(UIHelperTest, SetComboBoxSelectsByTextWithoutRegardToCase) {
  struct Case {
    const char* value;
    int before, expected;
  };
  // Matching ignores case: "y/m/d" selects item 2. "Y/M/D " with its trailing blank matches
  // nothing and moves the selection from 2 to the first item, and "" does the same from 1.
  const Case cases[] = {
      {"D/M/Y", 0, 1},
      {"y/m/d", 0, 2},
      {"Y/M/D ", 2, 0},  // not an item: the first one
      {"", 1, 0},
  };
  QComboBox combo;
  combo.addItems({"M/D/Y", "D/M/Y", "Y/M/D"});
  for (const Case& c : cases) {
    combo.setCurrentIndex(c.before);
    TUIHelper::SetComboBox(&combo, QString::fromUtf8(c.value));
    EXPECT_EQ(combo.currentIndex(), c.expected) << c.value;
  }

  // A combo box without items stays at -1, and no item is added for the text.
  QComboBox empty;
  TUIHelper::SetComboBox(&empty, "USD");
  EXPECT_EQ(empty.currentIndex(), -1);
  EXPECT_EQ(empty.count(), 0);
}

TEST_F(UIHelperTest, MessageBoxesAskThroughTheDialogs) {
  struct Case {
    int flags;
    std::optional<TModalResult> answer;  // none: closed without a choice
    TMessageButtons buttons;
    TModalResult result;
  };
  // Flags 0 give an Ok button. MesBoxYesNo keeps Yes/No buttons even with 0x20 also set. With no
  // answer queued, the dialog counts as closed and yields Cancel.
  const Case cases[] = {
      {0, TModalResult::Ok, TMessageButtons::Ok, TModalResult::Ok},
      {MesBoxYesNo, TModalResult::Yes, TMessageButtons::YesNo, TModalResult::Yes},
      {MesBoxYesNo | 0x20, TModalResult::No, TMessageButtons::YesNo, TModalResult::No},
      {MesBoxYesNo, std::nullopt, TMessageButtons::YesNo, TModalResult::Cancel},
  };
  for (const Case& c : cases) {
    TScriptedDialogs dialogs;
    TDialogsScope scope(dialogs);
    if (c.answer) dialogs.MessageAnswers.push_back(*c.answer);
    EXPECT_EQ(MesBox("File x exists. Overwrite?", c.flags, "caption"), c.result);
    ASSERT_EQ(dialogs.Calls.size(), 1u);
    EXPECT_EQ(dialogs.Calls[0].Kind, TScriptedDialogs::TKind::Message);
    EXPECT_EQ(dialogs.Calls[0].Buttons, c.buttons);
    EXPECT_EQ(dialogs.Calls[0].Text, "File x exists. Overwrite?");
  }

  TScriptedDialogs dialogs;
  TDialogsScope scope(dialogs);
  // Only two answers are queued, so the third call finds none and returns false.
  dialogs.MessageAnswers = {TModalResult::Yes, TModalResult::No};
  EXPECT_TRUE(MesBoxYN("Overwrite?"));
  EXPECT_FALSE(MesBoxYN("Overwrite?"));
  EXPECT_FALSE(MesBoxYN("Overwrite?"));  // closed without choosing
  TUIHelper::ShowMessage(QString::fromUtf16(SCannotSaveToFile));
  EXPECT_EQ(dialogs.Calls.back().Kind, TScriptedDialogs::TKind::ShowMessage);
  EXPECT_EQ(dialogs.Messages().back(), "Cannot save to this file");
}

// File names and addresses reach the desktop as data: a name made to break out of a shell
// command arrives unchanged and runs nothing.
TEST_F(UIHelperTest, FilesAndAddressesAreOpenedWithoutAShell) {
  const fs::path marker = Root / "ran";
  const std::string m = marker.string();
  // Each name carries a shell command that would create the marker if a shell ever saw it. The
  // last line of the test checks that the marker is absent.
  const QString names[] = {
      QString::fromStdString(Root.string() + "/a\"; touch " + m + "; \".qfx"),
      QString::fromStdString(Root.string() + "/$(touch " + m + ").qfx"),
      QString::fromStdString(Root.string() + "/`touch " + m + "` 100%.qfx"),
      QString::fromStdString(Root.string() + "/report #1?.qfx"),
  };
  std::vector<QUrl> opened;
  TUrlOpenerScope scope([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });

  for (const QString& name : names) {
    opened.clear();
    TUIHelper::OpenFile(name);
    BrowseURL(name);
    // Each name reaches the opener twice, once from OpenFile and once from BrowseURL. Both must be
    // local-file URLs whose path is the name unchanged.
    ASSERT_EQ(opened.size(), 2u);
    for (const QUrl& url : opened) {
      EXPECT_TRUE(url.isLocalFile()) << url.toString().toStdString();
      EXPECT_EQ(url.toLocalFile(), name);
    }
  }

  // A relative name is taken from the current folder.
  opened.clear();
  TUIHelper::OpenFile("statement.qfx");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].toLocalFile(), QDir::current().absoluteFilePath("statement.qfx"));

  opened.clear();
  // After full decoding, the query still holds "$(...)" and the backticks literally.
  BrowseURL("https://help.example.com/moravex?q=$(touch " + QString::fromStdString(m) + ")&v=`id`");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].scheme(), "https");
  EXPECT_EQ(opened[0].host(), "help.example.com");
  EXPECT_EQ(opened[0].query(QUrl::FullyDecoded), "q=$(touch " + QString::fromStdString(m) + ")&v=`id`");

  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(UIHelperTest, DownloadsFolderFallsBackToHome) {
  const QString home = QString::fromStdString(Home.string());
  // Home/Downloads does not exist yet, so the result is Home itself.
  EXPECT_EQ(GetDownloadsFolder(), home);  // never made: the home folder

  fs::create_directories(Home / "Downloads");
  EXPECT_EQ(GetDownloadsFolder(), home + "/Downloads");

  // A Downloads folder named in the user's folder settings.
  fs::create_directories(Home / "Telechargements");
  // $HOME expands to the test's home, and the trailing slash is dropped from the result.
  std::ofstream(Home / ".config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Telechargements/\"\n";
  EXPECT_EQ(GetDownloadsFolder(), home + "/Telechargements");
}

TEST_F(UIHelperTest, StorageFailureIsShownOnce) {
  // The configuration folder is a file: nothing can be saved.
  fs::remove_all(Home / ".config");
  // A file at the configuration path makes every save fail. Two writes and a flush must still give
  // exactly one message.
  std::ofstream(Home / ".config") << "x";

  TScriptedDialogs dialogs;
  TDialogsScope scope(dialogs);
  InitStorage(u"Moravex");
  ShowStorageFailures(Storage());
  Storage().WriteString(u"INTUBID", u"3000");
  Storage().WriteString(u"DefaultBankID", u"1");
  Storage().Flush();

  const QStringList shown = dialogs.Messages();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].startsWith(QString::fromUtf16(SCannotSaveSettings))) << shown[0].toStdString();
  EXPECT_TRUE(shown[0].contains("Zentrovar")) << shown[0].toStdString();
  // The value written is still read back even though the save failed.
  EXPECT_EQ(Utf16ToUtf8(Storage().ReadString(u"INTUBID", u"")), "3000");
}

TEST(Dialogs, FilterTextBecomesQtNameFilters) {
  // A description and its patterns are separated by "|", and the patterns by ";". Empty patterns
  // are dropped, and "*.*" becomes "*". Input that is empty or has no patterns gives an empty
  // list.
  EXPECT_EQ(QtNameFilters("(CSV/Excel files)|*.xls;*.xlsx;*.csv;*.txt;*.xlsm;|(All Files) *.*|*.*"),
            QStringList({"(CSV/Excel files) (*.xls *.xlsx *.csv *.txt *.xlsm)", "(All Files) *.* (*)"}));
  EXPECT_EQ(QtNameFilters("(*.QFX)|*.QFX"), QStringList({"(*.QFX) (*.QFX)"}));
  EXPECT_TRUE(QtNameFilters("").isEmpty());
  EXPECT_TRUE(QtNameFilters("description without patterns|").isEmpty());
}

}  // namespace
}  // namespace moravex
