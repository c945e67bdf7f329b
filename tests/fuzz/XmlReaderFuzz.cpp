// An XML part from outside, walked to its end: every tag read, its attributes and
// namespaces looked up, and elements passed over, read as text or rebuilt as XML in turn.
// Damaged parts may only fail with the reader's own messages or a conversion error, never
// crash, hang or allocate beyond what the input can back; an element rebuilt as XML must
// read back with the same name and attributes, and be passed whole by a skip. Attribute values taken as bytes must decode
// to what the UTF-16 reads give; element text taken as bytes must leave the walk able to read
// on, as a text read does; a plain leaf taken with its parent's end must leave the walk on
// that end.
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzTargets.h"
#include "platform/Encoding.h"
#include "platform/Errors.h"
#include "platform/Stream.h"
#include "spreadsheet/core/VevoZedException.h"
#include "spreadsheet/xlsx/xml/XmlReader.h"

namespace moravex::fuzz {

namespace {

bool IsReaderMessage(const char* what) {
  const std::string m = what;
  return m == "Invalid XML file." || m == "Namespace not found." || m == "Reached the end of the xml file.";
}

// Looks an attribute up as a loader would; an undeclared prefix may fail the lookup only.
void LookUp(TXmlReader& r, const TXmlAtt& a) {
  (void)r.GetAttribute(a.LocalName);
  try {
    const u16 ns(r.FindAttNamespace(a.Prefix));
    (void)r.GetAttribute(a.LocalName, ns);
  } catch (const EVevoZedException& e) {
    FuzzCheck(std::string(e.what()) == "Namespace not found.", "only an unbound prefix fails a lookup");
  }
}

// Called before anything asks for the tag's attributes as UTF-16.
void CheckGatheredBytes(const TXmlReader& r) {
  static constexpr u16v names[] = {u"r", u"s", u"t", u"x"};
  static constexpr TXmlAttributeSet set(names);
  std::string_view bytes[std::size(names)];
  if (!r.GatherAttributeBytes(set, bytes)) return;
  u16v values[std::size(names)];
  r.GatherAttributes(set, values);
  for (size_t k = 0; k < std::size(names); ++k)
    FuzzCheck(DecodeBytes(bytes[k], CP_UTF8) == values[k], "attribute bytes decode to the attribute values");
}

void CheckRebuilt(const u16& name, const std::vector<std::pair<u16, u16>>& atts, const std::string& xml) {
  TMemoryStream back(xml);
  TXmlReader r(back);
  FuzzCheck(r.Read(), "rebuilt XML starts with a tag");
  FuzzCheck(r.Name() == name, "rebuilt XML keeps the element's name");
  FuzzCheck(r.AttributeCount() == static_cast<int>(atts.size()), "rebuilt XML keeps the attribute count");
  std::vector<TXmlAtt> read;
  r.GetAttributes(read);
  for (size_t i = 0; i < atts.size(); ++i) {
    FuzzCheck(read[i].Prefix.empty() ? read[i].LocalName == atts[i].first
                                     : u16(read[i].Prefix) + u':' + u16(read[i].LocalName) == atts[i].first,
              "rebuilt XML keeps attribute names");
    FuzzCheck(read[i].Value == atts[i].second, "rebuilt XML keeps attribute values");
  }
  // Passed over, the rebuilt element ends where its text does: the scan meets the content's
  // bytes as it met them in the part, and its end tag repeats the name, which an ASCII name
  // keeps byte for byte.
  if (std::all_of(name.begin(), name.end(), [](char16_t c) { return c < 0x80; })) {
    TMemoryStream again(xml);
    TXmlReader s(again);
    FuzzCheck(s.Read(), "rebuilt XML starts with a tag");
    s.Skip();
    FuzzCheck(s.Eof(), "rebuilt XML is passed whole by a skip");
  }
}

// A Read that found no tag leaves the last one current, so after the operations that end
// with a Read of their own the walk goes on only while input is left.
void Walk(TXmlReader& r, uint8_t mode) {
  u16 text;
  TFutureStorageRecord outer;
  std::vector<TXmlAtt> atts;
  unsigned step = mode;
  std::string bytes;
  for (bool more = r.Read(); more;) {
    CheckGatheredBytes(r);
    r.GetAttributes(atts);
    FuzzCheck(static_cast<int>(atts.size()) == r.AttributeCount(), "attribute count");
    for (const TXmlAtt& a : atts) LookUp(r, a);
    try {
      (void)r.GetNamespace();
    } catch (const EVevoZedException& e) {
      FuzzCheck(std::string(e.what()) == "Namespace not found.", "only an unbound prefix fails GetNamespace");
    }
    (void)r.GetLocalNameChar();
    if (r.IsEndElement()) {
      more = r.Read();
      continue;
    }
    switch (step++ % 7) {
      case 0:
        r.Skip();
        more = !r.Eof();
        break;
      case 1: {
        const u16 name(r.Name());
        std::vector<std::pair<u16, u16>> kept;
        for (const TXmlAtt& a : atts)
          kept.emplace_back(a.Prefix.empty() ? u16(a.LocalName) : u16(a.Prefix) + u':' + u16(a.LocalName),
                            u16(a.Value));
        // Half the walks keep elements within a size that many pass.
        const size_t maxBytes = mode & 0x80 ? 200 : SIZE_MAX;
        if (r.ReadOuterXml(outer, maxBytes)) {
          FuzzCheck(outer.Size() <= maxBytes, "kept XML stays within its size");
          CheckRebuilt(name, kept, outer.Text());
        } else {
          FuzzCheck(outer.Empty(), "XML past its size is not kept");
        }
        more = !r.Eof();
        break;
      }
      case 2:
        if (!r.IsEmptyElement() && r.TryReadElementContentAsString(text)) {
          FuzzCheck(r.IsEndElement(), "text ends at an end tag");
        } else {
          more = r.Read();
        }
        break;
      case 3:
        r.ReadUntilCloseTag(text);
        more = r.Read();
        break;
      case 4:
        // Taken as bytes, the element is read through the tag after it, as a text read
        // ends; refused, nothing was consumed and the walk reads on.
        more = r.TryReadElementContentAsBytes(bytes) ? !r.Eof() : r.Read();
        break;
      case 5: {
        // Taken in one step, a leaf leaves the walk on its parent's end tag, as reading
        // through the children would; refused, nothing was consumed and the walk reads on.
        static constexpr std::string_view inlineText[] = {"is", "t"};
        const u16 name(r.Name());
        const bool taken = step % 3 == 0   ? r.TryReadPlainLeafToEnd("v", bytes)
                           : step % 3 == 1 ? r.TryReadPlainLeafToEnd("t", bytes)
                                           : r.TryReadPlainLeafToEnd(inlineText, bytes);
        FuzzCheck(!taken || (r.IsEndElement() && r.Name() == name), "a leaf taken in one step ends on its parent's end");
        more = r.Read();
        break;
      }
      default:
        more = r.Read();
    }
  }
}

}  // namespace

void XmlReaderFuzz(std::string_view bytes) {
  const uint8_t mode = bytes.empty() ? 0 : static_cast<uint8_t>(bytes.back());
  TMemoryStream input(bytes);
  try {
    TXmlReader r(input);
    Walk(r, mode);
  } catch (const EVevoZedException& e) {
    FuzzCheck(IsReaderMessage(e.what()), "only the reader's own messages");
  } catch (const EConvertError&) {
  }
}

}  // namespace moravex::fuzz

MORAVEX_FUZZ_TARGET(moravex::fuzz::XmlReaderFuzz)
