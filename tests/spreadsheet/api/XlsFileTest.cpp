// The workbook object's open road and its save to a file.
#include "spreadsheet/api/TracingXlsFile.h"
#include "spreadsheet/api/XlsFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestFolders.h"
#include "WorkbookBuilder.h"
#include "platform/Encoding.h"
#include "platform/File.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/XlsMessages.h"

namespace moravex {
namespace {

namespace fs = std::filesystem;
using testing::Cell;
using testing::TBookSpec;
using testing::TBuiltXlsFile;

const char kNotSupported[] =
    "The file is not on any on the formats supported by VevoZed (Excel 2 or newer, pxl, text or xlsx).\" ";
const char kZeroBytes[] = "The file has zero bytes.";
const char kAtEnd[] =
    "The stream you are trying to open is at the end, with no bytes left to read. Try setting "
    "Stream.Position = 0 before opening the stream.";
const char kNoOpenFile[] = "There is no open file.";
const char kExcelInvalid[] = "Error reading Excel records. File invalid";
const char kInvalidZip[] = "Invalid zip file.";

// The reader message an open raised, with its text; "" when it raised none. The ZIP and XML
// layers raise their fixed texts without a number: code 0 then.
template <class F>
std::string XlsFailure(F&& action, int32_t& code) {
  try {
    action();
  } catch (const EVevoZedXlsAdapterException& e) {
    code = static_cast<int32_t>(e.ErrorCode());
    return e.what();
  } catch (const EVevoZedException& e) {
    code = 0;
    return e.what();
  }
  code = -1;
  return "";
}

using testing::TTracingXlsFile;

TEST(XlsFileOpen, ChecksTheStreamThenTriesEveryReaderFromWhereTheOpenBegan) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    int64_t Position;
    int32_t Code;
    const char* Text;
    size_t Tries;
  };
  const std::string ole2("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(504, '\0'));
  const TCase cases[] = {
      {"empty stream", "", 0, 0x54, kZeroBytes, 0},
      {"at the end", "abc", 3, 0x55, kAtEnd, 0},
      {"past the end", "abc", 9, 0x55, kAtEnd, 0},
      {"text", "Date;Amount\n", 0, 0x41, kNotSupported, 3},
      // The ZIP signature makes the stream the XLSX reader's, which then names the fault of
      // an archive without a central directory instead of letting the last reader guess.
      {"a ZIP signature from the middle", "xxPK\x03\x04", 2, 0, kInvalidZip, 2},
      // A compound file is taken by the first reader, which then names its fault (here a
      // header whose sector shift is 0) instead of letting the others guess.
      {"a damaged compound-file header", ole2, 0, 4, kExcelInvalid, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTracingXlsFile file;
    TMemoryStream stream(c.Bytes);
    stream.SetPosition(c.Position);
    int32_t code = 0;
    EXPECT_EQ(XlsFailure([&] { file.Open(stream); }, code), c.Text);
    EXPECT_EQ(code, c.Code);
    EXPECT_EQ(stream.Position(), c.Position);
    ASSERT_EQ(file.Tries.size(), c.Tries);
    const char* order[] = {"xls", "xlsx", "pxl"};
    for (size_t i = 0; i < file.Tries.size(); ++i) {
      EXPECT_EQ(file.Tries[i].first, order[i]);
      EXPECT_EQ(file.Tries[i].second, c.Position);
    }
    // Nothing is open after a failed open.
    EXPECT_EQ(file.Get_ActiveSheet(), 0);
    EXPECT_EQ(file.Get_ActiveFileName(), u"");
    try {
      file.RowCount();
      FAIL() << "RowCount answered";
    } catch (const EVevoZedCoreException& e) {
      EXPECT_STREQ(e.what(), kNoOpenFile);
    }
  }
}

// Streams that only look like an older format are no workbook (0x41); an Excel 4 workbook,
// which no reader reads, is refused as too old (16), as it is inside a compound file. Either
// way the stream is put back and nothing is open.
TEST(XlsFileOpen, StreamsThatOnlyLookLikeAnOlderFormatAreNoWorkbook) {
  const auto bof = [](uint16_t id, const std::string& body) {
    return std::string{char(id & 0xFF), char(id >> 8), char(body.size()), '\0'} + body + "\x0A\0\0\0";
  };
  const std::string worksheet("\0\0\x10\0", 4), workbook("\0\0\0\x01", 4);
  struct TCase {
    const char* Name;
    std::string Bytes;
    int32_t Code;
  };
  const TCase cases[] = {
      {"Excel 4 workbook: not read, and no worksheet", bof(0x0409, workbook + std::string(2, '\0')), 16},
      {"a bare BIFF5 stream: its BOF body is longer", bof(0x0809, worksheet + std::string(4, '\0')), 0x41},
      {"a BOF body of 5 bytes", bof(0x0409, worksheet + std::string(1, '\0')), 0x41},
      {"Pocket Excel header of a sheet", std::string("\x09\x0F\x01\x10\0", 5), 0x41},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TXlsFile file;
    TMemoryStream stream("lead" + c.Bytes);
    stream.SetPosition(4);
    int32_t code = 0;
    XlsFailure([&] { file.Open(stream); }, code);
    EXPECT_EQ(code, c.Code);
    EXPECT_EQ(stream.Position(), 4);
    EXPECT_EQ(file.Get_ActiveSheet(), 0);
  }
}

TEST(XlsFileOpen, AnExplicitFormatTriesOnlyItsReader) {
  struct TCase {
    TFileFormats Format;
    int32_t Code;
  };
  const TCase cases[] = {
      {TFileFormats::Xls, 7},  // "The file format is not xls 2 or up."
      {TFileFormats::Xlsx, 0},  // named: no signature check, so the ZIP reader's "Invalid zip file."
      {TFileFormats::Xlsm, 0},
      {TFileFormats::Pxl, 0x41},
      {TFileFormats::Text, 0x41},  // the text import is not part of this program's road
      {static_cast<TFileFormats>(6), 0x41},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Format));
    TXlsFile file;
    TMemoryStream stream("0123456789");
    stream.SetPosition(3);
    int32_t code = 0;
    XlsFailure([&] { file.Open(stream, c.Format, u'\t', 1, 1, {}); }, code);
    EXPECT_EQ(code, c.Code);
    EXPECT_EQ(stream.Position(), 3);
    EXPECT_EQ(file.Get_ActiveSheet(), 0);
  }
  // The stream checks come first for every binary format.
  TXlsFile file;
  TMemoryStream empty;
  int32_t code = 0;
  XlsFailure([&] { file.Open(empty, TFileFormats::Xlsx, u'\t', 1, 1, {}); }, code);
  EXPECT_EQ(code, 0x54);
}

