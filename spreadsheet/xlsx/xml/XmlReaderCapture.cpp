// The XML reader skipping an element whole, and capturing its text or outer XML with the
// namespace declarations it needs.
#include "spreadsheet/xlsx/xml/XmlReader.h"

#include "spreadsheet/xlsx/xml/XmlReaderBytes.h"
#include "spreadsheet/xlsx/xml/XmlText.h"

namespace moravex {

using namespace xmlbytes;

class TXmlReader::TStringCapture final : public TCapture {
 public:
  explicit TStringCapture(std::string& into) : FInto(into) {}
  void Put(std::string_view bytes) override { FInto.append(bytes); }
  size_t Size() const override { return FInto.size(); }
  void EndTagAt(size_t endTagStart) override { FInto.resize(endTagStart); }

 private:
  std::string& FInto;
};

char TXmlReader::Take(TCapture* capture) {
  const char c = FSource.NextChar();
  if (capture) capture->Put(std::string_view(&c, 1));
  return c;
}

// Consumes the current element's name if it comes next; stops at the first byte that
// differs without consuming it, so a "<" there still starts a tag.
bool TXmlReader::TakeName(TCapture* capture) {
  for (char c : CurrentName().Bytes) {
    if (FSource.PeekChar() != c) return false;
    Take(capture);
  }
  return true;
}

// Passes over the content of the current start tag through its end tag. Only tags named
// like the element count, so that an element of the same name nested in it does not end
// the scan early; CDATA sections, comments and processing instructions are passed whole
// and everything else is raw text. Each byte is taken once, so the scan is linear. The
// bytes passed, the end tag last, go to capture when given.
void TXmlReader::ScanElement(TCapture* capture) {
  int64_t depth = 1;
  while (depth > 0) {
    PassText(capture);
    const size_t tagStart = capture ? capture->Size() : 0;
    Take(capture);  // "<"
    switch (FSource.PeekChar()) {
      case '!':
        Take(capture);
        PassMarkup(capture);
        break;
      case '?':
        Take(capture);
        PassThrough("?>", capture);
        break;
      case '/':
        Take(capture);
        if (PassEndTag(capture) && --depth == 0 && capture) capture->EndTagAt(tagStart);
        break;
      default:
        depth += PassStartTag(capture);
    }
  }
  ClearAttributes();
  FIsEndElement = true;
  FNamespaces.EndElement();
}

// Up to the next "<", which is left for the caller.
void TXmlReader::PassText(TCapture* capture) {
  for (;;) {
    if (FSource.Eof()) RaiseEndOfXml();
    const std::string_view pending = FSource.Pending();
    const size_t at = pending.find('<');
    const size_t take = at == npos ? pending.size() : at;
    if (capture) capture->Put(pending.substr(0, take));
    FSource.Advance(take);
    if (at != npos) return;
  }
}

// After "<!": a comment through "-->" or a CDATA section through "]]>"; anything else is
// raw text, passed as far as it was taken.
void TXmlReader::PassMarkup(TCapture* capture) {
  if (FSource.PeekChar() == '-') {
    Take(capture);
    if (FSource.PeekChar() != '-') return;
    Take(capture);
    PassThrough("-->", capture);
    return;
  }
  for (const char c : std::string_view("[CDATA[")) {
    if (FSource.PeekChar() != c) return;
    Take(capture);
  }
  PassThrough("]]>", capture);
}

// Through the first occurrence of terminator (ASCII); the end of the input first is the
// end of the XML.
void TXmlReader::PassThrough(std::string_view terminator, TCapture* capture) {
  size_t matched = 0;
  for (;;) {
    if (FSource.Eof()) RaiseEndOfXml();
    const std::string_view pending = FSource.Pending();
    const size_t through = FindTerminator(pending, terminator, matched);
    const size_t take = through == npos ? pending.size() : through;
    if (capture) capture->Put(pending.substr(0, take));
    FSource.Advance(take);
    if (through != npos) return;
  }
}

// After "</": whether the element's own end tag, "</name" blanks ">", was taken.
bool TXmlReader::PassEndTag(TCapture* capture) {
  if (!TakeName(capture)) return false;
  while (IsBlank(FSource.PeekChar())) Take(capture);
  if (FSource.PeekChar() != '>') return false;
  Take(capture);
  return true;
}

// After "<": 1 when a start tag of the element's name was taken, which opens one more
// level; 0 for an empty-element tag of that name or any other tag (left as raw text). Its
// attribute values are passed as values, so a ">" or "/>" in one neither ends the tag nor
// makes it empty.
int TXmlReader::PassStartTag(TCapture* capture) {
  if (!TakeName(capture)) return 0;
  const char next = FSource.PeekChar();
  if (next == '>') {
    Take(capture);
    return 1;
  }
  if (!IsBlank(next)) return 0;  // a longer name, or "/>"
  char last = 0;  // the last byte before ">" outside the values and blanks
  for (char c = Take(capture); c != '>'; c = Take(capture)) {
    if (c == '"' || c == '\'') PassThrough(std::string_view(&c, 1), capture);
    if (!IsBlank(c)) last = c;
  }
  return last == '/' ? 0 : 1;
}

void TXmlReader::Skip() {
  if (!FIsEmptyElement && !FIsEndElement) ScanElement(nullptr);
  Read();
}

// ---- Namespace declarations of captured XML ---------------------------------------------

// The bound prefixes a run of XML bytes uses, found as the bytes pass: every "name:" whose
// name, back to the last blank or "<", is a prefix in scope. The run's bytes are hashed as
// they come, and no run longer than the longest prefix in scope is kept or looked up, so
// each byte costs the same however many prefixes are declared and however long they are.
class TXmlReader::TUsedPrefixes {
 public:
  explicit TUsedPrefixes(const TXmlNamespaceStack& namespaces)
      : FNamespaces(namespaces), FLongest(namespaces.LongestPrefixBytes()) {}

