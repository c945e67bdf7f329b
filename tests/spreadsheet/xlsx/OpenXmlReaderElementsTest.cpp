// Walking a selected part: alternate content, the element-reader pattern on sound and cut
// parts, passing over elements, element names and typed attributes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OpenXmlReaderTestPackage.h"
#include "platform/Errors.h"
#include "platform/TextUtils.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/xlsx/OpenXmlReader.h"

namespace moravex {
namespace {

using namespace oxtest;

// Converts the reader's UTF-16 names and values to UTF-8, so that expectations can compare them
// with plain string literals and failure messages print readably.
std::string Narrow(u16v s) { return Utf16ToUtf8(s); }

// Bound to the mc prefix in Root; only Choice and Fallback elements of this namespace count as
// branches, as the foreign AlternateContent case shows.
const std::string Mc = "http://schemas.openxmlformats.org/markup-compatibility/2006";

// A root element <r> in the main namespace with the prefixes the cases use: mc, x14 (a
// 2010 extension), x15 (a 2013 extension) and foo (no extension this reader knows).
std::string Root(const std::string& content) {
  // The content goes verbatim between the start and end tags of r, so every case's elements are
  // children of r and every walk begins with "r".
  return "<r xmlns=\"" + TransitionalMain + "\" xmlns:mc=\"" + Mc +
         "\" xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\""
         " xmlns:x15=\"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main\""
         " xmlns:foo=\"urn:example:other\">" +
         content + "</r>";
}

// Reads the current element as every loader does, writing the local names of the
// elements met and the text of "t" elements. A step budget turns a loop that would never
// end into a failure.
void ReadElement(TOpenXmlReader& r, std::string& out, int& budget) {
  // Each element visited costs one step; with Walk's 10000 steps, a reader that keeps returning to
  // the same tag throws this runtime_error instead of hanging, and the cut-part test does not
  // catch it, so the test fails.
  if (--budget < 0) throw std::runtime_error("the reader does not move on");
  // The name is held in its own string because the reader moves on to the children before the end
  // test below compares against it.
  const std::u16string raw(r.RecordRawName());
  // ReadValueAsString takes the whole "t" element, end tag included, so the caller's loop goes
  // straight on to the next sibling; the entity in "1 &amp; 2" comes back decoded as "1 & 2".
  if (r.RecordNameNN() == u"t") {
    std::u16string text;
    r.ReadValueAsString(text);
    out += "t[" + Narrow(text) + "] ";
    return;
  }
  out += Narrow(r.RecordNameNN()) + " ";
  // An empty tag has nothing inside, so one NextTag passes it; it must not reach the end-tag loop,
  // which would wait for an end tag that never comes.
  if (r.Get_IsSimpleTag()) {
    r.NextTag();
    return;
  }
  // NextTag lands on the first child or on this element's end tag; false means the part ended
  // inside the element, so there is nothing left to read. Each loop turn reads one child until
  // AtEndElement meets the end tag with this raw name.
  if (!r.NextTag()) return;
  while (!r.AtEndElement(raw)) ReadElement(r, out, budget);
}

// The alternate-content level is pushed once for the whole part, and each Choice is judged against
// it. The default v2007 understands no x14 choice, as the "same in workbook or styles" case shows.
std::string Walk(const std::string& xml, TExcelFileFormat level = TExcelFileFormat::v2007) {
  TOverXml over(xml);
  over.Reader->PushAlternateContent(level);
  std::string out;
  int budget = 10000;
  // A part with no tag at all leaves out empty.
  if (over.Reader->NextTag()) ReadElement(*over.Reader, out, budget);
  // A second NextTag must find nothing, which proves that the walk consumed the root's end tag and
  // left no element unread.
  EXPECT_FALSE(over.Reader->NextTag()) << "the root element ends the part";
  // Drops the trailing blank that each name appends.
  if (!out.empty()) out.pop_back();
  return out;
}

std::string Ac(const std::string& branches) { return "<mc:AlternateContent>" + branches + "</mc:AlternateContent>"; }
// Requires holds the blank-separated prefixes a reader must understand for this branch to be
// taken.
std::string Choice(const std::string& prefixes, const std::string& content) {
  return "<mc:Choice Requires=\"" + prefixes + "\">" + content + "</mc:Choice>";
}
std::string Fallback(const std::string& content) { return "<mc:Fallback>" + content + "</mc:Fallback>"; }

TEST(OpenXmlReaderAlternateContent, TheFirstBranchThisReaderUnderstandsStandsInPlaceOfTheElement) {
  using F = TExcelFileFormat;
  // level is pushed for the walk, and expected is the walk's output with the AlternateContent
  // wrapper itself never named.
  struct Case {
    const char* what;
    F level;
    std::string content, expected;
  };
  // Branches are tried in document order. At v2013 the x14 choice fits, so "a" replaces the whole
  // AlternateContent and the fallback "b" is dropped. Every prefix must be understood, so "x15
  // foo" fails on foo. An empty Requires fits any level. A Fallback written first wins, even
  // before a fitting Choice.
  const std::vector<Case> cases = {
      {"2010 choice inside a worksheet", F::v2013, Ac(Choice("x14", "<a/>") + Fallback("<b/>")) + "<c/>", "r a c"},
      {"the same in workbook or styles", F::v2007, Ac(Choice("x14", "<a/>") + Fallback("<b/>")) + "<c/>", "r b c"},
      {"2013 choice at 2010", F::v2010, Ac(Choice("x15", "<a/>") + Fallback("<b/>")) + "<c/>", "r b c"},
      {"two prefixes, one unknown", F::v2013, Ac(Choice("x15 foo", "<a/>") + Fallback("<b/>")) + "<c/>", "r b c"},
      {"blanks around prefixes", F::v2013, Ac(Choice(" x14  x15 ", "<a/>") + Fallback("<b/>")) + "<c/>", "r a c"},
      {"a choice requiring nothing", F::v2007, Ac(Choice("", "<a/>") + Fallback("<b/>")) + "<c/>", "r a c"},
      {"no branch fits", F::v2013, Ac(Choice("foo", "<a/>")) + "<c/>", "r c"},
      {"fallback written first", F::v2013, Ac(Fallback("<b/>") + Choice("x14", "<a/>")) + "<c/>", "r b c"},
      {"branch with children and text", F::v2013,
       Ac(Choice("x14", "<a><t>1 &amp; 2</t><d/></a>") + Fallback("<b/>")) + "<c/>", "r a t[1 & 2] d c"},
      {"nested in the taken branch", F::v2013,
       Ac(Choice("x14", "<a/>" + Ac(Choice("x14", "<d/>") + Fallback("<e/>")) + "<f/>") + Fallback("<b/>")) + "<c/>",
       "r a d f c"},
      // A nested element that takes no branch must not be taken for the end of the outer
      // branch: what follows it in that branch is still read.
      {"nested, no branch taken", F::v2013,
       Ac(Choice("x14", "<a/>" + Ac(Choice("foo", "<d/>")) + "<f/>") + Fallback("<b/>")) + "<c/>", "r a f c"},
      // The branches left over are passed whole, an AlternateContent inside them included.
      {"fallback holding another", F::v2013,
       Ac(Choice("x14", "<a/>") + Fallback(Ac(Choice("foo", "<d/>") + Fallback("<e/>")) + "<g/>")) + "<c/>", "r a c"},
      {"empty branch taken", F::v2013, Ac("<mc:Choice Requires=\"x14\"/>" + Fallback("<b/>")) + "<c/>", "r c"},
      {"empty AlternateContent", F::v2013, "<mc:AlternateContent/><c/>", "r c"},
      // Only Choice and Fallback of the compatibility namespace are branches.
      {"foreign AlternateContent", F::v2013, "<foo:AlternateContent><foo:Choice><a/></foo:Choice>"
                                             "</foo:AlternateContent><c/>", "r c"},
      {"the last element of the part", F::v2013, "<c/>" + Ac(Choice("x14", "<a/>")), "r c a"},
  };
  // Each case is walked under its own level, and its description is printed when it fails.
  for (const Case& c : cases) EXPECT_EQ(Walk(Root(c.content), c.level), c.expected) << c.what;
}

TEST(OpenXmlReaderAlternateContent, HundredAndOneBranchesOpenAreReadAndOneMoreFails) {
  // Each level is a Choice without Requires, which the walk takes, so n levels leave n branches
  // open at once around <a/>.
  const auto nested = [](int n) {
    std::string open, close;
    for (int i = 0; i < n; ++i) {
      open += "<mc:AlternateContent><mc:Choice>";
      close += "</mc:Choice></mc:AlternateContent>";
    }
    return Root(open + "<a/>" + close + "<c/>");
  };
  // 101 open branches read normally; the 102nd makes the reader fail with error 4 rather than read
  // on.
  EXPECT_EQ(Walk(nested(101)), "r a c");
  EXPECT_EQ(XlsErrorOf([&] { Walk(nested(102)); }), 4);
}

// After </w> comes a second AlternateContent, read at whatever level is in force then.
TEST(OpenXmlReaderAlternateContent, LevelsPushedArePoppedAtTheEndOfTheirElement) {
  TOverXml over(Root("<w>" + Ac(Choice("x14", "<a/>") + Fallback("<b/>")) + "</w>" +
                     Ac(Choice("x14", "<d/>") + Fallback("<e/>"))));
  TOpenXmlReader& r = *over.Reader;
  std::string seen;
  ASSERT_TRUE(r.NextTag());  // r
  ASSERT_TRUE(r.NextTag());  // w
  // Pushed after w's start tag, so the level governs only w's content. At v2013 the x14 choice "a"
  // is the first element inside w.
  r.PushAlternateContent(TExcelFileFormat::v2013);
  ASSERT_TRUE(r.NextTag());
  seen += Narrow(r.RecordNameNN());
  r.FinishTag();
  // Meeting </w> pops the level pushed at w, back to the v2007 base. The later AlternateContent is
  // therefore read with the fallback, giving "e".
  EXPECT_TRUE(r.AtEndElementAndPopAlternateContent(u"w"));
  EXPECT_EQ(r.AlternateContentLevel(), TExcelFileFormat::v2007);
  seen += Narrow(r.RecordNameNN());
  EXPECT_EQ(seen, "ae");
}

// ---- The element-reader pattern on cut parts ---------------------------------------------

TEST(OpenXmlReaderCutPart, EveryCutOfASoundPartFailsInsteadOfLoopingOrReadingOn) {
  // The part mixes an attribute, empty tags, text, nesting, an AlternateContent and a start and
  // end pair with no content, so the cuts fall inside every kind of token.
  const std::string sound = Root("<a x=\"1\"><b/><t>text</t><g><h/></g>" + Ac(Choice("", "<c><d/></c>")) +
                                 "</a><e/><f></f>");
  // If the whole part did not read, every cut would fail for the wrong reason.
  ASSERT_EQ(Walk(sound), "r a b t[text] g h c d e f");
  // Every prefix from one character up to one short of the whole part is tried.
  for (size_t length = 1; length < sound.size(); ++length) {
    const std::string cut = sound.substr(0, length);
    bool failed = false;
    try {
      Walk(cut);
    } catch (const EVevoZedXlsAdapterException& e) {
      failed = e.ErrorCode() == TXlsErr::ExcelInvalid;
    } catch (const EVevoZedException&) {
      failed = true;  // the XML reader's own errors
    }
    EXPECT_TRUE(failed) << "cut after " << length << " characters: " << cut;
  }
}

// After the root's end tag is consumed, a second named end test must throw rather than match the
// old </r> again, while the nameless form just reports the end of the data.
TEST(OpenXmlReaderCutPart, EndTestAfterTheEndOfThePartFails) {
  TOverXml over(Root("<a/>"));
  TOpenXmlReader& r = *over.Reader;
  ASSERT_TRUE(r.NextTag());
  ASSERT_TRUE(r.NextTag());
  r.FinishTag();
  // FinishTag on the empty <a/> leaves the reader on </r>; this call consumes it.
  EXPECT_TRUE(r.AtEndElement(u"r"));
  EXPECT_FALSE(r.NextTag());
  // A reader that asks again for the end of an element meets no stale tag.
  EXPECT_EQ(XlsErrorOf([&] { r.AtEndElement(u"r"); }), 4);
  EXPECT_TRUE(r.AtEndElement());
}

// ---- Passing over elements ----------------------------------------------------------------

TEST(OpenXmlReaderPassOver, LeafAndWholeElementsLandOnTheSameNextTag) {
  // pass points to one of the three member functions that move past the element the reader stands
  // on.
  struct Case {
    const char* what;
    std::string first;
    void (TOpenXmlReader::*pass)();
    std::string expected;  // the element met next
  };
  // FinishTag passes a leaf's own text and end tag but stops at its first child, "k".
  // FinishTagAndIgnoreChildren and Skip pass the whole element, so a nested <a> of the same name
  // must not end it early.
  const std::vector<Case> cases = {
      {"leaf as an empty tag", "<a x=\"1\"/>", &TOpenXmlReader::FinishTag, "n"},
      {"leaf with an end tag", "<a x=\"1\"></a>", &TOpenXmlReader::FinishTag, "n"},
      {"leaf with text", "<a x=\"1\">text</a>", &TOpenXmlReader::FinishTag, "n"},
      {"FinishTag stops at a child", "<a><k/></a>", &TOpenXmlReader::FinishTag, "k"},
      {"ignore children", "<a><k><a/></k><a></a></a>", &TOpenXmlReader::FinishTagAndIgnoreChildren, "n"},
      {"ignore, empty", "<a/>", &TOpenXmlReader::FinishTagAndIgnoreChildren, "n"},
      {"skip nested same name", "<a><a x=\"1\"/><a>x</a></a>", &TOpenXmlReader::Skip, "n"},
      {"skip, empty", "<a/>", &TOpenXmlReader::Skip, "n"},
  };
  for (const Case& c : cases) {
    TOverXml over(Root(c.first + "<n/>"));
    TOpenXmlReader& r = *over.Reader;
    ASSERT_TRUE(r.NextTag());
    ASSERT_TRUE(r.NextTag());
    (r.*c.pass)();
    EXPECT_EQ(Narrow(r.RecordNameNN()), c.expected) << c.what;
  }
}

// FinishTag on the empty <b/> leaves the reader on </a>.
TEST(OpenXmlReaderPassOver, WrongEndTagAndNothingToPassFail) {
  TOverXml over(Root("<a><b/></a>"));
  TOpenXmlReader& r = *over.Reader;
  ASSERT_TRUE(r.NextTag());
  ASSERT_TRUE(r.NextTag());  // a
  ASSERT_TRUE(r.NextTag());  // b
  r.FinishTag();             // on </a>
  // A mismatched end test throws error 4 rather than returning false. The reader stays on </a>, so
  // the correct check on the line after next still passes.
  EXPECT_EQ(XlsErrorOf([&] { r.AtEndElement(u"x:a"); }), 4);
  EXPECT_EQ(XlsErrorOf([&] { r.CheckEndElement(u"b"); }), 4);
  r.CheckEndElement(u"a");
  // This consumes </r>; from here on the part has no element left, so FinishTag and KeepXml both
  // fail.
  EXPECT_TRUE(r.AtEndElement(u"r"));
  EXPECT_EQ(XlsErrorOf([&] { r.FinishTag(); }), 4);
  TFutureStorageRecord xml;
  EXPECT_EQ(XlsErrorOf([&] { r.KeepXml(xml); }), 4);
}

// x14 is declared only on the root, so the kept markup is expected to carry its own xmlns:x14 to
// be read alone.
TEST(OpenXmlReaderPassOver, KeepXmlKeepsTheElementWithItsNamespaces) {
  TOverXml over(Root("<x14:ext a=\"1\"><x14:v>2</x14:v></x14:ext><n/>"));
  TOpenXmlReader& r = *over.Reader;
  ASSERT_TRUE(r.NextTag());
  ASSERT_TRUE(r.NextTag());
  TFutureStorageRecord kept;
  ASSERT_TRUE(r.KeepXml(kept));
  const std::string xml = kept.Text();
  EXPECT_NE(xml.find("xmlns:x14"), std::string::npos);
  EXPECT_NE(xml.find("<x14:v>2</x14:v>"), std::string::npos);
  // After KeepXml the reader stands on the element that follows the kept one.
  EXPECT_EQ(Narrow(r.RecordNameNN()), "n");
}

// Every element kept costs its record beside its text, so that a multitude of small ones is
// bounded too: the first that fit in the budget are kept, the rest passed over, and the
// reader reads on after them.
TEST(OpenXmlReaderPassOver, KeepXmlKeepsElementsWhileTheBudgetLasts) {
  // Each <x/> is a separate KeepXml call; the same small element repeats so every kept record has
  // the same size.
  constexpr size_t Many = 150000;
  const auto budget = static_cast<size_t>(TOpenXmlReader::KeptXmlBudget);
  const auto cost = static_cast<size_t>(TOpenXmlReader::KeptRecordCost);
  std::string content;
  for (size_t i = 0; i < Many; ++i) content += "<x/>";
  TOverXml over(Root(content + "<n/>"));
  TOpenXmlReader& r = *over.Reader;
  ASSERT_TRUE(r.NextTag());
  ASSERT_TRUE(r.NextTag());
  TFutureStorageRecord kept;
  size_t count = 0, size = 0, held = 0;
  for (size_t i = 0; i < Many; ++i) {
    if (r.KeepXml(kept)) {
      // Kept elements must be the first ones in a row: call i keeps only if every call before it
      // did.
      ASSERT_EQ(count++, i);
      size = kept.Size();
      held += size + cost;
    } else {
      // An element passed over leaves the record empty rather than holding stale text.
      ASSERT_TRUE(kept.Empty());
    }
  }
  EXPECT_EQ(Narrow(r.RecordNameNN()), "n");
  ASSERT_GT(size, 0u);
  // count is the largest n with n × (size + cost) ≤ budget; for instance, a budget of 1000 with
  // size 40 and cost 60 keeps 10 elements.
  EXPECT_EQ(count, budget / (size + cost));
  EXPECT_LE(held, budget);
}

// Text mixed with a child element is refused outright, with the general invalid-XML message.
TEST(OpenXmlReaderPassOver, ElementTextWithAChildElementIsInvalidXml) {
  TOverXml over(Root("<t>a<b/></t>"));
  TOpenXmlReader& r = *over.Reader;
  ASSERT_TRUE(r.NextTag());
  ASSERT_TRUE(r.NextTag());
  std::u16string text;
  try {
    r.ReadValueAsString(text);
    FAIL() << "no error";
  } catch (const EVevoZedException& e) {
    EXPECT_STREQ(e.what(), "Invalid XML file.");
  }
}

// ---- Names ----------------------------------------------------------------------------------

TEST(OpenXmlReaderNames, ElementsOutsideTheMainNamespaceCarryTheirNamespaceName) {
  // The second c reaches the main namespace through another prefix, and the last one is put in no
  // namespace by xmlns="".
  TOverXml over(Root("<c/><s:c xmlns:s=\"" + TransitionalMain + "\"/><x14:c/><c xmlns=\"\"/>"));
  TOpenXmlReader& r = *over.Reader;
  ASSERT_TRUE(r.NextTag());
  ASSERT_TRUE(r.NextTag());
  std::vector<std::string> names, raw;
  // AtEndElement(u"r") returns false on each child's start tag and consumes </r> when it comes.
  while (!r.AtEndElement(u"r")) {
    names.push_back(Narrow(r.RecordName()));
    raw.push_back(Narrow(r.RecordRawName()));
    EXPECT_EQ(r.RecordNameChar(), u'c');
    r.FinishTag();
  }
  // Names in the main namespace are bare whatever the prefix. Any other namespace gives
  // "uri:local", and no namespace gives ":c". RecordNameChar returns 'c' for all four.
  EXPECT_EQ(names, (std::vector<std::string>{"c", "c", "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main:c",
                                             ":c"}));
  EXPECT_EQ(raw, (std::vector<std::string>{"c", "s:c", "x14:c", "c"}));
}

// ---- Attributes -----------------------------------------------------------------------------

TEST(OpenXmlReaderAttributes, TypedGettersConvertOrFailWithTheirErrors) {
  // The prefixed x:i lives in urn:x, apart from the unprefixed i.
  TOverXml over(Root("<a yes=\"on\" no=\"false\" cap=\"True\" fcap=\"FALSE\" empty=\"\" i=\"-12\" big=\"2147483648\" l=\"2147483648\""
                     " d=\"1.5E3\" comma=\"1,5\" rgb=\"FF0000FF\" badhex=\"FG\" x:i=\"7\" xmlns:x=\"urn:x\"/>"));
  TOpenXmlReader& r = *over.Reader;
  ASSERT_TRUE(r.NextTag());
  ASSERT_TRUE(r.NextTag());
  // "on" reads as true and "false" as false; the case of the letters matters, so "True" and
  // "FALSE" throw.
  EXPECT_TRUE(r.GetAttributeAsBool(u"yes", false));
  EXPECT_FALSE(r.GetAttributeAsBool(u"no", true));
  EXPECT_TRUE(r.GetAttributeAsBool(u"absent", true));
  // An empty value counts as absent.
  EXPECT_FALSE(r.HasAttribute(u"empty"));
  try {
    r.GetAttributeAsBool(u"cap", false);
    ADD_FAILURE() << "\"True\" read as a Boolean";
  } catch (const EVevoZedCoreException& e) {
    EXPECT_EQ(e.ErrorCode(), TVadErr(1));
  }
  EXPECT_THROW(r.GetAttributeAsBool(u"fcap", true), EVevoZedCoreException) << "only \"false\" is read at once";
  EXPECT_EQ(r.GetAttributeAsInt(u"i", 5), -12);
  EXPECT_EQ(r.GetAttributeAsInt(u"empty", 5), 5) << "an empty value is absent, not an error";
  // 2147483648 is one past the largest 32-bit int, so the int getter fails while the long getter
  // takes it.
  EXPECT_THROW(r.GetAttributeAsInt(u"big", 0), EConvertError);
  EXPECT_EQ(r.GetAttributeAsLong(u"l", 0), 2147483648LL);
  EXPECT_EQ(r.GetAttributeAsDouble(u"d", 0), 1500.0);
  EXPECT_EQ(r.GetAttributeAsDouble(u"absent", 2.5), 2.5);
  EXPECT_THROW(r.GetAttributeAsDouble(u"comma", 0), EConvertError) << "the decimal point is always \".\"";
  // FF0000FF is 255 × 2^24 + 255 = 4278190335, returned as a positive 64-bit value.
  EXPECT_EQ(r.GetAttributeAsHex(u"rgb", -1), 4278190335LL);
  EXPECT_EQ(r.GetAttributeAsHex(u"absent", -1), -1);
  EXPECT_THROW(r.GetAttributeAsHex(u"badhex", -1), EConvertError);
  // The namespaced getter picks x:i, not the unprefixed i whose value is -12.
  EXPECT_EQ(Narrow(r.GetAttribute(u"i", u"urn:x")), "7");
}

TEST(OpenXmlReaderAttributes, RangesAddressesAndRelationshipIds) {
  TOverXml over(Root("<a ref=\"B2:D5\" sqref=\"A1:B2  D4 \" cell=\"C7\" xmlns:r=\"" + TransitionalRels +
                     "\" r:id=\"rId3\" xmlns:o=\"urn:other\" o:id=\"no\"/>"));
  TOpenXmlReader& r = *over.Reader;
  ASSERT_TRUE(r.NextTag());
  ASSERT_TRUE(r.NextTag());
  // The false flag gives zero-based rows and columns: B2:D5 gives Top 1, Left 1, Bottom 4, Right
  // 3. The true flag below gives one more in each.
  const TXlsCellRange zero = r.GetAttributeAsRange(u"ref", false);
  EXPECT_EQ((std::vector<int>{zero.Top, zero.Left, zero.Bottom, zero.Right}), (std::vector<int>{1, 1, 4, 3}));
  const TXlsCellRange one = r.GetAttributeAsRange(u"ref", true);
  EXPECT_EQ((std::vector<int>{one.Top, one.Left, one.Bottom, one.Right}), (std::vector<int>{2, 2, 5, 4}));
  EXPECT_TRUE(r.GetAttributeAsRange(u"absent", false).IsNull());

  // Leading, doubled and trailing blanks are passed over, so two ranges are found; the single cell
  // D4 becomes a range whose four sides are all 4.
  const std::vector<TXlsCellRange> series = r.GetAttributeAsSeriesOfRanges(u"sqref", true);
  ASSERT_EQ(series.size(), 2u);
  EXPECT_EQ((std::vector<int>{series[1].Top, series[1].Left, series[1].Bottom, series[1].Right}),
            (std::vector<int>{4, 4, 4, 4}));
  EXPECT_TRUE(r.GetAttributeAsSeriesOfRanges(u"absent", true).empty());

  // C7 gives row 7 and column 3.
  const TCellAddress cell = r.GetAttributeAsAddress(u"cell");
  EXPECT_EQ(cell.Row(), 7);
  EXPECT_EQ(cell.Col(), 3);
  EXPECT_TRUE(r.GetAttributeAsAddress(u"absent").ValueMarker.empty());

  // Only r:id in the relationships namespace is read; o:id in another namespace is not.
  EXPECT_EQ(Narrow(r.GetRelationship(u"id")), "rId3");
}

}  // namespace
}  // namespace moravex
