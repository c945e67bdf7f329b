#include "app/settings_helper.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestFolders.h"
#include "TestText.h"
#include "platform/DateTime.h"
#include "platform/Encoding.h"
#include "platform/File.h"
#include "platform/NumberText.h"

namespace moravex {
namespace {

namespace fs = std::filesystem;

using testing::U8;

using testing::WriteFile;

// A private configuration and home folder for each test; the real ones are never touched.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FRoot = FRootFolder.emplace("moravex-settings").Path();
    Config = FRoot / "config";
    Home = FRoot / "home";
    fs::create_directories(Home);
    FSaved.Save("XDG_CONFIG_HOME");
    FSaved.Save("HOME");
    setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
    setenv("HOME", Home.c_str(), 1);
  }
  void TearDown() override {
    Storage().SetOnFailure(nullptr);
    FSaved.Restore();
    // A test may have taken the write permission away; the folder must still go.
    std::error_code ec;
    fs::permissions(FRoot, fs::perms::owner_all, fs::perm_options::add, ec);
    FRootFolder.reset();
  }
  // What another run of the program would read from the file now.
  static u16 OnDisk(const fs::path& file, u16v key) {
    TIniFile ini;
    ini.LoadFromFile(file);
    return ini.ReadString(u"main", key, u"<absent>");
  }

  fs::path Config, Home;

 private:
  std::optional<testing::TTempFolder> FRootFolder;
  fs::path FRoot;
  testing::TSavedEnvironment FSaved;
};

TEST_F(SettingsStoreTest, WhereTheFilesGo) {
  struct Case {
    const char* name;
    bool productDirect, makerDirect, danglingProductLink;
    bool productInFolder, makerInFolder;
  };
  const Case cases[] = {
      {"fresh account", false, false, false, true, true},
      {"product file placed by hand", true, false, false, false, true},
      {"both files placed by hand", true, true, false, false, false},
      {"link to a missing file counts as absent", false, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Config);
    fs::create_directories(Config);
    if (c.productDirect) WriteFile(Config / "Moravex.ini", "[main]\nINTUBID=1234\n");
    if (c.makerDirect) WriteFile(Config / "zentrovar.ini", "");
    if (c.danglingProductLink) fs::create_symlink(Config / "gone.ini", Config / "Moravex.ini");

    InitStorage(u"Moravex");

    const fs::path product = (c.productInFolder ? Config / "Zentrovar" : Config) / "Moravex.ini";
    const fs::path maker = (c.makerInFolder ? Config / "Zentrovar" : Config) / "zentrovar.ini";
    EXPECT_EQ(Storage().FileName(), product);
    EXPECT_EQ(ZentrovarStorage().FileName(), maker);
    EXPECT_EQ(Storage().StorageFolder(), product.parent_path() / "");
    EXPECT_EQ(fs::exists(Config / "Zentrovar"), c.productInFolder || c.makerInFolder);
    EXPECT_TRUE(fs::is_regular_file(product));  // made at once, before any setting is written
    EXPECT_TRUE(fs::is_regular_file(maker));
    EXPECT_FALSE(Storage().Failed());
    if (c.productDirect) {
      EXPECT_EQ(U8(Storage().ReadString(u"intubid", u"")), "1234");
    }
  }
}

TEST_F(SettingsStoreTest, ConfigurationFolderFallsBackToHome) {
  EXPECT_EQ(UserConfigFolder(), Config / "");
  setenv("XDG_CONFIG_HOME", "relative/path", 1);  // invalid by the XDG rules
  EXPECT_EQ(UserConfigFolder(), Home / ".config" / "");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(UserConfigFolder(), Home / ".config" / "");
}

