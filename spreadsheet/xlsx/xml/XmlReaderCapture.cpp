// The XML reader skipping an element whole, and capturing its text or outer XML with the
// namespace declarations it needs.
#include "spreadsheet/xlsx/xml/XmlReader.h"

#include <algorithm>
#include <vector>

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
// the scan early; everything else, comments and CDATA included, is raw text. The bytes
// passed, the end tag last, go to capture when given.
void TXmlReader::ScanElement(TCapture* capture) {
  int64_t depth = 1;
  while (depth > 0) {
    for (;;) {
      if (FSource.Eof()) RaiseEndOfXml();
      const std::string_view pending = FSource.Pending();
      const size_t at = pending.find('<');
      const size_t take = at == npos ? pending.size() : at;
      if (capture) capture->Put(pending.substr(0, take));
      FSource.Advance(take);
      if (at != npos) break;
    }
    const size_t tagStart = capture ? capture->Size() : 0;
    Take(capture);  // "<"
    if (FSource.PeekChar() == '/') {
      Take(capture);
      if (!TakeName(capture)) continue;
      while (IsBlank(FSource.PeekChar())) Take(capture);
      if (FSource.PeekChar() != '>') continue;
      Take(capture);
      if (--depth == 0 && capture) capture->EndTagAt(tagStart);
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
  TStringCapture capture(FBytes);
  ScanElement(&capture);
  FScratch.clear();
  AppendUtf8(FBytes, FScratch);
  std::vector<bool> declared(FNamespaces.Count());
  DeclareCapturedPrefixes(FScratch, declared, text);
  text += FScratch;
}

// The content of an element kept whole, put into its record as it is passed, within a size.
// On the way it notes the prefixes the content uses, the way DeclareCapturedPrefixes finds
// them in a text (a bound prefix's length of bytes before a colon, back to the last blank or
// "<"), so that the start tag can declare them without a second pass over the content.
class TXmlReader::TKeptCapture final : public TCapture {
 public:
  TKeptCapture(const TXmlReader& reader, TFutureStorageRecord& into, size_t maxBytes)
      : FReader(reader), FInto(into), FMaxBytes(maxBytes) {
    for (size_t i = 0; i < reader.FNamespaces.Count(); ++i) {
      const size_t length = Utf16ToUtf8(reader.FNamespaces.EntryPrefix(i)).size();
      FLengths.push_back(length);
      FLongest = std::max(FLongest, length);
    }
    std::sort(FLengths.begin(), FLengths.end());
  }

  void Put(std::string_view bytes) override {
    if (FOver) return;
    if (bytes.size() > FMaxBytes - FInto.Size()) {
      // Past the size the element may take: what was kept goes at once, the rest is passed.
      FOver = true;
      FInto.Clear();
      return;
    }
    FInto.Append(bytes);
    for (char c : bytes) NotePrefix(c);
  }
  size_t Size() const override { return FInto.Size(); }
  // The end tag stays as the part has it: it ends the kept text.
  void EndTagAt(size_t) override {}

  bool Over() const { return FOver; }
  // The prefixes noted, in the order the content first uses them.
  const std::vector<u16>& Prefixes() const { return FPrefixes; }

 private:
  void NotePrefix(char c) {
    if (IsBlank(c) || c == '<') {
      FRun.clear();
      FRunLength = 0;
      return;
    }
    if (c == ':' && FRunLength > 0 && FRunLength <= FLongest &&
        std::binary_search(FLengths.begin(), FLengths.end(), FRunLength)) {
      u16 prefix;
      AppendUtf8(FRun, prefix);
      if (FReader.FNamespaces.Find(prefix) >= 0 && std::find(FPrefixes.begin(), FPrefixes.end(), prefix) == FPrefixes.end())
        FPrefixes.push_back(std::move(prefix));
    }
    // Only the run's length matters past the longest prefix: it can name none.
    ++FRunLength;
    if (FRunLength <= FLongest) FRun += c;
  }

  const TXmlReader& FReader;
  TFutureStorageRecord& FInto;
  const size_t FMaxBytes;
  bool FOver = false;
  std::vector<size_t> FLengths;  // of the prefixes in scope, in bytes, sorted
  size_t FLongest = 0;
  std::string FRun;       // the run since the last blank or "<", up to FLongest bytes
  size_t FRunLength = 0;  // its whole length
  std::vector<u16> FPrefixes;
};

void TXmlReader::OuterHead(std::vector<bool>& declared, u16& head, u16& tail) const {
  head.assign(1, u'<');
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
  tail.clear();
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
  tail += FIsEmptyElement || FIsEndElement ? u" />" : u">";
}

bool TXmlReader::ReadOuterXml(TFutureStorageRecord& into, size_t maxBytes) {
  into.Clear();
  const bool empty = FIsEmptyElement || FIsEndElement;
  // The start tag writes every attribute again, escaped, so it is at least as long as their
  // text (in bytes as in units; the blanks between them aside): a tag past the size alone
  // is passed over before anything of it is widened or written.
  const size_t attributes = FAttForm == TAttForm::Bytes ? FAttByteCount : FAttText.size();
  if (attributes > maxBytes) {
    Skip();
    return false;
  }
  WideAttributes();
  std::vector<bool> declared(FNamespaces.Count());
  u16 head, tail;
  OuterHead(declared, head, tail);
  if (!empty) {
    TKeptCapture capture(*this, into, maxBytes);
    ScanElement(&capture);
    if (capture.Over()) {
      Read();
      return false;
    }
    // Unprefixed elements of the content need the default namespace wherever it is bound.
    DeclarePrefix(u16v(), declared, head);
    for (const u16& prefix : capture.Prefixes()) DeclarePrefix(prefix, declared, head);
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
