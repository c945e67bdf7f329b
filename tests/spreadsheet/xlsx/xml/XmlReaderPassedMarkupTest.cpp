// What the XML reader passes whole inside an element it skips, keeps or captures: CDATA
// sections, comments, processing instructions and attribute values may hold text written
// like the element's own tags, and none of it ends or opens the element. A kept element is
// the part's bytes as they stand, and one is kept whenever its kept form fits its size,
// however many blanks its start tag holds. Prefixes are declared for the kept text whatever
// their characters and however many are in scope.
#include <gtest/gtest.h>

#include <string>

#include "XmlReaderTestDoc.h"

namespace moravex {
namespace {

using namespace xmltest;

// The content of a y:c element that holds markup looking like y:c tags.
struct TMarkupCase {
  const char* Name;
  std::string Content;
};

const TMarkupCase kMarkupCases[] = {
    {"CDATA", "<![CDATA[</y:c><y:c>]]]>"},
    {"comment", "<!-- </y:c> <y:c> - -->"},
    {"processing instruction", "<?pi </y:c> <y:c> ?>"},
    {"'/>' in a value makes no empty tag", "<y:c a=\"/>\">t</y:c>"},
    {"'>' in a value ends no tag", "<y:c a='>'/><y:c b=\">\" c='x'/>"},
    {"both quotes", "<y:c a='\"/>' b=\"'>\"  >t</y:c >"},
    {"other markup between", "a<y:cd>b</y:cd><!x><y:c/>c"},
};

std::string Doc(const std::string& content) {
  return "<r xmlns:y='urn:y'><y:c>" + content + "</y:c><n/></r>";
}

TEST(XmlReaderPassedMarkup, SkipPassesTheElementWhole) {
  for (const TMarkupCase& c : kMarkupCases) {
    SCOPED_TRACE(c.Name);
    TDoc d(Doc(c.Content));
    ReadTo(d.R, u"y:c");
    d.R.Skip();
    EXPECT_EQ(d.R.Name(), u"n");
    EXPECT_FALSE(d.R.IsEndElement());
  }
}

TEST(XmlReaderPassedMarkup, KeptAndCapturedTextIsTheContentAsThePartHasIt) {
  for (const TMarkupCase& c : kMarkupCases) {
    SCOPED_TRACE(c.Name);
    TDoc kept(Doc(c.Content));
    ReadTo(kept.R, u"y:c");
    TFutureStorageRecord into;
    ASSERT_TRUE(kept.R.ReadOuterXml(into, SIZE_MAX));
    EXPECT_EQ(into.Text(), "<y:c xmlns:y=\"urn:y\">" + c.Content + "</y:c>");
    EXPECT_EQ(kept.R.Name(), u"n");

    TDoc captured(Doc(c.Content));
    ReadTo(captured.R, u"y:c");
    u16 inner;
    captured.R.ReadUntilCloseTag(inner);
    const std::string text = U8(inner);
    ASSERT_GE(text.size(), c.Content.size());
    EXPECT_EQ(text.substr(text.size() - c.Content.size()), c.Content);
    EXPECT_TRUE(captured.R.IsEndElement());
    ASSERT_TRUE(captured.R.Read());
    EXPECT_EQ(captured.R.Name(), u"n");
  }
}

// Markup left open at the end of the part is the end of the XML, as everywhere else.
TEST(XmlReaderPassedMarkup, MarkupOpenAtTheEndIsTheEndOfTheXml) {
  for (const char* open : {"<![CDATA[ </e>", "<!-- </e>", "<? </e>", "<e a='</e>", "<e a=\"/>"}) {
    SCOPED_TRACE(open);
    const std::string xml = std::string("<r><e>") + open;
    TDoc skipped(xml), kept(xml), captured(xml);
    ReadTo(skipped.R, u"e");
    EXPECT_EQ(XmlError([&] { skipped.R.Skip(); }), kEnd);
    ReadTo(kept.R, u"e");
    TFutureStorageRecord into;
    EXPECT_EQ(XmlError([&] { kept.R.ReadOuterXml(into, SIZE_MAX); }), kEnd);
    ReadTo(captured.R, u"e");
    u16 inner;
    EXPECT_EQ(XmlError([&] { captured.R.ReadUntilCloseTag(inner); }), kEnd);
  }
}

// Kept only for a writer to put back, the content is not decoded: a byte that is no UTF-8
// stays the byte it was.
TEST(XmlReaderPassedMarkup, KeptContentIsThePartsBytes) {
  const std::string content = "a\xFF" "b<!--\xFE-->\xC3\xA9<i>\xE2\x82</i>";
  TDoc d("<r><k>" + content + "</k><n/></r>");
  ReadTo(d.R, u"k");
  TFutureStorageRecord into;
  ASSERT_TRUE(d.R.ReadOuterXml(into, SIZE_MAX));
  EXPECT_EQ(into.Text(), "<k>" + content + "</k>");
}

// The start tag is written again with one blank before each attribute, so an element whose
// start tag holds more blanks than that is kept by its kept size, not by the part's.
TEST(XmlReaderPassedMarkup, AnElementIsKeptWhenItsKeptFormFits) {
  const std::string blanks(40, ' ');
  struct TCase {
    std::string Element, Kept;
  };
  const TCase cases[] = {
      {"<e" + blanks + "a='1'" + blanks + "/>", "<e a = \"1\" />"},
      {"<e" + blanks + "a='1'" + blanks + "b='2'" + blanks + ">t</e>", "<e a = \"1\" b = \"2\">t</e>"},
      {"<e" + blanks + "a='&amp;'" + blanks + ">t</e>", "<e a = \"&amp;\">t</e>"},  // read off the buffer's path
  };
  for (const TCase& c : cases) {
    for (const size_t maxBytes : {c.Kept.size(), c.Kept.size() - 1}) {
      SCOPED_TRACE(c.Element + " within " + std::to_string(maxBytes));
      TDoc d("<r>" + c.Element + "<n/></r>");
      ReadTo(d.R, u"e");
      TFutureStorageRecord into;
      const bool fits = maxBytes == c.Kept.size();
      EXPECT_EQ(d.R.ReadOuterXml(into, maxBytes), fits);
      EXPECT_EQ(into.Text(), fits ? c.Kept : "");
      EXPECT_EQ(d.R.Name(), u"n");
    }
  }
}

// Prefixes past ASCII are found by the bytes the content writes them with: "é" is one UTF-16
// unit and two bytes, "日本" two units and six bytes, longer than any prefix bound by default.
TEST(XmlReaderPassedMarkup, PrefixesPastAsciiUsedInKeptContentAreDeclared) {
  TDoc d("<r xmlns:é='urn:e' xmlns:日本='urn:j'><k><é:x/> <日本:y/></k><n/></r>");
  ReadTo(d.R, u"k");
  TFutureStorageRecord into;
  ASSERT_TRUE(d.R.ReadOuterXml(into, SIZE_MAX));
  EXPECT_EQ(into.Text(), "<k xmlns:é=\"urn:e\" xmlns:日本=\"urn:j\"><é:x/> <日本:y/></k>");
}

// With a thousand prefixes declared on the root, one shadowed inside a child: each kept
// element declares exactly the bindings in scope where it stands, and after the child the
// outer binding is found again.
TEST(XmlReaderPassedMarkup, ManyDeclarationsInScopeResolveToTheInnermost) {
  std::string root = "<r";
  for (int i = 0; i < 1000; ++i) root += " xmlns:p" + std::to_string(i) + "='urn:p" + std::to_string(i) + "'";
  const std::string kept = "<p0:k><p5:v/><p999:w/></p0:k>";
  TDoc d(root + "><s xmlns:p5='urn:inner'>" + kept + "</s>" + kept + "<n/></r>");
  const std::string expected[] = {
      "<p0:k xmlns:p0=\"urn:p0\" xmlns:p5=\"urn:inner\" xmlns:p999=\"urn:p999\"><p5:v/><p999:w/></p0:k>",
      "<p0:k xmlns:p0=\"urn:p0\" xmlns:p5=\"urn:p5\" xmlns:p999=\"urn:p999\"><p5:v/><p999:w/></p0:k>"};
  for (const std::string& text : expected) {
    ReadTo(d.R, u"p0:k");
    TFutureStorageRecord into;
    ASSERT_TRUE(d.R.ReadOuterXml(into, SIZE_MAX));
    EXPECT_EQ(into.Text(), text);
  }
  EXPECT_EQ(d.R.Name(), u"n");
  EXPECT_EQ(d.R.LookupNamespace(u"p5"), u"urn:p5");
  EXPECT_EQ(d.R.LookupNamespace(u"p999"), u"urn:p999");
}

}  // namespace
}  // namespace moravex
