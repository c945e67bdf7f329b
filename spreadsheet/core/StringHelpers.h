// The text routines of the spreadsheet code: search, comparison under a comparison mode,
// split, case conversion, padding, the switch key of short names, composite formatting of
// messages ("{0}" placeholders) and resource texts.
//
// Positions are 0-based UTF-16 code-unit indexes; "not found" is -1. A search whose start
// lies outside 0..length gives -1 (a start equal to the length is valid for the forward
// searches); String_Remove / String_Insert outside the text raise "Index out of bounds".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/TextUtils.h"

namespace moravex {

class TVevoZedFormatSettings;

// Comparison modes (an integer; a mode above 5 makes equality false and comparison 0).
// 0/4: ordinal. 1/5: ASCII letters fold. 2: ICU collation of the current settings' locale.
// 3: the same, ignoring case (searches upper-case both texts with the locale's rules).
namespace StringComparison {
constexpr int CurrentCulture = 0;
constexpr int CurrentCultureIgnoreCase = 1;
constexpr int InvariantCulture = 2;
constexpr int InvariantCultureIgnoreCase = 3;
constexpr int Ordinal = 4;
constexpr int OrdinalIgnoreCase = 5;
}  // namespace StringComparison

// ---- search ----
int IndexOf0(u16v s, u16v value, int mode);                             // 0 for an empty value
int IndexOf0(u16v s, u16v value, int start, int mode);                  // start for an empty value
int IndexOf0(u16v s, u16v value, int start, int count, int mode);       // match must begin before start + count
int IndexOf0Invariant(u16v s, u16v value);                              // ordinal
int LastIndexOf0(u16v s, u16v value, int mode);                         // length - 1 for an empty value
int LastIndexOf0(u16v s, u16v value, int start, int mode);              // backwards from start
int IndexOfAny0(u16v s, u16v chars);
int IndexOfAny0(u16v s, u16v chars, int start);
int LastIndexOfAny0(u16v s, u16v chars, int start);                     // start -1: the whole text
// StartsWith(s, prefix) / EndsWith(s, suffix) (case-sensitive) are the platform's.
bool StartsWith(u16v s, u16v prefix, int mode);
bool EndsWith(u16v s, u16v suffix, int mode);

// ---- comparison ----
bool String_Equals(u16v a, u16v b, int mode);
int String_Compare(u16v a, u16v b, int mode);
// Compares the substrings of `length` units at indexA / indexB, each clipped to its text.
int String_Compare(u16v a, int indexA, u16v b, int indexB, int length, int mode);
inline bool String_IsNullOrEmpty(u16v s) { return s.empty(); }

// ---- building and changing text ----
u16 Substring0(u16v s, int start, int length);  // clipped to the text
u16 Substring0(u16v s, int start);
u16 String_Remove(u16v s, int start, int count);
u16 String_Insert(u16v s, int start, u16v value);
// Every occurrence of oldText replaced, case-sensitive, left to right; an empty oldText
// leaves s unchanged.
u16 String_Replace(u16v s, u16v oldText, u16v newText);
u16 PadLeft(u16v s, int totalWidth, char16_t c);
u16 IntToString(int32_t v);
u16 String_ToLower(u16v s, bool useLocale);  // useLocale: the user locale's rules, else ASCII only
u16 String_ToUpper(u16v s, bool useLocale);
u16 String_ToLowerInvariant(u16v s);         // ASCII only
u16 String_ToUpperInvariant(u16v s);         // ASCII only
u16 ToUpper(u16v s, int mode);               // 0: ASCII only, 1: the user locale's rules

// Two-argument form: "" gives one empty part; every delimiter ends a part.
std::vector<u16> StrSplit(u16v s, u16v delimiters);
// mergeDelimiters false: as above but "" gives no part. True: runs of delimiters (white
// space when delimiters is empty) separate parts, leading ones are dropped, trailing ones
// leave one empty last part.
std::vector<u16> StrSplit(u16v s, u16v delimiters, bool mergeDelimiters);

// A 32-bit key of the first 8 characters' low bytes, for dispatch on fixed names.
constexpr uint32_t SwitchString(u16v s) {
  const size_t n = s.size() < 8 ? s.size() : 8;
  uint32_t key = 0;
  for (size_t i = 0; i < n; ++i)
    key += static_cast<uint32_t>(s[i] & 0xFF) << (((n - 1 - i) * 8) % 32);
  return key;
}

// "TRUE" / "FALSE".
u16 VadBoolToStr(bool b);

// ---- composite formatting ----

// One argument of StringFormat: its kind decides the conversion (integer -> decimal or
// "X"/"x" hexadecimal; a "0"-picture pads integers and rounds floats to whole numbers;
// float -> general format or numeric picture; Boolean -> "TRUE"/"FALSE"; text as is).
class TFormatArg {
 public:
  enum class TKind { Int32, Int64, Double, Bool, Text };

