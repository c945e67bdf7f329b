#pragma once

// The value lines of the writer's records: "<TAG>value", the value trimmed, its markup
// dropped, its "&"s escaped and its control characters made blanks, written into a line sink
// in one pass; and the lines kept for the records that write the same value again. The line
// sink is the writer's TOFXLineSink, a parameter here: the writer includes this header, so
// this one cannot include the writer's.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/StringList.h"
#include "platform/TextUtils.h"
#include "statement/OFXAmount.h"
#include "statement/OFXRecordText.h"
#include "statement/OFXWriterSettings.h"

namespace moravex::ofx_text {

// The closing tag of a value line, when one is wanted.
inline void AppendClosing(u16& out, u16v OFXTag, bool CloseThisTag) {
  if (WriterSettings().CloseAllTags || CloseThisTag) {
    out += u"</";
    if (!OFXTag.empty()) out += OFXTag.substr(1);
  }
}

// Appends NormalizeASCII(s).
inline void AppendNormalizedASCII(u16& r, u16v s) {
  if (WriterSettings().Western)
    AppendFoldedASCII(r, s);
  else
    r += s;
}

// out := the text trimmed, cut to limit, reduced to ASCII for "Western" and cut again, since a
// folded character ("…", "Æ") can take more room than the original. s must not be out.
inline void LimitTextInto(u16v s, size_t limit, u16& out) {
  out.clear();
  AppendNormalizedASCII(out, LeftCutView(TrimView(s), limit));
  if (out.size() > limit) out.resize(LeftCutLength(out, limit));
}

// A line of the writer's own, which holds no control character.
template <class Sink>
void AddPlainLine(Sink& OFXLines, u16v Line) {
  std::copy(Line.begin(), Line.end(), OFXLines.BeginSizedLine(Line.size()));
  OFXLines.EndSizedLine();
}

// The part of a value that its line shows: trimming, dropping the angle brackets and trimming
// again leaves the units from the first to the last that are neither blank nor a bracket,
// less the brackets between.
template <class View>
View WrittenSpan(View Value) {
  size_t b = 0, e = Value.size();
  while (b < e && (IsBlankUnit(Value[b]) || IsAngle(Value[b]))) ++b;
  while (e > b && (IsBlankUnit(Value[e - 1]) || IsAngle(Value[e - 1]))) --e;
  return Value.substr(b, e - b);
}

// Out := the text a value line shows for Value, before its "&"s are escaped: its written span
// without its brackets, control characters as blanks. Two values that give the same text are
// the same value to a reader of the file.
inline void WrittenValueInto(u16v Value, u16& Out) {
  Out.clear();
  for (char16_t c : WrittenSpan(Value))
    if (!IsAngle(c)) Out += IsControlUnit(c) ? u' ' : c;
}

// TransactionItemToOFX for a value of UTF-16 units or of bytes standing for units below
// U+0100: the line is sized first and then written in one pass, its control characters made
// blanks as it is copied.
template <class Sink, class View>
void WriteItem(Sink& OFXLines, u16v OFXType, View OFXValue) {
  const View value = WrittenSpan(OFXValue);
  if (value.empty()) return;
  size_t amps = 0, angles = 0;
  for (const auto c : value) {
    amps += c == u'&';
    angles += IsAngle(c);
  }
  const bool close = WriterSettings().CloseAllTags;
  const u16v closeName = close && !OFXType.empty() ? OFXType.substr(1) : u16v();
  char16_t* p = OFXLines.BeginSizedLine(OFXType.size() + value.size() + 4 * amps - angles +
                                        (close ? 2 + closeName.size() : 0));
  p = PutBlanked(p, OFXType);
  if (amps == 0 && angles == 0) {
    p = PutBlanked(p, value);
  } else {
    for (const auto c : value) {
      if (c == u'&') {
        for (char16_t a : u16v(u"&amp;")) *p++ = a;
      } else if (!IsAngle(c)) {
        *p++ = IsControlUnit(c) ? u' ' : static_cast<char16_t>(c);
      }
    }
  }
  if (close) {
    *p++ = u'<';
    *p++ = u'/';
    PutBlanked(p, closeName);
  }
  OFXLines.EndSizedLine();
}

// A value line kept for the records that write the same one: the lines of a statement come
// in runs of one date, and a record's type is one of three.
struct TKeptLine {
  u16 Value;
  bool Close = false;
  bool Made = false;
  TStringList Line;  // the line WriteItem gave, or none
};

// A value the writer makes of ASCII that a value line writes as it is (see AsciiItem): its bytes,
// and its text made only when the record is made as text. A value not so made is in Text alone.
struct TAsciiValue {
  static constexpr size_t kRoom = 32;
  char Bytes[kRoom];
  size_t Size = 0;  // 0: the value is Text
  bool TextMade = false;
  u16 Text;

  static_assert(kOFXAmountChars <= kRoom);

  // The value is the first Count of Bytes.
  void Made(size_t Count) {
    Size = Count;
    TextMade = false;
  }
  // The value is the text returned, which the caller sets.
  u16& OwnText() {
    Size = 0;
    return Text;
  }
  size_t Length() const { return Size != 0 ? Size : Text.size(); }
  const u16& TextOf() {
    if (Size != 0 && !TextMade) {
      Text.assign(Bytes, Bytes + Size);
      TextMade = true;
    }
    return Text;
  }
};

// WriteItem(OFXLines, OFXType, OFXValue) through Kept, which holds the line of the last value
// written with this tag.
template <class Sink>
void WriteKeptItem(Sink& OFXLines, u16v OFXType, u16v OFXValue, TKeptLine& Kept) {
  const bool close = WriterSettings().CloseAllTags;
  if (!Kept.Made || Kept.Close != close || Kept.Value != OFXValue) {
    Kept.Line.Clear();
    Sink lines(Kept.Line);
    WriteItem(lines, OFXType, OFXValue);
    Kept.Value = OFXValue;
    Kept.Close = close;
    Kept.Made = true;
  }
  // The line's control characters are blanks already.
  if (Kept.Line.Count() > 0) AddPlainLine(OFXLines, Kept.Line[0]);
}

}  // namespace moravex::ofx_text
