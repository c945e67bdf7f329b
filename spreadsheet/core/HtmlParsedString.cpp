/*
 * Turns a small HTML text into plain text and a list of tags with their text positions, in one
 * left-to-right pass by TParser. Each Step reads a character reference, a tag or one character.
 * Across steps the parser keeps a pending collapsed space, a wanted line break, the pre nesting
 * depth and the position of the next ">". A pending space is written before the next character or
 * listed tag, and a wanted line break only before the next character.
 */
#include "spreadsheet/core/HtmlParsedString.h"

#include "spreadsheet/core/HtmlEntities.h"

namespace moravex {
namespace {

bool IsAsciiAlnum(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool IsHtmlSpace(char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ' || c == 0x200B; }

// The lower-cased tag name with its closing "/" ("b", "/b", "br"), up to the first
// character that is not a letter or digit.
u16 TagName(u16v tag) {
  size_t i = !tag.empty() && tag[0] == u'/' ? 1 : 0;
  while (i < tag.size() && IsAsciiAlnum(tag[i])) ++i;
  return AsciiLowerCase(tag.substr(0, i));
}

bool IsBlockTag(u16v name) {
  if (!name.empty() && name[0] == u'/') name.remove_prefix(1);
  if (name == u"div") return true;
  // Heading names are h1 to h6, so "h7" or "hr" is no block tag.
  return name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6';
}

class TParser {
 public:
  explicit TParser(THtmlParsedString& out) : FOut(out) {}

  void Parse(u16v html) {
    size_t i = 0;
    while (i < html.size()) i = Step(html, i);
    // This runs after parsing, so a decoded no-break space is not collapsed as white space and
    // only then reads as an ordinary space.
    for (char16_t& c : FOut.Text)
      if (c == 0x00A0) c = u' ';
  }

 private:
  // Reads what starts at html[i]; returns the position after it.
  size_t Step(u16v html, size_t i) {
    const char16_t c = html[i];
    if (c == u'&') {
      size_t end = 0;
      if (const auto cp = THtmlEntities::DecodeReference(html, i, end)) {
        AddChar(*cp);
        return end;
      }
    } else if (c == u'<') {
      // The next ">" is remembered, so a text full of "<" is still read in linear time.
      if (FNextGt != u16v::npos && FNextGt <= i) FNextGt = html.find(u'>', i + 1);
      const size_t close = FNextGt;
      // "<>" gives close == i + 1 and is read as text, like a "<" with no ">" after it.
      if (close != u16v::npos && close > i + 1) {
        Tag(html.substr(i + 1, close - i - 1));
        return close + 1;
      }
    } else if (IsHtmlSpace(c)) {
      Space(c);
      return i + 1;
    }
    AddChar(c);
    return i + 1;
  }

  void Tag(u16v tag) {
    const u16 name = TagName(tag);
    // A space left pending before a line break would start the next line.
    if (name == u"br") {
      FSpacePending = false;
      FOut.Text += u'\n';
      return;
    }
    if (name == u"p" || name == u"/p") {
      FSpacePending = false;
      if (!EndsInLineBreakOrEmpty()) FOut.Text += u'\n';
      return;
    }
    if (name == u"pre") ++FPreDepth;
    if (name == u"/pre" && FPreDepth > 0) --FPreDepth;
    if (IsBlockTag(name)) FLineBreakWanted = true;
    FlushSpace();
    // The tag is listed after any pending space is written, so its position is where the next
    // character goes: "a <b>c" lists b at 2.
    FOut.Tags.push_back({u16(tag), static_cast<int32_t>(FOut.Text.size())});
  }

  void Space(char16_t c) {
    if (FPreDepth > 0) {
      if (c != u'\r') AddChar(c);
      return;
    }
    // Outside pre, a run of white space becomes at most one pending space, and none at the start
    // of the text or after a space or line break.
    if (!FOut.Text.empty() && FOut.Text.back() != u' ' && FOut.Text.back() != u'\n') FSpacePending = true;
  }

  void AddChar(char32_t cp) {
    FlushSpace();
    if (FLineBreakWanted && !EndsInLineBreakOrEmpty()) FOut.Text += u'\n';
    FLineBreakWanted = false;
    if (cp > 0xFFFF) {
      FOut.Text += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      FOut.Text += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      FOut.Text += static_cast<char16_t>(cp);
    }
  }

  void FlushSpace() {
    if (FSpacePending) FOut.Text += u' ';
    FSpacePending = false;
  }

  bool EndsInLineBreakOrEmpty() const { return FOut.Text.empty() || FOut.Text.back() == u'\n'; }

  THtmlParsedString& FOut;
  size_t FNextGt = 0;
  int32_t FPreDepth = 0;
  bool FSpacePending = false;
  bool FLineBreakWanted = false;
};

}  // namespace

THtmlParsedString::THtmlParsedString(u16v html) { TParser(*this).Parse(html); }

}  // namespace moravex
