// Encrypted workbooks written by real writers (tests/fixtures/encryption, made by
// make_encryption_fixtures.py) opened through the workbook object: each must export the
// text of its plain twin, which is the other program's "as shown" CSV; those the program
// cannot decrypt on its own end in the encryption factory's message, and with the test's
// OpenSSL factory registered they open as well.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "OpenSslFactory.h"
#include "SpreadsheetErrorCodes.h"
#include "platform/Stream.h"
#include "spreadsheet/api/GoldenExport.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/xls/ole2/Ole2Builder.h"
#include "spreadsheet/xls/ole2/Ole2File.h"

namespace moravex {
namespace {

namespace fs = std::filesystem;
using testing::TGoldenDifference;

const fs::path kFolder = fs::path(MORAVEX_FIXTURES) / "encryption";
// The library's factory message, compared character for character with OtherError, so its wording
// here must match the library's exactly.
constexpr const char* kFactoryMessage =
    "No encryption factory is assigned. Without it, VevoZed can't read encrypted files.";

constexpr const char* kCached =
    "the other program stores a formula's text result as the number 0 when it saves this "
    "workbook again, and recalculates on loading; the program prints the cached result, and "
    "a Boolean as its word where the other program shows 0 or 1";
// Only the book twin has entries; they are passed to ExpectedLines with kCached as their reason,
// while statement is compared against its golden text unchanged.
const TGoldenDifference kDifferences[] = {
    {"book", 10, ",,,0,,", kCached},
    {"book", 14, ",,,0,FALSE,", kCached},
};

// What opening a file gives: the exported text, or the failure.
struct TOpenResult {
  std::string Text;
  // Stays -1 when no adapter exception is thrown, which is what the tests check to mean the file
  // opened.
  int ReaderError = -1;     // an XlsMessages code
  std::string OtherError;  // any other exception's text
};

// Opens with an open password (empty unless given) and an optional password handler, then saves as
// comma-separated text. Any failure leaves Text empty. Adapter exceptions are caught before
// std::exception, so even if they derive from it, their code lands in ReaderError.
TOpenResult OpenAndExport(const fs::path& path, const u16& password = u16(),
                          TOnPasswordEvent handler = nullptr) {
  TOpenResult result;
  try {
    TXlsFile file;
    file.Protection().Set_OpenPassword(password);
    // The handler is set only when given, so a null argument leaves the protection settings'
    // handler untouched.
    if (handler) file.Protection().Set_OnPassword(std::move(handler));
    file.Open(path.u16string());
    TMemoryStream out;
    // The export begins with a UTF-8 byte order mark, which the first test strips before
    // comparing.
    file.Save(out, TFileFormats::Text, u',', NoEncoding);
    result.Text = std::string(out.Bytes());
  } catch (const EVevoZedXlsAdapterException& e) {
    result.ReaderError = static_cast<int>(e.ErrorCode());
  } catch (const std::exception& e) {
    result.OtherError = e.what();
  }
  return result;
}

class EncryptedWorkbooks : public testing::TGoldenExportTest {};

// The plain twins, which the encrypted files must match, against the golden text.
TEST_F(EncryptedWorkbooks, ThePlainTwinsSaveAsTheOtherProgramShowsThem) {
  for (const std::string twin : {"statement", "book"}) {
    SCOPED_TRACE(twin);
    const std::string text = OpenAndExport(kFolder / (twin + ".plain.xls")).Text;
    // Without this check, a missing mark would make substr(3) silently drop real text.
    ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(testing::GoldenLines(text.substr(3)),
              testing::ExpectedLines(twin, testing::GoldenLines(testing::GoldenFileText(kFolder / (twin + ".golden.csv"))),
                                     kDifferences));
  }
}

TEST_F(EncryptedWorkbooks, XorAndRc4UnderTheDefaultPasswordOpenOnTheirOwn) {
  for (const std::string twin : {"statement", "book"}) {
    const std::string plain = OpenAndExport(kFolder / (twin + ".plain.xls")).Text;
    // An empty plain export would let a failed encrypted open, whose Text is also empty, compare
    // equal.
    ASSERT_FALSE(plain.empty());
    for (const std::string kind : {".xor.xls", ".rc4.xls"}) {
      const TOpenResult encrypted = OpenAndExport(kFolder / (twin + kind));
      // OtherError is streamed so a non-reader failure shows its message.
      EXPECT_EQ(encrypted.ReaderError, -1) << twin + kind << " " << encrypted.OtherError;
      EXPECT_EQ(encrypted.Text, plain) << twin + kind;
    }
  }
}

TEST_F(EncryptedWorkbooks, CryptoApiAndPackagesNeedTheFactory) {
  const std::string plainXls = OpenAndExport(kFolder / "statement.plain.xls").Text;
  const std::string plainXlsx = OpenAndExport(kFolder / "statement.plain.xlsx").Text;
  ASSERT_FALSE(plainXlsx.empty());
  const std::pair<std::string, std::string> files[] = {{"statement.cryptoapi40.xls", plainXls},
                                                       {"statement.cryptoapi128.xls", plainXls},
                                                       {"statement.agile.xlsx", plainXlsx},
                                                       {"statement.standard.xlsx", plainXlsx}};
  for (const auto& [name, plain] : files) {
    // The first open runs with no factory registered. The scoped factory lives only for the rest
    // of this iteration, so the next file again starts without one.
    EXPECT_EQ(OpenAndExport(kFolder / name).OtherError, kFactoryMessage) << name;
    testing::TScopedOpenSslFactory factory;
    const TOpenResult opened = OpenAndExport(kFolder / name);
    EXPECT_EQ(opened.ReaderError, -1) << name << " " << opened.OtherError;
    EXPECT_EQ(opened.Text, plain) << name;
  }
}

// Registered for the whole test because the agile package cannot be checked without it.
TEST_F(EncryptedWorkbooks, AnotherPasswordIsAskedForOnceAndTried) {
  testing::TScopedOpenSslFactory factory;
  const std::string plainXls = OpenAndExport(kFolder / "statement.plain.xls").Text;
  const std::string plainXlsx = OpenAndExport(kFolder / "statement.plain.xlsx").Text;
  for (const auto& [name, plain] : {std::pair{std::string("statement.secret.xls"), plainXls},
                                    std::pair{std::string("statement.agile-secret.xlsx"), plainXlsx}}) {
    // With neither a password nor a handler, the open fails with 52, the same code
    // FilePassRecord's tests expect for a wrong password.
    EXPECT_EQ(OpenAndExport(kFolder / name).ReaderError, 52) << name;
    EXPECT_EQ(OpenAndExport(kFolder / name, u"secret").Text, plain) << name;
    int calls = 0;
    // The handler runs only after the default password fails its check, and must be asked exactly
    // once.
    const TOpenResult asked = OpenAndExport(kFolder / name, u16(), [&](TOnPasswordEventArgs& args) {
      ++calls;
      args.Password = u"secret";
    });
    EXPECT_EQ(asked.Text, plain) << name;
    EXPECT_EQ(calls, 1) << name;
  }
  // The default password verifies first: the handler is not asked.
  int calls = 0;
  // The result is ignored; only the call count matters here.
  OpenAndExport(kFolder / "statement.agile.xlsx", u16(), [&](TOnPasswordEventArgs&) { ++calls; });
  EXPECT_EQ(calls, 0);
}

// A size prefix above what "EncryptedPackage" holds would read the last segment's missing
// bytes from the segment before it.
TEST_F(EncryptedWorkbooks, APackageSizeTheSegmentsCannotBackIsDamaged) {
  testing::TScopedOpenSslFactory factory;
  TFileStream input(kFolder / "statement.standard.xlsx", TFileStream::TMode::fmOpenRead);
  TOle2File file(input);
  // Reads one whole stream of the OLE2 container into a string.
  const auto streamOf = [&](u16v name) {
    file.SelectStream(name);
    TBytes bytes(static_cast<size_t>(file.Get_Length()));
    file.Read(bytes);
    return std::string(bytes.begin(), bytes.end());
  };
  const std::string info = streamOf(u"EncryptionInfo");
  const std::string package = streamOf(u"EncryptedPackage");
  std::string changed = package;
  // The first four bytes are read as a little-endian size. This value claims one byte more than
  // the stream holds after its 8-byte prefix: a 1008-byte stream gets 1001.
  const auto size = uint32_t(package.size() - 8 + 1);
  // Writes the low byte first and leaves bytes 4 to 7 as they were.
  for (int i = 0; i < 4; ++i) changed[size_t(i)] = char(size >> (8 * i));
  // Rebuilds a container with just these two streams, the original info and the altered package.
  testing::TOle2Builder container;
  container.AddStream(u"EncryptionInfo", info);
  container.AddStream(u"EncryptedPackage", changed);
  TMemoryStream damaged(container.Build());
  TXlsFile workbook;
  // 4 is the damaged-file code, the same code FilePassRecord's tests expect for bodies cut short.
  EXPECT_EQ(testing::ReaderErrorCode([&] { workbook.Open(damaged); }), 4);
}

}  // namespace
}  // namespace moravex
