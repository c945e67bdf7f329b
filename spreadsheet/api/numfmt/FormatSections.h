// A number-format string split into its sections ("positive;negative;zero;text") with the
// conditions they carry ("[>100]", "[<=-5]"), and the choice of the section that shows a
// number.
#pragma once

#include <array>
#include <cstdint>

#include "platform/TextUtils.h"

namespace moravex {

struct TFormatSection {
  u16 SectionText;           // the section without its ";"
  int32_t ConditionPos = 0;  // index in the format after the "[" of its last condition; 0: none
};

// What GetSection found for a number.
struct TChosenSection {
  bool Found = false;       // false: no section applies (the cell shows 19 "#")
  bool UseGeneral = false;  // the section is missing: the number shows as General
  bool OmitMinus = false;   // the second section: it stands for the sign itself
  u16v Text;                // valid while the sections live
  int32_t Index = -1;       // the index of Text in Sections; -1 without a text
};

class TFormatSections {
 public:
  // Splits format; everything after a fourth ";" is ignored. Never raises.
  explicit TFormatSections(u16v format);

  // The section that shows v, by the conditions first, then by sign.
  TChosenSection GetSection(double v) const;
  // Whether a text with formatting runs must be rendered as plain text: the format has a
  // text section that is not exactly "@", or one section that holds "@" with other text.
  bool ConvertRichToString() const;

  // When the bracket whose content starts at position p of format holds a condition
  // (an operator and a number up to the next "]"), sets isTrue to its value for v and
  // returns true. The number reads with the invariant settings ("." decimal point; a "%"
  // at either end divides by 100).
  static bool EvalCondition(u16v format, int32_t p, double v, bool& isTrue);

  u16 Format;
  std::array<TFormatSection, 4> Sections;  // 0 positive, 1 negative, 2 zero, 3 text
  int32_t SectionCount = 0;                // 0..4
  std::array<bool, 4> SectionPresent{};    // a real section of the format stands there

 private:
  void ParseSections();
  void MakeAtSectionLast();
  bool HasCondition(int32_t index) const { return Sections[static_cast<size_t>(index)].ConditionPos != 0; }
  bool ConditionHolds(int32_t index, double v) const;
};

}  // namespace moravex
