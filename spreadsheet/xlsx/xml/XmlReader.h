// The forward-only XML pull parser under every reader of a workbook package's parts.
//
// It knows start tags, end tags, empty-element tags, attributes, character data, CDATA
// sections, comments and processing instructions; it resolves namespace prefixes and
// decodes the five predefined entities, numeric character references and the _xHHHH_
// escapes of the spreadsheet formats. It is not a general XML processor: a document type
// declaration is an error (so no entity beyond those is ever expanded), end tags are not
// matched against start tags, names are not validated, attribute values not normalised.
//
// The parser scans the part's UTF-8 bytes in the byte source's buffer, where they were read:
// markup is ASCII, so '<', '>', quotes, '&' and the ends of names are found byte by byte
// (or by memchr) without decoding anything. Only what a caller is handed becomes UTF-16 (a
// tag's name and attributes, an element's text, captured XML): ASCII widened in one pass,
// anything else through the platform's decoder. A tag's attributes are widened only when
// first asked for as UTF-16; a caller that parses numbers or short ASCII tokens from them
// (a cell's reference, style and type) may take their bytes instead, and so may the reader
// of a plain element text such as a cell's value. Every name, attribute and namespace is kept
// in buffers that the parser reuses, so reading an element allocates nothing once the
// buffers have grown to the largest tag met. The views it hands out (names, attribute
// values, namespace names) point into those buffers: they stay valid until the next call
// that moves the reader (Read, Skip, the element-content reads, ReadOuterXml).
//
// Errors are EVevoZedException with one of three texts: "Invalid XML file." for malformed
// markup, "Namespace not found." for a prefix without a binding, "Reached the end of the
// xml file." for input that ends inside a construct that must be finished. Numeric
// references and integer content that are not numbers raise EConvertError. More than 256
// open elements, or more than 1,024 namespace declarations in scope, is "Invalid XML file."
// (TXmlNamespaceStack), so a hostile part can neither grow memory without bound nor make a
// prefix lookup expensive.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Stream.h"
#include "platform/TextUtils.h"
#include "spreadsheet/core/FutureStorage.h"
#include "spreadsheet/xlsx/xml/XmlAttributeSet.h"
#include "spreadsheet/xlsx/xml/XmlNamespaceStack.h"
#include "spreadsheet/xlsx/xml/XmlStreamReader.h"

namespace moravex {

// One attribute of the current start tag. The views stay valid until the reader moves.
struct TXmlAtt {
  u16v LocalName;
  u16v Value;   // references and escapes decoded
  u16v Prefix;  // empty for an unprefixed attribute
};

// The longest element text a caller keeps, in UTF-16 units, and what the caller raises for a
// longer one (Refuse must throw). A content read given a limit calls Refuse as soon as the
// text it gathers passes it, so a part cannot make the reader hold a text its caller would
// refuse once whole: what is held stays within the limit and one block of the byte source.
struct TXmlTextLimit {
  size_t Units = SIZE_MAX;
  void (*Refuse)() = nullptr;
};

class TXmlReader {
 public:
  // Attributes up to this many are searched in document order whatever their namespace;
  // later ones are found by namespace name and local name (see GetAttribute).
  static constexpr size_t ArrayAttributes = 11;

  // Makes the character source over stream, which detects the encoding at once and may
  // raise "Invalid XML file." (a stream of one or two bytes). The stream stays the
  // caller's and must outlive the reader.
  explicit TXmlReader(TStream& stream);
  TXmlReader(const TXmlReader&) = delete;
  TXmlReader& operator=(const TXmlReader&) = delete;
  ~TXmlReader();

  // Moves to the next start, empty-element or end tag and makes it the current node;
  // character data, comments, CDATA sections and processing instructions between tags are
  // passed over. False when the input ends before another tag: the attributes are cleared
  // but the name and flags of the last tag stay as they were.
  bool Read();
  // True when every character has been consumed. It may refill the character source, yet
  // the current tag's attribute views stay valid.
  bool Eof();

  // The current node. Name is the qualified name as written; LocalName the part after the
  // last colon (or the whole name); Prefix the part before it (or empty).
  u16v Name() const { return CurrentName().Name; }
  u16v LocalName() const { return u16v(CurrentName().Name).substr(CurrentName().LocalStart); }
  u16v Prefix() const {
    const size_t local = CurrentName().LocalStart;
    return u16v(CurrentName().Name).substr(0, local == 0 ? 0 : local - 1);
  }
  bool IsEndElement() const { return FIsEndElement; }
  bool IsEmptyElement() const { return FIsEmptyElement; }
  // The character of a one-character local name, else 0 (for dispatching c, v, f, t, r).
  char16_t GetLocalNameChar() const;

