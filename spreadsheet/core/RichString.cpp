/*
 * Gives rich strings their BIFF8 run encoding and builds new values from old ones by substring,
 * concatenation and replacement. Each builder makes a fresh run vector, with positions moved into
 * the new text, and hands it to CreateWithoutCopy. Replace walks the matches in order and lets
 * CopyRTFRunsUpToPos move the runs before each match, carrying the growing length difference as an
 * offset.
 */
#include "spreadsheet/core/RichString.h"

#include <algorithm>
#include <climits>

#include "platform/Errors.h"
#include "spreadsheet/core/ExcelFileQueries.h"
#include "spreadsheet/core/StringHelpers.h"

namespace moravex {

// ---- BIFF8 run bytes ----

std::vector<TRTFRun> TRTFRun::ToRTFRunArray(const TExcelFileQueries* workbook,
                                            std::span<const uint8_t> bytes) {
  std::vector<TRTFRun> runs;
  runs.reserve(bytes.size() / 4);
  for (size_t p = 0; p + 4 <= bytes.size(); p += 4) {
    const int32_t firstChar = bytes[p] | bytes[p + 1] << 8;
    const int32_t fontIndex = bytes[p + 2] | bytes[p + 3] << 8;
    runs.push_back({firstChar, workbook != nullptr ? workbook->GetFont(fontIndex) : TVadFont::Null()});
  }
  return runs;
}

std::vector<uint8_t> TRTFRun::ToRawByteArray(TExcelFileQueries* workbook, std::span<const TRTFRun> runs) {
  std::vector<TRTFRun> sorted(runs.begin(), runs.end());
  // A stable sort, so of several runs at one character the last one given survives.
  std::stable_sort(sorted.begin(), sorted.end(), [](const TRTFRun& a, const TRTFRun& b) {
    return RTFFirstCharComparer::Compare(a, b) < 0;
  });
  std::vector<uint8_t> bytes;
  bytes.reserve(4 * sorted.size());
  for (size_t i = 0; i < sorted.size(); ++i) {
    // After the stable sort, equal FirstChars sit together in input order, so a run is skipped
    // while the next one shares its position: runs (3, A), (3, B) write only (3, B).
    if (i + 1 < sorted.size() && sorted[i + 1].FirstChar == sorted[i].FirstChar) continue;
    const int32_t font = workbook != nullptr ? workbook->AddFont(sorted[i].Font) : 0;
    for (int32_t v : {sorted[i].FirstChar, font}) {
      bytes.push_back(static_cast<uint8_t>(v & 0xFF));
      bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
  }
  return bytes;
}

// ---- constructors ----

TRichString TRichString::CreateWithoutCopy(u16 text, std::vector<TRTFRun>&& runs) {
  TRichString r;
  r.FText = std::move(text);
  r.FRuns = std::move(runs);
  return r;
}

TRichString TRichString::CreateFromBiff8(u16 text, std::span<const uint8_t> runBytes,
                                         const TExcelFileQueries* workbook) {
  return CreateWithoutCopy(std::move(text), TRTFRun::ToRTFRunArray(workbook, runBytes));
}

TRichString TRichString::CreateSubstring(u16 subText, const TRichString& source, int32_t start) {
  const int64_t end = int64_t(start) + int64_t(subText.size());
  const TRTFRun* carried = nullptr;
  for (const TRTFRun& run : source.FRuns)
    if (run.FirstChar <= start && (carried == nullptr || run.FirstChar > carried->FirstChar)) carried = &run;
  std::vector<TRTFRun> runs;
  // A run exactly at start is taken by the loop below. Example: runs at 0, 5, 9, start 7, four
  // characters: the run at 5 becomes 0 and the one at 9 becomes 2.
  if (carried != nullptr && carried->FirstChar < start) runs.push_back({0, carried->Font});
  for (const TRTFRun& run : source.FRuns)
    if (run.FirstChar >= start && run.FirstChar < end) runs.push_back({run.FirstChar - start, run.Font});
  return CreateWithoutCopy(std::move(subText), std::move(runs));
}

TRTFRun TRichString::RTFRun(int32_t index) const {
  if (index < 0 || index >= Get_RTFRunCount()) throw EArgumentOutOfRangeException();
  return FRuns[index];
}

// ---- concatenation ----

TRichString operator+(const TRichString& a, const TRichString& b) {
  // An empty side gives back the other value as is, so runs on an empty text are dropped.
  if (a.FText.empty()) return b;
  if (b.FText.empty()) return a;
  TRichString r;
  r.FText = a.FText + b.FText;
  r.FRuns.reserve(a.FRuns.size() + b.FRuns.size());
  r.FRuns = a.FRuns;
  const int32_t shift = a.Get_Length();
  // b's positions move by a's length: with a of 4 characters, a run of b at 2 lands at 6.
  for (const TRTFRun& run : b.FRuns) r.FRuns.push_back({run.FirstChar + shift, run.Font});
  return r;
}

// ---- replace ----

namespace {

// Copies the runs that start within [from, to] into the output, shifted by offset; runs
// that began before `from` (inside a replaced occurrence) are dropped, and a run landing
// on the output's last position replaces it. `next` is the first run not yet visited.
void CopyRTFRunsUpToPos(const std::vector<TRTFRun>& source, size_t& next, int64_t from, int64_t to,
                        int64_t offset, std::vector<TRTFRun>& out) {
  while (next < source.size() && source[next].FirstChar <= to) {
    const TRTFRun& run = source[next++];
    if (run.FirstChar < from) continue;
    const int64_t shifted = run.FirstChar + offset;
    // A run shifted onto the output's last position overrides it; one landing below it is dropped,
    // so the runs stay ascending.
    if (!out.empty() && out.back().FirstChar == shifted)
      out.back() = {static_cast<int32_t>(shifted), run.Font};
    else if (out.empty() || out.back().FirstChar < shifted)
      out.push_back({static_cast<int32_t>(shifted), run.Font});
  }
}

}  // namespace

TRichString TRichString::Replace(u16v oldText, u16v newText, bool ignoreCase) const {
  if (FText.empty()) return {};
  if (oldText.empty()) return *this;  // nothing to find: an empty search would never advance
  const u16 search = ignoreCase ? ToUpper(FText, 1) : FText;
  const u16 what = ignoreCase ? ToUpper(oldText, 1) : u16(oldText);
  u16 text;
  std::vector<TRTFRun> runs;
  size_t nextRun = 0;
  int64_t offset = 0;
  int32_t pos = 0;
  for (;;) {
    // Matches are sought in the upper-cased copy, but text is taken from FText, which has the same
    // positions.
    const int32_t i = IndexOf0(search, what, pos, StringComparison::Ordinal);
    if (i < 0) break;
    text.append(FText, pos, i - pos).append(newText);
    // A run starting exactly at the match (to is i) is kept, so its font covers the inserted text.
    CopyRTFRunsUpToPos(FRuns, nextRun, pos, i, offset, runs);
    // Replacing "ab" with "xyz": each match adds one to the shift of every run after it.
    offset += int64_t(newText.size()) - int64_t(oldText.size());
    // Runs that start inside the match lie below the next call's from and are dropped there.
    pos = i + static_cast<int32_t>(oldText.size());
  }
  text.append(FText, pos);
  // The last stretch takes every remaining run, as the source had them.
  CopyRTFRunsUpToPos(FRuns, nextRun, pos, INT32_MAX, offset, runs);
  return CreateWithoutCopy(std::move(text), std::move(runs));
}

}  // namespace moravex
