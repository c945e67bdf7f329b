#include "statement/CSVConfig.h"

#include <algorithm>
#include <climits>
#include <bit>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/FormatSettings.h"
#include "platform/Pulse.h"
#include "statement/DateHelper.h"
#include "statement/LineRoom.h"

namespace moravex {

namespace {

constexpr char16_t kQuote = u'"';

// Some exporters pad their summary lines with this filler; it must not count as fields.
constexpr u16v kSeparatorFiller = u"; ; ; ; ,";

TStringList& CandidateList() {
  static TStringList list = [] {
    TStringList l;
    l.Add(u",");
    l.Add(u"\t");
    l.Add(u";");
    l.Add(u"|");
    return l;
  }();
  return list;
}

int CandidateIndex(const TStringList& list, char16_t c) {
  for (int i = 0; i < list.Count(); ++i) {
    const u16& s = list[i];
    if (s.size() == 1 && s[0] == c) return i;
  }
  return -1;
}

bool IsBlank(u16v s) { return TrimView(s).empty(); }

size_t CountQuotes(u16v s) { return static_cast<size_t>(std::count(s.begin(), s.end(), kQuote)); }

// DeQuote only changes a text that begins with a quote and ends with three of them.
bool NeedsDeQuote(u16v s) {
  return s.size() >= 4 && s.front() == kQuote && s.substr(s.size() - 3) == u"\"\"\"";
}

// Whether Text shares any of the room of S, its terminator included.
bool InRoomOf(u16v Text, const u16& S) {
  const auto from = reinterpret_cast<uintptr_t>(Text.data());
  const uintptr_t to = from + Text.size() * sizeof(char16_t);
  const auto begin = reinterpret_cast<uintptr_t>(S.data());
  const uintptr_t end = begin + (S.capacity() + 1) * sizeof(char16_t);
  return from < end && begin < to;
}

// Where the splitter stores the fields of a line. A sink's Put stores the next field and gives
// it back as stored; Commit keeps it; Finish drops whatever was not kept, so that a failure
// half-way (the date recogniser's) leaves only the fields before it.
//
// The list sink writes over the strings the list already holds, keeping their room: the
// splitter runs for every line of a statement with the same field list.
//
// A sink may keep only the first fields (MostKept): the rest are still split, seen by the dot
// watch and counted (Count), but not stored, so that a line of millions of fields costs no
// more memory than its first ones.
class TListSink {
 public:
  explicit TListSink(std::vector<u16>& Items, size_t MostKept = SIZE_MAX) : FItems(Items), FMostKept(MostKept) {}
  u16v Put(u16v Field, bool /*InLine*/) {
    if (FCount >= FMostKept) return Field;
    if (FCount < FItems.size())
      FItems[FCount].assign(Field);
    else
      FItems.emplace_back(Field);
    return FItems[FCount];
  }
  void Commit() { ++FCount; }
  void Finish() { FItems.resize(std::min(FCount, FMostKept)); }
  size_t Count() const { return FCount; }
  static constexpr bool kWatchesDot = true;
  // Whether the fields may view Line where it stands; for a list, whether Line lies outside
  // every string of it: a caller may hand in a field of the last split as the line to split,
  // which the new fields would write over.
  bool MayReadInPlace(u16v Line) const {
    return std::none_of(FItems.begin(), FItems.end(), [Line](const u16& item) { return InRoomOf(Line, item); });
  }

 private:
  std::vector<u16>& FItems;
  size_t FMostKept;
  size_t FCount = 0;
};

// The view sink keeps a view of a field that stands in the caller's line (InLine) and copies
// one built for the moment; with CopyAll every field is copied (the line is a copy that goes).
class TViewSink {
 public:
  TViewSink(TFieldViews& Fields, bool CopyAll, int MostKept = INT_MAX)
      : FFields(Fields), FCopyAll(CopyAll), FMostKept(MostKept) {
    FFields.Clear();
  }
  u16v Put(u16v Field, bool InLine) {
    if (FCount >= FMostKept) {
      if (!Field.empty()) FFields.SetFilledPastKept(true);
      return Field;
    }
    return InLine && !FCopyAll ? FFields.AddInLine(Field) : FFields.AddBuilt(Field);
  }
  void Commit() { ++FCount; }
  void Finish() { FFields.Resize(std::min(FCount, FMostKept)); }
  bool MayReadInPlace(u16v /*Line*/) const { return !FCopyAll; }
  static constexpr bool kWatchesDot = true;

