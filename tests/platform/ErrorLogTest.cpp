#include "platform/ErrorLog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "TestFolders.h"
#include "platform/File.h"

namespace moravex {
namespace {

namespace fs = std::filesystem;
using namespace moravex::testing;

class ErrorLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = FRootFolder.emplace("moravex-errorlog").Path();
    for (const char* name : {"HOME", "XDG_STATE_HOME"}) FSaved.Save(name);
  }
  void TearDown() override {
    FSaved.Restore();
    FRootFolder.reset();
  }

  std::optional<TTempFolder> FRootFolder;
  fs::path Root;

 private:
  TSavedEnvironment FSaved;
};

TEST_F(ErrorLogTest, PathFollowsTheStateFolderRules) {
  struct Case {
    const char* name;
    const char* state;  // null: unset
    const char* home;   // null: unset
    const char* expected;
  };
  const Case cases[] = {
      {"state folder set", "/s", "/h", "/s/moravex/moravex.log"},
      {"state folder unset", nullptr, "/h", "/h/.local/state/moravex/moravex.log"},
      {"state folder empty", "", "/h", "/h/.local/state/moravex/moravex.log"},
      {"relative state folder is ignored", "rel", "/h", "/h/.local/state/moravex/moravex.log"},
      {"neither", nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    c.state ? setenv("XDG_STATE_HOME", c.state, 1) : unsetenv("XDG_STATE_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    EXPECT_EQ(ErrorLogPath().string(), c.expected) << c.name;
  }
}

// Each entry is one line with a UTC time in front, on standard error and in the file, and
// the folder is made when missing.
TEST_F(ErrorLogTest, EntryGoesToStandardErrorAndToTheFile) {
  setenv("XDG_STATE_HOME", (Root / "state").c_str(), 1);
  ::testing::internal::CaptureStderr();
  LogError("Cannot open the file: line one\nline two\r\n");
  LogError("second");
  const std::string err = ::testing::internal::GetCapturedStderr();

  const fs::path file = Root / "state" / "moravex" / "moravex.log";
  ASSERT_TRUE(fs::exists(file));
  const std::string text = ReadFileBytes(file);
  // "2024-06-15T12:00:00Z " is 21 characters.
  ASSERT_GT(text.size(), 21u);
  EXPECT_EQ(text[4], '-');
  EXPECT_EQ(text[10], 'T');
  EXPECT_EQ(text[19], 'Z');
  const size_t firstEnd = text.find('\n');
  EXPECT_EQ(text.substr(20, firstEnd - 20), " Cannot open the file: line one line two  ");
  EXPECT_EQ(text.substr(firstEnd + 1 + 20), " second\n");
  EXPECT_NE(err.find("moravex: "), std::string::npos);
  EXPECT_NE(err.find("line one line two"), std::string::npos);
  EXPECT_NE(err.find("second\n"), std::string::npos);
}

// Past the limit the file is renamed to ".1" (an older ".1" goes) and a new one begins, so
// the log stays bounded and the newest entry is always in the file.
TEST_F(ErrorLogTest, FileIsRotatedPastItsLimit) {
  const fs::path file = Root / "logs" / "moravex.log";
  const fs::path older = Root / "logs" / "moravex.log.1";
  const std::string entry(40, 'a');
  ASSERT_TRUE(AppendErrorLogEntry(file, entry, 100));
  ASSERT_TRUE(AppendErrorLogEntry(file, entry, 100));
  EXPECT_EQ(fs::file_size(file), 80u);
  EXPECT_FALSE(fs::exists(older));

  ASSERT_TRUE(AppendErrorLogEntry(file, std::string(40, 'b'), 100));
  EXPECT_EQ(ReadFileBytes(file), std::string(40, 'b'));
  EXPECT_EQ(ReadFileBytes(older), entry + entry);

  ASSERT_TRUE(AppendErrorLogEntry(file, std::string(40, 'c'), 100));
  ASSERT_TRUE(AppendErrorLogEntry(file, std::string(40, 'd'), 100));
  EXPECT_EQ(ReadFileBytes(file), std::string(40, 'd'));
  EXPECT_EQ(ReadFileBytes(older), std::string(40, 'b') + std::string(40, 'c'));

  // One entry larger than the limit is still written, alone.
  ASSERT_TRUE(AppendErrorLogEntry(file, std::string(150, 'e'), 100));
  EXPECT_EQ(fs::file_size(file), 150u);
}

// A log that cannot be written costs the file's copy only: no throw, no hang on a pipe
// nobody reads.
TEST_F(ErrorLogTest, UnwritableLogIsNoFailure) {
  const fs::path notAFolder = Root / "file";
  WriteFile(notAFolder, "x");
  EXPECT_FALSE(AppendErrorLogEntry(notAFolder / "moravex.log", "entry"));
  EXPECT_FALSE(AppendErrorLogEntry(fs::path(), "entry"));
  const fs::path fifo = Root / "fifo.log";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(AppendErrorLogEntry(fifo, "entry"));
  fs::create_directories(Root / "dir.log");
  EXPECT_FALSE(AppendErrorLogEntry(Root / "dir.log", "entry"));

  setenv("XDG_STATE_HOME", notAFolder.c_str(), 1);
  ::testing::internal::CaptureStderr();
  LogError("still told on standard error");
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("still told"), std::string::npos);
}

}  // namespace
}  // namespace moravex
