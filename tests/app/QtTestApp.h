// The Qt application object a widget test program needs: made once, before the first
// widget, on the offscreen platform so that no display is needed, and gone after the last
// test. A test program registers it with one line at namespace scope:
//   const auto* const gQt = moravex::testing::AddQtEnvironment();
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>

#include <memory>
#include <ostream>

// Readable failures for Qt's texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace moravex::testing {

template <class TApp>
class TQtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    FApp = std::make_unique<TApp>(FArgc, FArgv);
  }
  void TearDown() override { FApp.reset(); }

 private:
  // Qt keeps referring to argc and argv for the application's whole life.
  int FArgc = 1;
  char FName[8] = "test";
  char* FArgv[2] = {FName, nullptr};
  std::unique_ptr<TApp> FApp;
};

template <class TApp = QApplication>
::testing::Environment* AddQtEnvironment() {
  return ::testing::AddGlobalTestEnvironment(new TQtEnvironment<TApp>);
}

}  // namespace moravex::testing