TEST(XlsFileOpen, ByFileName) {
  const testing::TTempFolder dir("moravex-open");
  const fs::path empty = dir / "empty.xls", csv = dir / "statement.csv";
  std::ofstream(empty, std::ios::binary).flush();
  std::ofstream(csv, std::ios::binary) << "Date,Amount\n01/02/2024,-4.50\n";
  TXlsFile file;
  int32_t code = 0;
  EXPECT_EQ(XlsFailure([&] { file.Open(empty.u16string()); }, code), kZeroBytes);
  // A text file is never read as text by automatic detection.
  EXPECT_EQ(XlsFailure([&] { file.Open(csv.u16string()); }, code), kNotSupported);
  EXPECT_EQ(file.Get_ActiveFileName(), u"");
  EXPECT_THROW(file.Open((dir / "missing.xlsx").u16string()), EFileError);

  // Once a reader takes the file, the object is named after it; a memory stream names none.
  TBuiltXlsFile book(TBookSpec{});
  book.Open(csv.u16string());
  EXPECT_EQ(book.Get_ActiveFileName(), csv.u16string());
  EXPECT_EQ(book.Get_FileFormatWhenOpened(), TFileFormats::Xlsx);
  TMemoryStream stream("x");
  book.Open(stream);
  EXPECT_EQ(book.Get_ActiveFileName(), u"");
}

TEST(XlsFileOpen, TheActiveSheetAlwaysNamesASheet) {
  TBookSpec book;
  book.Sheets = {{u"A"}, {u"B"}, {u"C"}};
  book.StoredActiveSheet = 5;
  auto file = testing::OpenBook(book);
  EXPECT_EQ(file->Get_ActiveSheet(), 1);
  EXPECT_EQ(file->Get_SheetCount(), 3);
  for (const int32_t bad : {0, 4}) {
    try {
      file->Set_ActiveSheet(bad);
      FAIL() << bad;
    } catch (const EVevoZedCoreException& e) {
      EXPECT_EQ(e.ErrorCode(), TVadErr::ParameterOutOfRange);
      EXPECT_NE(std::string(e.what()).find("\"ActiveSheet\""), std::string::npos);
    }
  }
}

TEST(XlsFileOpen, RecalcModeIsFixedOnceAFileIsOpen) {
  TBuiltXlsFile file(TBookSpec{});
  file.Set_RecalcMode(1);
  EXPECT_EQ(file.Get_RecalcMode(), 1);
  EXPECT_FALSE(file.Get_HideZeroValues());  // asked before any file: zeros show
  TMemoryStream stream("x");
  file.Open(stream);
  EXPECT_THROW(file.Set_RecalcMode(0), EVevoZedCoreException);
}

