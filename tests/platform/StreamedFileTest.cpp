// Files written piece by piece, and the short way that ASCII text takes through the code
// pages whose ASCII is their own encoding: both must give exactly the bytes of the whole-text
// conversion and of WriteFileAtomic.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TestFolders.h"
#include "platform/Encoding.h"
#include "platform/File.h"

namespace moravex {
namespace {

namespace fs = std::filesystem;

struct AsciiCase {
  const char* name;
  int codePage;
  u16 other;  // a character of the page outside ASCII, which takes the converter's way
};

void PrintTo(const AsciiCase& c, std::ostream* os) { *os << c.name; }

class AsciiShortcut : public ::testing::TestWithParam<AsciiCase> {
 protected:
  static u16 AllAscii() {
    u16 text;
    for (char16_t c = 0; c < 0x80; ++c) text.push_back(c);
    return text;
  }
};

// A text with one character outside ASCII goes through the converter as a whole; split in
// front of that character, its ASCII part goes the short way. Both must give the same bytes
// and read back the same.
TEST_P(AsciiShortcut, AgreesWithTheConverter) {
  const AsciiCase& c = GetParam();
  const u16 ascii = AllAscii();
  const std::string whole = EncodeText(ascii + c.other, c.codePage);
  const std::string asciiBytes = EncodeText(ascii, c.codePage);
  EXPECT_EQ(asciiBytes + EncodeText(c.other, c.codePage), whole);
  std::string reused = "stale content longer than the result";
  EncodeTextInto(ascii, c.codePage, reused);
  EXPECT_EQ(reused, asciiBytes);

  EXPECT_TRUE(DecodeBytes(whole, c.codePage) == ascii + c.other);
  EXPECT_TRUE(DecodeBytes(asciiBytes, c.codePage) == ascii);
  EXPECT_TRUE(DecodeBytes("", c.codePage).empty());
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, AsciiShortcut,
    ::testing::Values(AsciiCase{"Western", CP_ANSI, u"\u00E9"}, AsciiCase{"CentralEuropean", 1250, u"\u0159"},
                      AsciiCase{"Hebrew", 1255, u"\u05D0"}, AsciiCase{"Japanese", 932, u"\u65E5"},
                      AsciiCase{"Utf8", CP_UTF8, u"\U0001F600"},
                      AsciiCase{"Utf16", CP_UTF16LE, u"\u00E9"}),  // no short way: two bytes a unit
    [](const ::testing::TestParamInfo<AsciiCase>& info) { return std::string(info.param.name); });

TEST(AsciiShortcutErrors, UnknownCodePagesStillFail) {
  EXPECT_THROW(EncodeText(u"abc", 99999), std::invalid_argument);
  EXPECT_THROW(DecodeBytes("abc", 99999), std::invalid_argument);
}

class AtomicFileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = FFolder.emplace("moravex-pieces").Path();
  }
  void TearDown() override { FFolder.reset(); }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(FDir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::optional<testing::TTempFolder> FFolder;
  fs::path FDir;
};

TEST_F(AtomicFileWriterTest, PiecesMakeTheFileOnlyWhenCommitted) {
  const fs::path target = FDir / "out.qfx";
  testing::WriteFile(target, "previous");
  std::string expected;
  {
    TAtomicFileWriter writer(target);
    for (int i = 0; i < 50; ++i) {
      const std::string piece(static_cast<size_t>(1000 + i * 37), static_cast<char>('a' + i % 26));
      writer.Write(piece);
      expected += piece;
    }
    writer.Write("");
    // Until the commit the target is the old file.
    EXPECT_EQ(ReadFileBytes(target), "previous");
    writer.Commit();
  }
  EXPECT_EQ(ReadFileBytes(target), expected);
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.qfx"});
}

TEST_F(AtomicFileWriterTest, AbandonedWriterLeavesTheTargetAndNoTemporaryFile) {
  const fs::path target = FDir / "out.qfx";
  testing::WriteFile(target, "previous");
  {
    TAtomicFileWriter writer(target);
    writer.Write("half of a file");
  }
  EXPECT_EQ(ReadFileBytes(target), "previous");
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.qfx"});

  // After a commit the writer takes nothing more.
  TAtomicFileWriter writer(FDir / "new.qfx");
  writer.Commit();
  EXPECT_THROW(writer.Write("late"), EFileError);
  EXPECT_THROW(writer.Commit(), EFileError);
  EXPECT_EQ(ReadFileBytes(FDir / "new.qfx"), "");
}

TEST_F(AtomicFileWriterTest, MissingFolderFailsBeforeAnythingIsWritten) {
  EXPECT_THROW(TAtomicFileWriter(FDir / "missing" / "out.qfx"), EFileError);
  EXPECT_TRUE(Entries().empty());
}

}  // namespace
}  // namespace moravex
