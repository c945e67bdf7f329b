#include "spreadsheet/xlsx/xml/XmlReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "spreadsheet/core/NumberConvert.h"
#include "spreadsheet/core/VevoZedException.h"
#include "spreadsheet/xlsx/xml/XmlReaderBytes.h"
#include "spreadsheet/xlsx/xml/XmlText.h"

namespace moravex {

using namespace xmlbytes;

namespace {

void KeepWithin(const u16& text, const TXmlReader::TTextLimit& limit) {
  if (text.size() > limit.Units) {
    limit.Refuse();
    RaiseInvalidXml();  // a refusal that returned: the text is still not taken
  }
}

// Names compared on every attribute. A constant view has its length counted once, when
// compiled; a literal compared as it stands is measured again on every compare.
constexpr u16v XmlnsName = u"xmlns";
constexpr std::string_view XmlnsBytes = "xmlns";


// Whether the characters at text are those of name. Names are a few characters long: a
// plain loop beats a call to the library's compare, which showed on every cell.
template <class Char>
bool SameChars(const Char* text, std::basic_string_view<Char> name) {
  for (size_t i = 0; i < name.size(); ++i)
    if (text[i] != name[i]) return false;
  return true;
}

// Index of the local name in the name [begin, end): after its last colon.
template <class Char>
size_t LocalStartOf(const Char* begin, const Char* end) {
  for (const Char* c = end; c != begin; --c)
    if (c[-1] == Char(':')) return static_cast<size_t>(c - begin);
  return 0;
}

}  // namespace

TXmlReader::TXmlReader(TStream& stream) : FSource(stream) {}

TXmlReader::~TXmlReader() = default;

bool TXmlReader::Eof() { return FSource.Eof(); }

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
      const std::string_view pending = FSource.Pending();
      // Tags mostly follow one another: a call to find is dearer than the byte it finds.
      const size_t at = pending[0] == '<' ? 0 : pending.find('<');
      if (at != npos) {
        FSource.Advance(at + 1);
        break;
      }
      FSource.Advance(pending.size());
    }
    const char c = FSource.PeekChar();
    if (c == '!') {
      FSource.MoveNext();
      SkipMarkupDeclaration(nullptr);
      continue;
    }
    if (c == '?') {
      FSource.MoveNext();
      SkipThrough("?>", nullptr);
      continue;
    }
    if (c == '/') {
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
  // The general path, which may cross a refill of the byte source.
  ClearAttributes();
  FAttText.clear();
  FAttForm = TAttForm::Decoded;
  FBytes.clear();
  ReadName(FBytes);
  SetName(FBytes);
  SkipBlanksInTag();
  if (!TestEndOfTag()) ReadAttributes();
}

void TXmlReader::FindName(std::string_view bytes) {
  size_t& hint = FNameHints[NameHint(bytes)];
  for (size_t i = 0; i < KeptNames; ++i) {
    if (SameBytes(FNames[i].Bytes, bytes)) {
      FCurrentName = hint = i;
      return;
    }
  }
  FCurrentName = hint = FNextNameSlot;
  FNextNameSlot = (FNextNameSlot + 1) % KeptNames;
  TTagName& name = FNames[FCurrentName];
  name.Bytes.assign(bytes);
  AssignUtf8(bytes, name.Name);
  name.LocalStart = LocalStartOf(name.Name.data(), name.Name.data() + name.Name.size());
}