class XlsFileSaveTest : public ::testing::Test {
 protected:
  const testing::TTempFolder FDir{"moravex-save"};
  const fs::path FTarget = FDir / "Book.IIF";

  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(FDir.Path())) names.push_back(entry.path().filename().string());
    return names;
  }
  static std::unique_ptr<TBuiltXlsFile> Book() {
    TBookSpec spec;
    spec.Sheets = {{u"S", {Cell(1, 1, u"Date"), Cell(1, 2, u"Amount"), Cell(2, 1, u"01/02/2024"), Cell(2, 2, -4.5)}}};
    return testing::OpenBook(spec);
  }
};

TEST_F(XlsFileSaveTest, WritesANewFile) {
  auto file = Book();
  file->Save(FTarget.u16string(), TFileFormats::Text, u'\t', CP_ANSI);
  EXPECT_EQ(ReadFileBytes(FTarget), "Date\tAmount\n01/02/2024\t-4.5\n");
  EXPECT_EQ(file->Get_ActiveFileName(), FTarget.u16string());
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Book.IIF"});
}

// Whatever goes wrong, an existing file keeps every byte and no other file is left behind.
TEST_F(XlsFileSaveTest, AFailedSaveLeavesTheExistingFileAsItWas) {
  struct TCase {
    const char* Name;
    bool AllowOverwriting;
    int Encoding;
  };
  const TCase cases[] = {
      {"existing file, overwriting not allowed", false, CP_ANSI},
      {"overwriting allowed, the export fails", true, 99999},
      {"overwriting not allowed, the export would fail too", false, 99999},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::ofstream(FTarget, std::ios::binary) << "earlier export\n";
    auto file = Book();
    file->Set_AllowOverwritingFiles(c.AllowOverwriting);
    EXPECT_ANY_THROW(file->Save(FTarget.u16string(), TFileFormats::Text, u'\t', c.Encoding));
    EXPECT_EQ(ReadFileBytes(FTarget), "earlier export\n");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Book.IIF"});
    EXPECT_EQ(file->Get_ActiveFileName(), u"");
  }
}

// The file stream of the save makes only new files unless told otherwise: a file that
// appears while the export is being written is not replaced either.
TEST_F(XlsFileSaveTest, AFileThatAppearsMeanwhileIsNotReplaced) {
  {
    TAtomicFileStream file(FTarget, false);
    file.WriteBuffer("new", 3);
    std::ofstream(FTarget, std::ios::binary) << "appeared\n";
    EXPECT_THROW(file.Commit(), EFileError);
  }
  EXPECT_EQ(ReadFileBytes(FTarget), "appeared\n");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Book.IIF"});
  {
    TAtomicFileStream file(FTarget, true);
    file.WriteBuffer("new", 3);
    file.Commit();
  }
  EXPECT_EQ(ReadFileBytes(FTarget), "new");
}

TEST_F(XlsFileSaveTest, OverwritesOnlyWhenAllowed) {
  std::ofstream(FTarget, std::ios::binary) << "earlier export\n";
  auto file = Book();
  file->Set_AllowOverwritingFiles(true);
  file->Save(FTarget.u16string(), TFileFormats::Text, u',', CP_UTF8);
  EXPECT_EQ(ReadFileBytes(FTarget), "\xEF\xBB\xBF" "Date,Amount\n01/02/2024,-4.5\n");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Book.IIF"});
}

TEST_F(XlsFileSaveTest, NothingIsWrittenWithoutAnOpenFile) {
  TXlsFile file;
  TMemoryStream stream;
  try {
    file.Save(stream, TFileFormats::Text, u';', CP_UTF8);
    FAIL() << "saved";
  } catch (const EVevoZedCoreException& e) {
    EXPECT_STREQ(e.what(), kNoOpenFile);
  }
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_THROW(file.Save(FTarget.u16string(), TFileFormats::Text, u';', CP_UTF8), EVevoZedCoreException);
  EXPECT_TRUE(FolderEntries().empty());
}

// Only delimited text is written; the format follows the name when none is given.
TEST_F(XlsFileSaveTest, OtherFormatsAreRefusedBeforeAnythingIsWritten) {
  auto file = Book();
  TMemoryStream stream;
  EXPECT_THROW(file->Save(stream, TFileFormats::Xlsx, u';', CP_UTF8), EVevoZedException);
  EXPECT_THROW(file->Save((FDir / "copy.xls").u16string(), TFileFormats::Automatic, u';', CP_UTF8),
               EVevoZedException);
  EXPECT_TRUE(FolderEntries().empty());
  EXPECT_EQ(stream.Size(), 0);
  file->Save((FDir / "copy.csv").u16string(), TFileFormats::Automatic, u';', CP_ANSI);
  EXPECT_EQ(ReadFileBytes(FDir / "copy.csv"), "Date;Amount\n01/02/2024;-4.5\n");
}

}  // namespace
}  // namespace moravex