TEST_F(SettingsStoreTest, EveryWriteReachesTheDiskAtOnce) {
  InitStorage(u"Moravex");
  TStorage& st = Storage();
  const fs::path file = st.FileName();

  st.WriteString(u"DefaultBankID", u"  bank \"7\"\nINTUBID=evil");
  EXPECT_EQ(U8(OnDisk(file, u"defaultbankid")), "  bank \"7\"\nINTUBID=evil");
  EXPECT_EQ(U8(OnDisk(file, u"INTUBID")), "<absent>");
  st.WriteInteger(u"formwidth", -812);
  EXPECT_EQ(U8(OnDisk(file, u"formwidth")), "-812");
  st.WriteBoolean(u"OpenAfterSave", false);
  EXPECT_EQ(U8(OnDisk(file, u"OpenAfterSave")), "0");
  st.WriteFloat(u"ratio", 1234.5);
  EXPECT_EQ(U8(OnDisk(file, u"ratio")), "1234.5");
  st.WriteDate(u"lastrun", EncodeDate(2024, 2, 29) + 0.75);
  EXPECT_EQ(U8(OnDisk(file, u"lastrun")), "2024-02-29");
  st.DeleteValue(u"ratio");
  EXPECT_EQ(U8(OnDisk(file, u"ratio")), "<absent>");

  // A new run reads it all back.
  TStorage next;
  next.AssignFile(file);
  EXPECT_EQ(U8(next.ReadString(u"DEFAULTBANKID", u"")), "  bank \"7\"\nINTUBID=evil");
  EXPECT_EQ(next.ReadInteger(u"formwidth", 0), -812);
  EXPECT_FALSE(next.ReadBoolean(u"OpenAfterSave", true));
  EXPECT_EQ(next.ReadDate(u"lastrun", 0), EncodeDate(2024, 2, 29));
  EXPECT_FALSE(next.ValueStored(u"ratio"));
  EXPECT_EQ(next.ReadFloat(u"ratio", -1), -1);

  EXPECT_THROW(st.WriteDate(u"d", EncodeDate(9999, 12, 31) + 1), std::invalid_argument);
  EXPECT_THROW(st.WriteFloat(u"f", std::numeric_limits<double>::infinity()), std::invalid_argument);
}

TEST_F(SettingsStoreTest, ValuesThatDoNotParseGiveTheDefault) {
  fs::create_directories(Config);
  WriteFile(Config / "Moravex.ini",
            "[main]\nb2=2\nbneg=-1\nb0=0\nbtext=yes\nhex=$10\nbig=99999999999\n"
            "f1=2.5\nf3=abc\nd1=2023-1-5\nd2=2023-02-30\nd3=05/01/2023\n");
  InitStorage(u"Moravex");
  TStorage& st = Storage();

  struct BoolCase { const char16_t* key; bool def, expected; };
  for (const BoolCase& c : {BoolCase{u"b2", false, true}, BoolCase{u"bneg", false, true},
                            BoolCase{u"b0", true, false}, BoolCase{u"btext", true, true},
                            BoolCase{u"btext", false, false}, BoolCase{u"absent", true, true}})
    EXPECT_EQ(st.ReadBoolean(c.key, c.def), c.expected) << U8(c.key) << " def " << c.def;

  EXPECT_EQ(st.ReadInteger(u"hex", 0), 16);
  EXPECT_EQ(st.ReadInteger(u"big", 7), 7);
  EXPECT_EQ(st.ReadFloat(u"f1", 0), 2.5);
  EXPECT_EQ(st.ReadFloat(u"f3", -1), -1);
  EXPECT_EQ(st.ReadDate(u"d1", 0), EncodeDate(2023, 1, 5));
  EXPECT_EQ(st.ReadDate(u"d2", -1), -1);
  EXPECT_EQ(st.ReadDate(u"d3", -1), -1);
}

TEST_F(SettingsStoreTest, StringLists) {
  InitStorage(u"Moravex");
  TStorage& st = Storage();
  const fs::path file = st.FileName();

  st.WriteStringList(u"recent", TStringList({u"a.csv", u"", u"c d.txt"}));
  TStorage next;
  next.AssignFile(file);
  TStringList read({u"stale"});
  next.ReadStringList(u"RECENT", read);
  EXPECT_EQ(read.Items(), (std::vector<u16>{u"a.csv", u"c d.txt"}));  // empty item skipped
  EXPECT_EQ(U8(next.ReadString(u"recent", u"")), "3");

  st.WriteStringList(u"recent", TStringList());
  next.Reload();
  EXPECT_FALSE(next.ValueStored(u"recent"));
  next.ReadStringList(u"recent", read);
  EXPECT_TRUE(read.Empty());

  TStorage noFile;
  TStringList untouched({u"x"});
  noFile.ReadStringList(u"recent", untouched);
  EXPECT_EQ(untouched.Count(), 1);
}