// The common tag read in one pass over the bytes: a tag that ends before the buffer does,
// whose attribute values hold no reference or escape and which declares no namespace.
// Anything else gives false with nothing consumed and nothing declared, and the general
// path reads the tag instead, so both paths always agree on what a tag means.
bool TXmlReader::TryReadTagInBuffer() {
  const std::string_view pending = FSource.Pending();
  const char* const begin = pending.data();
  const char* const end = begin + pending.size();
  const char* p = begin;
  while (p < end && !EndsName(*p)) ++p;
  if (p == end || p == begin) return false;
  const std::string_view name(begin, static_cast<size_t>(p - begin));
  // The slots count from the first byte after the name, where FAttText's copy starts.
  const char* const base = p;
  bool empty = false;
  for (;;) {
    while (p < end && IsBlank(*p)) ++p;
    if (p == end) return false;
    if (*p == '>') {
      ++p;
      break;
    }
    if (*p == '/') {
      if (end - p < 2 || p[1] != '>') return false;
      p += 2;
      empty = true;
      break;
    }
    // The local name starts after the last colon, noted on the way rather than searched
    // for again.
    const char* const attName = p;
    const char* localName = p;
    for (;;) {
      while (p < end && !Is(*p, NameEnd | Colon)) ++p;
      if (p == end || *p != ':') break;
      localName = ++p;
    }
    if (p == end || p == attName) return false;
    const char* const nameEnd = p;
    // Nearly every attribute is written name="value": blanks are looked for only when
    // the next byte is not the one expected.
    if (*p != '=') {
      while (p < end && IsBlank(*p)) ++p;
      if (p == end || *p != '=') return false;
    }
    if (++p == end) return false;
    if (*p != '"' && *p != '\'') {
      while (p < end && IsBlank(*p)) ++p;
      if (p == end || (*p != '"' && *p != '\'')) return false;
    }
    const char quote = *p++;
    const uint8_t stops = ValueStops(quote);
    const char* const value = p;
    while (p < end && !Is(*p, stops)) ++p;
    if (p == end || *p != quote) return false;
    const size_t local = static_cast<size_t>(localName - attName);
    if (std::string_view(localName, static_cast<size_t>(nameEnd - localName)) == XmlnsBytes ||
        (local != 0 && std::string_view(attName, local - 1) == XmlnsBytes))
      return false;
    // The slot is filled where it lies: building it aside and copying it in stalls on the
    // copy, at a cost that showed on every attribute of a large sheet.
    TAttSlot& a = FAtts.emplace_back();
    a.NameStart = static_cast<size_t>(attName - base);
    a.NameLength = static_cast<size_t>(nameEnd - attName);
    a.LocalStart = a.NameStart + local;
    a.NamespaceEntry = -1;
    a.ValueStart = static_cast<size_t>(value - base);
    a.ValueLength = static_cast<size_t>(p - value);
    ++p;
  }
  SetName(name);
  if (!FAtts.empty()) {
    // Kept as bytes: the cells' readers take most values so, and the source's buffer may be
    // refilled (Eof) while the attributes are still wanted.
    // The buffer only grows, to the longest tag met: a copy into it is all a tag costs.
    FAttByteCount = static_cast<size_t>(p - base);
    if (FAttBytes.size() < FAttByteCount) FAttBytes.resize(FAttByteCount);
    std::memcpy(FAttBytes.data(), base, FAttByteCount);
    FAttForm = TAttForm::Bytes;
  }
  FSource.Advance(static_cast<size_t>(p - begin));
  if (empty) {
    FIsEmptyElement = true;
    FNamespaces.EndElement();
  }
  if (FAtts.size() > ArrayAttributes) ResolveLaterAttributes();
  return true;
}

void TXmlReader::WidenAttributes() const {
  // An ASCII tag, nearly every one, is widened in one pass and its byte offsets serve as
  // they are; one with other characters is decoded attribute by attribute.
  if (FAttText.size() < FAttByteCount) FAttText.resize(FAttByteCount);
  if (WidenAscii(std::string_view(FAttBytes.data(), FAttByteCount), FAttText.data())) {
    FAttForm = TAttForm::Widened;
  } else {
    DecodeAttributes(FAttBytes.data());
    FAttForm = TAttForm::Decoded;
  }
}

void TXmlReader::DecodeAttributes(const char* base) const {
  FAttText.clear();
  for (TAttSlot& a : FAtts) {
    const size_t nameStart = FAttText.size();
    AppendUtf8(std::string_view(base + a.NameStart, a.NameLength), FAttText);
    a.NameLength = FAttText.size() - nameStart;
    a.NameStart = nameStart;
    a.LocalStart = nameStart + LocalStartOf(FAttText.data() + nameStart, FAttText.data() + FAttText.size());
    const size_t valueStart = FAttText.size();
    AppendUtf8(std::string_view(base + a.ValueStart, a.ValueLength), FAttText);
    a.ValueStart = valueStart;
    a.ValueLength = FAttText.size() - valueStart;
  }
}

