// What every test of the real main window needs: a Qt application on the offscreen
// platform, and a fixture that gives each test its own home, configuration and resources
// folders, a fixed date, the US locale and scripted dialogs, so that the user's own files
// and the machine's settings are never seen.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ProgramState.h"
#include "QtTestApp.h"
#include "ScriptedDialogs.h"
#include "TestFolders.h"
#include "TestSettings.h"
#include "app/MainWindow.h"
#include "app/Resources.h"
#include "app/settings_helper.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/File.h"
#include "platform/IniFile.h"
#include "statement/CSVDetect.h"
#include "statement/DateHelper.h"
#include "statement/OFXParser.h"
#include "statement/ParsedTransaction.h"

namespace moravex::testing {

namespace fs = std::filesystem;

inline ::testing::Environment* const gQtEnvironment = AddQtEnvironment<TApplication>();

inline void SpinEvents() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class TWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = FRootFolder.emplace("moravex-main").Path();
    Home = Root / "home";
    Config = Root / "config";
    Resources = Root / "resources";
    fs::create_directories(Home / "Downloads");
    fs::create_directories(Resources);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DOWNLOAD_DIR", "XDG_STATE_HOME"})
      FSaved.Save(name);
    setenv("HOME", Home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
    unsetenv("XDG_DOWNLOAD_DIR");
    // The error log goes under the test's own home (see ErrorLogText).
    unsetenv("XDG_STATE_HOME");
    SetFixedClock(TFixedClock{EncodeDate(2024, 6, 15) + 0.5, 0});
    FFormats.emplace(UsSettings());
    ResetProgramState();
    FResources = std::make_unique<TResourcesFolderScope>(Resources);
    FDialogs = std::make_unique<TDialogsScope>(Dlg);
  }

  void TearDown() override {
    FDialogs.reset();
    FResources.reset();
    // What a run leaves in the program-wide state must not reach the next test. The
    // windows are gone by now, and with them the rows that refer to the accounts.
    // The date recogniser reads the clock and the formats, so they go back first.
    FFormats.reset();
    SetFixedClock(std::nullopt);
    ResetProgramState();
    Storage().SetOnFailure(nullptr);
    FSaved.Restore();
    FRootFolder.reset();
  }

  fs::path IniPath() const { return Config / "Zentrovar" / "Moravex.ini"; }

  // What the program wrote to its error log during the test.
  std::string ErrorLogText() const {
    std::error_code ec;
    const fs::path log = Home / ".local" / "state" / "moravex" / "moravex.log";
    return fs::exists(log, ec) ? ReadFileBytes(log) : std::string();
  }

  // A settings file as an earlier run would have left it.
  void StoreSettings(const std::vector<std::pair<u16, u16>>& values) {
    fs::create_directories(IniPath().parent_path());
    TIniFile ini;
    for (const auto& [key, value] : values) ini.WriteString(u"main", key, value);
    ini.SaveToFile(IniPath());
  }

  TIniFile ReadSettings() const {
    TIniFile ini;
    ini.LoadFromFile(IniPath());
    return ini;
  }

  // The program's start: the window is made and shown, then the event loop runs (and the
  // first idle event opens the file dialog, which takes the first scripted answer).
  std::unique_ptr<TfmMain> Start() {
    auto w = std::make_unique<TfmMain>();
    w->show();
    SpinEvents();
    return w;
  }

  static void Close(std::unique_ptr<TfmMain>& w) {
    EXPECT_TRUE(w->close());
    w.reset();
  }

  size_t OpenDialogs() const {
    size_t n = 0;
    for (const auto& c : Dlg.Calls) n += c.Kind == TScriptedDialogs::TKind::Open ? 1 : 0;
    return n;
  }

  static QPoint CentredOnScreen(const QSize& size) {
    QRect r(QPoint(0, 0), size);
    r.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
    return r.topLeft();
  }

  std::optional<TTempFolder> FRootFolder;
  fs::path Root, Home, Config, Resources;
  TScriptedDialogs Dlg;

 private:
  TSavedEnvironment FSaved;
  std::optional<TFormatSettingsScope> FFormats;
  std::unique_ptr<TResourcesFolderScope> FResources;
  std::unique_ptr<TDialogsScope> FDialogs;
};

}  // namespace moravex::testing
