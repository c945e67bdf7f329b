// Whole-file reads and atomic writes: every byte read back, the previous file kept on any
// failure, permissions and links kept, and protected files left alone.
#include "platform/File.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "TestFolders.h"

namespace moravex {
namespace {

namespace fs = std::filesystem;

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = folder_.emplace("moravex-file").Path(); }
  void TearDown() override { folder_.reset(); }

  static void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
  }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  static mode_t Mode(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }

  template <typename F>
  static void ExpectFileError(F&& f, const std::string& mustName) {
    try {
      f();
      ADD_FAILURE() << "no EFileError";
    } catch (const EFileError& e) {
      EXPECT_NE(std::string(e.what()).find(mustName), std::string::npos) << e.what();
    }
  }

  std::optional<testing::TTempFolder> folder_;
  fs::path dir_;
};

TEST_F(FileTest, ReadFileBytesReturnsEveryByte) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  all += all;
  Put(dir_ / "bytes.bin", all);
  EXPECT_EQ(ReadFileBytes(dir_ / "bytes.bin"), all);
  Put(dir_ / "empty.txt", "");
  EXPECT_EQ(ReadFileBytes(dir_ / "empty.txt"), "");
}

// Sizes about the read's piece and the size a mapped block starts at, and a file whose stated
// size (0, as /proc states it) is short of what it holds: every byte comes back, no other.
TEST_F(FileTest, ReadFileBlockReturnsEveryByteOfEverySize) {
  for (const size_t size : {size_t{1}, size_t{65535}, size_t{65536}, size_t{65537}, (size_t{3} << 20) + 5}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    Put(dir_ / "sized.bin", bytes);
    EXPECT_EQ(ReadFileBlock(dir_ / "sized.bin").View(), bytes);
  }
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string stated((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(stated.empty());
  EXPECT_EQ(ReadFileBlock("/proc/self/cmdline").View(), stated);
  ExpectFileError([&] { ReadFileBlock(dir_ / "missing.csv"); }, "missing.csv");
}

TEST_F(FileTest, ReadFileBytesFailsForMissingFileAndFolder) {
  ExpectFileError([&] { ReadFileBytes(dir_ / "missing.csv"); }, "missing.csv");
  fs::create_directory(dir_ / "folder.csv");
  ExpectFileError([&] { ReadFileBytes(dir_ / "folder.csv"); }, "folder.csv");
}

TEST_F(FileTest, WriteFileAtomicReplacesTheFileAndKeepsItsPermissions) {
  const fs::path target = dir_ / "out.qfx";
  Put(target, std::string(5000, 'o'));  // longer than the new content
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  const std::string bytes("new\0content\xFF", 12);
  WriteFileAtomic(target, bytes);
  EXPECT_EQ(ReadFileBytes(target), bytes);
  EXPECT_EQ(Mode(target), 0640u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.qfx"});

  // A new file gets the permissions the umask gives, not a private temporary's 0600.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  WriteFileAtomic(dir_ / "new.qfx", "x");
  EXPECT_EQ(Mode(dir_ / "new.qfx"), 0666u & ~mask);
}

TEST_F(FileTest, WriteFileAtomicThroughALinkReplacesTheLinkedFile) {
  Put(dir_ / "real.qfx", "old");
  fs::create_symlink("real.qfx", dir_ / "link.qfx");
  WriteFileAtomic(dir_ / "link.qfx", "new");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.qfx"));
  EXPECT_EQ(ReadFileBytes(dir_ / "real.qfx"), "new");
}

TEST_F(FileTest, WriteFileAtomicFailsWhenTheFolderIsMissing) {
  ExpectFileError([&] { WriteFileAtomic(dir_ / "missing" / "out.qfx", "data"); }, "out.qfx");
  EXPECT_TRUE(Entries().empty());
}

TEST_F(FileTest, WriteFileAtomicLeavesAFolderInTheWayAlone) {
  fs::create_directory(dir_ / "out.qfx");
  Put(dir_ / "out.qfx" / "inside.txt", "keep");
  ExpectFileError([&] { WriteFileAtomic(dir_ / "out.qfx", "data"); }, "out.qfx");
  EXPECT_TRUE(fs::is_directory(dir_ / "out.qfx"));
  EXPECT_EQ(ReadFileBytes(dir_ / "out.qfx" / "inside.txt"), "keep");
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.qfx"});
}

// A file without any write bit is protected for every user, root included (root passes
// access(W_OK) for any file); the streamed writer makes the same check.
TEST_F(FileTest, WriteFileAtomicRespectsAWriteProtectedFile) {
  const fs::path target = dir_ / "out.qfx";
  Put(target, "previous");
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  ExpectFileError([&] { WriteFileAtomic(target, "data"); }, "out.qfx");
  ExpectFileError([&] { TAtomicFileWriter writer(target); }, "out.qfx");
  EXPECT_EQ(ReadFileBytes(target), "previous");
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.qfx"});
  // A single write bit is enough to replace it (for its owner, as before).
  ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
  WriteFileAtomic(target, "data");
  EXPECT_EQ(ReadFileBytes(target), "data");
}

// A write that stops half-way (disk full, quota) must not cost the user the previous file.
TEST_F(FileTest, WriteFileAtomicKeepsThePreviousFileWhenWritingFails) {
  const fs::path target = dir_ / "out.qfx";
  Put(target, "previous");
  struct LimitFileSize {
    rlimit old{};
    void (*oldHandler)(int) = nullptr;
    explicit LimitFileSize(rlim_t limit) {
      getrlimit(RLIMIT_FSIZE, &old);
      oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // get EFBIG instead of the signal
      rlimit small{limit, old.rlim_max};
      setrlimit(RLIMIT_FSIZE, &small);
    }
    ~LimitFileSize() {
      setrlimit(RLIMIT_FSIZE, &old);
      std::signal(SIGXFSZ, oldHandler);
    }
  };
  {
    LimitFileSize limit(4096);
    ExpectFileError([&] { WriteFileAtomic(target, std::string(100'000, 'x')); }, "out.qfx");
  }
  EXPECT_EQ(ReadFileBytes(target), "previous");
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.qfx"});
}

}  // namespace
}  // namespace moravex