 private:
  TFieldViews& FFields;
  bool FCopyAll;
  int FMostKept;
  int FCount = 0;
};

// Whether Text holds a or b, eight units at a time; the last eight are read as one block too,
// over units already seen, rather than one by one.
bool HoldsEither(u16v Text, char16_t a, char16_t b) {
  const size_t n = Text.size();
#if defined(__SSE2__)
  if (n >= 8) {
    const __m128i as = _mm_set1_epi16(static_cast<short>(a));
    const __m128i bs = _mm_set1_epi16(static_cast<short>(b));
    const auto holds = [&](size_t i) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text.data() + i));
      return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(units, as), _mm_cmpeq_epi16(units, bs))) != 0;
    };
    for (size_t i = 0; i + 8 <= n; i += 8)
      if (holds(i)) return true;
    return holds(n - 8);
  }
#endif
  return std::any_of(Text.begin(), Text.end(), [a, b](char16_t c) { return c == a || c == b; });
}

bool HoldsQuoteOrNoBreakSpace(u16v Line) { return HoldsEither(Line, kQuote, u'\u00A0'); }

// Whether the dot may still be a date separator, read once for a line rather than for each
// of its fields: while a line is split only the splitter switches it (off, below); the
// recogniser's conversions leave it as it is.
class TDotWatch {
 public:
  // NoDates: the fields, a bit per column (the first 64), known to be no date (see
  // TKnownRefusals): the recogniser is not asked about them. Off, it watches nothing: the
  // line was watched when it was split before.
  explicit TDotWatch(uint64_t NoDates = 0, bool On = true)
      : FOn(On && TDateHelper::IsDotConsideredAsSeparator()), FNoDates(NoDates) {}
  // A field such as 12/31/2020 shows that this file writes its dates with slashes or dashes,
  // so a dot can no longer be a date separator (amounts like 12.31 must not read as dates).
  // The cheap tests go first: the recogniser is only asked about texts that could qualify.
  void See(u16v Value) {
    const bool known = FColumn < 64 && ((FNoDates >> FColumn) & 1) != 0;
    ++FColumn;
    if (FOn && !known && HoldsEither(Value, u'/', u'-') && MayBeDate(Value) && TDateHelper::IsDate(Value)) {
      TDateHelper::ConsiderDotAsSeparator(false);
      FOn = false;
    }
  }

 private:
  bool FOn;
  uint64_t FNoDates;
  size_t FColumn = 0;
};

// Stores one finished field: trimmed, stripped of enclosing quote pairs, trimmed again (only
// a stripped pair can leave blanks at an end).
template <class TSink>
void FlushField(u16v field, TSink& Fields, bool InLine, TDotWatch& Dot) {
  size_t b = 0;
  size_t e = field.size();
  while (b < e && field[b] <= u' ') ++b;
  while (e > b && field[e - 1] <= u' ') --e;
  if (e - b > 2 && field[b] == kQuote && field[e - 1] == kQuote) {
    do {
      ++b;
      --e;
    } while (e - b > 2 && field[b] == kQuote && field[e - 1] == kQuote);
    while (b < e && field[b] <= u' ') ++b;
    while (e > b && field[e - 1] <= u' ') --e;
  }
  Dot.See(Fields.Put(field.substr(b, e - b), InLine));
  Fields.Commit();
}

