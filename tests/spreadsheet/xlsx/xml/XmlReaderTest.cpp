#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "XmlReaderTestDoc.h"
#include "platform/Encoding.h"
#include "platform/Errors.h"
#include "platform/Stream.h"
#include "spreadsheet/core/VevoZedException.h"
#include "spreadsheet/xlsx/xml/XmlReader.h"
#include "spreadsheet/xlsx/xml/XmlStreamReader.h"

// Counts heap allocations while a test asks for it, to hold the reader to reusing its
// buffers.
namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

// Out of line, as the library's own are: where one of the pair is inlined and the other is not,
// GCC takes the malloc or free it sees for a mismatched pair (-Wmismatched-new-delete).
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (gCounting) ++gAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace moravex {
namespace {

using namespace xmltest;

std::string ContentOf(const std::string& inner) {
  TDoc d("<?xml version=\"1.0\"?><a>" + inner + "</a><next/>");
  EXPECT_TRUE(d.R.Read());
  u16 text;
  d.R.ReadElementContentAsString(text);
  EXPECT_EQ(U8(d.R.Name()), "next");
  return U8(text);
}

// ---- Element content --------------------------------------------------------------------

struct TContentCase {
  const char* name;
  std::string inner;
  std::string expected;
};
void PrintTo(const TContentCase& c, std::ostream* os) { *os << c.name; }

class ElementContent : public ::testing::TestWithParam<TContentCase> {};

TEST_P(ElementContent, DecodesAsStored) { EXPECT_EQ(ContentOf(GetParam().inner), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ElementContent,
    ::testing::Values(
        TContentCase{"EntityAndReferences", "x&amp;y&#65;&#x42;_x0043_", "x&yABC"},
        TContentCase{"AllFiveEntities", "&lt;&gt;&quot;&apos;&amp;", "<>\"'&"},
        TContentCase{"AstralReference", "&#x1F600;&#128512;", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
        TContentCase{"LineEndsBecomeLineFeeds", "a\r\nb\rc\nd", "a\nb\nc\nd"},
        TContentCase{"CommentAndCDataInOrder", "ab<!-- c --><![CDATA[d&e]]>f", "abd&ef"},
        TContentCase{"CDataKeepsLineEndsAndMarkup", "<![CDATA[a\r\n<b>]]]>", "a\r\n<b>]"},
        TContentCase{"ProcessingInstructionLeftOut", "a<?pi x?>b", "ab"},
        TContentCase{"BlanksKept", "  a \t ", "  a \t "},
        TContentCase{"EscapeTooFewDigits", "_x41_z", "_x41_z"},
        TContentCase{"EscapeWithoutClosingUnderscore", "_x0041z", "_x0041z"},
        TContentCase{"BrokenEscapeThenEscape", "_x_x0041_", "_xA"},
        TContentCase{"EscapedUnderscore", "_x005F_x0041_", "_x0041_"},
        TContentCase{"EscapedCarriageReturnIsKept", "_x000D_", "\r"},
        TContentCase{"UnderscoreAtTheEnd", "a_", "a_"},
        TContentCase{"Empty", "", ""},
        TContentCase{"PastAsciiBesideReferencesAndEscapes", "\xC3\xA9&amp;\xE2\x82\xAC_x00E9_\xF0\x9F\x98\x80&#xE9;",
                     "\xC3\xA9&\xE2\x82\xAC\xC3\xA9\xF0\x9F\x98\x80\xC3\xA9"},
        TContentCase{"MalformedBytesBecomeReplacementCharacters", "a\xFF\xC3" "b\xE2\x82",
                     "a\xEF\xBF\xBD\xEF\xBF\xBD" "b\xEF\xBF\xBD"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlReaderContent, EmptyElementAndChildElement) {
  TDoc d("<r><e/><f><g/></f><h> 42 </h><i>4x</i></r>");
  u16 text = u"stale";
  ReadTo(d.R, u"e");
  d.R.ReadElementContentAsString(text);
  EXPECT_EQ(text, u"");
  EXPECT_EQ(d.R.Name(), u"f");

  // A child where text is expected: no text, and the input stays at the child.
  EXPECT_FALSE(d.R.TryReadElementContentAsString(text));
  EXPECT_EQ(text, u"");
  ASSERT_TRUE(d.R.Read());
  EXPECT_EQ(d.R.Name(), u"g");

  TDoc d2("<f><g/></f>");
  d2.R.Read();
  EXPECT_EQ(XmlError([&] { d2.R.ReadElementContentAsString(text); }), kInvalid);

  ReadTo(d.R, u"h");
  EXPECT_EQ(d.R.ReadElementContentAsInt(), 42);
  EXPECT_EQ(d.R.Name(), u"i");
  EXPECT_THROW(d.R.ReadElementContentAsInt(), EConvertError);
}

TEST(XmlReaderContent, ReadStartElementChecksTheName) {
  TDoc d("<a><b/></a>");
  d.R.Read();
  EXPECT_EQ(XmlError([&] { d.R.ReadStartElement(u"b"); }), kInvalid);
  d.R.ReadStartElement(u"a");
  EXPECT_EQ(d.R.Name(), u"b");
}

// ---- Malformed input --------------------------------------------------------------------

struct TErrorCase {
  const char* name;
  std::string xml;
  std::string message;  // empty: EConvertError
};
void PrintTo(const TErrorCase& c, std::ostream* os) { *os << c.name; }

class MalformedInput : public ::testing::TestWithParam<TErrorCase> {};

// Reads every tag and the content of each start tag that holds text.
TEST_P(MalformedInput, FailsWithItsMessage) {
  const TErrorCase& c = GetParam();
  auto walk = [&] {
    TDoc d(c.xml);
    u16 text;
    while (d.R.Read())
      if (!d.R.IsEndElement() && !d.R.IsEmptyElement()) d.R.TryReadElementContentAsString(text);
  };
  if (c.message.empty()) {
    EXPECT_THROW(walk(), EConvertError);
  } else {
    EXPECT_EQ(XmlError(walk), c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedInput,
    ::testing::Values(
        TErrorCase{"DocumentTypeDeclaration", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", kInvalid},
        TErrorCase{"UnknownEntity", "<a>&nbsp;</a>", kInvalid},
        TErrorCase{"UnknownEntityInAttribute", "<a b=\"&e;\"/>", kInvalid},
        TErrorCase{"ReferenceWithoutDigits", "<a>&#x;</a>", ""},
        TErrorCase{"HexReferenceNotHex", "<a>&#xZZ;</a>", ""},
        TErrorCase{"DecimalReferenceNotDecimal", "<a>&#1a;</a>", ""},
        TErrorCase{"ReferenceToSurrogate", "<a>&#xD800;</a>", kInvalid},
        TErrorCase{"ReferenceAboveUnicode", "<a>&#x110000;</a>", kInvalid},
        TErrorCase{"DecimalReferenceAboveUnicode", "<a>&#1114112;</a>", kInvalid},
        TErrorCase{"ReferenceWithoutSemicolon", "<a>&amp</a><b>text</b>", kInvalid},
        TErrorCase{"InputEndsInReference", "<a>&am", kEnd},
        TErrorCase{"ReferenceNamePastAscii", "<a>&\xC3\xA9;</a>", kInvalid},
        TErrorCase{"NumericReferencePastAscii", "<a b='&#\xC3\xA9;'/>", ""},
        // Six characters but twelve bytes: the name may have eleven, so the input ends in it.
        TErrorCase{"InputEndsInReferencePastAscii", "<a>&\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", kEnd},
        TErrorCase{"InputEndsInContent", "<a>text", kInvalid},
        TErrorCase{"InputEndsAfterLessThan", "<a/><", kEnd},
        TErrorCase{"InputEndsInName", "<abc", kInvalid},
        TErrorCase{"InputEndsInTag", "<a ", kInvalid},
        TErrorCase{"InputEndsInValue", "<a b='x", kInvalid},
        TErrorCase{"InputEndsAfterSlash", "<a/", kEnd},
        TErrorCase{"SlashWithoutGreaterThan", "<a/ >", kInvalid},
        TErrorCase{"AttributeWithoutEquals", "<a b c='1'/>", kInvalid},
        TErrorCase{"AttributeWithoutQuotes", "<a b=1/>", kInvalid},
        TErrorCase{"CommentOpenerBroken", "<!-x--><a/>", kInvalid},
        TErrorCase{"DoubleHyphenInComment", "<!-- a -- b --><a/>", kInvalid},
        TErrorCase{"CommentNeverClosed", "<a/><!-- a", kEnd},
        TErrorCase{"CDataOpenerBroken", "<a><![CDAT[x]]></a>", kInvalid},
        TErrorCase{"CDataNeverClosed", "<a><![CDATA[x</a>", kEnd},
        TErrorCase{"ProcessingInstructionNeverClosed", "<?xml version='1.0'", kEnd},
        TErrorCase{"UndeclaredPrefixOnALaterAttribute",
                   "<a a1='' a2='' a3='' a4='' a5='' a6='' a7='' a8='' a9='' a10='' a11='' q:a12=''/>", kNamespace}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlReaderDocument, EmptyAndTextOnlyDocumentsHaveNoTag) {
  for (const char* xml : {"", "   ", "\xEF\xBB\xBF", "text only <!-- c --> <?pi?>"}) {
    TDoc d(xml);
    EXPECT_FALSE(d.R.Read()) << xml;
    EXPECT_TRUE(d.R.Eof()) << xml;
  }
}

// A cut part must not look like a fresh tag: Read says no, and the attributes are gone.
TEST(XmlReaderDocument, ReadAtTheEndKeepsTheNameButNotTheAttributes) {
  TDoc d("<a x='1'>");
  ASSERT_TRUE(d.R.Read());
  EXPECT_EQ(d.R.GetAttribute(u"x"), u"1");
  EXPECT_FALSE(d.R.Read());
  EXPECT_EQ(d.R.Name(), u"a");
  EXPECT_EQ(d.R.AttributeCount(), 0);
  // Skipping the stale start tag ends instead of looping.
  EXPECT_EQ(XmlError([&] { d.R.Skip(); }), kEnd);
}

// ---- Limits -----------------------------------------------------------------------------

std::string Nested(int depth) {
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<e>";
  for (int i = 0; i < depth; ++i) xml += "</e>";
  return xml;
}

// Counts the tags read before the reader fails; -1 when it reads the whole document.
int TagsBeforeFailure(const std::string& xml, std::string& message) {
  TDoc d(xml);
  int tags = 0;
  message = XmlError([&] {
    while (d.R.Read()) ++tags;
    tags = -1;
  });
  return tags;
}

TEST(XmlReaderLimits, NestingDeeperThan256Fails) {
  std::string message;
  EXPECT_EQ(TagsBeforeFailure(Nested(256), message), -1);
  // 10,000 open elements end at the 257th, not after the whole document.
  EXPECT_EQ(TagsBeforeFailure(Nested(10000), message), 256);
  EXPECT_EQ(message, kInvalid);
  // Closed elements give their level back, and stray end tags give none away.
  std::string siblings = "<r>";
  for (int i = 0; i < 1000; ++i) siblings += i % 2 ? "<e/>" : "<e></e>";
  EXPECT_EQ(TagsBeforeFailure(siblings + "</r>", message), -1);
  std::string stray;
  for (int i = 0; i < 5000; ++i) stray += "</x>";
  EXPECT_EQ(TagsBeforeFailure(stray + Nested(257), message), 5000 + 256);
  EXPECT_EQ(message, kInvalid);
}

std::string Declarations(int count, const std::string& tag) {
  std::string xml = "<" + tag;
  for (int i = 0; i < count; ++i) xml += " xmlns:p" + std::to_string(i) + "='urn:" + tag + std::to_string(i) + "'";
  return xml + ">";
}

TEST(XmlReaderLimits, MoreThan1024DeclarationsInScopeFail) {
  std::string message;
  EXPECT_EQ(TagsBeforeFailure(Declarations(1024, "a") + "</a>", message), -1);
  EXPECT_EQ(TagsBeforeFailure(Declarations(1025, "a") + "</a>", message), 0);
  EXPECT_EQ(message, kInvalid);
  // Nested declarations add up; those of closed elements leave the scope.
  EXPECT_EQ(TagsBeforeFailure(Declarations(600, "a") + Declarations(600, "b") + "</b></a>", message), 1);
  std::string siblings = "<r>";
  for (int i = 0; i < 5; ++i) siblings += Declarations(1000, "s") + "</s>";
  EXPECT_EQ(TagsBeforeFailure(siblings + "</r>", message), -1);
}

// ---- Names, namespaces and attributes ---------------------------------------------------

TEST(XmlReaderNamespaces, AnEmptyElementKeepsItsOwnBindingUntilTheNextRead) {
  TDoc d("<r xmlns='urn:d'><p:e xmlns:p='urn:p' p:a='1'/><p:f/><g a='2'/></r>");
  ReadTo(d.R, u"p:e");
  EXPECT_EQ(d.R.LocalName(), u"e");
  EXPECT_EQ(d.R.Prefix(), u"p");
  EXPECT_TRUE(d.R.IsEmptyElement());
  EXPECT_EQ(d.R.GetNamespace(), u"urn:p");
  EXPECT_EQ(d.R.GetAttribute(u"a"), u"1");
  EXPECT_EQ(d.R.GetAttribute(u"a", u"urn:p"), u"1");
  EXPECT_EQ(d.R.GetAttribute(u"a", u"urn:d"), u"");

  ASSERT_TRUE(d.R.Read());
  EXPECT_EQ(d.R.Name(), u"p:f");
  EXPECT_EQ(XmlError([&] { d.R.GetNamespace(); }), kNamespace);

  // The default namespace names elements, never unprefixed attributes.
  ASSERT_TRUE(d.R.Read());
  EXPECT_EQ(d.R.GetNamespace(), u"urn:d");
  EXPECT_EQ(d.R.LookupNamespace(u""), u"");
  EXPECT_EQ(d.R.GetAttribute(u"a", u"urn:d"), u"");
  EXPECT_EQ(d.R.GetLocalNameChar(), u'g');
}

TEST(XmlReaderNamespaces, InnerBindingsShadowAndThenRestoreOuterOnes) {
  TDoc d("<p:r xmlns:p='urn:outer'><p:e xmlns:p='urn:inner'><p:c/></p:e><p:f/></p:r>");
  ReadTo(d.R, u"p:c");
  EXPECT_EQ(d.R.GetNamespace(), u"urn:inner");
  ASSERT_TRUE(d.R.Read());  // </p:e>: still its own binding
  EXPECT_TRUE(d.R.IsEndElement());
  EXPECT_EQ(d.R.GetNamespace(), u"urn:inner");
  ASSERT_TRUE(d.R.Read());
  EXPECT_EQ(d.R.Name(), u"p:f");
  EXPECT_EQ(d.R.GetNamespace(), u"urn:outer");
  EXPECT_EQ(d.R.LookupNamespace(u"xml"), u"xml");
  EXPECT_EQ(XmlError([&] { d.R.LookupNamespace(u"q"); }), kNamespace);
}

// Many prefixes share the lookup's buckets: each must still find its innermost binding,
// and closing an element must give the outer ones back.
TEST(XmlReaderNamespaces, ManyBindingsResolveThroughNestedScopes) {
  auto declare = [](const char* tag, int count, const char* ns) {
    std::string xml = std::string("<") + tag;
    for (int i = 0; i < count; i += (tag[0] == 'i' ? 2 : 1))
      xml += " xmlns:p" + std::to_string(i) + "='" + ns + std::to_string(i) + "'";
    return xml + ">";
  };
  TDoc d(declare("o", 300, "urn:o") + declare("i", 300, "urn:i") + "<x/></i><y/></o>");
  auto expectAll = [&](bool inner) {
    for (int i = 0; i < 300; ++i) {
      const std::string p = std::string("p").append(std::to_string(i));
      const std::string ns = std::string(inner && i % 2 == 0 ? "urn:i" : "urn:o").append(std::to_string(i));
      ASSERT_EQ(U8(d.R.LookupNamespace(Utf8ToUtf16(p))), ns) << p;
    }
  };
  ReadTo(d.R, u"x");
  expectAll(true);
  ReadTo(d.R, u"y");
  expectAll(false);
}

TEST(XmlReaderAttributes, ValuesAndOrder) {
  TDoc d("<a q:x='1' x=\"2\" xmlns:q='urn:q' v='t\ta\r\nb&lt;&amp;_x0041_<' w=\"it's\" e='' x='3'/>");
  ASSERT_TRUE(d.R.Read());
  EXPECT_EQ(d.R.AttributeCount(), 6);  // the declaration is no attribute
  // By name alone the first of that name wins, whatever its prefix; a declaration later
  // in the tag still binds an earlier attribute's prefix.
  EXPECT_EQ(d.R.GetAttribute(u"x"), u"1");
  EXPECT_EQ(d.R.GetAttribute(u"x", u"urn:q"), u"1");
  EXPECT_EQ(d.R.GetAttribute(u"v"), u"t\ta\r\nb<&A<");
  EXPECT_EQ(d.R.GetAttribute(u"w"), u"it's");
  EXPECT_EQ(d.R.GetAttribute(u"e"), u"");
  EXPECT_EQ(d.R.GetAttribute(u"missing"), u"");
  std::vector<TXmlAtt> atts;
  d.R.GetAttributes(atts);
  ASSERT_EQ(atts.size(), 6u);
  EXPECT_EQ(atts[0].Prefix, u"q");
  EXPECT_EQ(atts[0].LocalName, u"x");
  EXPECT_EQ(atts[5].Value, u"3");
}

TEST(XmlReaderAttributes, LaterAttributesAreFoundByNamespace) {
  std::string xml = "<a xmlns:q='urn:q'";
  for (int i = 1; i <= 11; ++i) xml += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
  xml += " q:a12='12' a13='13' a13='13b' q:a1='q1'/>";
  TDoc d(xml);
  ASSERT_TRUE(d.R.Read());
  EXPECT_EQ(d.R.AttributeCount(), 15);
  EXPECT_EQ(d.R.GetAttribute(u"a11"), u"11");
  EXPECT_EQ(d.R.GetAttribute(u"a12"), u"");
  EXPECT_EQ(d.R.GetAttribute(u"a12", u"urn:q"), u"12");
  EXPECT_EQ(d.R.GetAttribute(u"a13"), u"13b");
  EXPECT_EQ(d.R.GetAttribute(u"a1"), u"1");
  EXPECT_EQ(d.R.GetAttribute(u"a1", u"urn:q"), u"q1");
}

TEST(XmlReaderAttributes, AnUndeclaredPrefixFailsOnlyWhenResolved) {
  TDoc d("<z:a z:b='1' c='2'/>");
  ASSERT_TRUE(d.R.Read());
  EXPECT_EQ(d.R.Name(), u"z:a");
  EXPECT_EQ(d.R.GetAttribute(u"c"), u"2");
  EXPECT_EQ(d.R.GetAttribute(u"b"), u"1");
  EXPECT_EQ(XmlError([&] { d.R.GetAttribute(u"b", u"urn:z"); }), kNamespace);
  EXPECT_EQ(XmlError([&] { d.R.GetNamespace(); }), kNamespace);
}

// Gathering a set of names in one pass must give what asking for each name does, in every
// case where the two could part: repeats, prefixes, entities, attributes past the first
// eleven, characters past ASCII, malformed bytes.
TEST(XmlReaderAttributes, GatheredValuesAreThoseAskedForOneByOne) {
  static constexpr u16v names[] = {u"r", u"s", u"t", u"x", u"customHeight", u"thickTop", u"thickBot", u"a1", u"a13",
                                   u"\u00E9"};
  static constexpr TXmlAttributeSet set(names);
  const std::string docs[] = {
      "<c r='A1' s='2' t='n'/>",
      "<c/>",
      "<c t='s'><v>1</v></c>",
      "<c r='A1' r='B2' s='' s='3'/>",
      "<c xmlns:p='urn:x' xmlns:q='urn:x' p:r='1' q:s='2' s='3'/>",
      "<c z:r='1' thickBot='1' thickTop='0'/>",
      "<c r='&amp;A1' s='_x0031_' t=\"&#x41;\" customHeight='x&lt;'/>",
      "<c \xC3\xA9='\xC3\xA9' r='\xE2\x82\xAC" "1' x='a\xFF\xC3'/>",
  };
  for (const std::string& xml : docs) {
    TDoc d(xml);
    ASSERT_TRUE(d.R.Read()) << xml;
    u16v values[std::size(names)];
    d.R.GatherAttributes(set, values);
    for (size_t k = 0; k < std::size(names); ++k)
      EXPECT_EQ(U8(values[k]), U8(d.R.GetAttribute(names[k]))) << xml << " " << U8(names[k]);
  }
}

TEST(XmlReaderAttributes, GatheredValuesOfAManyAttributeTag) {
  static constexpr u16v names[] = {u"r", u"s", u"t", u"a1", u"a13", u"a11"};
  static constexpr TXmlAttributeSet set(names);
  std::string xml = "<c xmlns:q='urn:q'";
  for (int i = 1; i <= 11; ++i) xml += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
  xml += " q:r='qr' s='s12' a13='13' a13='13b' q:t='qt' q:a1='q1'/>";
  TDoc d(xml);
  ASSERT_TRUE(d.R.Read());
  u16v values[std::size(names)];
  d.R.GatherAttributes(set, values);
  // Past the first eleven only unprefixed attributes count, the last of a repeated name.
  EXPECT_EQ(values[0], u"");
  EXPECT_EQ(values[1], u"s12");
  EXPECT_EQ(values[2], u"");
  EXPECT_EQ(values[3], u"1");
  EXPECT_EQ(values[4], u"13b");
  EXPECT_EQ(values[5], u"11");
}

// ---- Skipping and capturing -------------------------------------------------------------

TEST(XmlReaderSkip, StopsAfterTheElementsOwnEndTag) {
  TDoc d(
      "<r><a><a x='1'/><a y='>'>t</a ><a>"
      "<b/></a><!-- </r> --></a><c/></r>");
  ReadTo(d.R, u"a");
  d.R.Skip();
  EXPECT_EQ(d.R.Name(), u"c");
  d.R.Skip();  // an empty element: only moves on
  EXPECT_EQ(d.R.Name(), u"r");
  EXPECT_TRUE(d.R.IsEndElement());
  EXPECT_FALSE(d.R.Read());
}

TEST(XmlReaderSkip, NamesThatOnlyStartLikeTheElementDoNotCount) {
  TDoc d("<r><a><ab><a></a></ab></a><c/></r>");
  ReadTo(d.R, u"a");
  d.R.Skip();
  EXPECT_EQ(d.R.Name(), u"c");
}

TEST(XmlReaderSkip, ACutElementEndsWithTheMessage) {
  TDoc d("<r><a><a>text</a>");
  ReadTo(d.R, u"a");
  EXPECT_EQ(XmlError([&] { d.R.Skip(); }), kEnd);
}

// The rebuilt XML must read back as the same element, even apart from the scope that
// bound its prefixes.
TEST(XmlReaderCapture, OuterXmlReadsBackOnItsOwn) {
  TDoc d(
      "<r xmlns='urn:d' xmlns:p='urn:p' xmlns:q='urn:q' xmlns:u='urn:unused'>"
      "<p:e xmlns:s='urn:s' q:v='a\"b&amp;c&#9;d_x005F_x0041_' w='1' l='_xD83D_'><q:c s:k='x'>t &amp; u</q:c><e/></p:e><n/></r>");
  ReadTo(d.R, u"p:e");
  TFutureStorageRecord kept;
  ASSERT_TRUE(d.R.ReadOuterXml(kept, SIZE_MAX));
  EXPECT_EQ(d.R.Name(), u"n");
  const std::string xml = kept.Text();
  EXPECT_EQ(xml.size(), kept.Size());
  EXPECT_EQ(xml.find("urn:unused"), std::string::npos);

  TDoc back(xml);
  ASSERT_TRUE(back.R.Read());
  EXPECT_EQ(back.R.GetNamespace(), u"urn:p");
  EXPECT_EQ(back.R.GetAttribute(u"v", u"urn:q"), u"a\"b&c\td_x0041_");
  EXPECT_EQ(back.R.GetAttribute(u"w"), u"1");
  EXPECT_EQ(back.R.GetAttribute(u"l"), u16(1, char16_t(0xD83D)));  // a surrogate alone, as UTF-8 has none
  ASSERT_TRUE(back.R.Read());
  EXPECT_EQ(back.R.GetNamespace(), u"urn:q");
  EXPECT_EQ(back.R.GetAttribute(u"k", u"urn:s"), u"x");
  u16 text;
  back.R.ReadElementContentAsString(text);
  EXPECT_EQ(text, u"t & u");
  EXPECT_EQ(back.R.Name(), u"e");
  EXPECT_EQ(back.R.GetNamespace(), u"urn:d");

  TDoc empty("<r xmlns:p='urn:p'><p:e a='1'/></r>");
  ReadTo(empty.R, u"p:e");
  ASSERT_TRUE(empty.R.ReadOuterXml(kept, SIZE_MAX));
  TDoc emptyBack(kept.Text());
  ASSERT_TRUE(emptyBack.R.Read());
  EXPECT_TRUE(emptyBack.R.IsEmptyElement());
  EXPECT_EQ(emptyBack.R.GetNamespace(), u"urn:p");
  EXPECT_EQ(emptyBack.R.GetAttribute(u"a"), u"1");
}

// A kept element larger than the source's buffer and the record's blocks: its content and
// end tag are kept as the part has them, and a prefix the content uses only at its end, cut
// by a refill, is still declared.
TEST(XmlReaderCapture, OuterXmlKeepsALargeElementAsThePartHasIt) {
  std::string content;
  for (int i = 0; content.size() < 3 * TFutureStorageRecord::BlockSize; ++i)
    content += "<i n='" + std::to_string(i) + "'>&amp;\xC3\xA9</i >";
  const std::string endTag = "</e >";
  for (size_t cut = 0; cut < 6; ++cut) {
    SCOPED_TRACE(cut);
    // The prefix "qq" of the last child starts cut bytes before the end of a source block.
    const std::string head = "<r xmlns:qq='urn:q'><e>";
    const std::string pad(TXmlStreamReader::BlockSize * 4 - head.size() - content.size() % TXmlStreamReader::BlockSize - cut, ' ');
    const std::string body = pad + content + "<qq:z/>";
    TDoc d(head + body + endTag + "<n/></r>");
    ReadTo(d.R, u"e");
    TFutureStorageRecord kept;
    ASSERT_TRUE(d.R.ReadOuterXml(kept, SIZE_MAX));
    EXPECT_EQ(d.R.Name(), u"n");
    EXPECT_TRUE(kept.Text() == "<e xmlns:qq=\"urn:q\">" + body + endTag) << kept.Text().substr(0, 40);
  }
}

// Within maxBytes an element is kept; past it, by its content or by its start tag alone,
// nothing is, and the reader stands after the element either way.
TEST(XmlReaderCapture, OuterXmlPastItsSizeIsPassedOverAndNotKept) {
  const std::string element = "<p:e xmlns:p='urn:p' a='1'><p:c>text</p:c></p:e>";
  const std::string kept = "<p:e xmlns:p = \"urn:p\" a = \"1\"><p:c>text</p:c></p:e>";
  const std::string emptyElement = "<e a='123456789'/>";
  const std::string emptyKept = "<e a = \"123456789\" />";
  struct TCase {
    std::string Element, Kept;
    size_t MaxBytes;
  };
  const TCase cases[] = {
      {element, kept, kept.size()},
      {element, "", kept.size() - 1},
      {element, "", 20},  // the content alone passes it
      {element, "", 0},
      {emptyElement, emptyKept, emptyKept.size()},
      {emptyElement, "", emptyKept.size() - 1},
      {emptyElement, "", 5},  // the attributes alone pass it
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Element + " within " + std::to_string(c.MaxBytes));
    TDoc d("<r>" + c.Element + "<n/></r>");
    ASSERT_TRUE(d.R.Read());
    ASSERT_TRUE(d.R.Read());
    TFutureStorageRecord into;
    into.Append("left from before");
    EXPECT_EQ(d.R.ReadOuterXml(into, c.MaxBytes), !c.Kept.empty());
    EXPECT_EQ(into.Text(), c.Kept);
    EXPECT_EQ(into.Size(), c.Kept.size());
    EXPECT_EQ(d.R.Name(), u"n");
  }
}

TEST(XmlReaderCapture, InnerXmlDeclaresThePrefixesItUses) {
  TDoc d("<r xmlns:x='urn:x'><e a='1'><x:c>1</x:c> <!-- k --></e><n/></r>");
  ReadTo(d.R, u"e");
  u16 inner;
  d.R.ReadUntilCloseTag(inner);
  EXPECT_EQ(inner, u" xmlns:x=\"urn:x\"<x:c>1</x:c> <!-- k -->");
  EXPECT_EQ(d.R.Name(), u"e");
  EXPECT_TRUE(d.R.IsEndElement());
  EXPECT_EQ(d.R.AttributeCount(), 0);
  ASSERT_TRUE(d.R.Read());
  EXPECT_EQ(d.R.Name(), u"n");
}

// ---- Reading across the character source's refills --------------------------------------

// Every construct must read the same wherever the source's buffer boundary cuts it.
TEST(XmlReaderBuffer, ConstructsCutAtEveryBoundaryReadTheSame) {
  const std::string tail =
      "<p:a xmlns:p='urn:p' p:x='x&amp;y_x0041_'>x&amp;y&#65;&#x42;_x0043_<![CDATA[d]]]>e<!--c-->\r\nf</p:a>"
      "<s><s k='1'/><s>t</s></s><b/></r>";
  for (size_t pad = TXmlStreamReader::BlockSize - 140; pad < TXmlStreamReader::BlockSize; ++pad) {
    TDoc d("<r>" + std::string(pad - 3, ' ') + tail);
    SCOPED_TRACE(pad);
    ReadTo(d.R, u"p:a");
    ASSERT_EQ(d.R.GetAttribute(u"x", u"urn:p"), u"x&yA");
    u16 text;
    d.R.ReadElementContentAsString(text);
    ASSERT_EQ(text, u"x&yABCd]e\nf");
    ASSERT_EQ(d.R.Name(), u"s");
    d.R.Skip();
    ASSERT_EQ(d.R.Name(), u"b");
  }
}

// A tag that lies whole in the buffer is read in place, one cut by a refill by the general
// path: both must give the same name, attributes and flags. Eof() just after the tag refills
// the buffer when the tag ends at the boundary, over the characters the tag had; the
// attributes must outlive that.
TEST(XmlReaderBuffer, TagsReadTheSameWhereverTheBufferEnds) {
  const std::string tail = "<c r=\"A1\"\ts = 'x>y' q:t=\"n\"   />\n<v>7</v>" +
                           std::string(TXmlStreamReader::BlockSize, ' ') + "</r>";
  for (size_t pad = TXmlStreamReader::BlockSize - 60; pad < TXmlStreamReader::BlockSize; ++pad) {
    TDoc d("<r xmlns:q='urn:q'>" + std::string(pad - 18, ' ') + tail);
    SCOPED_TRACE(pad);
    ReadTo(d.R, u"c");
    ASSERT_FALSE(d.R.Eof());
    static constexpr u16v names[] = {u"r", u"s"};
    static constexpr TXmlAttributeSet set(names);
    std::string_view bytes[2];
    if (d.R.GatherAttributeBytes(set, bytes)) {
      EXPECT_EQ(bytes[0], "A1");
      EXPECT_EQ(bytes[1], "x>y");
    }
    EXPECT_TRUE(d.R.IsEmptyElement());
    EXPECT_EQ(d.R.AttributeCount(), 3);
    EXPECT_EQ(d.R.GetAttribute(u"r"), u"A1");
    EXPECT_EQ(d.R.GetAttribute(u"s"), u"x>y");
    EXPECT_EQ(d.R.GetAttribute(u"t", u"urn:q"), u"n");
    std::vector<TXmlAtt> atts;
    d.R.GetAttributes(atts);
    ASSERT_EQ(atts.size(), 3u);
    EXPECT_EQ(atts[2].Prefix, u"q");
    EXPECT_EQ(atts[2].LocalName, u"t");
    ASSERT_TRUE(d.R.Read());
    EXPECT_EQ(d.R.Name(), u"v");
  }
}

// (whose blocks are counted in its own bytes, two a character).
TEST(XmlReaderBuffer, CharactersPastAsciiReadTheSameWhereverTheBufferEnds) {
  const std::string tail =
      "<\xC3\xA9:\xE2\x82\xAC xmlns:\xC3\xA9='urn:\xC3\xA9' v='\xE2\x82\xAC\xF0\x9F\x98\x80' "
      "\xC3\xA9:w='\xC3\xA9&amp;_x0041_\xC3\xA9' x='a\xFF\xC3z'>"
      "\xC3\xA9&#xE9;_x00E9_\xF0\x9F\x98\x80\xE2\x82</\xC3\xA9:\xE2\x82\xAC>"
      "<\xC3\xA9 k='\xC3\xA9'><\xC3\xA9/><\xC3\xA9x>\xC3\xA9</\xC3\xA9x></\xC3\xA9><b/></r>";
  const u16 malformed = u16(u"a").append(DecodeBytes("\xFF\xC3", CP_UTF8)) + u"z";
  const u16 cut = DecodeBytes("\xE2\x82", CP_UTF8);
  auto check = [&](const std::string& bytes) {
    TDoc d(bytes);
    ReadTo(d.R, u"\u00E9:\u20AC");
    ASSERT_EQ(d.R.LocalName(), u"\u20AC");
    ASSERT_EQ(d.R.GetNamespace(), u"urn:\u00E9");
    EXPECT_EQ(d.R.GetAttribute(u"v"), u"\u20AC\U0001F600");
    EXPECT_EQ(d.R.GetAttribute(u"w", u"urn:\u00E9"), u"\u00E9&A\u00E9");
    EXPECT_EQ(d.R.GetAttribute(u"x"), malformed);
    u16 text;
    d.R.ReadElementContentAsString(text);
    EXPECT_EQ(text, u"\u00E9\u00E9\u00E9\U0001F600" + cut);
    ASSERT_EQ(d.R.Name(), u"\u00E9");
    EXPECT_EQ(d.R.GetAttribute(u"k"), u"\u00E9");
    d.R.Skip();
    EXPECT_EQ(d.R.Name(), u"b");
  };
  constexpr size_t Block = TXmlStreamReader::BlockSize;
  for (size_t pad = Block - tail.size() - 8; pad < Block; ++pad) {
    SCOPED_TRACE(pad);
    check("<r>" + std::string(pad - 3, ' ') + tail);
  }
  const u16 text = DecodeBytes(tail, CP_UTF8);
  for (size_t pad = Block / 2 - text.size() - 8; pad < Block / 2; ++pad) {
    SCOPED_TRACE(pad);
    check("\xFF\xFE" + EncodeText(u"<r>" + u16(pad - 4, u' ') + text, CP_UTF16LE));
  }
}

// Names are decoded once and kept for the tags that follow; more distinct names than are
// kept, met in turns, must each still read as written, and Skip must match its own name.
TEST(XmlReaderNames, ManyNamesInTurnsReadAsWritten) {
  std::string xml = "<r xmlns:p='urn:p'>";
  for (int round = 0; round < 3; ++round)
    for (char c = 'a'; c <= 'l'; ++c)
      xml += std::string("<p:") + c + "\xC3\xA9 k='" + c + "'><p:" + c + "\xC3\xA9/></p:" + c + "\xC3\xA9><" + c + "/>";
  TDoc d(xml + "</r>");
  ASSERT_TRUE(d.R.Read());
  for (int round = 0; round < 3; ++round) {
    for (char16_t c = u'a'; c <= u'l'; ++c) {
      SCOPED_TRACE(round * 100 + c);
      ASSERT_TRUE(d.R.Read());
      EXPECT_EQ(d.R.Name(), u"p:" + u16(1, c) + u"\u00E9");
      EXPECT_EQ(d.R.Prefix(), u"p");
      EXPECT_EQ(d.R.LocalName(), u16(1, c) + u"\u00E9");
      EXPECT_EQ(d.R.GetAttribute(u"k"), u16(1, c));
      d.R.Skip();
      EXPECT_EQ(d.R.Name(), u16(1, c));
      EXPECT_EQ(d.R.GetLocalNameChar(), c);
    }
  }
}

// Reading cells must not allocate per element or attribute once the buffers have grown.
TEST(XmlReaderBuffer, ReadingElementsReusesItsBuffers) {
  std::string xml = "<sheetData>";
  for (int i = 0; i < 300; ++i)
    xml += "<c r=\"A" + std::to_string(i) + "\" s=\"1\" t=\"n\"><v>" + std::to_string(i * 7) + "</v></c>";
  xml += "</sheetData>";
  ASSERT_LT(xml.size(), TXmlStreamReader::BlockSize);  // no refill inside the loop
  TDoc d(xml);
  u16 value;
  long sum = 0;
  auto readCell = [&] {
    if (!d.R.Read() || d.R.Name() != u"c") return false;
    sum += static_cast<long>(d.R.GetAttribute(u"r").size() + d.R.GetAttribute(u"s").size());
    d.R.Read();
    d.R.ReadElementContentAsString(value);
    return true;
  };
  d.R.Read();
  for (int i = 0; i < 120; ++i) readCell();  // the buffers grow to the longest names
  gAllocations = 0;
  gCounting = true;
  while (readCell()) {
  }
  gCounting = false;
  EXPECT_EQ(gAllocations, 0);
  EXPECT_GT(sum, 0);
}

}  // namespace
}  // namespace moravex