TEST_F(SettingsStoreTest, DamagedListCountIsBoundedByTheItemsPresent) {
  fs::create_directories(Config);
  WriteFile(Config / "Moravex.ini",
            "[main]\nrecent=2000000000\nshort=2\n"
            "[main_recent]\n5=five\n01=not item one\n0=zero\n-1=minus\n"
            "[main_short]\n0=a\n1=b\n2=beyond the count\n");
  InitStorage(u"Moravex");
  TStringList list;
  Storage().ReadStringList(u"recent", list);
  EXPECT_EQ(list.Items(), (std::vector<u16>{u"zero", u"five"}));
  Storage().ReadStringList(u"short", list);
  EXPECT_EQ(list.Items(), (std::vector<u16>{u"a", u"b"}));
}

TEST_F(SettingsStoreTest, StoreWithoutFileAnswersDefaultsAndIgnoresWrites) {
  TStorage st;
  st.WriteString(u"k", u"v");
  st.Flush();
  st.Reload();
  EXPECT_FALSE(st.ValueStored(u"k"));
  EXPECT_EQ(U8(st.ReadString(u"k", u"def")), "def");
  EXPECT_TRUE(st.FileName().empty());
  EXPECT_TRUE(st.StorageFolder().empty());
  EXPECT_FALSE(st.Failed());
}

// The settings folder cannot be made: the program starts, keeps its values in memory and
// says so once, however many settings are written afterwards.
TEST_F(SettingsStoreTest, UnusableFolderIsReportedOnceAndValuesStayInMemory) {
  fs::create_directories(Config.parent_path());
  WriteFile(Config, "a file where the configuration folder should be");

  ASSERT_NO_THROW(InitStorage(u"Moravex"));
  TStorage& st = Storage();
  EXPECT_TRUE(st.Failed());
  EXPECT_NE(U8(st.FailureMessage()).find("Zentrovar"), std::string::npos) << U8(st.FailureMessage());

  std::vector<u16> reported;
  st.SetOnFailure([&](const u16& m) { reported.push_back(m); });  // a failure met earlier
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], st.FailureMessage());

  ASSERT_NO_THROW(st.WriteString(u"INTUBID", u"5555"));
  st.WriteBoolean(u"Maximized", true);
  st.Flush();
  st.SetOnFailure([&](const u16& m) { reported.push_back(m); });
  EXPECT_EQ(reported.size(), 1u);
  EXPECT_EQ(U8(st.ReadString(u"intubid", u"")), "5555");
  EXPECT_TRUE(st.ReadBoolean(u"Maximized", false));
}

// A write that fails after the file was fine loses nothing: the change is written by the
// next write, flush or release that succeeds.
TEST_F(SettingsStoreTest, FailedWriteIsRetriedAndNothingIsLost) {
  const fs::path folder = Config / "own";
  fs::create_directories(folder);
  const fs::path file = folder / "Moravex.ini";
  int failures = 0;
  {
    TStorage st;
    st.SetOnFailure([&](const u16&) { ++failures; });
    st.AssignFile(file);
    st.WriteString(u"a", u"1");
    ASSERT_EQ(failures, 0);

    fs::rename(folder, Config / "moved");
    WriteFile(folder, "not a folder");
    st.WriteString(u"b", u"2");
    st.WriteString(u"c", u"3");
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(U8(st.ReadString(u"b", u"")), "2");

    // Reload must not replace changes it could not write with the older file.
    st.Reload();
    EXPECT_EQ(U8(st.ReadString(u"c", u"")), "3");

    fs::remove(folder);
    fs::rename(Config / "moved", folder);
  }  // released: the unsaved changes are written now
  EXPECT_EQ(U8(OnDisk(file, u"a")), "1");
  EXPECT_EQ(U8(OnDisk(file, u"b")), "2");
  EXPECT_EQ(U8(OnDisk(file, u"c")), "3");
}