// Splits a line that holds no quote and no no-break space: its fields are then the pieces
// between separators, each flushed as it stands. That is what the general splitter makes of
// such a line: it only ever appends plain runs, every separator flushes, and at the end of the
// line exactly one field follows the last separator whether the line ends with one or not
// (the empty field its trailing separator leaves). Returns false, having stored nothing, for
// any other line, and for a separator that is itself a quote or a no-break space: the line
// is looked through for those before the first field is stored. InLine: the line lives as
// long as the fields may be read.
template <class TSink>
bool SplitPlainLine(u16v line, char16_t Separator, TSink& Fields, bool InLine, uint64_t NoDates = 0) {
  if (Separator == kQuote || Separator == u'\u00A0' || HoldsQuoteOrNoBreakSpace(line)) return false;
  TDotWatch dot(NoDates, TSink::kWatchesDot);
  size_t from = 0;
  const auto cut = [&](size_t at) {
    FlushField(line.substr(from, at - from), Fields, InLine, dot);
    from = at + 1;
  };
  const size_t n = line.size();
  size_t i = 0;
#if defined(__SSE2__)
  if (n >= 8) {
    // Each separator's place is taken from the mask of the compare (two bits a unit). The
    // last eight units are read as one block, its units already seen masked off.
    const __m128i separators = _mm_set1_epi16(static_cast<short>(Separator));
    const auto cutsIn = [&](size_t from8, unsigned seen) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + from8));
      auto at = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, separators))) & ~seen;
      for (; at != 0; at &= at - 1, at &= at - 1) cut(from8 + static_cast<size_t>(std::countr_zero(at)) / 2);
    };
    for (; i + 8 <= n; i += 8) cutsIn(i, 0);
    if (i < n) cutsIn(n - 8, (1u << (2 * (i - (n - 8)))) - 1);
    i = n;
  }
#endif
  for (; i < n; ++i)
    if (line[i] == Separator) cut(i);
  FlushField(line.substr(from), Fields, InLine, dot);
  return true;
}

}  // namespace

void GetNewCSVConfig(TCSVConfig& Config) {
  // Entry, adjustment and billable columns are not part of the role mapping that is reset.
  u16 entry = std::move(Config.EntryField);
  u16 adjustment = std::move(Config.AdjustmentField);
  u16 billable = std::move(Config.BillableField);
  Config = TCSVConfig{};
  Config.EntryField = std::move(entry);
  Config.AdjustmentField = std::move(adjustment);
  Config.BillableField = std::move(billable);
  Config.CHasHeader = true;
  Config.StartLine = 1;
  Config.CFieldSeparator = FormatSettings().ListSeparator;
  Config.CDateFormat = TDateHelper::GetCurrentDateFormat();
  Config.ReadyWithoutReview = false;
}

void GetNewCSVConfig(const TCSVConfig& Source, TCSVConfig& Dest) {
  const int startLine = Source.StartLine;
  const char16_t separator = Source.CFieldSeparator;
  const bool hasHeader = Source.CHasHeader;
  u16 dateFormat = Source.CDateFormat;
  GetNewCSVConfig(Dest);
  Dest.StartLine = startLine;
  Dest.CFieldSeparator = separator;
  Dest.CHasHeader = hasHeader;
  Dest.CDateFormat = std::move(dateFormat);
}

const TStringList& Separators() { return CandidateList(); }

const TStringList& SeparatorsWithCurrent(char16_t Hint) {
  TStringList& list = CandidateList();
  const int i = CandidateIndex(list, Hint);
  if (i > 0) list.Delete(i);
  if (i != 0) list.Insert(0, u16(1, Hint));
  return list;
}

namespace {

// GuessSeparator over the first lines of any kind of lines: Get(k, buffer) gives line k. A
// line is read again for each candidate rather than kept: a line that never ends must cost
// one buffer, not a copy per line and per step. Only a line that holds the filler is copied,
// to count it without.
template <class TGet>
char16_t GuessSeparatorOf(size_t Count, TGet&& Get, char16_t Hint) {
  if (Count == 0) return Hint;
  // A copy: the candidate list is program-wide and ParseCSVLine must not see it change.
  const TStringList candidates = SeparatorsWithCurrent(Hint);
  const size_t lineCount = std::min(Count, static_cast<size_t>(kSeparatorGuessLines));
  char16_t best = Hint;
  long long bestTotal = -1;
  TStringList fields;
  TLineRoom room;
  u16& buffer = *room;
  u16 cleaned;
  for (const u16& candidate : candidates) {
    if (candidate.empty()) continue;
    long long total = 0;
    for (size_t k = 0; k < lineCount; ++k) {
      u16v line = Get(k, buffer);
      if (line.find(kSeparatorFiller) != u16v::npos) {
        cleaned = ReplaceAll(line, kSeparatorFiller, u"");
        line = cleaned;
      }
      // Only the count matters here: no field is kept.
      total += static_cast<long long>(ParseCSVLine(line, fields, candidate[0], 0));
    }
    if (total > bestTotal) {
      bestTotal = total;
      best = candidate[0];
    }
  }
  return best;
}

}  // namespace

