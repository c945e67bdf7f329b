// The active sheet handed over as lines (TXlsFile::SaveTextLines) must be, line for line, what
// saving it as UTF-8 text and reading that back as lines gives: the converter reads a
// workbook's statement from these lines, and a statement converts as its text file would.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "WorkbookBuilder.h"
#include "platform/Encoding.h"
#include "platform/Pulse.h"
#include "platform/StringList.h"
#include "spreadsheet/api/TextLineWriter.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"

namespace moravex {
namespace {

using testing::Cell;
using testing::OpenBook;
using testing::SharedCell;
using testing::TBookSpec;
using testing::TSheetSpec;

std::vector<u16> SavedAndReadBack(TXlsFile& file, char16_t delimiter) {
  TMemoryStream out;
  file.Save(out, TFileFormats::Text, delimiter, CP_UTF8);
  TStringList lines;
  lines.SetText(DecodeText(out.Bytes(), CP_UTF8));
  return lines.Items();
}

std::vector<u16> HandedOver(TXlsFile& file, char16_t delimiter) {
  std::vector<u16> lines;
  file.SaveTextLines(delimiter, [&](u16v line) { lines.emplace_back(line); });
  return lines;
}

TEST(SheetLinesTest, LinesAreTheSavedTextReadBack) {
  const TCurrentSettingsScope settings{TVevoZedFormatSettings::Invariant()};
  struct TCase {
    const char* Name;
    std::vector<testing::TCellSpec> Cells;
    std::vector<u16> Expected;  // with "," between fields
  };
  const TCase cases[] = {
      {"plain fields, numbers and a gap", {Cell(1, 1, u"Date"), Cell(1, 3, 2.5), Cell(2, 2, u"x")},
       {u"Date,,2.5", u",x,"}},
      {"the delimiter, another candidate and a quote are quoted or kept",
       {Cell(1, 1, u"Smith, J."), Cell(1, 2, u"a;b|c\td"), Cell(1, 3, u"say \"hi\"")},
       {u"\"Smith, J.\",a;b|c\td,\"say \"\"hi\"\"\""}},
      {"a line feed splits the quoted field over two lines",
       {Cell(1, 1, u"Corner\nMarket"), Cell(1, 2, u"z")}, {u"\"Corner", u"Market\",z"}},
      {"CR LF is one break, CR alone and LF after LF are one each",
       {Cell(1, 1, u"a\r\nb"), Cell(2, 1, u"c\rd"), Cell(3, 1, u"e\n\nf")},
       {u"\"a", u"b\"", u"\"c", u"d\"", u"\"e", u"", u"f\""}},
      {"a field ending in CR meets the quote, not the line's LF", {Cell(1, 1, u"end\r")}, {u"\"end", u"\""}},
      {"blanks at the ends stay", {Cell(1, 1, u"  lead"), Cell(1, 2, u"trail  ")}, {u"  lead,trail  "}},
      {"a pair of surrogates stays, a half alone becomes a question mark",
       {Cell(1, 1, u16(u"\U0001F600 ok")), Cell(1, 2, u16(1, char16_t(0xD83D)) + u"x"),
        Cell(2, 1, u16(u"y") + char16_t(0xDE00))},
       {u16(u"\U0001F600 ok,?x"), u"y?,"}},
      {"a byte-order mark opening the sheet is a character of the first cell",
       {Cell(1, 1, u"\uFEFFDate"), Cell(2, 1, u"\uFEFF")}, {u"\uFEFFDate", u"\uFEFF"}},
      {"empty rows above keep their lines", {Cell(3, 2, u"v")}, {u",", u",", u",v"}},
      {"a sheet without values gives no line", {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBookSpec book;
    book.Sheets = {TSheetSpec(u"S", c.Cells)};
    auto file = OpenBook(book);
    const std::vector<u16> handed = HandedOver(*file, u',');
    EXPECT_EQ(handed, c.Expected);
    // The byte-order mark of the saved text is the file's, not the cell's: read back, the
    // text loses it, so the two can differ only there.
    std::vector<u16> readBack = SavedAndReadBack(*file, u',');
    EXPECT_EQ(handed, readBack);
  }
}

// Any order of pieces gives the same lines: a break or a pair of surrogates cut between two
// writes is still one.
TEST(SheetLinesTest, PiecesCutAnywhereGiveTheSameLines) {
  const u16 text = u16(u"ab\r\ncd\"\U0001F600\r\r\nx") + char16_t(0xD800) + u"\n\ny" + char16_t(0xDC00) + u"z\r";
  const std::vector<u16> expected = {u"ab", u16(u"cd\"\U0001F600"), u"", u"x?", u"", u"y?z"};
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    for (const bool stringFirst : {true, false}) {
      SCOPED_TRACE(::testing::Message() << cut << (stringFirst ? " string, then units" : " units, then string"));
      std::vector<u16> lines;
      TTextLineWriter writer([&](u16v line) { lines.emplace_back(line); });
      const u16v head = u16v(text).substr(0, cut), tail = u16v(text).substr(cut);
      if (stringFirst) {
        writer.Write(head);
        for (const char16_t c : tail) writer.Write(c);
      } else {
        for (const char16_t c : head) writer.Write(c);
        writer.Write(tail);
      }
      writer.Flush();
      EXPECT_EQ(lines, expected);
    }
  }
}

// A field goes in unquoted only when it holds none of the delimiter, a quote, CR and LF; a
// refused one leaves the line as it was.
TEST(SheetLinesTest, PlainFieldsOnlyWithoutWhatMustBeQuoted) {
  struct TCase {
    char16_t Delimiter;
    u16 Text;
    bool Plain;
  };
  const TCase cases[] = {{u',', u"12.50", true},  {u',', u"1,250", false}, {u',', u"a\"b", false},
                         {u',', u"a\nb", false}, {u',', u"a\rb", false}, {u',', u"a;b|c\td", true},
                         {u'\t', u"a\tb", false}, {u'\t', u"a,b", true}, {u';', u"", true},
                         {u',', u"caf\u00E9 \u00A3", true}, {u'\u00A7', u"a\u00A7b", false}};
  for (const TCase& c : cases) {
    // Given in UTF-16, and one byte a character as a shared string keeps it: the same line.
    for (const bool bytes : {false, true}) {
      std::vector<u16> lines;
      TTextLineWriter writer([&](u16v line) { lines.emplace_back(line); });
      writer.Write(u"<");
      const std::string narrow(c.Text.begin(), c.Text.end());
      EXPECT_EQ(bytes ? writer.TryWritePlainField(narrow, c.Delimiter) : writer.TryWritePlainField(c.Text, c.Delimiter),
                c.Plain)
          << int(c.Delimiter) << (bytes ? " bytes" : "");
      writer.Flush();
      EXPECT_EQ(lines, std::vector<u16>{c.Plain ? u"<" + c.Text : u16(u"<")}) << (bytes ? "bytes" : "");
    }
  }
}

// Every length and every place of a unit that matters, for each of the ways a field is
// looked at (short, half a block, whole blocks and an overlapping last one): a unit that must
// be quoted is seen wherever it stands, its neighbours below and above are not, and a lone
// surrogate written plain still becomes "?" when the line is handed over.
TEST(SheetLinesTest, EveryPlaceOfAFieldIsLookedAt) {
  struct TUnit {
    char16_t Unit;
    bool Plain;
    char16_t Handed;  // what the line holds in its place
  };
  const TUnit units[] = {{u';', false, 0},      {u'"', false, 0},     {u'\r', false, 0},
                         {u'\n', false, 0},     {u':', true, u':'},   {u'#', true, u'#'},
                         {u'\v', true, u'\v'},  {u'\f', true, u'\f'}, {char16_t(0xD800), true, u'?'},
                         {char16_t(0xDFFF), true, u'?'}, {char16_t(0xD7FF), true, char16_t(0xD7FF)},
                         {char16_t(0xE000), true, char16_t(0xE000)}};
  for (size_t length = 1; length <= 26; ++length) {
    for (size_t at = 0; at < length; ++at) {
      for (const TUnit& u : units) {
        SCOPED_TRACE(::testing::Message() << "length " << length << " at " << at << " unit " << int(u.Unit));
        u16 field(length, u'x');
        field[at] = u.Unit;
        std::vector<u16> lines;
        TTextLineWriter writer([&](u16v line) { lines.emplace_back(line); });
        ASSERT_EQ(writer.TryWritePlainField(field, u';'), u.Plain);
        writer.Flush();
        if (!u.Plain) {
          EXPECT_TRUE(lines.empty());
          continue;
        }
        field[at] = u.Handed;
        EXPECT_EQ(lines, std::vector<u16>{field});
      }
    }
  }
}

// The same for a field given as bytes (a shared string kept one byte a character), each byte
// the unit it widens to, under a delimiter that is a byte and one that is not.
TEST(SheetLinesTest, EveryPlaceOfAByteFieldIsLookedAt) {
  const char bytes[] = {';', '"', '\r', '\n', ':', '#', '\v', ',', 'B', '\x0C', '\xA7', '\xFF', '\x80', '\x3A'};
  for (const char16_t delimiter : {u';', u'\x2022'}) {
    for (size_t length = 1; length <= 26; ++length) {
      for (size_t at = 0; at < length; ++at) {
        for (const char b : bytes) {
          const auto unit = static_cast<char16_t>(static_cast<uint8_t>(b));
          const bool plain = unit != delimiter && unit != u'"' && unit != u'\r' && unit != u'\n';
          SCOPED_TRACE(::testing::Message() << "length " << length << " at " << at << " byte " << int(unit));
          std::string field(length, 'x');
          field[at] = b;
          std::vector<u16> lines;
          TTextLineWriter writer([&](u16v line) { lines.emplace_back(line); });
          ASSERT_EQ(writer.TryWritePlainField(std::string_view(field), delimiter), plain);
          writer.Flush();
          u16 expected(length, u'x');
          expected[at] = unit;
          EXPECT_EQ(lines, plain ? std::vector<u16>{expected} : std::vector<u16>{});
        }
      }
    }
  }
}

// Reading a workbook pulses once per sheet row (XLSX) or record (XLS), and writing its
// sheet as lines once per row, so that a window can repaint in the middle of either.
TEST(SheetLinesTest, ReadingAndWritingASheetPulse) {
  constexpr int kRows = 301;  // the header and 300 statement rows
  for (const char* name : {"many_rows.xlsx", "many_rows.xls"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path path = std::filesystem::path(MORAVEX_FIXTURES) / "sheettext" / name;
    int pulses = 0;
    TXlsFile file;
    {
      const TPulseScope scope([&] { ++pulses; });
      file.Open(Utf8ToUtf16(path.string()));
    }
    EXPECT_GE(pulses, kRows / static_cast<int>(kPulseSteps));
    pulses = 0;
    int lines = 0;
    {
      const TPulseScope scope([&] { ++pulses; });
      file.SaveTextLines(u',', [&](u16v) { ++lines; });
    }
    EXPECT_EQ(lines, kRows);
    EXPECT_GE(pulses, kRows / static_cast<int>(kPulseSteps));
  }
}

// A workbook opened only to be turned into text lets its sheet go as the text is written and
// closes when the save ends: the text is the one an open workbook saves, on either road, and
// every use afterwards, or after a save that failed part way, meets "There is no open file."
// where a released row would otherwise be read.
TEST(SheetLinesTest, AClosingSaveWritesTheSameTextAndLeavesNoSheetBehind) {
  const TCurrentSettingsScope settings{TVevoZedFormatSettings::Invariant()};
  const auto expectClosed = [](TXlsFile& file) {
    int32_t xf = 0;
    for (const auto& use : std::vector<std::function<void()>>{
             [&] { file.RowCount(); }, [&] { file.GetCellValue(2, 1, xf); }, [&] { file.GetRowHidden(2); },
             [&] { HandedOver(file, u','); }, [&] { SavedAndReadBack(file, u','); }}) {
      try {
        use();
        ADD_FAILURE() << "a use of the closed file went on";
      } catch (const EVevoZedCoreException& e) {
        EXPECT_STREQ(e.what(), "There is no open file.");
      }
    }
    EXPECT_EQ(file.Get_ActiveSheet(), 0);
  };
  for (const char* name : {"many_rows.xlsx", "many_rows.xls"}) {
    SCOPED_TRACE(name);
    const u16 path = Utf8ToUtf16((std::filesystem::path(MORAVEX_FIXTURES) / "sheettext" / name).string());
    TXlsFile open;
    open.Open(path);
    const std::vector<u16> lines = HandedOver(open, u',');
    const std::vector<u16> text = SavedAndReadBack(open, u',');
    ASSERT_EQ(lines.size(), 301u);
    EXPECT_NO_THROW(open.RowCount());  // without the setting the file stays open
    TXlsFile closing;
    closing.Set_CloseAfterTextSave(true);
    closing.Open(path);
    EXPECT_EQ(HandedOver(closing, u','), lines);
    expectClosed(closing);
    closing.Open(path);  // the setting stays for the next file
    EXPECT_EQ(SavedAndReadBack(closing, u','), text);
    expectClosed(closing);
    closing.Open(path);
    size_t handed = 0;
    EXPECT_THROW(closing.SaveTextLines(u',', [&](u16v) { if (++handed == 150) throw std::runtime_error("full"); }),
                 std::runtime_error);
    expectClosed(closing);
  }
}

}  // namespace
}  // namespace moravex