  // Calls found(entry) with the binding of each prefix used in bytes, as often as it is.
  template <class Found>
  void Pass(std::string_view bytes, Found&& found) {
    for (const char c : bytes) {
      if (IsBlank(c) || c == '<') {
        FRun.clear();
        FHash = TXmlNamespaceStack::HashStart;
        FRunLength = 0;
        continue;
      }
      if (c == ':' && FRunLength > 0 && FRunLength <= FLongest) {
        const int entry = FNamespaces.FindBytes(FRun, FHash);
        if (entry >= 0) found(entry);
      }
      // Only the run's length matters past the longest prefix: it can name none.
      if (++FRunLength <= FLongest) {
        FRun += c;
        FHash = TXmlNamespaceStack::HashStep(FHash, c);
      }
    }
  }

 private:
  const TXmlNamespaceStack& FNamespaces;
  const size_t FLongest;
  std::string FRun;  // the run since the last blank or "<", up to FLongest bytes
  uint32_t FHash = TXmlNamespaceStack::HashStart;
  size_t FRunLength = 0;  // its whole length
};

void TXmlReader::DeclarePrefix(u16v prefix, u16& into) { DeclareEntry(FNamespaces.Find(prefix), into); }

// Declares the binding at entry in into, once per captured element.
void TXmlReader::DeclareEntry(int entry, u16& into) {
  if (entry < 0 || FDeclared.Has(static_cast<size_t>(entry))) return;
  const u16v prefix = FNamespaces.EntryPrefix(static_cast<size_t>(entry));
  const u16v namespaceName = FNamespaces.EntryNamespace(static_cast<size_t>(entry));
  // "xml" is bound in every document and may not be declared again; an unprefixed name in
  // no namespace needs no declaration.
  if (prefix == u"xml" || (prefix.empty() && namespaceName.empty())) return;
  FDeclared.Set(static_cast<size_t>(entry));
  into += prefix.empty() ? u" xmlns=\"" : u" xmlns:";
  if (!prefix.empty()) {
    into += prefix;
    into += u"=\"";
  }
  AppendXmlEscaped(namespaceName, into);
  into += u'"';
}

void TXmlReader::ReadUntilCloseTag(u16& text) {
  text.clear();
  if (FIsEmptyElement || FIsEndElement) return;
  FBytes.clear();
  TStringCapture capture(FBytes);
  ScanElement(&capture);
  FDeclared.Begin(FNamespaces.Count());
  // Unprefixed elements of the content need the default namespace wherever it is bound.
  DeclarePrefix(u16v(), text);
  TUsedPrefixes(FNamespaces).Pass(FBytes, [&](int entry) { DeclareEntry(entry, text); });
  AppendUtf8(FBytes, text);
}

// The content of an element kept whole, put into its record as it is passed, within a size.
// On the way the prefixes the content uses are declared in the start tag, so that it can be
// written without a second pass over the content.
class TXmlReader::TKeptCapture final : public TCapture {
 public:
  TKeptCapture(TXmlReader& reader, TFutureStorageRecord& into, size_t maxBytes, u16& head)
      : FReader(reader), FInto(into), FMaxBytes(maxBytes), FHead(head), FUsed(reader.FNamespaces) {}

