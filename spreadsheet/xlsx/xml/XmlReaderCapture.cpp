// The XML reader skipping an element whole, and capturing its text or outer XML with the
// namespace declarations it needs.
#include "spreadsheet/xlsx/xml/XmlReader.h"

#include <algorithm>
#include <vector>

#include "spreadsheet/xlsx/xml/XmlReaderBytes.h"
#include "spreadsheet/xlsx/xml/XmlText.h"

namespace moravex {

using namespace xmlbytes;

char TXmlReader::Take(std::string* capture) {
  const char c = FSource.NextChar();
  if (capture) *capture += c;
  return c;
}

// Consumes the current element's name if it comes next; stops at the first byte that
// differs without consuming it, so a "<" there still starts a tag.
bool TXmlReader::TakeName(std::string* capture) {
  for (char c : CurrentName().Bytes) {
    if (FSource.PeekChar() != c) return false;
    Take(capture);
  }
  return true;
}

// Passes over the content of the current start tag through its end tag. Only tags named
// like the element count, so that an element of the same name nested in it does not end
// the scan early; everything else, comments and CDATA included, is raw text. The content's
// bytes before the end tag go to capture when given.
void TXmlReader::ScanElement(std::string* capture) {
  int64_t depth = 1;
  while (depth > 0) {
    for (;;) {
      if (FSource.Eof()) RaiseEndOfXml();
      const std::string_view pending = FSource.Pending();
      const size_t at = pending.find('<');
      const size_t take = at == npos ? pending.size() : at;
      if (capture) capture->append(pending.substr(0, take));
      FSource.Advance(take);
      if (at != npos) break;
    }
    const size_t tagStart = capture ? capture->size() : 0;
    Take(capture);  // "<"
    if (FSource.PeekChar() == '/') {
      Take(capture);
      if (!TakeName(capture)) continue;
      while (IsBlank(FSource.PeekChar())) Take(capture);
      if (FSource.PeekChar() != '>') continue;
      Take(capture);
      if (--depth == 0 && capture) capture->resize(tagStart);
    } else {
      if (!TakeName(capture)) continue;
      const char next = FSource.PeekChar();
      if (next == '>') {
        Take(capture);
        ++depth;
      } else if (IsBlank(next)) {
        char last = 0;
        for (char c = Take(capture); c != '>'; c = Take(capture)) last = c;
        if (last != '/') ++depth;
      }
    }
  }
  ClearAttributes();
  FIsEndElement = true;
  FNamespaces.EndElement();
}

void TXmlReader::Skip() {
  if (!FIsEmptyElement && !FIsEndElement) ScanElement(nullptr);
  Read();
}

void TXmlReader::DeclarePrefix(u16v prefix, std::vector<bool>& declared, u16& into) const {
  // "xml" is bound in every document and may not be declared again.
  if (prefix == u"xml") return;
  const int entry = FNamespaces.Find(prefix);
  if (entry < 0 || declared[static_cast<size_t>(entry)]) return;
  const u16v namespaceName = FNamespaces.EntryNamespace(static_cast<size_t>(entry));
  // An unprefixed name in no namespace needs no declaration.
  if (prefix.empty() && namespaceName.empty()) return;
  declared[static_cast<size_t>(entry)] = true;
  into += prefix.empty() ? u" xmlns=\"" : u" xmlns:";
  if (!prefix.empty()) {
    into += prefix;
    into += u"=\"";
  }
  AppendXmlEscaped(namespaceName, into);
  into += u'"';
}

// Every "name:" in the captured text whose prefix is bound in scope is declared once; the
// prefix runs back from the colon to the last blank or "<".
void TXmlReader::DeclareCapturedPrefixes(u16v content, std::vector<bool>& declared, u16& into) const {
  // Unprefixed elements of the content need the default namespace wherever it is bound.
  DeclarePrefix(u16v(), declared, into);
  // Only a run as long as some bound prefix can name one, so a long text full of colons
  // costs one pass, not a lookup per colon of everything before it.
  std::vector<size_t> lengths;
  for (size_t i = 0; i < FNamespaces.Count(); ++i) lengths.push_back(FNamespaces.EntryPrefix(i).size());
  std::sort(lengths.begin(), lengths.end());
  size_t start = 0;
  for (size_t i = 0; i < content.size(); ++i) {
    const char16_t c = content[i];
    if (IsBlank(c) || c == u'<') {
      start = i + 1;
    } else if (c == u':' && i > start && std::binary_search(lengths.begin(), lengths.end(), i - start)) {
      DeclarePrefix(content.substr(start, i - start), declared, into);
    }
  }
}

void TXmlReader::ReadUntilCloseTag(u16& text) {
  text.clear();
  if (FIsEmptyElement || FIsEndElement) return;
  FBytes.clear();
  ScanElement(&FBytes);
  FScratch.clear();
  AppendUtf8(FBytes, FScratch);
  std::vector<bool> declared(FNamespaces.Count());
  DeclareCapturedPrefixes(FScratch, declared, text);
  text += FScratch;
}

void TXmlReader::ReadOuterXml(u16& text) {
  WideAttributes();
  std::vector<bool> declared(FNamespaces.Count());
  u16 head = u"<";
  head += Name();
  // The element's own declarations, innermost first.
  for (size_t i = FNamespaces.Count(); i-- > 2 && FNamespaces.EntryLevel(i) == FNamespaces.Level();) {
    if (FNamespaces.Find(FNamespaces.EntryPrefix(i)) != static_cast<int>(i)) continue;
    declared[i] = true;
    head += u" xmlns";
    if (!FNamespaces.EntryPrefix(i).empty()) {
      head += u':';
      head += FNamespaces.EntryPrefix(i);
    }
    head += u" = \"";
    AppendXmlEscaped(FNamespaces.EntryNamespace(i), head);
    head += u'"';
  }
  u16 tail;
  for (size_t i = 0; i < FAtts.size(); ++i) {
    const TAttSlot& a = FAtts[i];
    if (a.LocalStart != a.NameStart) DeclarePrefix(AttText(a.NameStart, a.LocalStart - a.NameStart - 1), declared, head);
    tail += u' ';
    tail += AttText(a.NameStart, a.NameLength);
    tail += u" = \"";
    AppendXmlEscaped(AttText(a.ValueStart, a.ValueLength), tail);
    tail += u'"';
  }
  DeclarePrefix(Prefix(), declared, head);
  const bool empty = FIsEmptyElement || FIsEndElement;
  tail += empty ? u" />" : u">";
  text = head;
  if (!empty) {
    FBytes.clear();
    ScanElement(&FBytes);
    FScratch.clear();
    AppendUtf8(FBytes, FScratch);
    DeclareCapturedPrefixes(FScratch, declared, text);
  }
  text += tail;
  if (!empty) {
    text += FScratch;
    text += u"</";
    text += Name();
    text += u'>';
  }
  Read();
}

}  // namespace moravex
