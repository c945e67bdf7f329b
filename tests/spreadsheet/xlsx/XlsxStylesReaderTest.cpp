// The styles part and its element readers: number formats, cell and style formats and
// the font numbering they use, fonts, fills, borders, colours, alternate content, and
// damaged parts.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "OpenXmlReaderTestPackage.h"
#include "platform/Errors.h"
#include "platform/TextUtils.h"
#include "spreadsheet/core/VevoZedException.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/xlsx/XlsxStyleElements.h"
#include "spreadsheet/xlsx/XlsxStylesReader.h"

namespace moravex {
namespace {

using namespace oxtest;

const std::string Mc = "http://schemas.openxmlformats.org/markup-compatibility/2006";

// Wraps content in a styleSheet root that declares the main namespace as default and binds mc and
// x14. With x14 declared, a Choice that Requires it names a known prefix, and the
// alternate-content test can show that such a choice is still passed over.
std::string StylesPart(const std::string& content) {
  return "<styleSheet xmlns=\"" + TransitionalMain + "\" xmlns:mc=\"" + Mc +
         "\" xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">" + content +
         "</styleSheet>";
}

// A workbook whose styles part holds partXml, read into fresh globals.
struct TStylesFixture {
  // Builds a package whose workbook relationship rId2 of type styles points at xl/styles.xml,
  // opens it and reads it into Globals. Any exception from ReadStyles leaves the constructor,
  // which is how XlsErrorOf sees a damaged part's code.
  explicit TStylesFixture(const std::string& partXml) : Globals(nullptr) {
    TPackage package;
    package.WorkbookRels = {{"rId2", "styles", "styles.xml"}};
    package.Parts = {{"xl/styles.xml", partXml}};
    Opened = std::make_unique<TOpened>(package.Build());
    TXlsxStylesReader::ReadStyles(*Opened->Reader, Globals);
  }
  // n must be below CellXF().Count(); most tests assert the count before indexing.
  const TXFRecord& CellXF(int32_t n) const { return *Globals.CellXF()[n]; }