// Settings that exist but cannot be read are never replaced by an empty file.
TEST_F(SettingsStoreTest, UnreadableFileIsNotOverwritten) {
  fs::create_directories(Config);
  const fs::path file = Config / "Moravex.ini";
  WriteFile(file, "[main]\nINTUBID=1234\n");
  fs::resize_file(file, TIniFile::MaxFileBytes + 10);  // too large to be read

  InitStorage(u"Moravex");
  TStorage& st = Storage();
  EXPECT_TRUE(st.Failed());
  st.WriteString(u"INTUBID", u"999");
  st.Flush();
  EXPECT_EQ(U8(st.ReadString(u"INTUBID", u"")), "999");
  EXPECT_EQ(fs::file_size(file), TIniFile::MaxFileBytes + 10);
  EXPECT_EQ(ReadFileBytes(file).substr(0, 20), std::string("[main]\nINTUBID=1234\n"));
}

TEST_F(SettingsStoreTest, ReloadPicksUpChangesOfAnotherProgram) {
  InitStorage(u"Moravex");
  TStorage& st = Storage();
  st.WriteString(u"showdates", u"DD/MM/YYYY");

  TStorage other;
  other.AssignFile(st.FileName());
  other.WriteString(u"showdates", u"YYYY-MM-DD");

  EXPECT_EQ(U8(st.ReadString(u"showdates", u"")), "DD/MM/YYYY");  // reads never touch the disk
  st.Reload();
  EXPECT_EQ(U8(st.ReadString(u"showdates", u"")), "YYYY-MM-DD");
  EXPECT_EQ(U8(OnDisk(st.FileName(), u"showdates")), "YYYY-MM-DD");
}

// A program killed at any moment leaves a whole settings file holding every setting
// written before: each write replaces the file in one step, and the file made at start is
// never empty (a zero-byte file was all a run killed before its first setting left).
TEST_F(SettingsStoreTest, KilledProgramLeavesAWholeFileWithItsSettings) {
  struct Case {
    const char* name;
    bool writeFirst;    // INTUBID written before the child says it is ready
    bool keepWriting;   // then writes without pause until it is killed
  };
  const Case cases[] = {
      {"killed before any setting", false, false},
      {"killed after its settings", true, false},
      {"killed while writing", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Config);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The program's own start, in a process of its own that is never let to end.
      ::close(ready[0]);
      InitStorage(u"Moravex");
      if (c.writeFirst) Storage().WriteString(u"INTUBID", u"4101");
      // One counter is on disk before the child says it is ready: on a loaded machine the
      // parent's pause may end before a first write has, and the kill must come mid-writes.
      if (c.keepWriting) Storage().WriteInteger(u"counter", 0);
      const char byte = 'r';
      if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
      for (int32_t i = 1; c.keepWriting; ++i) Storage().WriteInteger(u"counter", i);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    pollfd wait{ready[0], POLLIN, 0};
    const bool started = ::poll(&wait, 1, 20000) == 1;
    if (started && c.keepWriting) ::usleep(50 * 1000);  // well into the writes
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ASSERT_TRUE(started);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    const fs::path file = Config / "Zentrovar" / "Moravex.ini";
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_GT(fs::file_size(file), 0u);
    TIniFile ini;
    ASSERT_NO_THROW(ini.LoadFromFile(file));
    EXPECT_TRUE(ini.SectionExists(u"main"));
    if (c.writeFirst) {
      EXPECT_EQ(U8(ini.ReadString(u"main", u"INTUBID", u"")), "4101");
    }
    if (c.keepWriting) {
      int32_t counter = -1;
      EXPECT_TRUE(TryStrToInt(ini.ReadString(u"main", u"counter", u""), counter));
      EXPECT_GE(counter, 0);
    }
  }
}

}  // namespace
}  // namespace moravex
