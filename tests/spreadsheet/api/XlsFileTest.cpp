#include "spreadsheet/api/XlsFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestFolders.h"
#include "platform/Encoding.h"
#include "platform/File.h"

namespace moravex {
namespace {

namespace fs = std::filesystem;

// A workbook object as a reader leaves it after a successful open.
class TLoadedXlsFile : public TXlsFile {
 public:
  explicit TLoadedXlsFile(TSheetText Sheet) {
    FActiveSheet = std::move(Sheet);
    FLoaded = true;
  }
};

TEST(XlsFile, OpenSaysThisBuildCannotReadWorkbooks) {
  TXlsFile workbook;
  try {
    workbook.Open(u"/tmp/Book.xlsx");
    FAIL() << "Open returned";
  } catch (const EVevoZedException& e) {
    EXPECT_NE(std::string(e.what()).find("cannot read Excel workbooks"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("/tmp/Book.xlsx"), std::string::npos);
  }
  EXPECT_FALSE(workbook.Loaded());
  std::string stream;
  EXPECT_THROW(workbook.Save(stream, TFileFormats::Text, u',', CP_UTF8), EVevoZedException);
  EXPECT_TRUE(stream.empty());
}

TEST(XlsFile, SavesTheActiveSheetAsDelimitedText) {
  const TLoadedXlsFile workbook({
      {u"Date", u"Payee", u"Amount"},
      {u"01/02/2024", u"Fontaine, Marchetti", u"-4.50"},
      {u"01/03/2024", u"Say \"hi\"", u"1,850.00", u"note"},
      {},
      {u"", u"two\nlines"},
  });
  struct Case {
    char16_t delimiter;
    int codePage;
    std::string expected;
  };
  const Case cases[] = {
      // Every line as wide as the widest row; a field holding the delimiter, a quote or a
      // line break is quoted; UTF-8 starts with its byte-order mark.
      {u',', CP_UTF8,
       "\xEF\xBB\xBF" "Date,Payee,Amount,\n01/02/2024,\"Fontaine, Marchetti\",-4.50,\n"
       "01/03/2024,\"Say \"\"hi\"\"\",\"1,850.00\",note\n,,,\n,\"two\nlines\",,\n"},
      {u'\t', CP_ANSI,
       "Date\tPayee\tAmount\t\n01/02/2024\tFontaine, Marchetti\t-4.50\t\n"
       "01/03/2024\t\"Say \"\"hi\"\"\"\t1,850.00\tnote\n\t\t\t\n\t\"two\nlines\"\t\t\n"},
  };
  for (const Case& c : cases) {
    TLoadedXlsFile copy = workbook;
    std::string stream;
    copy.Save(stream, TFileFormats::Text, c.delimiter, c.codePage);
    EXPECT_EQ(stream, c.expected);
  }
  // Appended from the stream's position: the byte-order mark only at its start.
  TLoadedXlsFile one({{u"a"}});
  std::string stream = "x";
  one.Save(stream, TFileFormats::Text, u',', CP_UTF8);
  EXPECT_EQ(stream, "xa\n");
  EXPECT_THROW(one.Save(stream, TFileFormats::Xlsx, u',', CP_UTF8), EVevoZedException);
}

// A failed export leaves an earlier file of the target's name as it was.
TEST(XlsFile, FailedExportKeepsTheExistingFile) {
  const testing::TTempFolder dir("moravex-xls");
  const fs::path target = dir / "Book.IIF";
  {
    std::ofstream(target, std::ios::binary) << "earlier export\n";
  }
  TLoadedXlsFile workbook({{u"Date", u"Amount"}, {u"01/02/2024", u"-4.50"}});
  EXPECT_ANY_THROW(workbook.Save(target.u16string(), TFileFormats::Text, u'\t', 99999));
  EXPECT_EQ(ReadFileBytes(target), "earlier export\n");
  workbook.Save(target.u16string(), TFileFormats::Text, u'\t', CP_ANSI);
  EXPECT_EQ(ReadFileBytes(target), "Date\tAmount\n01/02/2024\t-4.50\n");
}

}  // namespace
}  // namespace moravex