void TXmlReader::ReadName(std::string& into) {
  for (;;) {
    if (FSource.Eof()) RaiseInvalidXml();
    const std::string_view pending = FSource.Pending();
    size_t i = 0;
    while (i < pending.size() && !EndsName(pending[i])) ++i;
    into.append(pending.substr(0, i));
    FSource.Advance(i);
    if (i < pending.size()) break;
  }
}

void TXmlReader::SkipBlanksInTag() {
  for (;;) {
    if (FSource.Eof()) RaiseInvalidXml();
    const std::string_view pending = FSource.Pending();
    size_t i = 0;
    while (i < pending.size() && IsBlank(pending[i])) ++i;
    FSource.Advance(i);
    if (i < pending.size()) return;
  }
}

// At the current character, which the caller knows is there.
bool TXmlReader::TestEndOfTag() {
  const char c = FSource.PeekChar();
  if (c == '>') {
    FSource.MoveNext();
    return true;
  }
  if (c != '/') return false;
  FSource.MoveNext();
  if (FSource.NextChar() != '>') RaiseInvalidXml();
  FIsEmptyElement = true;
  FNamespaces.EndElement();
  return true;
}

void TXmlReader::ReadAttributes() {
  for (;;) {
    SkipBlanksInTag();
    TAttSlot a{};
    FBytes.clear();
    ReadName(FBytes);
    a.NameStart = FAttText.size();
    AppendUtf8(FBytes, FAttText);
    a.NameLength = FAttText.size() - a.NameStart;
    a.LocalStart = a.NameStart + LocalStartOf(FAttText.data() + a.NameStart, FAttText.data() + FAttText.size());
    a.NamespaceEntry = -1;
    SkipBlanksInTag();
    if (FSource.NextChar() != '=') RaiseInvalidXml();
    SkipBlanksInTag();
    const char quote = FSource.NextChar();
    if (quote != '"' && quote != '\'') RaiseInvalidXml();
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
  WideAttributes();  // first: decoding moves the slots' offsets
  for (size_t i = ArrayAttributes; i < FAtts.size(); ++i) {
    TAttSlot& a = FAtts[i];
    if (a.LocalStart == a.NameStart) continue;
    a.NamespaceEntry = FNamespaces.Find(AttText(a.NameStart, a.LocalStart - a.NameStart - 1));
    if (a.NamespaceEntry < 0) RaiseNamespaceNotFound();
  }
}

void TXmlReader::ReadAttributeValue(char quote) {
  for (;;) {
    if (FSource.Eof()) RaiseInvalidXml();
    const std::string_view pending = FSource.Pending();
    const uint8_t stops = ValueStops(quote);
    size_t i = 0;
    while (i < pending.size() && !Is(pending[i], stops)) ++i;
    AppendUtf8(pending.substr(0, i), FAttText);
    FSource.Advance(i);
    if (i == pending.size()) continue;
    if (pending[i] == quote) {
      FSource.MoveNext();
      return;
    }
    if (pending[i] == '&') {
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
void TXmlReader::SkipMarkupDeclaration(u16* cdata, const TTextLimit& limit) {
  const char c = FSource.NextChar();
  if (c == '-') {
    if (FSource.NextChar() != '-') RaiseInvalidXml();
    SkipThrough("--", nullptr);
    if (FSource.NextChar() != '>') RaiseInvalidXml();
  } else if (c == '[') {
    if (FSource.NextString(6) != "CDATA[") RaiseInvalidXml();
    const size_t start = cdata ? cdata->size() : 0;
    SkipThrough("]]>", cdata, limit);
    if (cdata) cdata->resize(std::max(start, cdata->size() - 3));
  } else {
    RaiseInvalidXml();
  }
}

// Consumes bytes through the first occurrence of terminator (ASCII), appending the
// characters to keep when given (terminator included), which limit holds to.
void TXmlReader::SkipThrough(std::string_view terminator, u16* keep, const TTextLimit& limit) {
  size_t matched = 0;
  for (;;) {
    if (FSource.Eof()) RaiseEndOfXml();
    const std::string_view pending = FSource.Pending();
    if (const size_t through = FindTerminator(pending, terminator, matched); through != npos) {
      if (keep) AppendUtf8(pending.substr(0, through), *keep);
      FSource.Advance(through);
      return;
    }
    if (keep) {
      AppendUtf8(pending, *keep);
      KeepWithin(*keep, limit);
    }
    FSource.Advance(pending.size());
  }
}

// ---- References and escapes -----------------------------------------------------------

// After "&": a name of at most 11 characters up to ";". A character is taken whole, with
// the bytes that continue it, and one past U+FFFF counts as the two of its surrogate pair.
void TXmlReader::ReadReference(u16& into) {
  constexpr size_t MaxUnits = 11;
  char name[MaxUnits * 4];
  size_t length = 0;
  for (size_t units = 0; units < MaxUnits;) {
    const char c = FSource.NextChar();
    if (c == ';') break;
    name[length++] = c;
    // At most three bytes continue a character, so the name never outgrows its buffer.
    for (int k = 0; k < 3 && !FSource.Eof() && IsContinuation(FSource.PeekChar()); ++k)
      name[length++] = FSource.NextChar();
    units += static_cast<unsigned char>(c) >= 0xF0 ? 2 : 1;
  }
  FReferenceName.clear();
  AppendUtf8(std::string_view(name, length), FReferenceName);
  AppendReference(FReferenceName, into);
}

// At an underscore: the _xHHHH_ escape, or the characters read so far as literal text.
void TXmlReader::ReadEscape(u16& into) {
  FSource.MoveNext();
  char16_t read[6] = {u'_', u'x'};
  if (FSource.Eof() || FSource.PeekChar() != 'x') {
    into += u'_';
    return;
  }
  FSource.MoveNext();
  char16_t unit = 0;
  size_t digits = 0;
  for (; digits < 4; ++digits) {
    const int v = FSource.Eof() ? -1 : HexDigitValue(static_cast<unsigned char>(FSource.PeekChar()));
    if (v < 0) break;
    read[2 + digits] = static_cast<unsigned char>(FSource.NextChar());
    unit = static_cast<char16_t>(unit * 16 + v);
  }
  if (digits < 4 || FSource.Eof() || FSource.PeekChar() != '_') {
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
  WideAttributes();
  const TAttSlot& a = FAtts[i];
  if (i >= ArrayAttributes)
    return a.NamespaceEntry < 0 ? u16v() : FNamespaces.EntryNamespace(static_cast<size_t>(a.NamespaceEntry));
  return LookupNamespace(AttText(a.NameStart, a.LocalStart == a.NameStart ? 0 : a.LocalStart - a.NameStart - 1));
}

u16v TXmlReader::GetAttribute(u16v name, u16v namespaceName) const {
  const size_t first = std::min(FAtts.size(), ArrayAttributes);
  // Asked for several times on every cell: the slots' offsets are trusted here (the tag
  // read made them) instead of being checked again on each compare.
  const char16_t* const text = WideAttributes().data();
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

void TXmlReader::GatherAttributes(const TXmlAttributeSet& set, u16v* values) const {
  std::fill_n(values, set.Count(), u16v());
  uint32_t found = 0;  // bit k: values[k] is settled
  const size_t first = std::min(FAtts.size(), ArrayAttributes);
  const char16_t* const text = WideAttributes().data();
  // Among the first attributes the first of a name counts, whatever its prefix.
  for (size_t i = 0; i < first; ++i) {
    const TAttSlot& a = FAtts[i];
    const int k = set.Find(text + a.LocalStart, a.NameStart + a.NameLength - a.LocalStart);
    if (k < 0 || (found >> k & 1) != 0) continue;
    values[k] = u16v(text + a.ValueStart, a.ValueLength);
    found |= uint32_t(1) << k;
  }
  // Among the later ones only an unprefixed attribute counts, the last of a repeated name.
  for (size_t i = FAtts.size(); i-- > first;) {
    const TAttSlot& a = FAtts[i];
    if (!AttNamespace(i).empty()) continue;
    const int k = set.Find(text + a.LocalStart, a.NameStart + a.NameLength - a.LocalStart);
    if (k < 0 || (found >> k & 1) != 0) continue;
    values[k] = AttText(a.ValueStart, a.ValueLength);
    found |= uint32_t(1) << k;
  }
}

bool TXmlReader::GatherAttributeBytes(const TXmlAttributeSet& set, std::string_view* values) const {
  if (FAttForm == TAttForm::Decoded && !FAtts.empty()) return false;
  if (FAtts.size() > ArrayAttributes || !set.AsciiNames()) return false;
  std::fill_n(values, set.Count(), std::string_view());
  uint32_t found = 0;  // bit k: values[k] is settled
  const char* const text = FAttBytes.data();
  // As GatherAttributes among the first attributes: the first of a name, whatever its prefix.
  for (const TAttSlot& a : FAtts) {
    const int k = set.Find(text + a.LocalStart, a.NameStart + a.NameLength - a.LocalStart);
    if (k < 0 || (found >> k & 1) != 0) continue;
    values[k] = std::string_view(text + a.ValueStart, a.ValueLength);
    found |= uint32_t(1) << k;
  }
  return true;
}

void TXmlReader::GetAttributes(std::vector<TXmlAtt>& atts) const {
  atts.clear();
  WideAttributes();
  for (const TAttSlot& a : FAtts) {
    atts.push_back({AttText(a.LocalStart, a.NameStart + a.NameLength - a.LocalStart),
                    AttText(a.ValueStart, a.ValueLength),
                    AttText(a.NameStart, a.LocalStart == a.NameStart ? 0 : a.LocalStart - a.NameStart - 1)});
  }
}

// ---- Element content ------------------------------------------------------------------

size_t TXmlReader::PlainContentLength() const {
  const std::string_view plain = FSource.Pending();
  size_t length = 0;
  while (length < plain.size() && !IsContentSpecial(plain[length])) ++length;
  return length + 1 < plain.size() && plain[length] == '<' && plain[length + 1] == '/' ? length : npos;
}

void TXmlReader::FinishPlainContent(size_t length) {
  FSource.Advance(length);
  if (!TryReadOwnEndTag()) Read();
}

bool TXmlReader::TryReadElementContentAsString(u16& text, const TTextLimit& limit) {
  // The common content, plain text right before the end tag, taken in one step.
  if (const size_t length = PlainContentLength(); length != npos) {
    AssignUtf8(FSource.Pending().substr(0, length), text);
    KeepWithin(text, limit);
    FinishPlainContent(length);
    return true;
  }
  text.clear();
  for (;;) {
    if (FSource.Eof()) RaiseInvalidXml();
    const std::string_view pending = FSource.Pending();
    size_t i = 0;
    while (i < pending.size() && !IsContentSpecial(pending[i])) ++i;
    AppendUtf8(pending.substr(0, i), text);
    KeepWithin(text, limit);
    FSource.Advance(i);
    if (i == pending.size()) continue;
    switch (pending[i]) {
      case '\r':
        FSource.MoveNext();
        text += u'\n';
        if (!FSource.Eof() && FSource.PeekChar() == '\n') FSource.MoveNext();
        break;
      case '&':
        FSource.MoveNext();
        ReadReference(text);
        break;
      case '_':
        ReadEscape(text);
        break;
      default: {  // "<"
        FSource.MoveNext();
        if (FSource.Eof()) RaiseInvalidXml();
        const char next = FSource.PeekChar();
        if (next == '?') {
          FSource.MoveNext();
          SkipThrough("?>", nullptr);
        } else if (next == '!') {
          FSource.MoveNext();
          SkipMarkupDeclaration(&text, limit);
        } else {
          FSource.Backup('<');
          if (next != '/') {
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

// At "</": the current element's own end tag written plainly, "</name>", is taken in one
// step, as Read would take it (the name stays, being the same), without scanning it again;
// anything else is left for Read.
bool TXmlReader::TryReadOwnEndTag() {
  const std::string_view pending = FSource.Pending();
  const std::string& name = CurrentName().Bytes;
  const size_t length = name.size() + 3;
  if (pending.size() < length || pending[length - 1] != '>' || !SameBytes(name, pending.substr(2, name.size())))
    return false;
  ClearAttributes();
  FIsEndElement = true;
  FIsEmptyElement = false;
  FNamespaces.EndElement();
  FSource.Advance(length);
  return true;
}

void TXmlReader::ReadElementContentAsString(u16& text, const TTextLimit& limit) {
  if (FIsEmptyElement) {
    text.clear();
  } else if (!TryReadElementContentAsString(text, limit)) {
    RaiseInvalidXml();
  }
  Read();
}

bool TXmlReader::TryReadElementContentAsBytes(std::string& bytes) {
  if (FIsEmptyElement) return false;
  const size_t length = PlainContentLength();
  if (length == npos) return false;
  bytes.assign(FSource.Pending().substr(0, length));
  FinishPlainContent(length);
  Read();
  return true;
}

bool TXmlReader::TryReadPlainLeafToEnd(std::span<const std::string_view> path, std::string& bytes) {
  if (FIsEndElement || FIsEmptyElement || path.empty()) return false;
  const std::string_view pending = FSource.Pending();
  const char* const p = pending.data();
  size_t at = 0;
  // "<a><b>", with no attribute and no blank; the leaf may say that its blanks are kept,
  // which changes nothing here: this reader never trims text.
  constexpr std::string_view preserve = " xml:space=\"preserve\">";
  for (size_t i = 0; i < path.size(); ++i) {
    const std::string_view step = path[i];
    if (pending.size() - at < step.size() + 2 || p[at] != '<' || !SameChars(p + at + 1, step)) return false;
    at += step.size() + 1;
    if (p[at] == '>') {
      ++at;
    } else if (i + 1 == path.size() && pending.size() - at >= preserve.size() && SameChars(p + at, preserve)) {
      at += preserve.size();
    } else {
      return false;
    }
  }
  const size_t start = at;
  while (at < pending.size() && !IsContentSpecial(p[at])) ++at;
  const size_t end = at;
  // "</b></a></name>" right after the text.
  const auto closes = [&](std::string_view step) {
    if (pending.size() - at < step.size() + 3 || p[at] != '<' || p[at + 1] != '/' || !SameChars(p + at + 2, step) ||
        p[at + step.size() + 2] != '>')
      return false;
    at += step.size() + 3;
    return true;
  };
  for (size_t i = path.size(); i-- > 0;)
    if (!closes(path[i])) return false;
  if (!closes(CurrentName().Bytes)) return false;
  // The levels the children's tags open and close, and the element's end, counted as
  // reading them would count them: too deep a nesting fails here as it would there.
  for (size_t i = 0; i < path.size(); ++i) FNamespaces.IncLevel();
  for (size_t i = 0; i <= path.size(); ++i) FNamespaces.EndElement();
  bytes.assign(p + start, end - start);
  FSource.Advance(at);
  ClearAttributes();
  FIsEndElement = true;
  return true;
}

std::string_view TXmlReader::PendingBytes() { return FSource.Eof() ? std::string_view() : FSource.Pending(); }

void TXmlReader::PassScannedElements(size_t count, int depth) {
  if (depth > 0) FNamespaces.PassElements(depth);
  FSource.Advance(count);
}

bool TXmlReader::DefaultNamespaceAtInputIs(u16v namespaceName) {
  // The current node's own bindings leave scope before the next tag is read: an end tag's
  // element declared them for itself alone.
  FNamespaces.ApplyPending();
  // Asked before nearly every inline string of a sheet, where the bindings seldom change.
  TDefaultNamespaceTest& last = FDefaultNamespaceTest;
  if (last.Changes != FNamespaces.Changes() || last.Name.data() != namespaceName.data() ||
      last.Name.size() != namespaceName.size()) {
    u16v found;
    last.Changes = FNamespaces.Changes();
    last.Name = namespaceName;
    last.Result = FNamespaces.TryGetValue(u16v(), found) && found == namespaceName;
  }
  return last.Result;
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

}  // namespace moravex