char16_t GuessSeparator(const TStringList& Lines, char16_t Hint) {
  return GuessSeparatorOf(
      static_cast<size_t>(Lines.Count()),
      [&Lines](size_t k, u16& /*buffer*/) -> const u16& { return Lines[static_cast<int>(k)]; }, Hint);
}

u16 DeQuote(u16v S) {
  if (!NeedsDeQuote(S)) return u16(S);
  const u16v inner = S.substr(1, S.size() - 2);
  u16 result;
  result.reserve(inner.size());
  for (size_t i = 0; i < inner.size(); ++i) {
    result += inner[i];
    if (inner[i] == kQuote && i + 1 < inner.size() && inner[i + 1] == kQuote) ++i;
  }
  return result;
}

bool TakeAnotherLine(u16v S) { return CountQuotes(S) % 2 == 1; }

namespace {

// The joining of NormalizeLines over any lines: Take(i) gives line i to keep (it may be moved
// out), Peek(j, buffer) reads a later line without taking it, and Put receives each line
// made. Lines are read in order and a line is taken once at most.
template <class TTake, class TPeek, class TPut>
void NormalizeEach(size_t n, TTake&& Take, TPeek&& Peek, TPut&& Put) {
  u16 buffer;
  size_t i = 0;
  while (i < n) {
    Pulse();  // a long statement's lines, before its layout is known
    u16 line = Take(i);
    if (NeedsDeQuote(line)) line = DeQuote(line);
    size_t quotes = CountQuotes(line);
    size_t next = i + 1;
    if (quotes % 2 == 1 && next < n) {
      // Join the following lines until the quoted field closes. The text grows by appending
      // only, and the quote count is kept up to date instead of being recounted, so a long
      // run of joined lines stays linear. DeQuote rewrites the joined text only when it is
      // wrapped as a whole, which halves its leading run of quotes each time.
      u16 joined = line;
      size_t joinedQuotes = quotes;
      size_t j = next;
      while (joinedQuotes % 2 == 1 && j < n) {
        const u16& following = Peek(j, buffer);
        joined += u' ';
        joined += following;
        joinedQuotes += CountQuotes(following);
        ++j;
        if (NeedsDeQuote(joined)) {
          joined = DeQuote(joined);
          joinedQuotes = CountQuotes(joined);
        }
      }
      if (joinedQuotes % 2 == 0) {
        line = std::move(joined);
        next = j;
      }
      // Otherwise no later line closes the quote: it is a stray quote, not a field that runs
      // over a line break. Joining would swallow every following row into this one, so the
      // line stays as it is and the following lines are read on their own.
    }
    Put(std::move(line));
    i = next;
  }
}

}  // namespace

void NormalizeLines(TStringList& Lines, char16_t /*Separator*/) {
  std::vector<u16>& in = Lines.Items();
  std::vector<u16> out;
  out.reserve(in.size());
  // Most lines need no unwrapping and are moved, not copied: `in` is replaced by `out` at the
  // end, and the joining only reads lines after the one taken.
  NormalizeEach(
      in.size(), [&](size_t i) { return std::move(in[i]); },
      [&](size_t j, u16& /*buffer*/) -> const u16& { return in[j]; },
      [&](u16&& line) { out.push_back(std::move(line)); });
  in = std::move(out);
}

void NormalizeLines(const TLineBlock& Lines, const std::function<void(u16&)>& Put) {
  const auto count = static_cast<size_t>(Lines.Count());
  // Each line is decoded into the load's line room and goes back to it once put: the room a
  // line that never ends needs is not found afresh while the room sits idle.
  NormalizeEach(
      count,
      [&](size_t i) {
        TLineRoom room;
        Lines.Get(static_cast<int>(i), *room);
        return std::move(*room);
      },
      [&](size_t j, u16& buffer) -> const u16& { return Lines.Get(static_cast<int>(j), buffer); },
      [&](u16&& line) {
        Put(line);
        TLineRoom::GiveBack(std::move(line));
      });
}

