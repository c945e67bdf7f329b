#include "spreadsheet/xlsx/xml/XmlReader.h"

#include <algorithm>
#include <iterator>

#include "spreadsheet/core/NumberConvert.h"
#include "spreadsheet/core/VevoZedException.h"
#include "spreadsheet/xlsx/xml/XmlText.h"

namespace moravex {

namespace {

[[noreturn]] void RaiseInvalidXml() { throw EVevoZedException("Invalid XML file."); }
[[noreturn]] void RaiseEndOfXml() { throw EVevoZedException("Reached the end of the xml file."); }
[[noreturn]] void RaiseNamespaceNotFound() { throw EVevoZedException("Namespace not found."); }

constexpr size_t npos = u16v::npos;

// Names compared on every attribute. A constant view has its length counted once, when
// compiled; a literal compared as it stands is measured again on every compare.
constexpr u16v XmlnsName = u"xmlns";

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// The characters that end a name; nothing else does and no character is refused.
bool EndsName(char16_t c) { return c < u'A' && (IsBlank(c) || c == u'/' || c == u'=' || c == u'>'); }

// The characters that end a run of plain element content.
bool IsContentSpecial(char16_t c) { return c == u'<' || c == u'&' || c == u'_' || c == u'\r'; }

// Whether the characters at text are those of name. Names are a few characters long: a
// plain loop beats a call to the library's compare, which showed on every cell.
bool SameChars(const char16_t* text, u16v name) {
  for (size_t i = 0; i < name.size(); ++i)
    if (text[i] != name[i]) return false;
  return true;
}

// Length of the longest proper prefix of terminator[0, matched) that is also its suffix,
// so a terminator such as "]]>" is still found after "]]]>".
size_t Fallback(u16v terminator, size_t matched) {
  for (size_t k = matched - 1; k > 0; --k)
    if (terminator.substr(0, k) == terminator.substr(matched - k, k)) return k;
  return 0;
}

}  // namespace

TXmlReader::TXmlReader(TStream& stream) : FSource(stream) {}

TXmlReader::~TXmlReader() = default;

bool TXmlReader::Eof() {
  if (FAttsInSource && FSource.Pending().empty()) KeepAttributes();
  return FSource.Eof();
}

void TXmlReader::KeepAttributes() {
  FAttText.assign(FAttSource, FAttSourceLength);
  FAttsInSource = false;
}

char16_t TXmlReader::GetLocalNameChar() const {
  const u16v local = LocalName();
  return local.size() == 1 ? local[0] : u'\0';
}

// ---- Tags -----------------------------------------------------------------------------

bool TXmlReader::Read() {
  ClearAttributes();
  FIsEndElement = false;
  FIsEmptyElement = false;
  for (;;) {
    for (;;) {
      if (FSource.Eof()) return false;
      const u16v pending = FSource.Pending();
      const size_t at = pending.find(u'<');
      if (at != npos) {
        FSource.Advance(at + 1);
        break;
      }
      FSource.Advance(pending.size());
    }
    const char16_t c = FSource.PeekChar();
    if (c == u'!') {
      FSource.MoveNext();
      SkipMarkupDeclaration(nullptr);
      continue;
    }
    if (c == u'?') {
      FSource.MoveNext();
      SkipThrough(u"?>", nullptr);
      continue;
    }
    if (c == u'/') {
      FSource.MoveNext();
      FIsEndElement = true;
      FNamespaces.EndElement();
    } else {
      FNamespaces.IncLevel();
    }
    ReadTag();
    return true;
  }
}

void TXmlReader::ReadTag() {
  if (TryReadTagInBuffer()) return;
  // The general path, which may cross a refill of the character source.
  FName.clear();
  ClearAttributes();
  FLocalStart = ReadName(FName);
  SkipBlanksInTag();
  if (!TestEndOfTag()) ReadAttributes();
}

// The common tag read in one pass over the decoded characters: a tag that ends before the
// buffer does, whose attribute values hold no reference or escape and which declares no
// namespace. Anything else gives false with nothing consumed and nothing declared, and the
// general path reads the tag instead, so both paths always agree on what a tag means.
bool TXmlReader::TryReadTagInBuffer() {
  const u16v pending = FSource.Pending();
  const char16_t* const begin = pending.data();
  const char16_t* const end = begin + pending.size();
  const char16_t* p = begin;
  while (p < end && !EndsName(*p)) ++p;
  if (p == end || p == begin) return false;
  // Tags come in runs of the same name (a cell's end and the next cell's start, a value's
  // start and end): the name kept is reused when it is the same.
  const size_t nameLength = static_cast<size_t>(p - begin);
  if (nameLength != FName.size() || !SameChars(begin, FName)) FName.assign(begin, nameLength);
  FLocalStart = LocalStartOf(begin, p);
  for (;;) {
    while (p < end && IsBlank(*p)) ++p;
    if (p == end) return false;
    if (*p == u'>') {
      ++p;
      break;
    }
    if (*p == u'/') {
      if (end - p < 2 || p[1] != u'>') return false;
      p += 2;
      FIsEmptyElement = true;
      break;
    }
    const char16_t* const name = p;
    while (p < end && !EndsName(*p)) ++p;
    if (p == end || p == name) return false;
    const char16_t* const nameEnd = p;
    while (p < end && IsBlank(*p)) ++p;
    if (p == end || *p != u'=') return false;
    ++p;
    while (p < end && IsBlank(*p)) ++p;
    if (p == end || (*p != u'"' && *p != u'\'')) return false;
    const char16_t quote = *p++;
    const char16_t* const value = p;
    while (p < end && *p != quote && *p != u'&' && *p != u'_') ++p;
    if (p == end || *p != quote) return false;
    const size_t local = LocalStartOf(name, nameEnd);
    const u16v localName(name + local, static_cast<size_t>(nameEnd - name) - local);
    if (localName == XmlnsName || (local != 0 && u16v(name, local - 1) == XmlnsName)) return false;
    // The slot is filled where it lies: building it aside and copying it in stalls on the
    // copy, at a cost that showed on every attribute of a large sheet.
    TAttSlot& a = FAtts.emplace_back();
    a.NameStart = static_cast<size_t>(name - begin);
    a.NameLength = static_cast<size_t>(nameEnd - name);
    a.LocalStart = a.NameStart + local;
    a.NamespaceEntry = -1;
    a.ValueStart = static_cast<size_t>(value - begin);
    a.ValueLength = static_cast<size_t>(p - value);
    ++p;
  }
  FAttsInSource = true;
  FAttSource = begin;
  FAttSourceLength = static_cast<size_t>(p - begin);
  FSource.Advance(FAttSourceLength);
  if (FIsEmptyElement) FNamespaces.EndElement();
  if (FAtts.size() > ArrayAttributes) ResolveLaterAttributes();
  return true;
}

// Index of the local name in the name [begin, end): after its last colon.
size_t TXmlReader::LocalStartOf(const char16_t* begin, const char16_t* end) {
  for (const char16_t* c = end; c != begin; --c)
    if (c[-1] == u':') return static_cast<size_t>(c - begin);
  return 0;
}

size_t TXmlReader::ReadName(u16& into) {
  const size_t start = into.size();
  for (;;) {
    if (FSource.Eof()) RaiseInvalidXml();
    const u16v pending = FSource.Pending();
    size_t i = 0;
    while (i < pending.size() && !EndsName(pending[i])) ++i;
    into.append(pending.substr(0, i));
    FSource.Advance(i);
    if (i < pending.size()) break;
  }
  const size_t colon = into.rfind(u':');
  return colon == npos || colon < start ? start : colon + 1;
}

void TXmlReader::SkipBlanksInTag() {
  for (;;) {
    if (FSource.Eof()) RaiseInvalidXml();
    const u16v pending = FSource.Pending();
    size_t i = 0;
    while (i < pending.size() && IsBlank(pending[i])) ++i;
    FSource.Advance(i);
    if (i < pending.size()) return;
  }
}

// At the current character, which the caller knows is there.
bool TXmlReader::TestEndOfTag() {
  const char16_t c = FSource.PeekChar();
  if (c == u'>') {
    FSource.MoveNext();
    return true;
  }
  if (c != u'/') return false;
  FSource.MoveNext();
  if (FSource.NextChar() != u'>') RaiseInvalidXml();
  FIsEmptyElement = true;
  FNamespaces.EndElement();
  return true;
}

void TXmlReader::ReadAttributes() {
  for (;;) {
    SkipBlanksInTag();
    TAttSlot a{};
    a.NameStart = FAttText.size();
    a.LocalStart = ReadName(FAttText);
    a.NameLength = FAttText.size() - a.NameStart;
    a.NamespaceEntry = -1;
    SkipBlanksInTag();
    if (FSource.NextChar() != u'=') RaiseInvalidXml();
    SkipBlanksInTag();
    const char16_t quote = FSource.NextChar();
    if (quote != u'"' && quote != u'\'') RaiseInvalidXml();
    a.ValueStart = FAttText.size();
    ReadAttributeValue(quote);
    a.ValueLength = FAttText.size() - a.ValueStart;

    const u16v prefix = AttText(a.NameStart, a.LocalStart == a.NameStart ? 0 : a.LocalStart - a.NameStart - 1);
    const u16v local = AttText(a.LocalStart, a.NameStart + a.NameLength - a.LocalStart);
    const u16v value = AttText(a.ValueStart, a.ValueLength);
    if (prefix == XmlnsName || local == XmlnsName) {
      FNamespaces.Add(prefix == XmlnsName ? local : u16v(), value);
      FAttText.resize(a.NameStart);
    } else {
      FAtts.push_back(a);
    }
    SkipBlanksInTag();
    if (TestEndOfTag()) break;
  }
  ResolveLaterAttributes();
}

void TXmlReader::ResolveLaterAttributes() {
  // The later attributes are found by namespace name, so their prefixes are resolved now,
  // after every declaration of the tag; the first ones resolve when a lookup needs them.
  for (size_t i = ArrayAttributes; i < FAtts.size(); ++i) {
    TAttSlot& a = FAtts[i];
    if (a.LocalStart == a.NameStart) continue;
    a.NamespaceEntry = FNamespaces.Find(AttText(a.NameStart, a.LocalStart - a.NameStart - 1));
    if (a.NamespaceEntry < 0) RaiseNamespaceNotFound();
  }
}

void TXmlReader::ReadAttributeValue(char16_t quote) {
  for (;;) {
    if (FSource.Eof()) RaiseInvalidXml();
    const u16v pending = FSource.Pending();
    size_t i = 0;
    while (i < pending.size() && pending[i] != quote && pending[i] != u'&' && pending[i] != u'_') ++i;
    FAttText.append(pending.substr(0, i));
    FSource.Advance(i);
    if (i == pending.size()) continue;
    if (pending[i] == quote) {
      FSource.MoveNext();
      return;
    }
    if (pending[i] == u'&') {
      FSource.MoveNext();
      ReadReference(FAttText);
    } else {
      ReadEscape(FAttText);
    }
  }
}

// ---- Markup between tags --------------------------------------------------------------

// After "<!": a comment or a CDATA section (whose characters go to cdata when given);
// anything else, a document type declaration above all, is refused.
void TXmlReader::SkipMarkupDeclaration(u16* cdata) {
  const char16_t c = FSource.NextChar();
  if (c == u'-') {
    if (FSource.NextChar() != u'-') RaiseInvalidXml();
    SkipThrough(u"--", nullptr);
    if (FSource.NextChar() != u'>') RaiseInvalidXml();
  } else if (c == u'[') {
    if (FSource.NextString(6) != u"CDATA[") RaiseInvalidXml();
    const size_t start = cdata ? cdata->size() : 0;
    SkipThrough(u"]]>", cdata);
    if (cdata) cdata->resize(std::max(start, cdata->size() - 3));
  } else {
    RaiseInvalidXml();
  }
}

// Consumes characters through the first occurrence of terminator, appending them to keep
// when given (terminator included).
void TXmlReader::SkipThrough(u16v terminator, u16* keep) {
  size_t matched = 0;
  for (;;) {
    if (FSource.Eof()) RaiseEndOfXml();
    const u16v pending = FSource.Pending();
    for (size_t i = 0; i < pending.size(); ++i) {
      while (matched > 0 && pending[i] != terminator[matched]) matched = Fallback(terminator, matched);
      if (pending[i] == terminator[matched] && ++matched == terminator.size()) {
        if (keep) keep->append(pending.substr(0, i + 1));
        FSource.Advance(i + 1);
        return;
      }
    }
    if (keep) keep->append(pending);
    FSource.Advance(pending.size());
  }
}

// ---- References and escapes -----------------------------------------------------------

// After "&": a name of at most 11 characters up to ";".
void TXmlReader::ReadReference(u16& into) {
  char16_t name[11];
  size_t length = 0;
  while (length < std::size(name)) {
    const char16_t c = FSource.NextChar();
    if (c == u';') break;
    name[length++] = c;
  }
  AppendReference(u16v(name, length), into);
}

// At an underscore: the _xHHHH_ escape, or the characters read so far as literal text.
void TXmlReader::ReadEscape(u16& into) {
  FSource.MoveNext();
  char16_t read[6] = {u'_', u'x'};
  if (FSource.Eof() || FSource.PeekChar() != u'x') {
    into += u'_';
    return;
  }
  FSource.MoveNext();
  char16_t unit = 0;
  size_t digits = 0;
  for (; digits < 4; ++digits) {
    const int v = FSource.Eof() ? -1 : HexDigitValue(FSource.PeekChar());
    if (v < 0) break;
    read[2 + digits] = FSource.NextChar();
    unit = static_cast<char16_t>(unit * 16 + v);
  }
  if (digits < 4 || FSource.Eof() || FSource.PeekChar() != u'_') {
    into.append(read, 2 + digits);
    return;
  }
  FSource.MoveNext();
  into += unit;
}

// ---- Namespaces and attributes --------------------------------------------------------

u16v TXmlReader::GetNamespace() const {
  u16v result;
  if (!FNamespaces.TryGetValue(Prefix(), result)) RaiseNamespaceNotFound();
  return result;
}

u16v TXmlReader::LookupNamespace(u16v prefix) const {
  if (prefix.empty()) return {};
  u16v result;
  if (!FNamespaces.TryGetValue(prefix, result)) RaiseNamespaceNotFound();
  return result;
}

u16v TXmlReader::AttNamespace(size_t i) const {
  const TAttSlot& a = FAtts[i];
  if (i >= ArrayAttributes)
    return a.NamespaceEntry < 0 ? u16v() : FNamespaces.EntryNamespace(static_cast<size_t>(a.NamespaceEntry));
  return LookupNamespace(AttText(a.NameStart, a.LocalStart == a.NameStart ? 0 : a.LocalStart - a.NameStart - 1));
}

u16v TXmlReader::GetAttribute(u16v name, u16v namespaceName) const {
  const size_t first = std::min(FAtts.size(), ArrayAttributes);
  // Asked for several times on every cell: the slots' offsets are trusted here (the tag
  // read made them) instead of being checked again on each compare.
  const char16_t* const text = AttBase();
  for (size_t i = 0; i < first; ++i) {
    const TAttSlot& a = FAtts[i];
    const size_t length = a.NameStart + a.NameLength - a.LocalStart;
    if (length != name.size() || !SameChars(text + a.LocalStart, name)) continue;
    if (namespaceName.empty() || AttNamespace(i) == namespaceName) return u16v(text + a.ValueStart, a.ValueLength);
  }
  // Among the later ones a repeated name replaces the earlier, as a map by name would.
  for (size_t i = FAtts.size(); i-- > first;) {
    const TAttSlot& a = FAtts[i];
    if (AttText(a.LocalStart, a.NameStart + a.NameLength - a.LocalStart) == name && AttNamespace(i) == namespaceName)
      return AttText(a.ValueStart, a.ValueLength);
  }
  return {};
}

void TXmlReader::GetAttributes(std::vector<TXmlAtt>& atts) const {
  atts.clear();
  for (const TAttSlot& a : FAtts) {
    atts.push_back({AttText(a.LocalStart, a.NameStart + a.NameLength - a.LocalStart),
                    AttText(a.ValueStart, a.ValueLength),
                    AttText(a.NameStart, a.LocalStart == a.NameStart ? 0 : a.LocalStart - a.NameStart - 1)});
  }
}

// ---- Element content ------------------------------------------------------------------

bool TXmlReader::TryReadElementContentAsString(u16& text) {
  // The common content, plain text right before the end tag, taken in one step.
  const u16v plain = FSource.Pending();
  size_t length = 0;
  while (length < plain.size() && !IsContentSpecial(plain[length])) ++length;
  if (length + 1 < plain.size() && plain[length] == u'<' && plain[length + 1] == u'/') {
    text.assign(plain.data(), length);
    FSource.Advance(length);
    Read();
    return true;
  }
  text.clear();
  for (;;) {
    if (FSource.Eof()) RaiseInvalidXml();
    const u16v pending = FSource.Pending();
    size_t i = 0;
    while (i < pending.size() && !IsContentSpecial(pending[i])) ++i;
    text.append(pending.substr(0, i));
    FSource.Advance(i);
    if (i == pending.size()) continue;
    switch (pending[i]) {
      case u'\r':
        FSource.MoveNext();
        text += u'\n';
        if (!FSource.Eof() && FSource.PeekChar() == u'\n') FSource.MoveNext();
        break;
      case u'&':
        FSource.MoveNext();
        ReadReference(text);
        break;
      case u'_':
        ReadEscape(text);
        break;
      default: {  // "<"
        FSource.MoveNext();
        if (FSource.Eof()) RaiseInvalidXml();
        const char16_t next = FSource.PeekChar();
        if (next == u'?') {
          FSource.MoveNext();
          SkipThrough(u"?>", nullptr);
        } else if (next == u'!') {
          FSource.MoveNext();
          SkipMarkupDeclaration(&text);
        } else {
          FSource.Backup(u'<');
          if (next != u'/') {
            text.clear();
            return false;
          }
          Read();
          return true;
        }
      }
    }
  }
}

void TXmlReader::ReadElementContentAsString(u16& text) {
  if (FIsEmptyElement) {
    text.clear();
  } else if (!TryReadElementContentAsString(text)) {
    RaiseInvalidXml();
  }
  Read();
}

int32_t TXmlReader::ReadElementContentAsInt() {
  ReadElementContentAsString(FScratch);
  u16v s = FScratch;
  while (!s.empty() && s.front() <= u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() <= u' ') s.remove_suffix(1);
  return Convert::ToInt32(s);
}

void TXmlReader::ReadStartElement(u16v name) {
  if (Name() != name) RaiseInvalidXml();
  Read();
}

// ---- Skipping and capturing -----------------------------------------------------------

char16_t TXmlReader::Take(u16* capture) {
  const char16_t c = FSource.NextChar();
  if (capture) *capture += c;
  return c;
}

// Consumes the current element's name if it comes next; stops at the first character that
// differs without consuming it, so a "<" there still starts a tag.
bool TXmlReader::TakeName(u16* capture) {
  for (char16_t c : FName) {
    if (FSource.PeekChar() != c) return false;
    Take(capture);
  }
  return true;
}

// Passes over the content of the current start tag through its end tag. Only tags named
// like the element count, so that an element of the same name nested in it does not end
// the scan early; everything else, comments and CDATA included, is raw text. The content
// before the end tag goes to capture when given.
void TXmlReader::ScanElement(u16* capture) {
  int64_t depth = 1;
  while (depth > 0) {
    for (;;) {
      if (FSource.Eof()) RaiseEndOfXml();
      const u16v pending = FSource.Pending();
      const size_t at = pending.find(u'<');
      const size_t take = at == npos ? pending.size() : at;
      if (capture) capture->append(pending.substr(0, take));
      FSource.Advance(take);
      if (at != npos) break;
    }
    const size_t tagStart = capture ? capture->size() : 0;
    Take(capture);  // "<"
    if (FSource.PeekChar() == u'/') {
      Take(capture);
      if (!TakeName(capture)) continue;
      while (IsBlank(FSource.PeekChar())) Take(capture);
      if (FSource.PeekChar() != u'>') continue;
      Take(capture);
      if (--depth == 0 && capture) capture->resize(tagStart);
    } else {
      if (!TakeName(capture)) continue;
      const char16_t next = FSource.PeekChar();
      if (next == u'>') {
        Take(capture);
        ++depth;
      } else if (IsBlank(next)) {
        char16_t last = 0;
        for (char16_t c = Take(capture); c != u'>'; c = Take(capture)) last = c;
        if (last != u'/') ++depth;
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
  FScratch.clear();
  ScanElement(&FScratch);
  std::vector<bool> declared(FNamespaces.Count());
  DeclareCapturedPrefixes(FScratch, declared, text);
  text += FScratch;
}

void TXmlReader::ReadOuterXml(u16& text) {
  std::vector<bool> declared(FNamespaces.Count());
  u16 head = u"<";
  head += FName;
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
    FScratch.clear();
    ScanElement(&FScratch);
    DeclareCapturedPrefixes(FScratch, declared, text);
  }
  text += tail;
  if (!empty) {
    text += FScratch;
    text += u"</";
    text += FName;
    text += u'>';
  }
  Read();
}

}  // namespace moravex
