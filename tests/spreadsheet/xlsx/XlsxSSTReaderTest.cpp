// The shared-strings part: the text and runs of each item, what is left out of the text,
// item positions, and damaged parts.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "OpenXmlReaderTestPackage.h"
#include "platform/TextUtils.h"
#include "spreadsheet/core/VevoZedException.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/xlsx/XlsxSSTReader.h"

namespace moravex {
namespace {

using namespace oxtest;

std::string SstPart(const std::string& items) {
  return "<sst xmlns=\"" + TransitionalMain + "\" count=\"99\" uniqueCount=\"99\">" + items + "</sst>";
}

// A workbook whose shared-strings part holds partXml, read into fresh globals.
struct TSstFixture {
  explicit TSstFixture(const std::string& partXml) : Globals(nullptr) {
    TPackage package;
    package.WorkbookRels = {{"rId3", "sharedStrings", "sharedStrings.xml"}};
    package.Parts = {{"xl/sharedStrings.xml", partXml}};
    Opened = std::make_unique<TOpened>(package.Build());
    TXlsxSSTReader::ReadSST(*Opened->Reader, Globals);
  }

  // The text of item n, as an "s" cell with value n shows it.
  std::u16string Item(int64_t n) {
    return std::u16string(Globals.SST().Entry(Globals.SST().AttachToSST(n)).Text());
  }