bool MayNeedNormalizing(const TLineBlock& Lines) {
  // The lines NeedsDeQuote or an odd count of quotes would pick, told by the block from the
  // bytes it keeps them in.
  return Lines.QuotesMayWrap();
}

char16_t GuessSeparator(const TLineBlock& Lines, char16_t Hint) {
  return GuessSeparatorOf(
      static_cast<size_t>(Lines.Count()),
      [&Lines](size_t k, u16& buffer) -> const u16& { return Lines.Get(static_cast<int>(k), buffer); }, Hint);
}

void TrimStrings(TStringList& Lines) {
  std::vector<u16>& items = Lines.Items();
  size_t blank = 0;
  while (blank < items.size() && IsBlank(items[blank])) ++blank;
  items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(blank));
}

bool MayBeDate(u16v s) {
  constexpr size_t kLongestDateText = 128;
  return s.size() <= kLongestDateText && TDateHelper::HoldsDayDigit(s);
}

bool IsListEntry(u16v Text, u16v List) {
  if (Text.empty() || Text.find(u',') != u16v::npos) return false;
  for (size_t at = List.find(Text); at != u16v::npos; at = List.find(Text, at + 1)) {
    const size_t end = at + Text.size();
    if (at > 0 && List[at - 1] == u',' && end < List.size() && List[end] == u',') return true;
  }
  return false;
}

namespace {

// ParseCSVLine into either sink.
template <class TSink>
void SplitInto(u16v Line, TSink& Fields, char16_t Separator, uint64_t NoDates = 0) {
  const size_t n = Line.size();
  if (n == 0) {
    Fields.Finish();
    return;
  }
  size_t b = 0, e = n;
  while (b < e && Line[b] <= u' ') ++b;
  while (e > b && Line[e - 1] <= u' ') --e;
  const u16v trimmed = Line.substr(b, e - b);
  // The fields of the line before are written over; a failure half-way (the date
  // recogniser's) must not leave any of them behind.
  try {
    // A plain line is split where it stands, unless the sink may not read it there.
    // Whole-line quotes (below) are no concern here: such a line holds a quote.
    if (Fields.MayReadInPlace(Line) && SplitPlainLine(trimmed, Separator, Fields, true, NoDates)) {
      Fields.Finish();
      return;
    }
  } catch (...) {
    Fields.Finish();
    throw;
  }

  // Work on a copy: Line may view one of the Fields about to be written over. The splitter
  // never runs inside itself, so one buffer per thread serves every line.
  thread_local u16 line;
  thread_local u16 field;
  line.assign(trimmed);

  // A whole line in one pair of quotes: "a;b;c".
  if (line.size() >= 2 && line.front() == kQuote && line.back() == kQuote) {
    const u16v inner = u16v(line).substr(1, line.size() - 2);
    if (inner.find(Separator) != u16v::npos && inner.find(kQuote) == u16v::npos) {
      line.pop_back();
      line.erase(0, 1);
    }
  }

  try {
    if (SplitPlainLine(line, Separator, Fields, false, NoDates)) {
      Fields.Finish();
      return;
    }
    TDotWatch dot(NoDates, TSink::kWatchesDot);
    field.clear();
    bool inQuotes = false;
    bool endedOnSeparator = false;
    const size_t len = line.size();  // never more than n
    for (size_t i = 0; i < len; ++i) {
      const char16_t c = line[i];
      endedOnSeparator = false;
      if (c != kQuote && c != Separator && c != u'\u00A0') {
        // A run of plain characters goes into the field at once.
        size_t end = i + 1;
        while (end < len && line[end] != kQuote && line[end] != Separator && line[end] != u'\u00A0')
          ++end;
        // A no-break space written in UTF-8 and read as a single-byte code page arrives as
        // U+00C2 U+00A0: the pair is one space, as FixSpace has it, so the U+00C2 goes. (A
        // lone U+C2A0 is a Hangul syllable and stays.)
        size_t keep = end;
        if (end < len && line[end] == u'\u00A0' && line[end - 1] == u'\u00C2') --keep;
        field.append(line, i, keep - i);
        i = end - 1;
        continue;
      }
      if (c == kQuote) {
        if (inQuotes) {
          if (i + 1 < len && line[i + 1] == kQuote) {
            field += kQuote;
            ++i;
          } else {
            inQuotes = false;
          }
        } else {
          inQuotes = true;
        }
      } else if (c == Separator) {
        if (inQuotes) {
          field += c;
        } else {
          FlushField(field, Fields, false, dot);
          field.clear();
          endedOnSeparator = true;
        }
      } else {
        field += u' ';  // a no-break space counts as a blank (as FixSpace does)
      }
    }
    // The last field ends with the line. Trimming or unwrapping may have shortened the line;
    // the positions up to the original length then read as empty and still close the field.
    if (!endedOnSeparator || len < n) FlushField(field, Fields, false, dot);
    // A separator in the last position of the original length leaves an empty last field.
    if (len == n && line[n - 1] == Separator) {
      field.clear();
      FlushField(field, Fields, false, dot);
    }
  } catch (...) {
    Fields.Finish();
    throw;
  }
  Fields.Finish();
}

// Hands each field to a caller instead of storing it.
class TVisitSink {
 public:
  explicit TVisitSink(const std::function<void(u16v)>& Visit) : FVisit(Visit) {}
  u16v Put(u16v Field, bool /*InLine*/) {
    FLast = Field;
    return Field;
  }
  void Commit() {
    if (FSkip > 0)
      --FSkip;
    else
      FVisit(FLast);
  }
  void Finish() {}
  bool MayReadInPlace(u16v /*Line*/) const { return true; }
  static constexpr bool kWatchesDot = true;