  // The namespace name bound to the current element's prefix (the empty prefix gives the
  // default namespace); "Namespace not found." when the prefix has no binding.
  u16v GetNamespace() const;
  // The namespace name bound to prefix; the empty prefix gives the empty namespace name
  // (unprefixed attributes have no namespace whatever the default). "Namespace not found."
  // for a prefix without a binding.
  u16v LookupNamespace(u16v prefix) const;
  u16v FindAttNamespace(u16v prefix) const { return LookupNamespace(prefix); }

  // The value of an attribute of the current start tag, or empty when there is none.
  // Among the first ArrayAttributes attributes, in document order: with an empty namespace
  // name the first whose local name equals name, whatever its prefix; with a non-empty one
  // the first whose prefix is bound to exactly that namespace name (an undeclared prefix
  // met on the way raises "Namespace not found."). From the next attribute on, only one in
  // exactly that namespace (empty for unprefixed) matches, the last one of a repeated name.
  u16v GetAttribute(u16v name) const { return GetAttribute(name, u16v()); }
  u16v GetAttribute(u16v name, u16v namespaceName) const;
  // The values of a set of attributes of the current start tag, found in one pass over its
  // attributes, for a caller that asks for the same names on every element of a kind:
  // values (room for set.Count()) gets at k what GetAttribute(set.Name(k)) gives.
  void GatherAttributes(const TXmlAttributeSet& set, u16v* values) const;
  // The same values as the bytes the part holds, for a caller that needs no UTF-16: they
  // hold no reference or escape, and each, decoded alone as UTF-8 (malformed bytes to
  // U+FFFD), is what GatherAttributes gives. False, and values left as they are, when the
  // tag was not read in place (a value with a reference or escape, a namespace declared, a
  // tag cut by a refill), when it has more than ArrayAttributes attributes, when it holds
  // characters past ASCII and was already asked for as UTF-16, or when a name of the set is
  // not ASCII: GatherAttributes serves then.
  bool GatherAttributeBytes(const TXmlAttributeSet& set, std::string_view* values) const;
  int AttributeCount() const { return static_cast<int>(FAtts.size()); }
  // The attributes of the current start tag in document order.
  void GetAttributes(std::vector<TXmlAtt>& atts) const;

  using TTextLimit = TXmlTextLimit;

  // Called on a start tag: reads its character content up to the end tag (references,
  // escapes and CDATA decoded, comments and processing instructions left out, line ends
  // made line feeds, blanks kept). On success the end tag is the current node. When a
  // child element starts first, returns false with an empty text and the input at the
  // child's "<". It does not look at IsEmptyElement. The text is built in the caller's
  // string, so a caller that reuses one string allocates nothing.
  bool TryReadElementContentAsString(u16& text, const TTextLimit& limit = {});
  // The same for any element, ending on the tag after the element: an empty element gives
  // the empty text; an element with a child raises "Invalid XML file.".
  void ReadElementContentAsString(u16& text, const TTextLimit& limit = {});
  // Its commonest case taken as bytes: on a start tag whose content is plain text (no
  // reference, escape, line end, comment, CDATA or child) followed by an end tag in the
  // buffer, the text's UTF-8 bytes go to bytes and the reader stands where
  // ReadElementContentAsString leaves it. Otherwise false with nothing consumed.
  bool TryReadElementContentAsBytes(std::string& bytes);
  // On the start tag of an element (not empty) whose whole content is one child written
  // "<leaf>", plain text as above, "</leaf>", followed at once by the element's own end tag,
  // all of it in the buffer: the child's text goes to bytes, and the reader stands on the
  // element's end tag, as Read would leave it after the child. Otherwise false with nothing
  // consumed. A sheet's number cell is nearly always such an element.
  bool TryReadPlainLeafToEnd(std::string_view leaf, std::string& bytes) {
    return TryReadPlainLeafToEnd(std::span<const std::string_view>(&leaf, 1), bytes);
  }
  // The same through nested children, each alone in its parent: path {"is", "t"} takes
  // "<is><t>text</t></is>" and the element's end tag, as an inline string cell is written.
  bool TryReadPlainLeafToEnd(std::span<const std::string_view> path, std::string& bytes);
  // For a caller that scans elements of its own from the raw bytes: the bytes after the
  // current node that the buffer holds (refilled first when none is left; empty at the end).
  // The view stays valid until the reader moves.
  std::string_view PendingBytes();
  // Passes over the first count of those bytes, which the caller has read as whole elements
  // (no declaration, reference, escape or comment) nested depth levels deep at most, counting
  // the levels as Read would, so too deep a nesting fails here as it would there. The
  // current node stays what it was; the next Read reads the tag after those elements.
  void PassScannedElements(size_t count, int depth);
  // Whether unprefixed elements at the input stand in namespaceName (the default namespace
  // in scope there). The caller's namespaceName stays unchanged where it lies while it asks.
  bool DefaultNamespaceAtInputIs(u16v namespaceName);
  // That text, trimmed of spaces and control characters, as a signed 32-bit decimal
  // integer (EConvertError when it is not one).
  int32_t ReadElementContentAsInt();
  // "Invalid XML file." unless the current name is name; then Read.
  void ReadStartElement(u16v name);