  TWorkbookGlobals Globals;
  std::unique_ptr<TOpened> Opened;
};

TEST(XlsxSSTReaderTest, ItemTextIsItsTextElementsOnly) {
  struct TCase {
    const char* Name;
    std::string Item;
    std::u16string Text;
  };
  const std::vector<TCase> cases = {
      {"entity reference", "<si><t>a&amp;b</t></si>", u"a&b"},
      {"two texts joined", "<si><t>ab</t><t>cd</t></si>", u"abcd"},
      {"blanks kept without xml:space", "<si><t>  x  </t></si>", u"  x  "},
      {"blanks kept with xml:space", "<si><t xml:space=\"preserve\"> y </t></si>", u" y "},
      {"escaped carriage return", "<si><t>a_x000D_b</t></si>", u"a\rb"},
      {"line ends made line feeds", "<si><t>a\r\nb</t></si>", u"a\nb"},
      {"phonetic readings left out",
       "<si><t>\xE6\xBC\xA2</t><rPh sb=\"0\" eb=\"1\"><t>kan</t></rPh><phoneticPr fontId=\"1\"/></si>",
       u"\u6F22"},
      {"runs and plain text in order", "<si><t>a</t><r><t>b</t></r><r><rPr><i/></rPr><t>c</t></r></si>",
       u"abc"},
      {"unknown children left out", "<si><x><t>no</t><y><z/></y></x><t>yes</t><extLst><ext/></extLst></si>",
       u"yes"},
  };
  for (const TCase& c : cases) {
    TSstFixture f(SstPart(c.Item));
    ASSERT_EQ(f.Globals.SST().StoredCount(), 1) << c.Name;
    EXPECT_EQ(f.Item(0), c.Text) << c.Name;
  }
}

TEST(XlsxSSTReaderTest, EveryItemKeepsItsPositionAndOnlyThoseExist) {
  // Empty items, in both spellings, still take their places; an equal text later is the
  // same entry. "s" 4 names no item of the five.
  TSstFixture f(SstPart("<si><t>zero</t></si><si/><si></si><si><t>three</t></si><si><t>zero</t></si>"));
  ASSERT_EQ(f.Globals.SST().StoredCount(), 5);
  EXPECT_EQ(f.Item(0), u"zero");
  EXPECT_EQ(f.Item(1), u"");
  EXPECT_EQ(f.Item(2), u"");
  EXPECT_EQ(f.Item(3), u"three");
  EXPECT_EQ(f.Item(4), u"zero");
  EXPECT_EQ(XlsErrorOf([&] { f.Globals.SST().AttachToSST(5); }), 4);
}

TEST(XlsxSSTReaderTest, ItemsAreFoundWhateverThePrefix) {
  TSstFixture f("<x:sst xmlns:x=\"" + TransitionalMain +
                "\"><x:si><x:t>p</x:t></x:si><x:si><x:t>q</x:t></x:si></x:sst>");
  ASSERT_EQ(f.Globals.SST().StoredCount(), 2);
  EXPECT_EQ(f.Item(1), u"q");
}

TEST(XlsxSSTReaderTest, NoPartLeavesTheTableEmpty) {
  TWorkbookGlobals globals(nullptr);
  TOpened opened(TPackage().Build());
  TXlsxSSTReader::ReadSST(*opened.Reader, globals);
  EXPECT_EQ(globals.SST().StoredCount(), 0);
}

// The runs of an item: where each starts and its font, as the font table holds it.
TEST(XlsxSSTReaderTest, RunFormatsBecomeRunsWithTheirFonts) {
  TSstFixture f(SstPart(
      "<si><r><t>ab</t></r><r><rPr><b/></rPr><t>cd</t></r><r><rPr><sz val=\"11\"/></rPr><t>e</t></r></si>"));
  const TSSTEntry& entry = f.Globals.SST().Entry(f.Globals.SST().AttachToSST(0));
  EXPECT_EQ(std::u16string(entry.Text()), u"abcde");
  // Four bytes per run: first character and font index, little-endian. The run without a
  // format adds text but no run.
  const auto runs = entry.RichRuns();
  ASSERT_EQ(runs.size(), 8u);
  EXPECT_EQ(runs[0] | runs[1] << 8, 2);
  EXPECT_EQ(runs[4] | runs[5] << 8, 4);
  TVadFont bold = TVadFont::Create();
  bold.Style = TVadFontStyles::Bold;
  TVadFont eleven = TVadFont::Create();
  eleven.Size = 220;
  EXPECT_EQ(f.Globals.Fonts().GetFont(runs[2] | runs[3] << 8), bold);
  EXPECT_EQ(f.Globals.Fonts().GetFont(runs[6] | runs[7] << 8), eleven);
}

TEST(XlsxSSTReaderTest, AnInlineStringReadsLikeAnItem) {
  TOverXml over(
      "<is xmlns=\"" + TransitionalMain +
      "\"><r><t xml:space=\"preserve\"> a</t></r><r><rPr><b/></rPr><t>b</t></r><rPh><t>c</t></rPh></is>");
  ASSERT_TRUE(over.Reader->NextTag());
  const TRichString s = TXlsxSSTReader::LoadRichStringFromXml(*over.Reader);
  EXPECT_EQ(s.ToString(), u" ab");
  ASSERT_EQ(s.GetRuns().size(), 1u);
  EXPECT_EQ(s.GetRuns()[0].FirstChar, 2);
  EXPECT_TRUE(s.GetRuns()[0].Font.HasStyle(TVadFontStyles::Bold));
  EXPECT_FALSE(over.Reader->NextTag()) << "the reader is past the item";
}

TEST(XlsxSSTReaderTest, DamagedPartsFailCleanly) {
  struct TCase {
    const char* Name;
    std::string Part;
    int XlsCode;  // -2: an XML error ("Invalid XML file.")
  };
  const std::vector<TCase> cases = {
      {"element inside t", SstPart("<si><t>a<b/>c</t></si>"), -2},
      {"wrong end tag", SstPart("<si><t>a</t></sx>"), 4},
      {"run format child with children", SstPart("<si><r><rPr><b><i/></b></rPr><t>x</t></r></si>"), 4},
  };
  for (const TCase& c : cases) EXPECT_EQ(XlsErrorOf([&] { TSstFixture f(c.Part); }), c.XlsCode) << c.Name;
}

TEST(XlsxSSTReaderTest, APartCutAnywhereFailsAtOnce) {
  const std::string sound =
      SstPart("<si><t>one</t></si><si><r><rPr><b/></rPr><t>two</t></r><rPh><t>x</t></rPh></si>");
  for (size_t length = 1; length < sound.size(); ++length) {
    const auto started = std::chrono::steady_clock::now();
    const int code = XlsErrorOf([&] { TSstFixture f(sound.substr(0, length)); });
    EXPECT_TRUE(code == 4 || code == -2) << "cut at " << length << " gave " << code;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "cut at " << length;
  }
}

TEST(XlsxSSTReaderTest, DeeplyNestedUnknownContentIsPassedOver) {
  // Phonetic or unknown content is skipped without being built, however deep it goes.
  std::string deep;
  for (int k = 0; k < 10000; ++k) deep += "<x>";
  for (int k = 0; k < 10000; ++k) deep += "</x>";
  TSstFixture f(SstPart("<si><t>kept</t><rPh>" + deep + "</rPh></si><si><t>next</t></si>"));
  ASSERT_EQ(f.Globals.SST().StoredCount(), 2);
  EXPECT_EQ(f.Item(0), u"kept");
  EXPECT_EQ(f.Item(1), u"next");
}

}  // namespace
}  // namespace moravex
