// A package defining tens of thousands of names in no particular order, some of them local
// to a sheet beside a workbook name of the same text and some defined twice (the later
// definition replaces the earlier one in its place): every name must resolve to its own
// definition, at the position of its first appearance, formulas must name the name their
// sheet sees, and the cells must export as they do without the names.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "DefinedNames.h"
#include "TestSettings.h"
#include "platform/Stream.h"
#include "platform/TextUtils.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"
#include "spreadsheet/formula/NameRecordList.h"
#include "spreadsheet/xlsx/OpenXmlReaderTestPackage.h"

namespace moravex {
namespace {

constexpr int kNames = 20000;

// One definedName element as the file states it, and where its definition must end up.
struct TDefined {
  std::string Text;
  int Sheet = 0;  // 1-based scope sheet, 0 for the workbook
  std::string Target;
};

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The names in file order: texts from a scrambled key; every seventh name is a local twin of
// the one before on sheet 2 written in capitals, every thirteenth defines again a name of
// some hundred places earlier (same text and scope, another target).
std::vector<TDefined> FileNames() {
  const char* const prefixes[] = {"rate", "Total_", "acct", "qq_", "Budget.Line", "_x", "Fee\xC3\xA4", "n_"};
  std::vector<TDefined> names;
  for (int k = 0; k < kNames; ++k) {
    const int key = static_cast<int>((static_cast<long long>(k) * 7919 + 13) % kNames);
    TDefined name{std::string(prefixes[key % 8]) + std::to_string(key), 0,
                  "S1!$B$" + std::to_string(key % 1000 + 1)};
    if (k % 7 == 6) name = {Upper(names.back().Text), 2, "S2!$C$" + std::to_string(k % 500 + 1)};
    if (k % 13 == 12 && k > 300) name = {names[static_cast<size_t>(k - 300)].Text, names[static_cast<size_t>(k - 300)].Sheet,
                                          "S1!$D$" + std::to_string(k % 700 + 1)};
    names.push_back(name);
  }
  return names;
}

std::string Xml(const std::vector<TDefined>& names) {
  std::string xml = "<definedNames>";
  for (const TDefined& n : names)
    xml += "<definedName name=\"" + n.Text + "\"" +
           (n.Sheet > 0 ? " localSheetId=\"" + std::to_string(n.Sheet - 1) + "\"" : std::string()) + ">" + n.Target +
           "</definedName>";
  return xml + "</definedNames>";
}

// Two sheets; sheet 1 holds numbers in column A and, in column B, formulas naming the names
// of formulas[i] (their cached results all 7), or the number 7 when not withFormulas.
std::string Package(const std::string& definedNames, const std::vector<std::string>& formulas, bool withFormulas) {
  std::string rows;
  for (size_t i = 0; i < formulas.size(); ++i) {
    const std::string r = std::to_string(i + 1);
    rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + std::to_string(i * 3) + "</v></c><c r=\"B" + r +
            "\">" + (withFormulas ? "<f>SUM(" + formulas[i] + ")</f>" : "") + "<v>7</v></c></row>";
  }
  oxtest::TPackage p;
  p.WorkbookXml = "<workbook xmlns=\"" + oxtest::TransitionalMain + "\" xmlns:r=\"" + oxtest::TransitionalRels +
                  "\"><sheets><sheet name=\"S1\" sheetId=\"1\" r:id=\"rId1\"/>"
                  "<sheet name=\"S2\" sheetId=\"2\" r:id=\"rId2\"/></sheets>" +
                  definedNames + "</workbook>";
  p.WorkbookRels = {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "worksheet", "worksheets/sheet2.xml"}};
  const std::string head = "<worksheet xmlns=\"" + oxtest::TransitionalMain + "\"><sheetData>";
  p.Parts = {{"xl/worksheets/sheet1.xml", head + rows + "</sheetData></worksheet>"},
             {"xl/worksheets/sheet2.xml", head + "</sheetData></worksheet>"}};
  return p.Build();
}

std::string ExportFirstSheet(TXlsFile& book, const std::string& bytes) {
  TMemoryStream in(bytes);
  book.Open(in);
  TMemoryStream out;
  book.Save(out, TFileFormats::Text, u',', NoEncoding);
  return std::string(out.Bytes());
}

TEST(ManyDefinedNames, EachNameResolvesToItsOwnDefinitionAtItsFirstPlace) {
  const TVevoZedFormatSettings settings{u"en_US", testing::UsGoldenSettings()};
  const TCurrentSettingsScope scope{settings};
  const std::vector<TDefined> names = FileNames();
  // What the loaded list must hold: one entry a text and scope (the case of letters aside),
  // at the place of its first definition, with its last definition.
  std::map<std::pair<std::string, int>, std::pair<int32_t, std::string>> expected;
  for (const TDefined& n : names) {
    auto [at, added] = expected.try_emplace({Upper(n.Text), n.Sheet}, static_cast<int32_t>(expected.size()), n.Target);
    if (!added) at->second.second = n.Target;
  }
  // Formulas naming a sample of the names in another case: a local twin's text is seen on
  // its own sheet only, sheet 1 sees the workbook's name, written as the file wrote it.
  std::vector<std::string> formulas;
  std::vector<std::string> shown;
  for (size_t k = 0; k < names.size(); k += 97) {
    const TDefined* first = nullptr;
    for (const TDefined& n : names)
      if (n.Sheet == 0 && Upper(n.Text) == Upper(names[k].Text)) {
        first = &n;
        break;
      }
    if (first == nullptr) continue;
    formulas.push_back(Upper(names[k].Text));
    shown.push_back("=SUM(" + first->Text + ")");
  }
  TXlsFile book;
  const std::string text = ExportFirstSheet(book, Package(Xml(names), formulas, true));

  const TNameRecordList& list = book.Workbook().Globals().Names();
  ASSERT_EQ(list.Count(), static_cast<int32_t>(expected.size()));
  TNameRecordList& lookup = book.Workbook().Globals().Names();
  int32_t wrong = 0;
  for (const auto& [key, place] : expected) {
    const auto& [text16, sheet] = key;
    const std::u16string name = Utf8ToUtf16(text16);
    const int32_t pos = lookup.GetNamePos(sheet - 1, name);
    const std::string formula = testing::NameFormula(book, sheet, name);
    // As the workbook writes a reference: "='S1'!$B$2" for the file's S1!$B$2.
    const std::string want = "='" + place.second.substr(0, 2) + "'" + place.second.substr(2);
    if (pos != place.first || formula != want) {
      if (++wrong <= 5)
        ADD_FAILURE() << text16 << " of sheet " << sheet << ": position " << pos << " (want " << place.first
                      << "), formula " << formula << " (want " << want << ")";
    }
  }
  EXPECT_EQ(wrong, 0);
  // Sheet 2 sees its own twin first; sheet 1 falls back to the workbook's name.
  for (const TDefined& n : names) {
    if (n.Sheet != 2) continue;
    const std::u16string name = Utf8ToUtf16(n.Text);
    EXPECT_EQ(lookup.GetNamedRangeIndex(name, 2, true), lookup.GetNamePos(1, name));
    EXPECT_EQ(lookup.GetNamedRangeIndex(name, 1, true), lookup.GetNamePos(-1, name));
    break;
  }

  for (size_t i = 0; i < formulas.size(); ++i)
    EXPECT_EQ(Utf16ToUtf8(book.GetCellValue(static_cast<int32_t>(i + 1), 2).AsFormula().Text), shown[i])
        << "row " << i + 1;
  TXlsFile plain;
  EXPECT_EQ(text, ExportFirstSheet(plain, Package("", formulas, false)));
}

}  // namespace
}  // namespace moravex