  // Passes over the current element and everything inside it, then Reads, so the current
  // node is the tag after the element. Only the content's tags named like the element are
  // looked at, so nothing inside is parsed or kept; CDATA sections, comments and processing
  // instructions are passed whole, and the attribute values of those tags read as values,
  // so that a tag written inside any of them ends nothing. On an empty element or an end
  // tag only the Read is done.
  void Skip();
  // The raw inner XML of the current element, preceded by the namespace declarations its
  // content needs. Empty for an empty element, and nothing is read. Otherwise the end tag
  // has been consumed: the name stays, IsEndElement is set, the attributes are cleared.
  void ReadUntilCloseTag(u16& text);
  // The element as self-contained XML text in into, then Read: the start tag written again
  // with the namespace declarations the element needs (UTF-8), then the content and end tag
  // as the part's bytes, UTF-8 when the part is (malformed bytes stay as they are). The
  // text is put straight into into as the element is passed, so nothing but into holds it.
  // A text that would pass maxBytes is not kept: into is emptied at once, the rest of the
  // element passed over as Skip passes it, and the result is false. An element whose start
  // tag alone would pass maxBytes is passed over by Skip before anything of it is kept.
  bool ReadOuterXml(TFutureStorageRecord& into, size_t maxBytes);

 private:
  // Whether kept holds exactly bytes. Names are a few bytes long: a plain loop beats a call
  // to the library's compare, which showed on every cell.
  static bool SameBytes(const std::string& kept, std::string_view bytes) {
    if (kept.size() != bytes.size()) return false;
    for (size_t i = 0; i < bytes.size(); ++i)
      if (kept[i] != bytes[i]) return false;
    return true;
  }
  // The texts are left as they are: the in-place tag read overwrites FAttBytes from its
  // start, widening overwrites FAttText so, and the general path, which appends, clears
  // FAttText first.
  void ClearAttributes() { FAtts.clear(); }
  // The length of the plain text at the input that an end tag follows in the buffer, or
  // npos; then the move past that text and the end tag.
  size_t PlainContentLength() const;
  void FinishPlainContent(size_t length);
  void ReadTag();
  bool TryReadOwnEndTag();
  bool TryReadTagInBuffer();
  // Makes the tag name given as bytes the current name. Half the tags repeat the name before
  // them (a value's start and end). The names of a sheet (row, c, v, f, is, t) differ in
  // their first byte or length, so the hint nearly always names the slot of another at once;
  // it is only a hint and is checked. Both tests are made inline in the tag reads: only a
  // name found neither way takes FindName, which looks through the names kept or keeps a
  // new one.
  void SetName(std::string_view bytes) {
    if (SameBytes(CurrentName().Bytes, bytes)) return;
    const size_t hint = FNameHints[NameHint(bytes)];
    if (SameBytes(FNames[hint].Bytes, bytes)) {
      FCurrentName = hint;
      return;
    }
    FindName(bytes);
  }
  void FindName(std::string_view bytes);
  // Fills FAttText from the attribute slots, whose offsets count bytes from base; each
  // slot then counts UTF-16 units in FAttText.
  void DecodeAttributes(const char* base) const;
  // The attributes as UTF-16, made from FAttBytes the first time they are asked for.
  const u16& WideAttributes() const {
    if (FAttForm == TAttForm::Bytes) WidenAttributes();
    return FAttText;
  }
  void WidenAttributes() const;
  void ResolveLaterAttributes();
  void ReadName(std::string& into);
  void ReadAttributes();
  void ReadAttributeValue(char quote);
  bool TestEndOfTag();
  void SkipBlanksInTag();
  void SkipMarkupDeclaration(u16* cdata, const TTextLimit& limit = {});
  void SkipThrough(std::string_view terminator, u16* keep, const TTextLimit& limit = {});
  void ReadReference(u16& into);
  void ReadEscape(u16& into);
  // Where ScanElement puts the bytes it passes: a string (ReadUntilCloseTag) or a kept
  // element (ReadOuterXml).
  class TCapture {
   public:
    virtual void Put(std::string_view bytes) = 0;
    virtual size_t Size() const = 0;
    // The element's own end tag, put last, starts at endTagStart (a Size given before it).
    virtual void EndTagAt(size_t endTagStart) = 0;