 protected:
  size_t FSkip = 0;

 private:
  const std::function<void(u16v)>& FVisit;
  u16v FLast;
};

// The same from the First-th field on, for a line the dot watch has seen already.
class TQuietVisitSink : public TVisitSink {
 public:
  TQuietVisitSink(const std::function<void(u16v)>& Visit, size_t First) : TVisitSink(Visit) { FSkip = First; }
  static constexpr bool kWatchesDot = false;
};

}  // namespace

void ForEachCSVField(u16v Line, char16_t Separator, const std::function<void(u16v)>& Visit) {
  TVisitSink sink(Visit);
  SplitInto(Line, sink, Separator);
}

void ForEachCSVFieldPast(u16v Line, char16_t Separator, size_t First, const std::function<void(u16v)>& Visit) {
  TQuietVisitSink sink(Visit, First);
  SplitInto(Line, sink, Separator);
}

bool TFieldViews::HoldsRoomOf(u16v Text) const { return InRoomOf(Text, FBuilt); }

bool ParseCSVLine(u16v Line, TStringList& Fields, char16_t Separator) {
  TListSink sink(Fields.Items());
  SplitInto(Line, sink, Separator);
  return false;
}

size_t ParseCSVLine(u16v Line, TStringList& Fields, char16_t Separator, int MostKept) {
  TListSink sink(Fields.Items(), static_cast<size_t>(std::max(MostKept, 0)));
  SplitInto(Line, sink, Separator);
  return sink.Count();
}

void ParseCSVLine(u16v Line, TFieldViews& Fields, char16_t Separator, int MostKept, uint64_t NoDates) {
  if (Fields.HoldsRoomOf(Line)) {
    // The line is a field of the last split, in the room the new one copies into.
    const u16 own(Line);
    TViewSink sink(Fields, true, MostKept);
    SplitInto(own, sink, Separator, NoDates);
    return;
  }
  TViewSink sink(Fields, false, MostKept);
  SplitInto(Line, sink, Separator, NoDates);
}

void CSVFieldByName(u16v Title, const TStringList& Header, const TStringList& Fields, u16& Value) {
  CSVFieldByNameExists(Title, Header, Fields, Value);
}

bool CSVFieldByNameExists(u16v Title, const TStringList& Header, const TStringList& Fields,
                          u16& Value) {
  Value.clear();
  // An unset role has an empty title, which never names a column.
  if (Title.empty()) return false;
  const int i = Header.IndexOf(Title);
  if (i < 0) return false;
  if (i < Fields.Count()) Value = Trim(Fields[i]);
  return true;
}

}  // namespace moravex
