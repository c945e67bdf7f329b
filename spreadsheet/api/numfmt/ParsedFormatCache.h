// Formats as the renderer reads them: split into sections, each with its upper-cased text.
// A sheet uses a handful of formats for a great many cells, so the last few formats seen
// on the calling thread are kept parsed rather than split and upper-cased for every cell.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "platform/TextUtils.h"
#include "spreadsheet/api/numfmt/FormatSections.h"
#include "spreadsheet/api/numfmt/PlainDateSection.h"
#include "spreadsheet/api/numfmt/PlainNumberSection.h"

namespace moravex::TVadNumberFormat {

struct TParsedFormat {
  explicit TParsedFormat(u16v format);
  TFormatSections Sections;
  std::array<u16, 4> UpperSections;  // UpperSection of each of Sections.Sections
  // The plain number sections among them, rendered without the section walk.
  std::array<std::optional<TPlainNumberSection>, 4> PlainSections;
  // The plain date sections among them, likewise.
  std::array<std::optional<TPlainDateSection>, 4> PlainDates;
  // The sections that are "General" and nothing else (as a writer gives a custom format
  // for plain numbers), which show a number's general text.
  std::array<bool, 4> GeneralSections{};
  // The format is one section of "General" alone, with no condition: every number shows
  // as its general text, its minus sign first.
  bool GeneralOnly = false;
};

// The parsed form of format. Both the splitting and the upper-casing read nothing but the
// format text (conditions read with the invariant settings), so a parsed format holds for
// as long as its text is the same. The cache is per thread and holds at most
// kParsedFormatSlots formats of at most kMaxCachedFormatLength units; a longer format is
// parsed afresh on every call. The result stays valid however many calls follow.
std::shared_ptr<const TParsedFormat> ParsedFormat(u16v format);

inline constexpr size_t kParsedFormatSlots = 16;
inline constexpr size_t kMaxCachedFormatLength = 1024;

}  // namespace moravex::TVadNumberFormat
