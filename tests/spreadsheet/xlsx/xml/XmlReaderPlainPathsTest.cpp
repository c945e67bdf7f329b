// The reader's short paths, each held to the general path it stands in for: attributes
// gathered as bytes, plain element content taken as bytes, a value's own end tag taken in one
// step, and an element whose whole content is one plain leaf taken with its own end tag;
// each refused with nothing consumed wherever anything differs, and read alike wherever the
// buffer's end cuts it.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "XmlReaderTestDoc.h"
#include "platform/Encoding.h"
#include "spreadsheet/xlsx/xml/XmlAttributeSet.h"
#include "spreadsheet/xlsx/xml/XmlReader.h"
#include "spreadsheet/xlsx/xml/XmlStreamReader.h"

namespace moravex {
namespace {

using namespace xmltest;

// A tag read in place keeps its attributes as bytes; decoded, they must be what the UTF-16
// gathering gives, whichever is asked first. A tag the general path read, one with more
// attributes than are searched in order, and a set with a name past ASCII give no bytes.
TEST(XmlReaderAttributes, GatheredBytesDecodeToTheGatheredValues) {
  static constexpr u16v names[] = {u"r", u"s", u"t", u"x"};
  static constexpr TXmlAttributeSet set(names);
  std::string many = "<c";
  for (int i = 1; i <= 12; ++i) many += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
  const struct {
    std::string xml;
    bool bytes;
  } cases[] = {
      {"<c r='A1' s='2' t='n'/>", true},
      {"<c>", true},
      {"<c r='A1' r='B2' s='' s=\"3\"/>", true},
      {"<c z:r='1' x = \"x>y\"/>", true},
      {"<c \xC3\xA9='\xC3\xA9' r='\xE2\x82\xAC" "1' x='a\xFF\xC3'/>", true},
      {"<c r='&amp;A1' s='1'/>", false},
      {"<c s='_x0031_'/>", false},
      {"<c xmlns:p='urn:x' p:r='1'/>", false},
      {many + " r='A1'/>", false},
  };
  for (const auto& c : cases) {
    for (const bool bytesFirst : {true, false}) {
      TDoc d(c.xml);
      ASSERT_TRUE(d.R.Read()) << c.xml;
      std::string_view bytes[std::size(names)];
      u16v values[std::size(names)];
      bool gave = false;
      if (bytesFirst) gave = d.R.GatherAttributeBytes(set, bytes);
      d.R.GatherAttributes(set, values);
      // Asked after UTF-16, a tag past ASCII is decoded already and gives no bytes.
      if (!bytesFirst) gave = d.R.GatherAttributeBytes(set, bytes);
      const bool ascii = c.xml.find('\xC3') == std::string::npos;
      EXPECT_EQ(gave, c.bytes && (bytesFirst || ascii)) << c.xml << " " << bytesFirst;
      if (!gave) continue;
      for (size_t k = 0; k < std::size(names); ++k)
        EXPECT_EQ(DecodeBytes(bytes[k], CP_UTF8), values[k]) << c.xml << " " << U8(names[k]);
    }
  }
  static constexpr u16v wideNames[] = {u"r", u"\u00E9"};
  static constexpr TXmlAttributeSet wideSet(wideNames);
  TDoc d("<c r='A1'/>");
  ASSERT_TRUE(d.R.Read());
  std::string_view bytes[2];
  EXPECT_FALSE(d.R.GatherAttributeBytes(wideSet, bytes));
}

// Plain content is taken as bytes, leaving the reader as the text read leaves it; any other
// content is refused with nothing consumed, so the text read that follows sees it whole.
TEST(XmlReaderContent, PlainContentIsTakenAsBytes) {
  const struct {
    std::string inner;
    bool bytes;
  } cases[] = {
      {"12.5</v>", true},
      {"\xC3\xA9\xFF 1</v>", true},
      {"</v>", true},
      {"7</v >", true},
      {"7</w>", true},
      {"a&amp;b</v>", false},
      {"a_x0041_</v>", false},
      {"a\r\nb</v>", false},
      {"<![CDATA[1]]></v>", false},
      {"1<!--c--></v>", false},
      {"1<w/></v>", false},
  };
  for (const auto& c : cases) {
    const std::string xml = "<v a='1'>" + c.inner + "<n/>";
    TDoc bytesRead(xml), textRead(xml);
    ASSERT_TRUE(bytesRead.R.Read());
    ASSERT_TRUE(textRead.R.Read());
    std::string bytes = "stale";
    const bool gave = bytesRead.R.TryReadElementContentAsBytes(bytes);
    EXPECT_EQ(gave, c.bytes) << c.inner;
    u16 expected, text;
    const std::string expectedError = XmlError([&] { textRead.R.ReadElementContentAsString(expected); });
    if (gave) {
      text = DecodeBytes(bytes, CP_UTF8);
    } else {
      EXPECT_EQ(XmlError([&] { bytesRead.R.ReadElementContentAsString(text); }), expectedError) << c.inner;
    }
    EXPECT_EQ(text, expected) << c.inner;
    EXPECT_EQ(bytesRead.R.Name(), textRead.R.Name()) << c.inner;
    EXPECT_EQ(bytesRead.R.IsEndElement(), textRead.R.IsEndElement()) << c.inner;
  }
  TDoc empty("<v/><n/>");
  ASSERT_TRUE(empty.R.Read());
  std::string bytes;
  EXPECT_FALSE(empty.R.TryReadElementContentAsBytes(bytes));
}

// An element holding one child of plain text is taken in one step where it is written
// tightly; the reader must then stand where reading the child and the end tag leaves it.
// Anything else is refused with nothing consumed, and reads tag by tag as before.
TEST(XmlReaderContent, AnOnlyChildOfPlainTextIsTakenWithItsParentsEnd) {
  const struct {
    std::string inner;
    const char* bytes;  // null: refused
  } cases[] = {
      {"<t>CORNER HARDWARE</t></is>", "CORNER HARDWARE"},
      {"<t>\xC3\xA9\xFF</t></is>", "\xC3\xA9\xFF"},
      {"<t></t></is>", ""},
      {"<t/></is>", nullptr},
      {"<t xml:space=\"preserve\"> a </t></is>", " a "},
      {"<t xml:space='preserve'> a</t></is>", nullptr},
      {"<t xml:space=\"default\">a</t></is>", nullptr},
      {"<t xml:space=\"preserve\" a=\"1\">a</t></is>", nullptr},
      {"<t xml:space=\"preserve\"/></is>", nullptr},
      {"<t >a</t></is>", nullptr},
      {"<p:t xmlns:p='urn:p'>a</p:t></is>", nullptr},
      {"<tt>a</tt></is>", nullptr},
      {"<t>a&amp;b</t></is>", nullptr},
      {"<t>a_x0041_</t></is>", nullptr},
      {"<t>a<!--c--></t></is>", nullptr},
      {"<t>a</t ></is>", nullptr},
      {"<t>a</tt></is>", nullptr},
      {"<t>a</t> </is>", nullptr},
      {"<t>a</t><t>b</t></is>", nullptr},
      {"<t>a</t></iz>", nullptr},
      {"<t>a</t></is ><n/>", nullptr},
      {" <t>a</t></is>", nullptr},
      {"</is>", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inner);
    const std::string xml = "<r><is>" + c.inner + "<n/></r>";
    TDoc taken(xml), stepwise(xml);
    ReadTo(taken.R, u"is");
    ReadTo(stepwise.R, u"is");
    std::string bytes = "stale";
    ASSERT_EQ(taken.R.TryReadPlainLeafToEnd("t", bytes), c.bytes != nullptr);
    if (c.bytes != nullptr) {
      EXPECT_EQ(bytes, c.bytes);
      ASSERT_TRUE(stepwise.R.Read());
      u16 text;
      stepwise.R.ReadElementContentAsString(text);
      EXPECT_EQ(text, DecodeBytes(bytes, CP_UTF8));
      EXPECT_EQ(taken.R.Name(), u"is");
      EXPECT_TRUE(taken.R.IsEndElement());
      EXPECT_FALSE(taken.R.IsEmptyElement());
      EXPECT_EQ(taken.R.AttributeCount(), 0);
    }
    // Refused or taken, the tags that follow are those the stepwise read meets.
    for (;;) {
      EXPECT_EQ(taken.R.Name(), stepwise.R.Name());
      EXPECT_EQ(taken.R.IsEndElement(), stepwise.R.IsEndElement());
      const bool more = stepwise.R.Read();
      ASSERT_EQ(taken.R.Read(), more);
      if (!more) break;
    }
  }
  // The child's level counts: at the deepest level allowed it fails as its tag would.
  std::string deep;
  for (int i = 0; i < 255; ++i) deep += "<e>";
  TDoc d(deep + "<is><t>a</t></is>");
  ReadTo(d.R, u"is");
  std::string bytes;
  EXPECT_EQ(XmlError([&] { d.R.TryReadPlainLeafToEnd("t", bytes); }), kInvalid);
}

// A value's own end tag is taken in one step; what it leaves must be what reading the tag
// would: the end tag current under its own name and binding, no attributes left, and the
// next tag next. A differing or spaced end tag takes the general read.
TEST(XmlReaderContent, TheValuesEndTagIsCurrentAfterItsText) {
  struct TCase {
    std::string xml;
    std::string endName;
    std::string ns;
  };
  const TCase cases[] = {
      {"<v a='1'>12</v><n/>", "v", ""},
      {"<v a='1'>12</v ><n/>", "v", ""},
      {"<v a='1'>12</w><n/>", "w", ""},
      {"<v a='1'>12</vv><n/>", "vv", ""},
      {"<p:v xmlns:p='urn:p' a='1'>12</p:v><n/>", "p:v", "urn:p"},
  };
  for (const TCase& c : cases) {
    TDoc d(c.xml);
    ASSERT_TRUE(d.R.Read());
    u16 text;
    ASSERT_TRUE(d.R.TryReadElementContentAsString(text)) << c.xml;
    EXPECT_EQ(text, u"12");
    EXPECT_EQ(U8(d.R.Name()), c.endName) << c.xml;
    EXPECT_TRUE(d.R.IsEndElement());
    EXPECT_FALSE(d.R.IsEmptyElement());
    EXPECT_EQ(d.R.AttributeCount(), 0);
    if (!c.ns.empty()) {
      EXPECT_EQ(U8(d.R.GetNamespace()), c.ns);
    }
    ASSERT_TRUE(d.R.Read());
    EXPECT_EQ(d.R.Name(), u"n");
    EXPECT_FALSE(d.R.IsEndElement());
  }
}

// Reads element, then "<n/>", placed so that the buffer's end falls at each of its last span
// bytes: read takes the value from the element's start tag and says whether it took the
// one-step path. The text and the tag after it must be the same at every cut; returns how
// many cuts took the one-step path.
int ReadAtEveryCut(const std::string& element, u16v start, size_t span, u16v expected,
                   const std::function<bool(TXmlReader&, u16&)>& read) {
  const std::string tail = element + "<n/>" + std::string(TXmlStreamReader::BlockSize, ' ') + "</r>";
  int taken = 0;
  for (size_t pad = TXmlStreamReader::BlockSize - span; pad < TXmlStreamReader::BlockSize; ++pad) {
    TDoc d("<r>" + std::string(pad - 3, ' ') + tail);
    SCOPED_TRACE(pad);
    ReadTo(d.R, start);
    u16 text;
    if (read(d.R, text)) ++taken;
    EXPECT_EQ(text, expected);
    EXPECT_EQ(d.R.Name(), u"n");
  }
  return taken;
}

// A value's text and end tag cut anywhere by the buffer's end: taken as bytes where they lie
// whole in it, by the text read otherwise, the same text either way.
TEST(XmlReaderBuffer, ValuesReadTheSameWhereverTheBufferEnds) {
  const int taken = ReadAtEveryCut("<v>-139.88</v>", u"v", 24, u"-139.88", [](TXmlReader& r, u16& text) {
    std::string bytes;
    if (!r.TryReadElementContentAsBytes(bytes)) {
      r.ReadElementContentAsString(text);
      return false;
    }
    text = DecodeBytes(bytes, CP_UTF8);
    return true;
  });
  EXPECT_GT(taken, 0);
}

// A cell holding one plain value is taken with its end tag in one step: the reader must then
// stand where the tag-by-tag walk would, on the cell's end tag under its own name and
// binding with no attributes, the next tag next. Any other content is refused with nothing
// consumed, and the walk reads it as before.
TEST(XmlReaderContent, APlainLeafIsTakenWithItsParentsEndTag) {
  struct TCase {
    std::string xml;
    bool taken;
    std::string bytes;
  };
  const TCase cases[] = {
      {"<c a='1'><v>12</v></c>", true, "12"},
      {"<c><v></v></c>", true, ""},
      {"<p:c xmlns:p='urn:p'><v>-1.5</v></p:c>", true, "-1.5"},
      {"<c/>", false, ""},
      {"<c><v>1&amp;2</v></c>", false, ""},
      {"<c><v>1_x0041_</v></c>", false, ""},
      {"<c><v>1\r\n2</v></c>", false, ""},
      {"<c><v a='1'>12</v></c>", false, ""},
      {"<c><v >12</v></c>", false, ""},
      {"<c><vv>12</vv></c>", false, ""},
      {"<c><v>12</v ></c>", false, ""},
      {"<c><v>12</v></c >", false, ""},
      {"<c><v>12</v><f/></c>", false, ""},
      {"<c><v>12</v> </c>", false, ""},
      {"<c><v>12</v></cc>", false, ""},
      {"<c><v><![CDATA[12]]></v></c>", false, ""},
  };
  for (const TCase& c : cases) {
    TDoc d("<r>" + c.xml + "<n/></r>");
    ReadTo(d.R, c.xml.starts_with("<p:") ? u16v(u"p:c") : u16v(u"c"));
    const u16 name(d.R.Name());
    std::string bytes = "stale";
    ASSERT_EQ(d.R.TryReadPlainLeafToEnd("v", bytes), c.taken) << c.xml;
    if (c.taken) {
      EXPECT_EQ(bytes, c.bytes) << c.xml;
      EXPECT_EQ(d.R.Name(), name) << c.xml;
      EXPECT_TRUE(d.R.IsEndElement());
      EXPECT_FALSE(d.R.IsEmptyElement());
      EXPECT_EQ(d.R.AttributeCount(), 0);
      if (name == u"p:c") {
        EXPECT_EQ(U8(d.R.GetNamespace()), "urn:p");
      }
    } else {
      // Nothing consumed: the walk meets the cell's first child or the next tag.
      EXPECT_EQ(bytes, "stale") << c.xml;
      ASSERT_TRUE(d.R.Read());
      EXPECT_NE(d.R.Name(), u"r") << c.xml;
      ReadTo(d.R, u"n");
    }
    ASSERT_TRUE(d.R.Read());
    if (c.taken) {
      EXPECT_EQ(d.R.Name(), u"n") << c.xml;
    }
  }
  // Nested children, as an inline string is written.
  const std::string_view inlineText[] = {"is", "t"};
  const std::pair<std::string, bool> nested[] = {
      {"<c><is><t>a b</t></is></c>", true},   {"<c><is><t>a b</t></is><v>1</v></c>", false},
      {"<c><is><t>a</t><t>b</t></is></c>", false}, {"<c><is><r><t>a</t></r></is></c>", false},
      {"<c><is><t xml:space='preserve'>a</t></is></c>", false}, {"<c><is><t>a</t></c>", false},
  };
  for (const auto& [xml, taken] : nested) {
    TDoc d("<r>" + xml + "<n/></r>");
    ReadTo(d.R, u"c");
    std::string bytes;
    ASSERT_EQ(d.R.TryReadPlainLeafToEnd(inlineText, bytes), taken) << xml;
    if (taken) {
      EXPECT_EQ(bytes, "a b");
      EXPECT_EQ(d.R.Name(), u"c");
      EXPECT_TRUE(d.R.IsEndElement());
      ASSERT_TRUE(d.R.Read());
      EXPECT_EQ(d.R.Name(), u"n");
    } else {
      ASSERT_TRUE(d.R.Read());
      EXPECT_EQ(d.R.Name(), u"is") << xml;
    }
  }
  TDoc end("<r><c><v>1</v></c></r>");
  ReadTo(end.R, u"c");
  ASSERT_TRUE(end.R.Read());
  ASSERT_TRUE(end.R.Read());
  ASSERT_TRUE(end.R.Read());  // </c>
  std::string bytes;
  EXPECT_FALSE(end.R.TryReadPlainLeafToEnd("v", bytes));
}

// A cell cut anywhere by the buffer's end: taken in one step where it lies whole in the
// buffer, by the walk otherwise, the same value and the same next tag either way.
TEST(XmlReaderBuffer, PlainLeavesReadTheSameWhereverTheBufferEnds) {
  const int taken = ReadAtEveryCut("<c><v>-139.88</v></c>", u"c", 30, u"-139.88", [](TXmlReader& r, u16& text) {
    std::string bytes;
    const bool oneStep = r.TryReadPlainLeafToEnd("v", bytes);
    if (oneStep) {
      text = DecodeBytes(bytes, CP_UTF8);
    } else {
      EXPECT_TRUE(r.Read());
      EXPECT_EQ(r.Name(), u"v");
      r.ReadElementContentAsString(text);
    }
    EXPECT_EQ(r.Name(), u"c");
    EXPECT_TRUE(r.IsEndElement());
    EXPECT_TRUE(r.Read());
    return oneStep;
  });
  EXPECT_GT(taken, 0);
  EXPECT_LT(taken, 30);
}

// The reader decodes only the runs it hands out: names, values and text past ASCII, with
// references and escapes beside them and malformed bytes in a value, must read as the whole
// text decodes wherever the buffer's end cuts them, in a UTF-8 part and in a UTF-16 one

// Elements a caller scanned from the bytes and passed over count as read ones: nested to the
// deepest level allowed they pass, one deeper fails as its tag would, and the tags after them
// read in the same scopes (the binding of the element the scan stood on still holds).
TEST(XmlReaderBuffer, PassedElementsCountAsReadOnes) {
  const struct {
    std::string elements;
    int depth;
  } passed[] = {{"<c/>", 1}, {"<c><v>1</v></c>", 2}, {"<c><f>1</f><v>1</v></c>", 2}, {"<c><is><t>a</t></is></c>", 3}};
  constexpr int Max = TXmlNamespaceStack::MaxOpenElements;
  for (const auto& p : passed) {
    std::string outcomes;
    for (int outer = Max - p.depth - 1; outer <= Max - p.depth + 1; ++outer) {
      SCOPED_TRACE(p.elements + " under " + std::to_string(outer));
      std::string xml;
      for (int i = 1; i < outer; ++i) xml += "<e>";
      xml += "<e xmlns:q='urn:q'>" + p.elements + "<q:n/>";
      for (int i = 0; i < outer; ++i) xml += "</e>";
      // What the reads from q:n on meet, or the failure.
      const auto after = [](TXmlReader& r) {
        std::string seen;
        const std::string error = XmlError([&] {
          while (r.Read())
            if (!seen.empty() || r.Name() == u"q:n") seen += U8(r.Name()) + "|" + U8(r.GetNamespace()) + ";";
        });
        return error.empty() ? seen : error;
      };
      TDoc stepwise(xml), scanned(xml);
      std::string got;
      const std::string error = XmlError([&] {
        for (int opened = 0; opened < outer;)
          if (scanned.R.Read() && scanned.R.Name() == u"e" && !scanned.R.IsEndElement()) ++opened;
        ASSERT_EQ(scanned.R.PendingBytes().substr(0, p.elements.size()), p.elements);
        scanned.R.PassScannedElements(p.elements.size(), p.depth);
        got = after(scanned.R);
      });
      EXPECT_EQ(error.empty() ? got : error, after(stepwise.R));
      outcomes += error.empty() && got.find('|') != std::string::npos ? "read;" : "failed;";
    }
    // The range holds both: the deepest allowed and one too deep.
    EXPECT_NE(outcomes.find("read"), std::string::npos) << p.elements;
    EXPECT_NE(outcomes.find("failed"), std::string::npos) << p.elements;
  }
}

}  // namespace
}  // namespace moravex