  TFormatArg(bool v) : FKind(TKind::Bool), FInt(v ? 1 : 0) {}
  TFormatArg(double v) : FKind(TKind::Double), FDouble(v) {}
  TFormatArg(float v) : FKind(TKind::Double), FDouble(v) {}
  TFormatArg(char16_t c) : FKind(TKind::Text), FText(1, c) {}
  TFormatArg(u16v v) : FKind(TKind::Text), FText(v) {}
  TFormatArg(const u16& v) : FKind(TKind::Text), FText(v) {}
  TFormatArg(const char16_t* v) : FKind(TKind::Text), FText(v) {}
  // Integers of up to 32 bits whose value fits a signed 32-bit integer are 32-bit
  // arguments; every other integer is a 64-bit one.
  template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char16_t>)
  TFormatArg(T v) : FInt(static_cast<int64_t>(v)) {
    FKind = sizeof(T) <= 4 && FInt >= INT32_MIN && FInt <= INT32_MAX ? TKind::Int32 : TKind::Int64;
  }

  TKind Kind() const { return FKind; }
  int64_t AsInt() const { return FInt; }
  double AsDouble() const { return FDouble; }
  const u16& AsText() const { return FText; }

 private:
  TKind FKind;
  int64_t FInt = 0;
  double FDouble = 0;
  u16 FText;
};

// Fills "{n}" / "{n:format}" placeholders from args with the current settings. A
// placeholder that is malformed or names a missing argument loses its "{" and the rest is
// copied ("{2}" with one argument gives "2}"). A float picture longer than 224 characters
// raises EConvertError.
u16 StringFormat(u16v pattern, std::span<const TFormatArg> args);
inline u16 StringFormat(u16v pattern, std::initializer_list<TFormatArg> args) {
  return StringFormat(pattern, std::span<const TFormatArg>(args.begin(), args.size()));
}
// The same with the invariant settings.
u16 StringFormatInvariant(u16v pattern, std::span<const TFormatArg> args);
inline u16 StringFormatInvariant(u16v pattern, std::initializer_list<TFormatArg> args) {
  return StringFormatInvariant(pattern, std::span<const TFormatArg>(args.begin(), args.size()));
}

// ---- resource texts ----

// A text compiled into the program (a message of a message table).
struct TResStringRec {
  u16v Text;
};
// The text of res ("" for nullptr), read under the unit's lock so that two threads never
// load resource texts at the same time.
u16 LoadResStringTS(const TResStringRec* res);

// ---- characters (ICU's character database; simple case mapping) ----
bool Char_IsLetterOrDigit(char16_t c);
bool Char_IsLetterOrDigit(u16v s, int index);
bool Char_IsDigit(char16_t c);
bool Char_IsDigit(u16v s, int index);
bool Char_IsLetter(char16_t c);
bool Char_IsLetter(u16v s, int index);
bool Char_IsWhitespace(char16_t c);
bool Char_IsWhitespace(u16v s, int index);
// A high surrogate at index followed by a low surrogate.
bool Char_IsSurrogatePair0(u16v s, int index);
// The code point of the character or surrogate pair at index.
char32_t Char_ConvertToUtf32(u16v s, int index);
u16 Char_ConvertFromUtf32(char32_t codePoint);
char16_t Char_ToLower(char16_t c);
char16_t Char_ToUpper(char16_t c);
inline char16_t Char_ToLowerInvariant(char16_t c) { return Char_ToLower(c); }
inline char16_t Char_ToUpperInvariant(char16_t c) { return Char_ToUpper(c); }

}  // namespace moravex
