// A text longer than the shared-string table takes (65535 characters) is refused with reader
// message 15 while it is being read, so a small package cannot make the reader hold a text of
// any size first: the largest allocation stays far below the text's size, however the text is
// written (one element, CDATA, many runs) and whichever reader meets it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LargestAllocation.h"
#include "SpreadsheetErrorCodes.h"
#include "platform/Stream.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/xlsx/OpenXmlReaderTestPackage.h"

namespace moravex {
namespace {

using testing::gLargestAllocation;

constexpr size_t Limit = 0xFFFF;
// Texts of this many characters would take 2 MB as UTF-16 if they were held whole.
constexpr size_t Long = 1'000'000;
constexpr size_t Bound = size_t(1) << 20;

// A one-sheet package whose sheet holds sheetData and whose shared-strings part holds sst
// (the children of their roots).
std::string Package(const std::string& sheetData, const std::string& sst) {
  const std::string main = oxtest::TransitionalMain;
  oxtest::TPackage p;
  p.WorkbookXml = "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + oxtest::TransitionalRels +
                  "\"><sheets><sheet name=\"S1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  p.WorkbookRels = {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "sharedStrings", "sharedStrings.xml"}};
  p.Parts = {{"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + main + "\"><sheetData>" + sheetData +
                                              "</sheetData></worksheet>"},
             {"xl/sharedStrings.xml", "<sst xmlns=\"" + main + "\">" + sst + "</sst>"}};
  return p.Build();
}

// n runs of a text of length each, in one item.
std::string Runs(size_t n, size_t length) {
  std::string runs;
  for (size_t i = 0; i < n; ++i) runs += "<r><rPr><b/></rPr><t>" + std::string(length, 'r') + "</t></r>";
  return runs;
}

std::string InlineCell(const std::string& item) { return "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>" + item + "</is></c></row>"; }

const std::string FirstString = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";

struct TLongCase {
  const char* Name;
  std::string Sheet;
  std::string SST;
  int Code;              // reader message, -1 when the package opens
  size_t ShownLength;    // of A1, when it opens
};

const std::vector<TLongCase>& Cases() {
  static const std::vector<TLongCase> cases = {
      // The table's reader.
      {"a long item", FirstString, "<si><t>" + std::string(Long, 'a') + "</t></si>", 15, 0},
      {"a long item in CDATA", FirstString, "<si><t><![CDATA[" + std::string(Long, 'c') + "]]></t></si>", 15, 0},
      {"a long item of references", FirstString, "<si><t>x" + [] {
         std::string refs;
         for (size_t i = 0; i < Long; ++i) refs += "&amp;";
         return refs;
       }() + "</t></si>", 15, 0},
      {"runs each short, long together", FirstString, "<si>" + Runs(Long / 2000, 2000) + "</si>", 15, 0},
      {"an item after the first", FirstString, "<si><t>a</t></si><si><t>" + std::string(Long, 'b') + "</t></si>", 15, 0},
      {"the longest item", FirstString, "<si><t>x" + std::string(Limit - 1, 'a') + "</t></si>", -1, Limit},
      {"the longest item in runs", FirstString, "<si>" + Runs(3, Limit / 3) + "</si>", -1, Limit},
      {"one past the longest", FirstString, "<si><t>x" + std::string(Limit, 'a') + "</t></si>", 15, 0},
      // The cell reader's inline strings.
      {"a long inline string", InlineCell("<t>" + std::string(Long, 'i') + "</t>"), "", 15, 0},
      {"a long inline string in runs", InlineCell(Runs(Long / 2000, 2000)), "", 15, 0},
      {"the longest inline string", InlineCell("<t>x" + std::string(Limit - 1, 'i') + "</t>"), "", -1, Limit},
      // A cell of another type drops its "is" unread, as it always did.
      {"a long string a number cell drops",
       "<row r=\"1\"><c r=\"A1\"><v>7</v><is><t>" + std::string(70000, 'd') + "</t></is></c></row>", "", -1, 1},
  };
  return cases;
}

TEST(XlsxLongText, IsRefusedWhileReadWithinTheLongestTextsMeans) {
  for (const TLongCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    const std::string bytes = Package(c.Sheet, c.SST);
    TMemoryStream in(bytes);
    TXlsFile file;
    gLargestAllocation = 0;
    EXPECT_EQ(testing::ReaderErrorCode([&] { file.Open(in); }), c.Code);
    EXPECT_LT(gLargestAllocation.load(), Bound);
    if (c.Code < 0) {
      EXPECT_EQ(file.GetStringFromCell(1, 1).ToString().size(), c.ShownLength);
    }
  }
}

}  // namespace
}  // namespace moravex