  TWorkbookGlobals Globals;
  // Declared after Globals, so it is built after the globals and destroyed before them, and the
  // opened package lives as long as the fixture.
  std::unique_ptr<TOpened> Opened;
};

// ---- number formats and cell formats ----

TEST(XlsxStylesReaderTest, NumberFormatsOverrideBuiltInsAndCellFormatsNameThem) {
  // The file's numFmt 14 replaces the built-in text for that id, 200 is a new id, and &quot; is
  // decoded to a plain quote in the stored text.
  TStylesFixture f(
      StylesPart("<numFmts count=\"2\"><numFmt numFmtId=\"14\" formatCode=\"yyyy-mm-dd\"/>"
                 "<numFmt numFmtId=\"200\" formatCode=\"0.000&quot;x&quot;\"></numFmt></numFmts>"
                 "<cellXfs count=\"3\"><xf/><xf numFmtId=\"14\" applyNumberFormat=\"1\"/><xf "
                 "numFmtId=\"9\"/></cellXfs>"));
  EXPECT_EQ(f.Globals.Formats().Format(14), u"yyyy-mm-dd");
  EXPECT_EQ(f.Globals.Formats().Format(200), u"0.000\"x\"");
  EXPECT_EQ(f.Globals.Formats().Format(9), u"0%") << "an id the file does not define keeps its built-in text";
  ASSERT_EQ(f.Globals.CellXF().Count(), 3) << "one cell format per xf, in order";
  EXPECT_EQ(f.CellXF(0).FormatIndex, 0) << "no numFmtId is General";
  EXPECT_EQ(f.CellXF(1).FormatIndex, 14);
  EXPECT_EQ(f.CellXF(2).FormatIndex, 9);
}

// Font ids below four reach the same model index and ids from four up move one higher, because the
// model has no font four. From the table: 3 stays 3, 4 becomes 5, 7 becomes 8.
TEST(XlsxStylesReaderTest, FontIdsSkipTheMissingFontFour) {
  struct TCase {
    int FileId;
    int ModelIndex;
  };
  const std::vector<TCase> cases = {{0, 0}, {3, 3}, {4, 5}, {7, 8}};
  std::string xfs;
  for (const TCase& c : cases) xfs += "<xf fontId=\"" + std::to_string(c.FileId) + "\"/>";
  // Eight fonts, named after their places in the file.
  std::string fonts;
  // Fonts F0 to F7 land at model indexes 0 to 3 and 5 to 8, so checking the name proves the
  // shifted index reaches the font the file meant.
  for (int k = 0; k < 8; ++k) fonts += "<font><name val=\"F" + std::to_string(k) + "\"/></font>";
  TStylesFixture f(StylesPart("<fonts>" + fonts + "</fonts><cellXfs>" + xfs + "</cellXfs>"));
  for (size_t k = 0; k < cases.size(); ++k) {
    EXPECT_EQ(f.CellXF(int32_t(k)).FontIndex, cases[k].ModelIndex) << "fontId " << cases[k].FileId;
    EXPECT_EQ(f.Globals.Fonts().GetFont(f.CellXF(int32_t(k)).FontIndex).Name,
              u"F" + Utf8ToUtf16(std::to_string(cases[k].FileId)))
        << "fontId " << cases[k].FileId << " reaches the file's font";
  }
}

// One style format and two cell formats, checked for their ids, apply flags, alignment,
// protection, and the defaults a second, almost empty xf keeps.
TEST(XlsxStylesReaderTest, FormatAttributesAndParts) {
  TStylesFixture f(StylesPart(
      "<cellStyleXfs><xf numFmtId=\"3\" applyFont=\"0\"/></cellStyleXfs>"
      "<cellXfs><xf xfId=\"0\" fillId=\"2\" borderId=\"1\" quotePrefix=\"1\" applyFont=\"1\" "
      "applyFill=\"true\">"
      "<alignment horizontal=\"centerContinuous\" vertical=\"center\" wrapText=\"1\" textRotation=\"90\" "
      "indent=\"2\" relativeIndent=\"-1\" justifyLastLine=\"1\"/><protection locked=\"0\" hidden=\"1\"/>"
      "<extLst><ext uri=\"x\"><deep/></ext></extLst></xf>"
      "<xf><alignment horizontal=\"bogus\"></alignment></xf></cellXfs>"));
  ASSERT_EQ(f.Globals.StyleXF().Count(), 1);
  const TXFRecord& style = *f.Globals.StyleXF()[0];
  EXPECT_TRUE(style.IsStyle);
  EXPECT_EQ(style.FormatIndex, 3);
  // A style format links what it applies, everything when nothing is said.
  EXPECT_FALSE(style.LinkedStyle.FollowsFont);
  EXPECT_TRUE(style.LinkedStyle.FollowsNumberFormat);

  ASSERT_EQ(f.Globals.CellXF().Count(), 2);
  const TXFRecord& xf = f.CellXF(0);
  EXPECT_EQ(xf.FillIndex, 2);
  EXPECT_EQ(xf.BorderIndex, 1);
  // quotePrefix="1" is kept as the model's Lotus123Prefix flag.
  EXPECT_TRUE(xf.Lotus123Prefix);
  // A cell format follows its style for every part it does not apply itself.
  EXPECT_FALSE(xf.LinkedStyle.FollowsFont);
  EXPECT_FALSE(xf.LinkedStyle.FollowsFill);
  EXPECT_TRUE(xf.LinkedStyle.FollowsNumberFormat);
  EXPECT_EQ(xf.Alignment.HAlignment, THVadAlignment::CenterContinuous);
  EXPECT_EQ(xf.Alignment.VAlignment, TVVadAlignment::Center);
  EXPECT_TRUE(xf.Alignment.WrapText);
  EXPECT_TRUE(xf.Alignment.JustLast);
  EXPECT_EQ(xf.Alignment.Rotation, 90);
  EXPECT_EQ(xf.Alignment.Indent, 2);
  // relativeIndent keeps its sign: -1 is stored as -1.
  EXPECT_EQ(xf.Alignment.RelativeIndent, -1);
  EXPECT_FALSE(xf.Protection.Locked);
  EXPECT_TRUE(xf.Protection.Hidden);
  // Defaults: an unknown alignment word changes nothing; cells are locked unless told.
  EXPECT_EQ(f.CellXF(1).Alignment.HAlignment, THVadAlignment::General);
  EXPECT_EQ(f.CellXF(1).Alignment.VAlignment, TVVadAlignment::Bottom);
  EXPECT_TRUE(f.CellXF(1).Protection.Locked);
}

// Items in the wrong list or in places the reader passes over add nothing. A dxf's number format
// is not registered, a numFmts inside extLst is not read, a dxf inside cellXfs and a font inside
// fills are skipped, and a cellStyle without a name and a stray xf inside cellStyles are dropped.
TEST(XlsxStylesReaderTest, ListsKeepOnlyTheirItemsAndDroppedElementsLeaveNothing) {
  TStylesFixture f(StylesPart(
      "<dxfs count=\"1\"><dxf><font><b/></font><numFmt numFmtId=\"300\" formatCode=\"@\"/></dxf></dxfs>"
      "<colors><indexedColors><rgbColor rgb=\"FF000000\"/></indexedColors></colors>"
      "<tableStyles count=\"0\"/><extLst><ext uri=\"{x}\"><numFmts><numFmt numFmtId=\"301\" "
      "formatCode=\"0\"/>"
      "</numFmts></ext></extLst>"
      "<cellXfs><xf numFmtId=\"1\"/><dxf/><xf numFmtId=\"2\"/></cellXfs>"
      "<fills><fill><patternFill/></fill><fill><patternFill/></fill><font/></fills>"
      "<cellStyles><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"><extLst/></cellStyle>"
      "<cellStyle name=\"Money\" xfId=\"1\"/><cellStyle xfId=\"2\"/><xf/></cellStyles>"));
  ASSERT_EQ(f.Globals.CellXF().Count(), 2);
  // The skipped dxf between the two xf elements takes no place, so the second cell format still
  // carries numFmtId 2.
  EXPECT_EQ(f.CellXF(1).FormatIndex, 2);
  EXPECT_EQ(f.Globals.Formats().Format(300), u"") << "a differential format's number format is not a cell's";
  EXPECT_EQ(f.Globals.Formats().Format(301), u"");
  // The two identical patternFill entries stay two entries; equal fills are not merged.
  EXPECT_EQ(f.Globals.Patterns().Get_Count(), 2) << "equal fills keep their own places";
  EXPECT_EQ(f.Globals.Styles().Count(), 2) << "a style without a name is left out, not an error";
  // GetStyle returns the xfId written on the named cellStyle: Money was written with xfId 1.
  EXPECT_EQ(f.Globals.Styles().GetStyle(u"Money"), 1);
  EXPECT_EQ(f.Globals.Styles().GetStyle(u"Normal"), 0);
}

// The first block's Choice requires x14, so its fallback text is read for id 170. The second
// block's Choice requires nothing, so it is taken for 171 and its Fallback is ignored.
TEST(XlsxStylesReaderTest, AlternateContentReadsTheFallback) {
  // No choice that needs an extension namespace is taken in the styles part; one that
  // needs none is.
  TStylesFixture f(StylesPart(
      "<mc:AlternateContent><mc:Choice Requires=\"x14\"><numFmts><numFmt numFmtId=\"170\" "
      "formatCode=\"choice\"/>"
      "</numFmts></mc:Choice><mc:Fallback><numFmts><numFmt numFmtId=\"170\" "
      "formatCode=\"fallback\"/></numFmts>"
      "</mc:Fallback></mc:AlternateContent>"
      "<mc:AlternateContent><mc:Choice><numFmts><numFmt numFmtId=\"171\" formatCode=\"plain\"/></numFmts>"
      "</mc:Choice><mc:Fallback><numFmts><numFmt numFmtId=\"171\" formatCode=\"no\"/></numFmts></mc:Fallback>"
      "</mc:AlternateContent><cellXfs><xf numFmtId=\"170\"/></cellXfs>"));
  EXPECT_EQ(f.Globals.Formats().Format(170), u"fallback");
  EXPECT_EQ(f.Globals.Formats().Format(171), u"plain");
  // Only the xf in cellXfs makes a cell format; the number formats inside the alternate-content
  // blocks add none.
  EXPECT_EQ(f.Globals.CellXF().Count(), 1);
}

// A package with no styles relationship: ReadStyles returns without error and leaves both the cell
// formats and the fonts at zero.
TEST(XlsxStylesReaderTest, NoPartAddsNothing) {
  TWorkbookGlobals globals(nullptr);
  TOpened opened(TPackage().Build());
  TXlsxStylesReader::ReadStyles(*opened.Reader, globals);
  EXPECT_EQ(globals.CellXF().Count(), 0);
  EXPECT_EQ(globals.Fonts().Count(), 0);
}

// XlsErrorOf returns the thrown code, -2 for other errors and -1 when nothing was thrown.
TEST(XlsxStylesReaderTest, DamagedPartsFailCleanly) {
  struct TCase {
    const char* Name;
    std::string Content;
    int XlsCode;  // -2: another error (conversion, XML)
  };
  // A numFmt without an id gives 82 and a format text too long gives 81. A fontId that is not a
  // number, or the capitalised word True for a Boolean, gives -2. A child with children inside a
  // font, or a mismatched end tag, gives 4.
  const std::vector<TCase> cases = {
      {"numFmt without id", "<numFmts><numFmt formatCode=\"0\"/></numFmts>", 82},
      {"format text over 255 characters",
       "<numFmts><numFmt numFmtId=\"170\" formatCode=\"" + std::string(256, '0') + "\"/></numFmts>", 81},
      {"font id not a number", "<cellXfs><xf fontId=\"x\"/></cellXfs>", -2},
      {"Boolean not one of the six words", "<cellXfs><xf applyFont=\"True\"/></cellXfs>", -2},
      {"font child with children", "<fonts><font><b><i/></b></font></fonts>", 4},
      {"wrong end tag", "<cellXfs><xf></xy></cellXfs>", 4},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(XlsErrorOf([&] { TStylesFixture f(StylesPart(c.Content)); }), c.XlsCode) << c.Name;
  // The boundary case: 255 zeros read without error, while the 256-zero case above fails with 81.
  const int limitOk = XlsErrorOf([&] {
    TStylesFixture f(StylesPart("<numFmts><numFmt numFmtId=\"170\" formatCode=\"" + std::string(255, '0') +
                                "\"/></numFmts>"));
  });
  EXPECT_EQ(limitOk, -1) << "255 characters are allowed";
}

// Every prefix of a sound part must fail with 4 or -2 in under two seconds, so no cut is silently
// accepted and none makes the reader loop.
TEST(XlsxStylesReaderTest, APartCutAnywhereFailsAtOnce) {
  const std::string sound = StylesPart(
      "<numFmts><numFmt numFmtId=\"164\" formatCode=\"0.0\"/></numFmts><fonts><font><b/><sz "
      "val=\"11\"/></font>"
      "</fonts><fills><fill><patternFill patternType=\"solid\"><fgColor "
      "rgb=\"FFFF0000\"/></patternFill></fill>"
      "</fills><borders><border><left style=\"thin\"><color auto=\"1\"/></left></border></borders>"
      "<cellXfs><xf numFmtId=\"164\"><alignment wrapText=\"1\"/></xf></cellXfs>");
  // Lengths run from 1 to one short of the whole, so every proper prefix is tried and the complete
  // part never is.
  for (size_t length = 1; length < sound.size(); ++length) {
    const auto started = std::chrono::steady_clock::now();
    const int code = XlsErrorOf([&] { TStylesFixture f(sound.substr(0, length)); });
    EXPECT_TRUE(code == 4 || code == -2) << "cut at " << length << " gave " << code;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "cut at " << length;
  }
}

TEST(XlsxStylesReaderTest, DeepChildrenOfAFontEndWithTheParsersMessage) {
  // Each child of a font is read as a leaf, so nested children are met one by one: the
  // parser's depth limit ends the walk at once, whatever the depth written.
  std::string deep;
  for (int k = 0; k < 10000; ++k) deep += "<b>";
  for (int k = 0; k < 10000; ++k) deep += "</b>";
  const auto started = std::chrono::steady_clock::now();
  // The load must throw; reaching FAIL means the nested content was accepted.
  try {
    TStylesFixture f(StylesPart("<fonts><font>" + deep + "</font></fonts>"));
    FAIL() << "no error";
  } catch (const EVevoZedException& e) {
    EXPECT_STREQ(e.what(), "Invalid XML file.");
  }
  // Ten thousand levels must still end quickly, because the depth limit stops the walk at once.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

// ---- element readers, each on a one-element part ----

// The reader standing on the root element of xml (in the main namespace).
struct TOnElement : TOverXml {
  // After the constructor, NextTag has placed the reader on the root element, which is where the
  // element readers expect to start.
  explicit TOnElement(const std::string& element) : TOverXml(Element(element)) { Reader->NextTag(); }
  static std::string Element(const std::string& e) {
    // The namespace declaration goes into the first tag, after its name.
    const size_t nameEnd = e.find_first_of(" />", 1);
    // For example, "<fill/>" finds the slash at 5 and becomes "<fill xmlns=\"...\"/>", while
    // "<color rgb=...>" finds the space at 6. The search starts at 1 to skip the opening angle
    // bracket.
    return e.substr(0, nameEnd) + " xmlns=\"" + TransitionalMain + "\"" + e.substr(nameEnd);
  }
};

// GetColor's second argument is the automatic kind used when nothing else applies. A valid theme
// beats rgb and carries the tint, theme 12 is not taken and rgb is, auto beats rgb, and indexed 8
// and 64 come out as model indexes 1 and 57.
TEST(XlsxStyleElementsTest, ColorRulesInOrder) {
  struct TCase {
    const char* Attributes;
    TExcelColor Expected;
  };
  const std::vector<TCase> cases = {
      {"", TExcelColor::FromAutomatic(2)},
      {"theme=\"3\" rgb=\"FF00FF00\" tint=\"-0.5\"", TExcelColor::FromTheme(3, -0.5)},
      {"theme=\"12\" rgb=\"FF00FF00\"", TExcelColor::FromArgb(0xFF00FF00)},
      {"auto=\"1\" rgb=\"FF00FF00\"", TExcelColor::FromAutomatic(2)},
      {"rgb=\"FF0000FF\"", TExcelColor::FromArgb(0xFF0000FF)},
      {"rgb=\"800000FF\" tint=\"0.25\"", TExcelColor::FromArgb(0x800000FF, 0.25)},
      {"indexed=\"64\"", TExcelColor::FromIndex(57)},
      {"indexed=\"8\"", TExcelColor::FromIndex(1)},
  };
  for (const TCase& c : cases) {
    TOnElement on(std::string("<color ") + c.Attributes + "/>");
    EXPECT_EQ(TXlsxColorReaderWriter::GetColor(*on.Reader, 2), c.Expected) << c.Attributes;
  }
  // An rgb value with characters that are not hex digits is refused with EConvertError rather than
  // read as a colour.
  TOnElement bad("<color rgb=\"FFGG0000\"/>");
  EXPECT_THROW(TXlsxColorReaderWriter::GetColor(*bad.Reader, 2), EConvertError);
}

// sz is stored multiplied by 20: 11 gives 220, 10.5 gives 210, and a sz without val gives 200. A
// later element of the same kind overrides an earlier one, as <u double/> then <u none/> shows.
TEST(XlsxStyleElementsTest, FontChildrenChangeOnlyWhatTheyName) {
  struct TCase {
    const char* Children;
    TVadFont Expected;
  };
  const TVadFont base = TVadFont::Create();
  // Copies base and applies one change, so each expected font differs from the default only in
  // what its children name.
  const auto with = [&](auto change) {
    TVadFont f = base;
    change(f);
    return f;
  };
  const std::vector<TCase> cases = {
      {"<sz val=\"11\"/>", with([](TVadFont& f) { f.Size = 220; })},
      {"<sz val=\"10.5\"/>", with([](TVadFont& f) { f.Size = 210; })},
      {"<sz val=\"10.525\"/>", with([](TVadFont& f) { f.Size = 210; })},  // 210.5: halves to even
      {"<sz/>", with([](TVadFont& f) { f.Size = 200; })},
      {"<u/>", with([](TVadFont& f) { f.Underline = TVadUnderline::Single; })},
      {"<u val=\"doubleAccounting\"/>",
       with([](TVadFont& f) { f.Underline = TVadUnderline::DoubleAccounting; })},
      {"<u val=\"double\"/><u val=\"none\"/>", with([](TVadFont& f) { f.Underline = TVadUnderline::None; })},
      {"<b/><i val=\"1\"></i><strike val=\"true\"/>", with([](TVadFont& f) {
         f.Style = TVadFontStyles::Bold | TVadFontStyles::Italic | TVadFontStyles::StrikeOut;
       })},
      {"<b/><b val=\"0\"/>", base},
      {"<vertAlign val=\"superscript\"/>", with([](TVadFont& f) { f.Style = TVadFontStyles::Superscript; })},
      {"<vertAlign val=\"subscript\"/><vertAlign val=\"baseline\"/>", base},
      {"<name val=\"Calibri\"/><family val=\"2\"/><charset val=\"238\"/><scheme val=\"minor\"/>"
       "<color theme=\"1\"/><unknown val=\"9\"/>",
       with([](TVadFont& f) {
         f.Name = u"Calibri";
         f.Family = 2;
         f.CharSet = 238;
         f.Scheme = TFontScheme::Minor;
         f.Color = TExcelColor::FromTheme(1);
       })},
      {"<color/>", with([](TVadFont& f) { f.Color = TExcelColor::FromAutomatic(1); })},
  };
  for (const TCase& c : cases) {
    TOnElement on(std::string("<font>") + c.Children + "</font>");
    TVadFont font = base;
    TXlsxFontReaderWriter::ReadFont(*on.Reader, font);
    EXPECT_EQ(font, c.Expected) << c.Children;
    // ReadFont must consume the closing font tag, or the caller would read the font's remains as
    // siblings.
    EXPECT_FALSE(on.Reader->NextTag()) << c.Children << ": the reader is past the font";
  }
  // A size of 1e12 cannot be stored once scaled, so ReadFont throws ERangeError instead of
  // wrapping it.
  TOnElement huge("<font><sz val=\"1e12\"/></font>");
  TVadFont font = base;
  EXPECT_THROW(TXlsxFontReaderWriter::ReadFont(*huge.Reader, font), ERangeError);
}

// A patternFill without a type gives pattern 1 for a cell fill and 2 for a differential one.
// "none" and the unknown "stripes" give 1, and gray125, lightGray and gray0625 give 18, 5 and 19.
TEST(XlsxStyleElementsTest, FillPatternsAndColours) {
  struct TCase {
    const char* Fill;
    bool Differential;
    int Pattern;
    TExcelColor Fg, Bg;
  };
  // none is the default colour, what a fill holds when no colour element was read.
  const TExcelColor a2 = TExcelColor::FromAutomatic(2), a3 = TExcelColor::FromAutomatic(3), none{};
  const std::vector<TCase> cases = {
      {"<fill><patternFill/></fill>", false, 1, none, none},
      {"<fill><patternFill/></fill>", true, 2, none, none},
      {"<fill/>", true, 1, none, none},
      {"<fill><patternFill patternType=\"none\"/></fill>", false, 1, none, none},
      {"<fill><patternFill patternType=\"stripes\"/></fill>", false, 1, none, none},
      {"<fill><patternFill patternType=\"gray125\"/></fill>", false, 18, none, none},
      {"<fill><patternFill patternType=\"lightGray\"/></fill>", false, 5, none, none},
      {"<fill><patternFill patternType=\"gray0625\"/></fill>", false, 19, none, none},
      // The automatic kinds follow the pattern: a solid fill's colour is a background.
      {"<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFF0000\"/><bgColor indexed=\"64\"/>"
       "</patternFill></fill>",
       false, 2, TExcelColor::FromArgb(0xFFFF0000), TExcelColor::FromIndex(57)},
      {"<fill><patternFill patternType=\"solid\"><fgColor auto=\"1\"/><bgColor/></patternFill></fill>", false,
       2, a3, a2},
      {"<fill><patternFill patternType=\"darkUp\"><fgColor auto=\"1\"/><bgColor/></patternFill></fill>",
       false, 9, a2, a3},
  };
  for (const TCase& c : cases) {
    TOnElement on(c.Fill);
    TVadFillPattern fill;
    TXlsxFillReaderWriter::LoadFromXml(*on.Reader, c.Differential, fill);
    EXPECT_EQ(static_cast<int>(fill.Pattern), c.Pattern) << c.Fill;
    EXPECT_EQ(fill.FgColor, c.Fg) << c.Fill;
    EXPECT_EQ(fill.BgColor, c.Bg) << c.Fill;
  }
}

// type="path" makes a rectangular gradient that keeps left 0.5 and leaves right and top at 0.
// Stops keep their positions and colours, and unknown children of a stop or of the gradient are
// skipped.
TEST(XlsxStyleElementsTest, GradientFills) {
  TOnElement path(
      "<fill><gradientFill type=\"path\" left=\"0.5\"><stop position=\"0\"><color theme=\"4\"/></stop>"
      "<stop position=\"1\"><color rgb=\"FF112233\"/><other/></stop><x/></gradientFill></fill>");
  TVadFillPattern fill;
  TXlsxFillReaderWriter::LoadFromXml(*path.Reader, false, fill);
  const auto* rect = dynamic_cast<const TExcelRectangularGradient*>(fill.Get_Gradient());
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->Get_Left(), 0.5);
  EXPECT_EQ(rect->Get_Right(), 0);
  EXPECT_EQ(rect->Get_Top(), 0);
  ASSERT_EQ(rect->Get_Stops().size(), 2u);
  EXPECT_EQ(rect->Get_Stops()[0].Color, TExcelColor::FromTheme(4));
  EXPECT_EQ(rect->Get_Stops()[1].Position, 1);
  EXPECT_EQ(rect->Get_Stops()[1].Color, TExcelColor::FromArgb(0xFF112233));

  TOnElement linear("<fill><gradientFill degree=\"90\"/></fill>");
  // Loading into the same fill replaces the rectangular gradient with a linear one, so one object
  // holds only the last gradient read.
  TXlsxFillReaderWriter::LoadFromXml(*linear.Reader, false, fill);
  const auto* lin = dynamic_cast<const TExcelLinearGradient*>(fill.Get_Gradient());
  ASSERT_NE(lin, nullptr);
  EXPECT_EQ(lin->Get_RotationAngle(), 90);
  EXPECT_TRUE(lin->Get_Stops().empty());
}

// Both diagonal flags together give Both. A side without a style stays None, a colour on bottom
// leaves left's colour untouched, and the unknown style wavy leaves bottom None.
TEST(XlsxStyleElementsTest, BorderSidesAndDiagonals) {
  struct TCase {
    const char* Border;
    TVadDiagonalBorder Diagonal;
    TVadBorderStyle Left;
    TExcelColor LeftColor;
    TVadBorderStyle Bottom;
  };
  const TExcelColor plain{};
  const std::vector<TCase> cases = {
      {"<border diagonalUp=\"1\" diagonalDown=\"1\"/>", TVadDiagonalBorder::Both, TVadBorderStyle::None,
       plain, TVadBorderStyle::None},
      {"<border diagonalDown=\"1\"/>", TVadDiagonalBorder::DiagDown, TVadBorderStyle::None, plain,
       TVadBorderStyle::None},
      {"<border diagonalUp=\"true\"><left/></border>", TVadDiagonalBorder::DiagUp, TVadBorderStyle::None,
       plain, TVadBorderStyle::None},
      {"<border><left style=\"thin\"/><bottom style=\"slantDashDot\"><color "
       "indexed=\"10\"/></bottom></border>",
       TVadDiagonalBorder::None, TVadBorderStyle::Thin, plain, TVadBorderStyle::SlantDashDot},
      {"<border><left style=\"mediumDashDotDot\"><color auto=\"1\"/></left><bottom style=\"wavy\"/></border>",
       TVadDiagonalBorder::None, TVadBorderStyle::MediumDashDotDot, TExcelColor::FromAutomatic(2),
       TVadBorderStyle::None},
      // Sides written the newer way are not the model's left and right.
      {"<border><start style=\"thick\"/><end style=\"thick\"/><horizontal style=\"thick\"/></border>",
       TVadDiagonalBorder::None, TVadBorderStyle::None, plain, TVadBorderStyle::None},
  };
  for (const TCase& c : cases) {
    TOnElement on(c.Border);
    TVadBorders borders;
    TXlsxBorderReaderWriter::LoadFromXml(*on.Reader, borders);
    EXPECT_EQ(borders.DiagonalStyle, c.Diagonal) << c.Border;
    EXPECT_EQ(borders.Left.Style, c.Left) << c.Border;
    EXPECT_EQ(borders.Left.Color, c.LeftColor) << c.Border;
    EXPECT_EQ(borders.Bottom.Style, c.Bottom) << c.Border;
  }
  TOnElement wrong("<fill/>");
  TVadBorders borders;
  // LoadFromXml expects to stand on a border element; started on a fill it throws ERunTimeError.
  EXPECT_THROW(TXlsxBorderReaderWriter::LoadFromXml(*wrong.Reader, borders), ERunTimeError);
}

}  // namespace
}  // namespace moravex
