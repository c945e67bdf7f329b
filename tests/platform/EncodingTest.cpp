#include "platform/Encoding.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace moravex {
namespace {

namespace fs = std::filesystem;

// Readable form of bytes for failure messages.
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (unsigned char c : bytes) {
    s += kDigits[c >> 4];
    s += kDigits[c & 15];
    s += ' ';
  }
  return s;
}

std::string Hex(u16v text) {
  std::string s;
  for (char16_t c : text) {
    s += Hex(std::string{static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)});
    s += "| ";
  }
  return s;
}

struct CodePageCase {
  const char* name;
  int codePage;
  u16 text;
  std::string bytes;
};

void PrintTo(const CodePageCase& c, std::ostream* os) { *os << c.name; }

class RoundTrip : public testing::TestWithParam<CodePageCase> {};

TEST_P(RoundTrip, EncodesToTheCodePageBytesAndDecodesBack) {
  const CodePageCase& c = GetParam();
  bool lossy = true;
  const std::string bytes = EncodeText(c.text, c.codePage, &lossy);
  EXPECT_EQ(Hex(bytes), Hex(c.bytes));
  EXPECT_FALSE(lossy);
  EXPECT_EQ(Hex(DecodeBytes(c.bytes, c.codePage)), Hex(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Encoding, RoundTrip,
    testing::Values(
        CodePageCase{"Western", 1252, u"Café Ñandú €5", "Caf\xE9 \xD1" "and\xFA \x80" "5"},
        CodePageCase{"CentralEuropean", 1250, u"Łódź, Žluťoučký kůň",
                     "\xA3\xF3" "d\x9F, \x8Elu\x9Dou\xE8k\xFD k\xF9\xF2"},
        CodePageCase{"Hebrew", 1255, u"שלום ₪", "\xF9\xEC\xE5\xED \xA4"},
        // The wave dash, circled digit and full-width minus differ between Microsoft's
        // Shift-JIS and the JIS one; statements come from Windows machines.
        CodePageCase{"Japanese", 932, u"日本円～①－ｱ",
                     "\x93\xFA\x96{\x89~\x81`\x87@\x81|\xB1"},
        CodePageCase{"Utf8", CP_UTF8, u"é€😀", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        CodePageCase{"Utf16LE", CP_UTF16LE, u"aé😀", std::string("a\0\xE9\0=\xD8\0\xDE", 8)},
        CodePageCase{"Utf16BE", CP_UTF16BE, u"aé😀", std::string("\0a\0\xE9\xD8=\xDE\0", 8)},
        CodePageCase{"Empty", 1252, u"", ""}),
    [](const testing::TestParamInfo<CodePageCase>& info) { return std::string(info.param.name); });

const u16 kLoneHigh{u'a', static_cast<char16_t>(0xD800), u'b'};
const u16 kLoneLow{u'a', static_cast<char16_t>(0xDC00), u'b'};

class Unmappable : public testing::TestWithParam<CodePageCase> {};

TEST_P(Unmappable, BecomesOneQuestionMarkAndIsReported) {
  const CodePageCase& c = GetParam();
  bool lossy = false;
  EXPECT_EQ(Hex(EncodeText(c.text, c.codePage, &lossy)), Hex(c.bytes));
  EXPECT_TRUE(lossy);
  EXPECT_EQ(Hex(EncodeText(c.text, c.codePage)), Hex(c.bytes));  // no flag wanted
}

INSTANTIATE_TEST_SUITE_P(
    Encoding, Unmappable,
    testing::Values(CodePageCase{"HebrewLetterIn1252", 1252, u"Aא", "A?"},
                    CodePageCase{"EmojiIn1252", 1252, u"😀x", "?x"},
                    CodePageCase{"EmojiIn932", 932, u"😀x", "?x"},
                    CodePageCase{"AccentIn1255", 1255, u"é₪", "?\xA4"},
                    CodePageCase{"AccentIn932", 932, u"é円", "?\x89~"},
                    // No best-fit guess: A with macron is not turned into A.
                    CodePageCase{"NoBestFit", 1252, u"Ā", "?"},
                    CodePageCase{"LoneSurrogateIn1252", 1252, kLoneHigh, "a?b"},
                    CodePageCase{"LoneSurrogateInUtf8", CP_UTF8, kLoneLow, "a?b"},
                    CodePageCase{"LoneSurrogateInUtf16", CP_UTF16LE, kLoneHigh,
                                 std::string("a\0?\0b\0", 6)}),
    [](const testing::TestParamInfo<CodePageCase>& info) { return std::string(info.param.name); });

class Undecodable : public testing::TestWithParam<CodePageCase> {};

TEST_P(Undecodable, BytesBecomeReplacementCharacters) {
  const CodePageCase& c = GetParam();
  EXPECT_EQ(Hex(DecodeBytes(c.bytes, c.codePage)), Hex(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Encoding, Undecodable,
    testing::Values(CodePageCase{"Utf8InvalidByte", CP_UTF8, u"a\uFFFDz", "a\xFFz"},
                    CodePageCase{"Utf8Overlong", CP_UTF8, u"\uFFFD\uFFFDz", "\xC0\xAFz"},
                    CodePageCase{"Utf8Truncated", CP_UTF8, u"a\uFFFD", "a\xE2\x82"},
                    CodePageCase{"Utf16OddLength", CP_UTF16LE, u"a\uFFFD", std::string("a\0z", 3)},
                    CodePageCase{"Utf16LoneSurrogate", CP_UTF16LE, u"\uFFFDa",
                                 std::string("\0\xD8" "a\0", 4)},
                    CodePageCase{"Hebrew", 1255, u"\uFFFDא", "\xFF\xE0"},
                    // ICU's own substitute here would be U+001A, a control character.
                    CodePageCase{"JapaneseSingleByte", 932, u"\uFFFDa", "\x80" "a"},
                    CodePageCase{"JapaneseTruncated", 932, u"あ\uFFFD", "\x82\xA0\x82"}),
    [](const testing::TestParamInfo<CodePageCase>& info) { return std::string(info.param.name); });

TEST(Encoding, CodePagesTheProgramUsesAreSupported) {
  for (int cp : {437, 850, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257,
                 1258, 10000, 20127, CP_UTF8, CP_UTF16LE, CP_UTF16BE}) {
    EXPECT_TRUE(IsCodePageSupported(cp)) << cp;
  }
  for (int cp : {0, -1, 1, 12345, 99999, INT_MAX}) {
    EXPECT_FALSE(IsCodePageSupported(cp)) << cp;
    EXPECT_THROW(DecodeBytes("a", cp), std::invalid_argument) << cp;
    EXPECT_THROW(EncodeText(u"a", cp), std::invalid_argument) << cp;
  }
}

TEST(Encoding, DetectsByteOrderMarks) {
  struct {
    std::string bytes;
    int codePage;
    size_t length;
  } const cases[] = {
      {"\xEF\xBB\xBF" "abc", CP_UTF8, 3},
      {"\xFF\xFE" "a", CP_UTF16LE, 2},
      {"\xFE\xFF", CP_UTF16BE, 2},
      {"\xEF\xBB", 0, 0},  // cut short
      {"\xBB\xEF", 0, 0},
      {"abc", 0, 0},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    size_t length = 99;
    EXPECT_EQ(DetectBom(c.bytes, length), c.codePage) << Hex(c.bytes);
    EXPECT_EQ(length, c.length) << Hex(c.bytes);
  }
  EXPECT_EQ(BomOf(CP_UTF8), "\xEF\xBB\xBF");
  EXPECT_EQ(BomOf(CP_UTF16LE), "\xFF\xFE");
  EXPECT_EQ(BomOf(CP_UTF16BE), "\xFE\xFF");
  EXPECT_EQ(BomOf(1252), "");
}

TEST(Encoding, DecodeTextLetsTheByteOrderMarkDecideAndSkipsIt) {
  EXPECT_EQ(DecodeText("\xEF\xBB\xBF\xC3\xA9", 1252), u"é");
  EXPECT_EQ(DecodeText(std::string("\xFF\xFE\xE9\0", 4), 1252), u"é");
  EXPECT_EQ(DecodeText(std::string("\xFE\xFF\0\xE9", 4), CP_UTF8), u"é");
  EXPECT_EQ(DecodeText("\xFF\xFE", 1252), u"");
  // Without a mark the given code page holds.
  EXPECT_EQ(DecodeText("\xE9", 1252), u"é");
  EXPECT_EQ(DecodeText("\xF9", 1255), u"ש");
  // DecodeBytes leaves the mark to the caller.
  EXPECT_EQ(DecodeBytes("\xEF\xBB\xBF" "a", CP_UTF8), u"\uFEFFa");
}

// Texts of several megabytes are converted in windows; characters cut at a window boundary
// must come through whole.
TEST(Encoding, LargeTextsConvertWithoutLoss) {
  const u16 unit = u"é日😀";
  const std::string unitUtf8 = "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80";
  constexpr size_t kRepeats = 1'200'000;  // ~11 MB of UTF-8
  u16 text = u"a";
  std::string utf8 = "a";
  text.reserve(1 + unit.size() * kRepeats);
  utf8.reserve(1 + unitUtf8.size() * kRepeats);
  for (size_t i = 0; i < kRepeats; ++i) {
    text += unit;
    utf8 += unitUtf8;
  }
  bool lossy = true;
  EXPECT_TRUE(EncodeText(text, CP_UTF8, &lossy) == utf8);
  EXPECT_FALSE(lossy);
  EXPECT_TRUE(DecodeBytes(utf8, CP_UTF8) == text);
  EXPECT_TRUE(DecodeBytes(utf8.substr(1), CP_UTF8) == text.substr(1));
  const std::string utf16 = EncodeText(text, CP_UTF16BE);
  ASSERT_EQ(utf16.size(), text.size() * 2);
  EXPECT_TRUE(DecodeBytes(utf16, CP_UTF16BE) == text);
}

class FileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "moravex-enc-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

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

TEST_F(FileTest, WriteFileAtomicRespectsAWriteProtectedFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  const fs::path target = dir_ / "out.qfx";
  Put(target, "previous");
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  ExpectFileError([&] { WriteFileAtomic(target, "data"); }, "out.qfx");
  EXPECT_EQ(ReadFileBytes(target), "previous");
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.qfx"});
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
