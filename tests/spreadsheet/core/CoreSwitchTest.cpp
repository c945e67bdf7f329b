/*
 * Checks the CoreSwitch name-to-label functions against a table of every accepted name, then
 * checks that near misses, names meant for another switch and texts that only share a name's hash
 * all give 0. The compile-time hash used to build the switches is compared with the run-time
 * SwitchHash on random texts. CollidingText inverts that hash to build a different four-unit text
 * with the same value as "true". Each test stands alone and needs no setup.
 */
#include "spreadsheet/core/CoreSwitch.h"

#include <gtest/gtest.h>

#include <random>

namespace moravex {
namespace {

using Switch = int32_t (*)(u16v);

// One table row: the switch to call, the text to pass it and the label it must return, with 0 kept
// for no match.
struct SwitchCase {
  Switch Fn;
  const char16_t* Name;
  int32_t Label;
};

// Every name of every switch with its label, as the callers rely on them.
const SwitchCase kNames[] = {
    {CoreSwitch::HashGetFontIndex, u"/b", 4},
    {CoreSwitch::HashGetFontIndex, u"/big", 5},
    {CoreSwitch::HashGetFontIndex, u"/em", 7},
    {CoreSwitch::HashGetFontIndex, u"/font", 8},
    {CoreSwitch::HashGetFontIndex, u"/h1", 9},
    {CoreSwitch::HashGetFontIndex, u"/h2", 10},
    {CoreSwitch::HashGetFontIndex, u"/h3", 11},
    {CoreSwitch::HashGetFontIndex, u"/h4", 12},
    {CoreSwitch::HashGetFontIndex, u"/h5", 13},
    {CoreSwitch::HashGetFontIndex, u"/h6", 14},
    {CoreSwitch::HashGetFontIndex, u"/i", 16},
    {CoreSwitch::HashGetFontIndex, u"/s", 18},
    {CoreSwitch::HashGetFontIndex, u"/small", 19},
    {CoreSwitch::HashGetFontIndex, u"/strike", 20},
    {CoreSwitch::HashGetFontIndex, u"/strong", 21},
    {CoreSwitch::HashGetFontIndex, u"/sub", 22},
    {CoreSwitch::HashGetFontIndex, u"/sup", 23},
    {CoreSwitch::HashGetFontIndex, u"/tt", 26},
    {CoreSwitch::HashGetFontIndex, u"/u", 28},
    {CoreSwitch::HashGetFontIndex, u"b", 45},
    {CoreSwitch::HashGetFontIndex, u"big", 46},
    {CoreSwitch::HashGetFontIndex, u"em", 52},
    {CoreSwitch::HashGetFontIndex, u"font", 55},
    {CoreSwitch::HashGetFontIndex, u"h1", 59},
    {CoreSwitch::HashGetFontIndex, u"h2", 60},
    {CoreSwitch::HashGetFontIndex, u"h3", 61},
    {CoreSwitch::HashGetFontIndex, u"h4", 62},
    {CoreSwitch::HashGetFontIndex, u"h5", 63},
    {CoreSwitch::HashGetFontIndex, u"h6", 64},
    {CoreSwitch::HashGetFontIndex, u"i", 65},
    {CoreSwitch::HashGetFontIndex, u"s", 77},
    {CoreSwitch::HashGetFontIndex, u"small", 80},
    {CoreSwitch::HashGetFontIndex, u"strike", 81},
    {CoreSwitch::HashGetFontIndex, u"strong", 82},
    {CoreSwitch::HashGetFontIndex, u"sub", 83},
    {CoreSwitch::HashGetFontIndex, u"sup", 84},
    {CoreSwitch::HashGetFontIndex, u"tt", 87},
    {CoreSwitch::HashGetFontIndex, u"u", 88},
    {CoreSwitch::HashDoFont, u"color", 50},
    {CoreSwitch::HashDoFont, u"face", 53},
    {CoreSwitch::HashDoFont, u"point-size", 71},
    {CoreSwitch::HashDoFont, u"size", 79},
    {CoreSwitch::HashGetColor, u"aqua", 44},
    {CoreSwitch::HashGetColor, u"black", 47},
    {CoreSwitch::HashGetColor, u"blue", 48},
    {CoreSwitch::HashGetColor, u"fuchsia", 56},
    {CoreSwitch::HashGetColor, u"gray", 57},
    {CoreSwitch::HashGetColor, u"green", 58},
    {CoreSwitch::HashGetColor, u"lime", 66},
    {CoreSwitch::HashGetColor, u"maroon", 67},
    {CoreSwitch::HashGetColor, u"navy", 68},
    {CoreSwitch::HashGetColor, u"olive", 70},
    {CoreSwitch::HashGetColor, u"purple", 74},
    {CoreSwitch::HashGetColor, u"red", 75},
    {CoreSwitch::HashGetColor, u"silver", 78},
    {CoreSwitch::HashGetColor, u"teal", 85},
    {CoreSwitch::HashGetColor, u"white", 89},
    {CoreSwitch::HashGetColor, u"yellow", 91},
    {CoreSwitch::HashAnalyzeRef, u"#all", 3},
    {CoreSwitch::HashAnalyzeRef, u"#data", 6},
    {CoreSwitch::HashAnalyzeRef, u"#headers", 15},
    {CoreSwitch::HashAnalyzeRef, u"#this row", 24},
    {CoreSwitch::HashAnalyzeRef, u"#totals", 25},
    {CoreSwitch::HashEvaluate, u"type", 27},
    {CoreSwitch::HashEvaluate, u"address", 43},
    {CoreSwitch::HashEvaluate, u"col", 49},
    {CoreSwitch::HashEvaluate, u"contents", 51},
    {CoreSwitch::HashEvaluate, u"prefix", 72},
    {CoreSwitch::HashEvaluate, u"protect", 73},
    {CoreSwitch::HashEvaluate, u"row", 76},
    {CoreSwitch::HashEvaluate, u"width", 90},
    {CoreSwitch::HashGetInternal, u"_xlnm._FilterDatabase", 29},
    {CoreSwitch::HashGetInternal, u"_xlnm.Auto_Activate", 30},
    {CoreSwitch::HashGetInternal, u"_xlnm.Auto_Close", 31},
    {CoreSwitch::HashGetInternal, u"_xlnm.Auto_Deactivate", 32},
    {CoreSwitch::HashGetInternal, u"_xlnm.Auto_Open", 33},
    {CoreSwitch::HashGetInternal, u"_xlnm.Consolidate_Area", 34},
    {CoreSwitch::HashGetInternal, u"_xlnm.Criteria", 35},
    {CoreSwitch::HashGetInternal, u"_xlnm.Data_Form", 36},
    {CoreSwitch::HashGetInternal, u"_xlnm.Database", 37},
    {CoreSwitch::HashGetInternal, u"_xlnm.Extract", 38},
    {CoreSwitch::HashGetInternal, u"_xlnm.Print_Area", 39},
    {CoreSwitch::HashGetInternal, u"_xlnm.Print_Titles", 40},
    {CoreSwitch::HashGetInternal, u"_xlnm.Recorder", 41},
    {CoreSwitch::HashGetInternal, u"_xlnm.Sheet_Title", 42},
    {CoreSwitch::HashToXlsxBoolean, u"0", 1},
    {CoreSwitch::HashToXlsxBoolean, u"1", 2},
    {CoreSwitch::HashToXlsxBoolean, u"on", 17},
    {CoreSwitch::HashToXlsxBoolean, u"false", 54},
    {CoreSwitch::HashToXlsxBoolean, u"off", 69},
    {CoreSwitch::HashToXlsxBoolean, u"true", 86},
};

// Labels in the table run from 1 to 91 with none repeated across switches, so a name answered with
// another switch's label shows up here; the name is printed in UTF-8 on failure.
TEST(CoreSwitchTest, EveryNameGivesItsLabel) {
  for (const SwitchCase& c : kNames) EXPECT_EQ(c.Fn(c.Name), c.Label) << Utf16ToUtf8(c.Name);
}

// Each miss expects 0, a label that no name in the table uses.
TEST(CoreSwitchTest, MatchingIsExactCase) {
  const SwitchCase misses[] = {
      {CoreSwitch::HashGetFontIndex, u"B", 0},   // callers lower-case first
      {CoreSwitch::HashGetFontIndex, u"b ", 0},  // callers cut the name at white space
      {CoreSwitch::HashGetFontIndex, u"", 0},
      {CoreSwitch::HashToXlsxBoolean, u"TRUE", 0},
      {CoreSwitch::HashToXlsxBoolean, u"True", 0},
      {CoreSwitch::HashGetInternal, u"_xlnm.print_area", 0},
      {CoreSwitch::HashAnalyzeRef, u"#This Row", 0},
      {CoreSwitch::HashGetColor, u"Red", 0},
      // A name of one switch is no name of another.
      {CoreSwitch::HashDoFont, u"b", 0},
      {CoreSwitch::HashEvaluate, u"true", 0},
  };
  for (const SwitchCase& c : misses) EXPECT_EQ(c.Fn(c.Name), 0) << Utf16ToUtf8(c.Name);
}

// The compile-time hash is the run-time string hash, for every length remainder and for
// code units above the ASCII range.
TEST(CoreSwitchTest, CompileTimeHashMatchesSwitchHash) {
  // Being a static_assert, this also proves ConstSwitchHash can run at compile time.
  static_assert(switch_detail::ConstSwitchHash(u"") != switch_detail::ConstSwitchHash(u"a"));
  // A fixed seed keeps the random texts the same on every run.
  std::mt19937 rng(7);
  for (int n = 0; n < 200; ++n) {
    // Lengths cycle from 0 to 12 units, so odd and even unit counts and the empty text are all
    // hashed; two units fill one 32-bit block, as the packing in CollidingText shows.
    u16 s(n % 13, u'\0');
    // Each unit takes the low 16 bits of the generator output, so zero, ASCII, surrogate and other
    // high units all occur.
    for (char16_t& c : s) c = static_cast<char16_t>(rng());
    EXPECT_EQ(switch_detail::ConstSwitchHash(s), SwitchHash(s));
  }
}

// Modular inverse of an odd number modulo 2^32 (Newton's iteration).
uint32_t Inverse(uint32_t a) {
  // Starting from a itself is already right in the low three bits for any odd a, and each step
  // doubles the correct bits (3, 6, 12, 24, 48), so four steps would reach 32 bits. Example:
  // Inverse(3) is 0xAAAAAAAB, since 3 * 0xAAAAAAAB = 0x200000001, which is 1 modulo 2^32. The
  // input must be odd.
  uint32_t x = a;
  for (int i = 0; i < 5; ++i) x *= 2 - a * x;
  return x;
}
// r must lie from 1 to 31; the callers pass 13 and 15.
uint32_t Rotr(uint32_t x, int r) { return (x >> r) | (x << (32 - r)); }

// A 4-unit text "ab??" whose hash equals the hash of target (4 units long too): MurmurHash3
// of a fixed first block is invertible in the second block.
u16 CollidingText(u16v target) {
  // The steps below undo the hash from its end backwards; each multiply by an odd constant is
  // undone by multiplying with that constant's inverse.
  uint32_t h = static_cast<uint32_t>(SwitchHash(target));
  h ^= h >> 16;  // undo the final mix
  h *= Inverse(0xC2B2AE35u);
  // Undoes an xor with the value shifted right by 13; the extra shift by 26 restores the bits that
  // the first correction still leaves mixed.
  h ^= (h >> 13) ^ (h >> 26);
  h *= Inverse(0x85EBCA6Bu);
  // A shift by 16 or more is its own inverse, so the same line undoes it, here and in the first
  // step above.
  h ^= h >> 16;
  // The byte length is 8, four UTF-16 units, which is why target and result must both be four
  // units long.
  h ^= 8;  // the byte length
  // The running state after the first block "ab", packed with the first unit in the low half; the
  // result keeps these two units, so this state stays fixed.
  const uint32_t first =
      switch_detail::Rotl(switch_detail::MixBlock(uint32_t(u'a') | uint32_t(u'b') << 16), 13) * 5 +
      0xE6546B64u;
  // Undoes the add, the multiply by 5 and the left rotation by 13 that the line above also
  // applies, then xors away the first block's state, leaving the mixed second block.
  const uint32_t m = Rotr((h - 0xE6546B64u) * Inverse(5), 13) ^ first;
  // Undoes MixBlock in reverse order, multiply, rotate right, multiply, to get the raw 32-bit
  // second block.
  const uint32_t k = Rotr(m * Inverse(0x1B873593u), 15) * Inverse(0xCC9E2D51u);
  // The block is split low half first, the same order used for "ab", so hashing the result replays
  // exactly the steps inverted above.
  return u16{u'a', u'b', static_cast<char16_t>(k & 0xFFFF), static_cast<char16_t>(k >> 16)};
}

// A text that merely shares the hash of a name is no match: "true" must not be read
// from a different word.
TEST(CoreSwitchTest, HashCollisionIsNoMatch) {
  // The fake starts with "ab" and so can never equal "true"; the two ASSERTs confirm the
  // construction before the switch is tried.
  const u16 fake = CollidingText(u"true");
  ASSERT_NE(fake, u"true");
  ASSERT_EQ(SwitchHash(fake), SwitchHash(u"true"));
  // HashToXlsxBoolean must compare the text itself after a hash hit, so the fake gives 0 while the
  // real word still gives 86.
  EXPECT_EQ(CoreSwitch::HashToXlsxBoolean(fake), 0);
  EXPECT_EQ(CoreSwitch::HashToXlsxBoolean(u"true"), 86);
}

}  // namespace
}  // namespace moravex