   protected:
    ~TCapture() = default;
  };
  class TStringCapture;
  class TKeptCapture;
  class TUsedPrefixes;
  char Take(TCapture* capture);
  bool TakeName(TCapture* capture);
  void ScanElement(TCapture* capture);
  void PassText(TCapture* capture);
  void PassMarkup(TCapture* capture);
  void PassThrough(std::string_view terminator, TCapture* capture);
  bool PassEndTag(TCapture* capture);
  int PassStartTag(TCapture* capture);
  // Which bindings in scope the element being captured has declared: a stamp per binding,
  // so that starting afresh for the next element costs nothing, however many are in scope.
  class TDeclaredMarks {
   public:
    void Begin(size_t count) {
      ++FStamp;
      if (FStamps.size() < count) FStamps.resize(count, 0);
    }
    bool Has(size_t i) const { return FStamps[i] == FStamp; }
    void Set(size_t i) { FStamps[i] = FStamp; }

   private:
    std::vector<uint64_t> FStamps;
    uint64_t FStamp = 0;
  };
  void DeclarePrefix(u16v prefix, u16& into);
  void DeclareEntry(int entry, u16& into);
  // The start tag of ReadOuterXml up to the content's declarations, and after them.
  void OuterHead(u16& head, u16& tail);
  // The fewest bytes ReadOuterXml can write for the current start tag.
  size_t LeastOuterBytes() const;
  u16v AttNamespace(size_t i) const;
  u16v AttText(size_t start, size_t length) const { return u16v(WideAttributes().data() + start, length); }

  TXmlStreamReader FSource;
  TXmlNamespaceStack FNamespaces;

  // The tag names met lately, each decoded once: the tags of a sheet take turns among a
  // few names (row, c, v, f, is, t), so a tag's name is found here by its bytes instead of
  // being decoded again. The current name is one of them.
  struct TTagName {
    std::string Bytes;       // as they stand in the part, to match end tags
    u16 Name;
    size_t LocalStart = 0;   // index of the local name in Name (after the last colon)
  };
  static constexpr size_t KeptNames = 8;
  const TTagName& CurrentName() const { return FNames[FCurrentName]; }
  std::array<TTagName, KeptNames> FNames;
  size_t FCurrentName = 0;
  size_t FNextNameSlot = 0;  // the slot the next new name takes, round the array
  // The slot a name was last found in, by its first byte and length (NameHint).
  static constexpr size_t NameHints = 32;
  static size_t NameHint(std::string_view bytes) {
    return bytes.empty() ? 0 : (static_cast<unsigned char>(bytes[0]) + bytes.size() * 5) % NameHints;
  }
  std::array<size_t, NameHints> FNameHints{};
  bool FIsEndElement = false;
  bool FIsEmptyElement = false;

  // Attribute names and values of the current tag. A tag read in place has its bytes after
  // the name copied into FAttBytes as they stand (Bytes), and the slots count bytes there;
  // asked for as UTF-16, an ASCII tag is widened into FAttText at the same offsets
  // (Widened), any other decoded attribute by attribute, the slots then counting units in
  // FAttText (Decoded). The general path appends names and values to FAttText one after
  // another (Decoded). The slots hold offsets rather than views, so that the texts may grow
  // while a tag is read. Widening on request changes what the reader holds, not what it
  // reads, so the const accessors may do it: the members it writes are mutable.
  struct TAttSlot {
    size_t NameStart, NameLength, LocalStart, ValueStart, ValueLength;
    int NamespaceEntry;  // resolved binding of a later attribute's prefix, -1 when none
  };
  enum class TAttForm : uint8_t { Bytes, Widened, Decoded };
  mutable TAttForm FAttForm = TAttForm::Decoded;
  std::string FAttBytes;     // its first FAttByteCount bytes are the tag's
  size_t FAttByteCount = 0;
  mutable u16 FAttText;
  mutable std::vector<TAttSlot> FAtts;
  TDeclaredMarks FDeclared;
  u16 FScratch;          // reused by the scans that need a buffer of their own
  std::string FBytes;    // bytes gathered across refills: a name, captured XML
  u16 FReferenceName;    // the name of a reference, decoded
  // The last answer of DefaultNamespaceAtInputIs, for the bindings of that count of changes.
  struct TDefaultNamespaceTest {
    uint64_t Changes = UINT64_MAX;
    u16v Name;
    bool Result = false;
  } FDefaultNamespaceTest;
};

}  // namespace moravex
