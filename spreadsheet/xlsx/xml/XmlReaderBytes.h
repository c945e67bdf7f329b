// What the XML reader's scans know of single bytes, and the errors they raise; shared by
// the reader's files only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "spreadsheet/core/VevoZedException.h"

namespace moravex::xmlbytes {

[[noreturn]] inline void RaiseInvalidXml() { throw EVevoZedException("Invalid XML file."); }
[[noreturn]] inline void RaiseEndOfXml() { throw EVevoZedException("Reached the end of the xml file."); }
[[noreturn]] inline void RaiseNamespaceNotFound() { throw EVevoZedException("Namespace not found."); }

constexpr size_t npos = std::string_view::npos;

// What each byte is to the scans, so that a scan tests one bit of one table entry per byte.
// Every byte of a multi-byte sequence is past ASCII and has no class.
enum : uint8_t {
  Blank = 1,
  NameEnd = 2,         // ends a name; nothing else does and no character is refused
  StopInDouble = 4,    // ends a run of plain text in a value quoted with '"'
  StopInSingle = 8,    // the same with "'"
  ContentSpecial = 16, // ends a run of plain element content
  Colon = 32           // ends a prefix
};
constexpr std::array<uint8_t, 256> ByteClasses = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned char c : {' ', '\t', '\n', '\r'}) t[c] |= Blank | NameEnd;
  for (unsigned char c : {'/', '=', '>'}) t[c] |= NameEnd;
  for (unsigned char c : {'&', '_'}) t[c] |= StopInDouble | StopInSingle | ContentSpecial;
  t['"'] |= StopInDouble;
  t['\''] |= StopInSingle;
  t['<'] |= ContentSpecial;
  t['\r'] |= ContentSpecial;
  t[':'] |= Colon;
  return t;
}();
inline bool Is(char c, uint8_t classes) { return (ByteClasses[static_cast<unsigned char>(c)] & classes) != 0; }

inline bool IsBlank(char c) { return Is(c, Blank); }
inline bool EndsName(char c) { return Is(c, NameEnd); }
inline bool IsContentSpecial(char c) { return Is(c, ContentSpecial); }
// The bytes that end a run of plain text in a value quoted with quote: it, "&" and "_".
inline uint8_t ValueStops(char quote) { return quote == '"' ? StopInDouble : StopInSingle; }

inline bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Length of the longest proper prefix of terminator[0, matched) that is also its suffix,
// so a terminator such as "]]>" is still found after "]]]>".
inline size_t Fallback(std::string_view terminator, size_t matched) {
  for (size_t k = matched - 1; k > 0; --k)
    if (terminator.substr(0, k) == terminator.substr(matched - k, k)) return k;
  return 0;
}

// Looks for terminator (ASCII) in bytes, the first matched bytes of it having ended the
// bytes before: the length of bytes through the terminator's end, or npos with matched
// telling how much of it ends bytes. Each byte is looked at a bounded number of times, so
// a scan through a comment or CDATA section stays linear however it is cut into blocks.
inline size_t FindTerminator(std::string_view bytes, std::string_view terminator, size_t& matched) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    while (matched > 0 && bytes[i] != terminator[matched]) matched = Fallback(terminator, matched);
    if (bytes[i] == terminator[matched] && ++matched == terminator.size()) return i + 1;
  }
  return npos;
}

}  // namespace moravex::xmlbytes
