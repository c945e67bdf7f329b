// The workbook and sheet elements of an XLSX file that the text never shows but the workbook
// keeps: hyperlinks with what they lead to, the panes and selections of the sheet window,
// auto-filter ranges, protected ranges, the background picture, the hashed passwords of sheet
// and workbook protection and the file version. Each is set beside the writer's own view of
// the file: openpyxl reading it back, or the XML the writer wrote where openpyxl reads none
// (the script beside the fixtures describes the items).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "OtherReaderView.h"
#include "TestFolders.h"
#include "platform/TextUtils.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/workbook/Workbook.h"

namespace moravex {
namespace {

std::string Ranges(const std::vector<TXlsCellRange>& ranges) {
  std::string text;
  for (const TXlsCellRange& r : ranges) text.append(text.empty() ? "" : " ").append(testing::ViewRange(r));
  return text;
}

// The view's "-" for an empty text.
std::string Field(const u16& text) { return text.empty() ? "-" : Utf16ToUtf8(text); }

// Pane positions by their XML names; a pane the file does not name is the top-left one.
std::string PaneName(int32_t pane) {
  switch (pane) {
    case TPanePosition::BottomRight: return "bottomRight";
    case TPanePosition::TopRight: return "topRight";
    case TPanePosition::BottomLeft: return "bottomLeft";
    default: return "topLeft";
  }
}

std::string ViewPane(const std::string& name) { return name == "-" ? "topLeft" : name; }

// The pane's state as the window's frozen bits tell it.
std::string PaneState(uint16_t windowOptions) {
  constexpr uint16_t Frozen = 0x0008, FrozenNoSplit = 0x0100;
  if ((windowOptions & FrozenNoSplit) != 0) return "frozen";
  return (windowOptions & Frozen) != 0 ? "frozenSplit" : "split";
}

std::string Hex(const TBytes& bytes) {
  std::string text;
  char byte[4];
  for (const uint8_t b : bytes) {
    std::snprintf(byte, sizeof byte, "%02X", b);
    text += byte;
  }
  return text;
}

using TItems = std::map<std::pair<std::string, int32_t>, std::vector<std::string>>;  // (kind, sheet) -> lines

// Fields joined by tabs, from the first one given on.
std::string Joined(const std::vector<std::string>& fields, size_t from) {
  std::string text;
  for (size_t k = from; k < fields.size(); ++k) text += (k == from ? "" : "\t") + fields[k];
  return text;
}

std::string Protection(bool on, uint16_t legacyHash, const THashedPassword& hashed) {
  return Joined({on ? "1" : "0", testing::ViewHash(legacyHash), Field(hashed.AlgorithmName), Field(hashed.HashValue),
                 Field(hashed.SaltValue), hashed.IsEmpty() ? "-" : std::to_string(hashed.SpinCount)},
                0);
}

// Ours, item by item in the view's form; the workbook items under sheet -1.
TItems OurItems(TXlsFile& book) {
  TItems items;
  const TWorkbookProtection wp = book.Get_WorkbookProtectionOptions();
  items[{"W", -1}].push_back(Protection(wp.LockStructure, wp.PasswordHash, wp.Hashed));
  for (int32_t sheet = 0; sheet < book.Get_SheetCount(); ++sheet) {
    book.Set_ActiveSheet(sheet + 1);
    const TSheetSettings& s = book.Get_SheetSettings();
    auto add = [&](const char* kind, const std::vector<std::string>& fields) {
      items[{kind, sheet}].push_back(Joined(fields, 0));
    };
    const TSheetProtection& sp = s.Protection;
    add("S", {Protection((sp.Options & TSheetProtectionBits::Contents) != 0, sp.PasswordHash, sp.Hashed)});
    add("Z", {std::to_string(s.Zoom)});
    if (!s.Pane.has_value()) {
      add("V", {"-"});
    } else {
      const uint16_t options = book.Workbook().Sheets().Get_Item(sheet).Window().Window2->Get_Options();
      add("V", {PaneState(options), std::to_string(s.Pane->XSplit), std::to_string(s.Pane->YSplit),
                testing::ViewCell(s.Pane->TopRow, s.Pane->LeftCol), PaneName(s.Pane->ActivePane)});
    }
    for (const TSheetSelection& sel : s.Selections)
      add("E", {PaneName(sel.Pane), testing::ViewCell(sel.ActiveRow, sel.ActiveCol), std::to_string(sel.ActiveCellId),
                Ranges(sel.Ranges)});
    add("A", {s.AutoFilterRange.IsNull() ? "-" : testing::ViewRange(s.AutoFilterRange)});
    for (const TProtectedRange& r : s.ProtectedRanges)
      add("R", {Field(r.Name), Ranges(r.Ranges), Field(r.PasswordHash), Field(r.SecurityDescriptor)});
    for (const THyperLink& l : s.HyperLinks)
      add("L", {testing::ViewRange(l.Range), Field(l.Target), Field(l.Location), Field(l.ToolTip), Field(l.Display),
                std::to_string(l.Type)});
    EXPECT_EQ(book.Get_HyperLinkCount(), static_cast<int32_t>(s.HyperLinks.size()));
    if (s.Background.has_value())
      add("I", {Utf16ToUtf8(s.Background->ContentType), s.Background->Data ? Hex(*s.Background->Data) : "-"});
  }
  return items;
}

// The view's items in the same form, with what the view leaves to the file format's
// defaults made explicit (a selection or pane position not written is the top-left pane)
// and the short hashes in upper case.
TItems ViewItems(std::ifstream& view) {
  TItems items;
  std::string line;
  while (std::getline(view, line)) {
    std::vector<std::string> f = testing::ViewFields(line);
    const std::string& kind = f[0];
    if (kind == "W" || kind == "F") {
      if (kind == "W") f[2] = Utf16ToUtf8(UpperCase(Utf8ToUtf16(f[2])));
      items[{kind, -1}].push_back(Joined(f, 1));
      continue;
    }
    if (kind == "E") f[2] = ViewPane(f[2]);
    if (kind == "V" && f.size() > 3) f[6] = ViewPane(f[6]);
    if (kind == "S") f[3] = Utf16ToUtf8(UpperCase(Utf8ToUtf16(f[3])));
    items[{kind, std::stoi(f[1])}].push_back(Joined(f, 2));
  }
  return items;
}

using testing::TFileCase;
using testing::FileCaseName;

class KeptElementsTest : public ::testing::TestWithParam<TFileCase> {};

TEST_P(KeptElementsTest, EveryElementEqualsTheWritersView) {
  const std::string folder = std::string(MORAVEX_FIXTURES) + "/elements/";
  TXlsFile book;
  book.Open(Utf8ToUtf16(folder + GetParam().File));
  std::ifstream view(folder + GetParam().View);
  ASSERT_TRUE(view.good());
  TItems expected = ViewItems(view);
  TItems ours = OurItems(book);

  // The file version: its code name, and the BOF its version and build make (the build
  // word at offset 4); a file without one has the BOF of a file saved by version 4.
  const TWorkbookGlobals& globals = book.Workbook().Globals();
  std::vector<std::string> version = expected[{"F", -1}];
  ASSERT_LE(version.size(), 1u);
  std::vector<std::string> f = version.empty() ? std::vector<std::string>{"-", "-", "-"} : testing::ViewFields(version[0]);
  EXPECT_EQ(Field(globals.Options().FileVersionCodeName), f[0]);
  const int32_t lastEdited = f[1] == "-" ? 4 : std::stoi(f[1]);
  const int32_t build = f[2] == "-" ? -1 : std::stoi(f[2]);
  ASSERT_NE(globals.Get_BOF(), nullptr);
  EXPECT_EQ(globals.Get_BOF()->Data(), TBOFRecord::CreateEmptyWorkbook(lastEdited, build)->Data());
  if (build > 0) {
    EXPECT_EQ(globals.Get_BOF()->GetWordOrZero(4), build);
  }
  expected.erase({"F", -1});

  // The passwords, short or hashed, count as passwords.
  EXPECT_EQ(book.Get_HasWorkbookPassword(), book.Get_WorkbookProtectionOptions().HasPassword());
  const std::vector<std::string> w = testing::ViewFields(expected[{"W", -1}].at(0));
  EXPECT_EQ(book.Get_HasWorkbookPassword(), w[1] != "-" || w[3] != "-");
  for (int32_t sheet = 0; sheet < book.Get_SheetCount(); ++sheet) {
    book.Set_ActiveSheet(sheet + 1);
    const std::vector<std::string> s = testing::ViewFields(expected[{"S", sheet}].at(0));
    EXPECT_EQ(book.Get_HasSheetPassword(), s[1] != "-" || s[3] != "-") << "sheet " << sheet;
  }

  for (auto& [key, lines] : expected) {
    SCOPED_TRACE(key.first + " of sheet " + std::to_string(key.second));
    EXPECT_EQ(ours[key], lines);
  }
  // Nothing the view does not have.
  for (const auto& [key, lines] : ours) {
    if (!lines.empty()) {
      EXPECT_TRUE(expected.count(key) != 0) << key.first << " of sheet " << key.second;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, KeptElementsTest,
                         ::testing::Values(TFileCase{"elements.openpyxl.xlsx", "elements.openpyxl.view.txt"},
                                           TFileCase{"elements.lo.xlsx", "elements.lo.view.txt"}),
                         FileCaseName);

}  // namespace
}  // namespace moravex
