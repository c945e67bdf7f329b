// Why a workbook could not be opened, as the main window tells it: every failure the readers
// raise reaches one of the reasons under the window's fixed message. Workbooks of every
// binary flavour are built byte by byte here, encrypted or refused in the ways each reader
// knows, and picked in the real window; the reader's own message goes to the log.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QPushButton>
#include <QTableView>

#include <exception>
#include <string>
#include <vector>

#include "WindowTestFixture.h"
#include "app/MainWindow.h"
#include "app/StringConstantsUI.h"
#include "platform/Errors.h"
#include "platform/File.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/crypto/EncryptionFactory.h"
#include "spreadsheet/xls/BiffBuilder.h"

namespace moravex {
namespace {

using namespace moravex::testing;
namespace biff = moravex::testing::biff;

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }
QString Q(const char16_t* text) { return QString::fromUtf16(text); }

std::string Word(uint32_t v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
TBytes Text8(const std::string& s) {
  TBytes b{static_cast<uint8_t>(s.size())};
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

// ---- Excel 97 to 2003 and Excel 5/95: a compound file's "Workbook" or "Book" stream ----

// Globals (with the records of globalsHead right after the BOF, where FILEPASS stands), one
// worksheet "S" holding the records of sheet. version 0x0600 is BIFF8 (the sheet's name a
// BIFF8 string), 0x0500 BIFF5 (an 8-bit one).
TBiffBuilder Workbook(uint16_t version, const std::vector<std::pair<uint16_t, TBytes>>& globalsHead,
                      const std::vector<std::pair<uint16_t, TBytes>>& sheet) {
  const auto globals = [&](uint32_t sheetAt) {
    TBytes bound;
    TBiffBuilder::Put32(bound, sheetAt);
    bound.push_back(0);  // visible
    bound.push_back(0);  // worksheet
    TBytes name = Text8("S");
    if (version == 0x0600) name.insert(name.begin() + 1, 0);  // 8-bit characters
    bound.insert(bound.end(), name.begin(), name.end());
    TBiffBuilder g;
    g.Bof(biff::GlobalsType, version);
    for (const auto& [id, body] : globalsHead) g.Record(id, body);
    g.Record(biff::BoundSheet, bound).Eof();
    return g;
  };
  TBiffBuilder b = globals(static_cast<uint32_t>(globals(0).Position()));
  b.Bof(biff::WorksheetType, version);
  for (const auto& [id, body] : sheet) b.Record(id, body);
  return b.Eof();
}

TBytes Number(uint16_t row, uint16_t col, double value) {
  TBytes b = TBiffBuilder::Words({row, col, 0});
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  b.insert(b.end(), p, p + 8);
  return b;
}

// A FORMULA of the given tokens with a numeric cached result, in the BIFF5 layout.
TBytes Formula(uint16_t row, uint16_t col, const TBytes& tokens) {
  TBytes b = Number(row, col, 1);
  TBiffBuilder::Put16(b, 0);  // options
  TBiffBuilder::Put32(b, 0);  // chain
  TBiffBuilder::Put16(b, static_cast<uint16_t>(tokens.size()));
  b.insert(b.end(), tokens.begin(), tokens.end());
  return b;
}

// A CryptoAPI FILEPASS whose header asks for AES, which no FILEPASS of this program's
// engines uses: the header's size, then its flags, cipher, hash and key size, then room for
// the salt and verifier.
TBytes CryptoApiAesFilePass() {
  TBytes b = TBiffBuilder::Words({1, 4, 2});  // RC4 family, CryptoAPI version 4.2
  TBiffBuilder::Put32(b, 0x24);               // flags: CryptoAPI, AES
  TBiffBuilder::Put32(b, 32);                 // header size
  for (const uint32_t v : {0x24u, 0u, 0x660Eu, 0x8004u, 128u, 0x18u, 0u, 0u}) TBiffBuilder::Put32(b, v);
  b.resize(b.size() + 60, 0);
  return b;
}

// ---- Excel 2 to 4: a bare worksheet stream ----

std::string OldRecord(uint16_t id, const std::string& body) {
  return Word(id) + Word(static_cast<uint32_t>(body.size())) + body;
}

// A worksheet of the BOF record id (0x0009 Excel 2, 0x0209 Excel 3, 0x0409 Excel 4) whose
// FILEPASS follows the BOF, then a NUMBER.
std::string EncryptedOldWorksheet(uint16_t bofId) {
  std::string bof = Word(bofId == 0x0009 ? 2 : 0) + Word(0x0010);
  if (bofId != 0x0009) bof += Word(0);
  return OldRecord(bofId, bof) + OldRecord(0x002F, Word(0x1234) + Word(0x5678)) +
         OldRecord(0x0003, Word(0) + Word(0) + std::string(3, '\0') + std::string(8, '\0')) +
         OldRecord(0x000A, "");
}

// ---- Pocket Excel: a bare stream of records sized by their type byte ----

struct TPocket {
  int Version;
  std::string Bof(uint16_t type) const {
    return std::string("\x09").append(Word(Version == 2 ? 0x010F : 0x0009)).append(Word(type));
  }
  std::string BoundSheet() const {
    return std::string("\x85\x00\x01", 3) + (Version == 2 ? std::string("S\0", 2) : "S");
  }
  std::string Eof() const { return "\x0A"; }
  std::string Workbook(const std::string& globals, const std::string& sheet) const {
    return Bof(0x0005) + globals + BoundSheet() + Eof() + Bof(0x0010) + sheet + Eof();
  }
};
const std::string kPocketFilePass = "\x2F" + std::string(14, '\0');

class OpenFailureReasonTest : public TWindowTest {};

// A workbook the readers refuse is told with the window's fixed message and, under it, the
// reason the readers' failure gives; the rows shown stay.
TEST_F(OpenFailureReasonTest, EveryRefusedWorkbookIsToldItsReason) {
  const QString encrypted = Q(SWorkbookEncrypted);
  const QString notRead = Q(SWorkbookEncryptionNotRead);
  const QString tooOld = Q(SWorkbookTooOld);
  const QString refused = Q(SWorkbookRefused);
  const QString notAWorkbook = Q(SNotAWorkbook);
  const std::string kUnsupported = "This encryption method is not currently supported by VevoZed.";
  const std::string kPocketUnknown = "The Pocket Excel file (pxl) is not on a format VevoZed can understand.";
  const TPocket pocket1{1}, pocket2{2};
  struct Case {
    const char* name;
    std::string bytes;
    QString reason;
    std::string logged;  // the reader's message, as the log keeps it
  };
  const Case cases[] = {
      // No reader of the older formats decrypts: whatever the password, they are not read.
      {"an Excel 5 workbook with FILEPASS",
       Workbook(0x0500, {{biff::FilePass, TBiffBuilder::Words({0x1234, 0x5678})}},
                {{biff::Number, Number(0, 0, 1)}})
           .Compound(u"Book"),
       notRead, kUnsupported},
      {"an Excel 2 worksheet with FILEPASS", EncryptedOldWorksheet(0x0009), notRead, kUnsupported},
      {"an Excel 3 worksheet with FILEPASS", EncryptedOldWorksheet(0x0209), notRead, kUnsupported},
      {"an Excel 4 worksheet with FILEPASS", EncryptedOldWorksheet(0x0409), notRead, kUnsupported},
      {"a Pocket Excel 1 workbook with FILEPASS", pocket1.Bof(0x0005) + kPocketFilePass + pocket1.Eof(),
       notRead, "is password protected"},
      {"a Pocket Excel 2 workbook with FILEPASS", pocket2.Bof(0x0005) + kPocketFilePass + pocket2.Eof(),
       notRead, "is password protected"},
      // An Excel 97 workbook checks its password: a password to open it is what is missing.
      {"an Excel 97 workbook under a password of its own",
       Workbook(0x0600, {{biff::FilePass, TBiffBuilder::Words({0, 0x1234, 0x5678})}}, {}).Compound(),
       encrypted, "Invalid password to open or create a file."},
      {"an Excel 97 workbook encrypted with AES",
       Workbook(0x0600, {{biff::FilePass, CryptoApiAesFilePass()}}, {}).Compound(), notRead, kUnsupported},
      // Formats no reader reads, and old-format files that are damaged.
      {"an Excel 4 stream in a compound file",
       TBiffBuilder()
           .Raw({0x09, 0x04, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00})
           .Eof()
           .Compound(u"Book"),
       tooOld, "File is saved on an old and unsupported Excel version."},
      {"a Pocket Excel record type the format lacks", pocket2.Workbook("", "\x02" + std::string(8, '\0')),
       tooOld, kPocketUnknown + " Unknown Token: \"0x2\""},
      {"a Pocket Excel BOF where a record must stand", pocket2.Workbook("", pocket2.Bof(0x0010)), tooOld,
       kPocketUnknown},
      // A formula the decoder does not know.
      {"an Excel 5 formula of a token no formula has",
       Workbook(0x0500, {}, {{biff::Formula, Formula(0, 0, {0x18})}}).Compound(u"Book"), refused,
       "Error reading formula, Token Id: 0x18 is not supported"},
      {"an empty file", "", notAWorkbook, "The file has zero bytes."},
  };
  Dlg.OpenAnswers.push_back({Q(fs::path(MORAVEX_FIXTURES) / "xlsroad" / "statement.xls")});
  auto w = Start();
  const int rows = w->grTransactions->model()->rowCount();
  ASSERT_GT(rows, 0);
  const QString cannotOpen = Q(SCannotOpenFile);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = Root / ("book" + std::to_string(++n) + ".xls");
    WriteFile(file, c.bytes);
    Dlg.Calls.clear();
    const size_t logged = ErrorLogText().size();
    Dlg.OpenAnswers.push_back({Q(file)});
    w->btBrowse->click();
    EXPECT_EQ(Dlg.Messages(), QStringList({cannotOpen + "\n\n" + c.reason}));
    const std::string log = ErrorLogText().substr(logged);
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_EQ(w->grTransactions->model()->rowCount(), rows);
  }
}

// Every numbered failure of the readers has a reason to tell, and so has every other failure
// they raise; only a file that could not be read at all, which the window's own message
// covers, has none.
TEST(OpenFailureReason, EveryReaderFailureHasAReason) {
  const auto reason = [](auto failure) { return WorkbookFailureReason(std::make_exception_ptr(failure)); };
  for (int32_t code = 0; code < TXlsErrCount; ++code) {
    const auto error = static_cast<TXlsErr>(code);
    EXPECT_FALSE(reason(EVevoZedXlsAdapterException(XlsMessages::GetString(error), error)).isEmpty()) << code;
  }
  struct Case {
    const char* name;
    std::exception_ptr failure;
    QString reason;
  };
  const Case cases[] = {
      {"cryptography the program does not carry",
       std::make_exception_ptr(ENoEncryptionFactory(u"No encryption factory is assigned.")),
       Q(SWorkbookEncryptionNotRead)},
      {"a value that is not its type", std::make_exception_ptr(EConvertError("not a date")),
       Q(SWorkbookRefused)},
      {"a stream that ends early", std::make_exception_ptr(EReadError()), Q(SNotAWorkbook)},
      {"a file that cannot be opened", std::make_exception_ptr(EFileError("Cannot open file")), QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(WorkbookFailureReason(c.failure), c.reason) << c.name;
}

}  // namespace
}  // namespace moravex
