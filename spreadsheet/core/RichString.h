// A cell or shared-string text with its formatting runs, as a value.
//
// Positions are 0-based UTF-16 code-unit indexes. A run's font applies from its FirstChar
// to the character before the next run's, or to the end; characters before the first run
// use the cell format's font. Runs are expected in ascending FirstChar order below the
// length of the text; the operations keep that order when their inputs have it and never
// sort, except the BIFF8 encoding, which sorts its copy. No two values share a run array:
// CreateWithoutCopy takes the array over and GetRuns hands out a const reference.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/TextUtils.h"
#include "spreadsheet/core/VadFont.h"

namespace moravex {

class TExcelFileQueries;
struct TVadFormat;

struct TRTFRun {
  int32_t FirstChar = 0;
  TVadFont Font;

  static TRTFRun Create(int32_t firstChar, TVadFont font) { return {firstChar, std::move(font)}; }
  friend bool operator==(const TRTFRun&, const TRTFRun&) = default;

  // Runs from BIFF8 run bytes: 4 bytes a run (first character, font index; 16-bit
  // little-endian each), trailing bytes that make no whole run ignored, file order kept,
  // fonts looked up in the workbook (the null font without one).
  static std::vector<TRTFRun> ToRTFRunArray(const TExcelFileQueries* workbook,
                                            std::span<const uint8_t> bytes);
  // The BIFF8 run bytes of the runs: sorted by FirstChar, one run per first character,
  // font indexes from the workbook's AddFont (0 without a workbook).
  static std::vector<uint8_t> ToRawByteArray(TExcelFileQueries* workbook, std::span<const TRTFRun> runs);
};

// Orders runs by FirstChar only.
struct RTFFirstCharComparer {
  static int Compare(const TRTFRun& a, const TRTFRun& b) {
    return a.FirstChar < b.FirstChar ? -1 : (a.FirstChar > b.FirstChar ? 1 : 0);
  }
};

// Options of the HTML writer, passed on to the entity encoder and the font tag writer.
struct THtmlWriteOptions {
  // Characters outside ASCII written as numeric character references (else as they are).
  bool AsciiOnly = false;
  // Line feeds written as "<br>" (else kept as line feeds).
  bool LineBreaksAsBr = true;
  // 0: font changes as tags (b, i, u, s, sub, sup, font); 1: as span elements with CSS.
  int32_t StyleMode = 0;
  // Font sizes written scaled by this factor (points in CSS; HTML size classes in tags).
  double Zoom = 1.0;
};

class TRichString {
 public:
  TRichString() = default;
  // A plain text is a rich string without runs.
  TRichString(u16 text) : FText(std::move(text)) {}   // NOLINT: implicit on purpose
  TRichString(const char16_t* text) : FText(text) {}  // NOLINT: implicit on purpose
  TRichString(u16 text, std::span<const TRTFRun> runs)
      : FText(std::move(text)), FRuns(runs.begin(), runs.end()) {}
  static TRichString CreateWithoutCopy(u16 text, std::vector<TRTFRun>&& runs);
  // Runs decoded from BIFF8 run bytes, fonts looked up in the workbook.
  static TRichString CreateFromBiff8(u16 text, std::span<const uint8_t> runBytes,
                                     const TExcelFileQueries* workbook);
  // The rich string of subText, which the caller cut from source at position start: the
  // run in force at start carries over to position 0, and the runs inside are shifted.
  static TRichString CreateSubstring(u16 subText, const TRichString& source, int32_t start);
  // Create() followed by SetFromHtml.
  static TRichString FromHtml(u16v html, const TVadFormat& cellFormat, const TExcelFileQueries* workbook);

  const u16& ToString() const { return FText; }
  operator const u16&() const { return FText; }  // NOLINT: implicit on purpose
  const u16& Text() const { return FText; }
  int32_t Get_Length() const { return static_cast<int32_t>(FText.size()); }
  int32_t Get_RTFRunCount() const { return static_cast<int32_t>(FRuns.size()); }
  // A copy of the run at index; an index outside the runs raises "Index out of bounds".
  TRTFRun RTFRun(int32_t index) const;
  const std::vector<TRTFRun>& GetRuns() const { return FRuns; }
  bool IsEmpty() const { return FText.empty() && FRuns.empty(); }
  void Clear() {
    FText.clear();
    FRuns.clear();
  }
  TRichString Clone() const { return *this; }

  // Same text (exact) and the same runs in the same order.
  friend bool operator==(const TRichString&, const TRichString&) = default;
  // Concatenation; b's runs shifted behind a's text, no run added at the junction.
  friend TRichString operator+(const TRichString& a, const TRichString& b);

  // Every occurrence of oldText replaced by newText, runs kept in step. An empty oldText
  // matches nothing (the value comes back unchanged). ignoreCase uses the simple
  // (length-preserving) upper-case mapping, so positions stay those of the text.
  TRichString Replace(u16v oldText, u16v newText, bool ignoreCase = false) const;

  // Reads a small HTML subset: the text, and runs from the font tags, starting from the
  // cell format's font. sizeInTwentieths: a size attribute gives twentieths of a point
  // instead of an HTML size class. Never fails on malformed HTML.
  void SetFromHtml(u16v html, const TVadFormat& cellFormat, const TExcelFileQueries* workbook,
                   bool sizeInTwentieths = false);
  // The text as HTML: encoded, with the tags that change the cell font into each run's.
  u16 ToHtml(const TExcelFileQueries* workbook, const TVadFormat& cellFormat,
             const THtmlWriteOptions& options = {}) const;

 private:
  u16 FText;
  std::vector<TRTFRun> FRuns;
};

}  // namespace moravex