  void Put(std::string_view bytes) override {
    if (FOver) return;
    if (bytes.size() > FMaxBytes - FInto.Size()) {
      // Past the size the element may take: what was kept goes at once, the rest is passed.
      FOver = true;
      FInto.Clear();
      return;
    }
    FInto.Append(bytes);
    FUsed.Pass(bytes, [this](int entry) { FReader.DeclareEntry(entry, FHead); });
  }
  size_t Size() const override { return FInto.Size(); }
  // The end tag stays as the part has it: it ends the kept text.
  void EndTagAt(size_t) override {}

  bool Over() const { return FOver; }

 private:
  TXmlReader& FReader;
  TFutureStorageRecord& FInto;
  const size_t FMaxBytes;
  u16& FHead;
  TUsedPrefixes FUsed;
  bool FOver = false;
};

void TXmlReader::OuterHead(u16& head, u16& tail) {
  head.assign(1, u'<');
  head += Name();
  // The element's own declarations, innermost first.
  for (size_t i = FNamespaces.Count(); i-- > 2 && FNamespaces.EntryLevel(i) == FNamespaces.Level();) {
    if (FNamespaces.Find(FNamespaces.EntryPrefix(i)) != static_cast<int>(i)) continue;
    FDeclared.Set(i);
    head += u" xmlns";
    if (!FNamespaces.EntryPrefix(i).empty()) {
      head += u':';
      head += FNamespaces.EntryPrefix(i);
    }
    head += u" = \"";
    AppendXmlEscaped(FNamespaces.EntryNamespace(i), head);
    head += u'"';
  }
  tail.clear();
  for (size_t i = 0; i < FAtts.size(); ++i) {
    const TAttSlot& a = FAtts[i];
    if (a.LocalStart != a.NameStart) DeclarePrefix(AttText(a.NameStart, a.LocalStart - a.NameStart - 1), head);
    tail += u' ';
    tail += AttText(a.NameStart, a.NameLength);
    tail += u" = \"";
    AppendXmlEscaped(AttText(a.ValueStart, a.ValueLength), tail);
    tail += u'"';
  }
  DeclarePrefix(Prefix(), head);
  tail += FIsEmptyElement || FIsEndElement ? u" />" : u">";
}

// "<", the name, each attribute as OuterHead writes it (' name = "value"', the value escaped,
// which never shortens it) and at least ">": every UTF-16 unit becomes at least one byte.
size_t TXmlReader::LeastOuterBytes() const {
  WideAttributes();
  size_t least = Name().size() + 2;
  for (const TAttSlot& a : FAtts) least += a.NameLength + a.ValueLength + 6;
  return least;
}

bool TXmlReader::ReadOuterXml(TFutureStorageRecord& into, size_t maxBytes) {
  into.Clear();
  const bool empty = FIsEmptyElement || FIsEndElement;
  // The slots count units once widened; a tag past the size alone is passed over before
  // anything of it is written.
  if (LeastOuterBytes() > maxBytes) {
    Skip();
    return false;
  }
  FDeclared.Begin(FNamespaces.Count());
  u16 head, tail;
  OuterHead(head, tail);
  if (!empty) {
    // Unprefixed elements of the content need the default namespace wherever it is bound.
    DeclarePrefix(u16v(), head);
    TKeptCapture capture(*this, into, maxBytes, head);
    ScanElement(&capture);
    if (capture.Over()) {
      Read();
      return false;
    }
  }
  head += tail;
  const std::string start = Utf16ToUtf8(head);
  const bool kept = start.size() <= maxBytes - into.Size();
  if (kept)
    into.Finish(start);
  else
    into.Clear();
  Read();
  return kept;
}

}  // namespace moravex
