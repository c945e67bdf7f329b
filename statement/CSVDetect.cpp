#include "statement/CSVDetect.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/FormatSettings.h"
#include "platform/Pulse.h"
#include "statement/AmountHelper.h"
#include "statement/CSVTitleWords.h"
#include "statement/DateHelper.h"
#include "statement/LineSource.h"
#include "statement/LineRoom.h"
#include "statement/MatchHelper.h"

namespace moravex {

namespace {

using namespace title_words;


// The body search stops at the first scored line from this index on.
constexpr int kLastBodyLine = 1001;

// No statement is wider than the widest worksheet. Detection and the header look at no more
// columns than that, so a broken line of a million separators cannot make them crawl.
constexpr int kMostColumns = 16384;

// The fields of a line up to that width; the others are split but not kept.
void SplitColumns(u16v line, TStringList& fields, char16_t Separator) {
  ParseCSVLine(line, fields, Separator, kMostColumns);
}

// No title or header word is anywhere near this long. A longer field (a line that never
// ends, a blob) is matched against no phrase table: the matching would cost the detection
// its length times the table's, for nothing.
constexpr size_t kLongestMatchedField = 1024;

bool MayMatchPhrases(u16v field) { return field.size() <= kLongestMatchedField; }

bool gNoBodyDetection = false;

bool IsDateText(u16v s) { return MayBeDate(s) && TDateHelper::IsDate(s); }

bool ConvertsAsDate(u16v s) {
  if (!MayBeDate(s)) return false;
  TDate d = 0;
  return TDateHelper::ConvertDate(s, d, 0);
}

bool IsBlank(u16v s) { return TrimView(s).empty(); }

// 1-based position of the first c in s, 0 when absent.
int Pos1(u16v s, char16_t c) {
  const size_t p = s.find(c);
  return p == u16v::npos ? 0 : static_cast<int>(p) + 1;
}

u16 FieldTitle(int position) { return u"Field" + IntToStr(position); }

// Index of the first data row: the table's first line, past its header line when it has one
// (the rule the scan follows).
int FirstRow(const TCSVConfig& Config) {
  return (Config.StartLine > 1 ? Config.StartLine - 1 : 0) + (Config.CHasHeader ? 1 : 0);
}

// The text titles are told apart by: trimmed and upper-cased. A title far longer than any
// real one (a line that never ends) is keyed by its trimmed length alone, with a mark no
// trimmed text begins with, rather than copied and upper-cased whole: titles of one such
// key are then compared as SameTitle says.
u16 TitleKey(u16v title) {
  const u16v trimmed = TrimView(title);
  if (trimmed.size() <= kLongestMatchedField) return UpperCase(trimmed);
  u16 key = IntToStr(static_cast<int64_t>(trimmed.size()));
  key.insert(key.begin(), u'\x01');
  return key;
}

// Whether two titles have the same key text, compared a piece at a time: the case mapping
// keeps every length, so the pieces stand at the same places in both. A piece never ends
// between the two halves of a surrogate pair, which map together.
bool SameTitle(u16v a, u16v b) {
  a = TrimView(a);
  b = TrimView(b);
  if (a.size() != b.size()) return false;
  constexpr size_t kPiece = 4096;
  for (size_t at = 0; at < a.size();) {
    size_t n = std::min(kPiece, a.size() - at);
    if (at + n < a.size() && IsHighSurrogate(a[at + n - 1])) ++n;
    if (UpperCase(a.substr(at, n)) != UpperCase(b.substr(at, n))) return false;
    at += n;
  }
  return true;
}

// Equal titles (trimmed, upper-cased) are told apart by appending the 0-based position to the
// later one; a renamed title takes part in later comparisons under its new text. Grouping the
// titles by key gives the pairwise rule's result without comparing every pair, so a line with
// a huge number of fields stays cheap.
void RenameDuplicates(TStringList& Header) {
  const int count = Header.Count();
  std::vector<u16> keys(static_cast<size_t>(count));
  std::unordered_map<u16, std::set<int>> groups;
  for (int i = 0; i < count; ++i) {
    keys[i] = TitleKey(Header[i]);
    groups[keys[i]].insert(i);
  }
  for (int i = 0; i < count; ++i) {
    std::set<int>& same = groups[keys[i]];
    std::vector<int> renamed;
    for (auto j = same.upper_bound(i); j != same.end();) {
      // Titles of a length key share no more than their length.
      if (!keys[i].empty() && keys[i].front() == u'\x01' && !SameTitle(Header[i], Header[*j])) {
        ++j;
        continue;
      }
      renamed.push_back(*j);
      j = same.erase(j);
    }
    for (int j : renamed) {
      Header[j] += IntToStr(j);
      keys[j] = TitleKey(Header[j]);
      groups[keys[j]].insert(j);
    }
  }
}

enum TRole {
  rDate,
  rAmountIn,
  rAmountOut,
  rAmount,
  rCheck,
  rName,
  rMemo,
  rBalance,
  rCurrency,
  rAccountType,
  rAddress,
  rBankID,
  rGross,
  rFee,
  rColumnType,
  rCleared,
  rReference,
  rReimbursed,
  rInvestmentAction,
  rPrice,
  rSecurityName,
  rQuantity,
  rCommission,
  rAmountTransferred,
  rInvItem,
  rTicker,
  rRoleCount
};

struct TRoleRule {
  TRole Role;
  u16v Words;     // the date role takes its words per pass instead
  u16v Negative;  // titles that contain one of these never play the role
};

// In this order in every pass; an earlier role claims a title before a later one can.
const std::vector<TRoleRule>& RoleRules() {
  static const std::vector<TRoleRule> rules = {
      {rDate, u"", DateNegativeWords()},
      {rAmountIn, kAmountInWords, u""},
      {rAmountOut, kAmountOutWords, u""},
      {rAmount, AmountWords(), u""},
      {rCheck, kCheckWords, kCheckNegativeWords},
      {rName, kNameWords, u""},
      {rMemo, MemoWords(), u""},
      {rBalance, kBalanceWords, u""},
      {rCurrency, kCurrencyWords, u""},
      {rAccountType, kAccountTypeWords, u""},
      {rAddress, kAddressWords, u""},
      {rBankID, kBankIDWords, u""},
      {rGross, kGrossWords, u""},
      {rFee, kFeeWords, u""},
      {rColumnType, kColumnTypeWords, u""},
      {rCleared, kClearedWords, u""},
      {rCleared, kClearedWords, u""},
      {rReference, kReferenceWords, u""},
      {rReimbursed, kReimbursedWords, u""},
      {rInvestmentAction, kInvestmentActionWords, u""},
      {rPrice, kPriceWords, u""},
      {rSecurityName, kSecurityNameWords, u""},
      {rQuantity, kQuantityWords, u""},
      {rCommission, kCommissionWords, u""},
      {rAmountTransferred, kAmountTransferredWords, u""},
      {rInvItem, kInvItemWords, u""},
      {rTicker, kTickerWords, u""},
  };
  return rules;
}

// What the pass over the rows of GuessColumnsByContent has learnt so far, besides the roles
// already given in the layout.
struct TContentGuess {
  TStringList Taken;  // titles that play a role
  // The first two money columns met, left to right; they get their roles after the last row.
  u16 FirstAmount;
  u16 SecondAmount;
  bool RowHasAmount = false;  // the current row has shown its money column
  bool TypeDropped = false;   // a type column found by its title gave up its role
  // The column of the longest text met so far, most likely the description.
  size_t Longest = 0;
  u16 LongestTitle;

  // Bumped whenever Taken changes, so that what was read off it can be read again.
  unsigned Version = 0;

  bool IsTaken(const u16& Title) const { return Taken.IndexOf(Title) >= 0; }
  void Take(u16& Role, const u16& Title) {
    Role = Title;
    Taken.Add(Title);
    ++Version;
  }
  void Untake(const u16& Title) {
    Taken.Delete(Taken.IndexOf(Title));
    ++Version;
  }
};

// IsTaken of every column's title, read again only when the taken titles change (a few times
// a file), instead of searching the list for every field of every row.
class TTakenColumns {
 public:
  bool operator[](int c) const { return FTaken[static_cast<size_t>(c)] != 0; }
  void Refresh(const TStringList& Header, const TContentGuess& g) {
    if (FVersion == g.Version && FTaken.size() == static_cast<size_t>(Header.Count())) return;
    FTaken.resize(static_cast<size_t>(Header.Count()));
    for (int c = 0; c < Header.Count(); ++c) FTaken[static_cast<size_t>(c)] = g.IsTaken(Header[c]);
    FVersion = g.Version;
  }

 private:
  std::vector<char> FTaken;
  unsigned FVersion = ~0u;
};

// The longest entry of a list written ",A,B,...,".
constexpr size_t LongestEntry(u16v List) {
  size_t longest = 0;
  for (size_t from = 0, at = List.find(u',', 1); at != u16v::npos; from = at, at = List.find(u',', at + 1))
    longest = std::max(longest, at - from - 1);
  return longest;
}

// A text longer than every marker and code (a description) is none of them: the lists need
// not be searched for it.
constexpr size_t kLongestMark = std::max(LongestEntry(kTypeMarkers), LongestEntry(kCurrencyCodes));

bool MayBeMark(u16v UpperValue) { return UpperValue.size() <= kLongestMark; }

bool IsTypeMarker(u16v UpperValue) { return MayBeMark(UpperValue) && IsListEntry(UpperValue, kTypeMarkers); }

bool HasAmountRole(const TCSVConfig& Config) {
  return !Config.AmountField.empty() || !Config.AmountInField.empty() ||
         !Config.AmountOutField.empty();
}

// A type column found by its title gives up as soon as it holds a value that is no debit or
// credit marker, unless its title says it holds transaction codes.
void CheckTitledTypeColumn(const u16& v, const u16& t, TCSVConfig& Config, TContentGuess& g) {
  if (t != Config.ColumnTypeField || !g.IsTaken(t) || IsTypeMarker(v)) return;
  const u16 upperTitle = UpperCase(t);
  if (Contains(upperTitle, u"BAI") || Contains(upperTitle, u"CODE")) return;
  Config.ColumnTypeField.clear();
  g.Untake(t);
  g.TypeDropped = true;
}

// While no money column is known, an amount may make column c one. True when v reads as an
// amount: nothing else is then asked about it, whether or not its column qualifies.
bool NoteMoneyColumn(const u16& v, int c, const TStringList& header, const TCSVConfig& Config,
                     TContentGuess& g) {
  if (HasAmountRole(Config) || (!g.FirstAmount.empty() && !g.SecondAmount.empty()) ||
      g.RowHasAmount)
    return false;
  u16 cleaned;
  try {
    cleaned = TAmountHelper::AmountCleanup(v);
  } catch (const std::exception&) {
    return false;
  }
  double x = 0;
  if (!TAmountHelper::TryConvertAmount(cleaned, x, false)) return false;
  // Money columns are told from counts and codes by two decimals (a dot or comma two places
  // from the end), or by standing right after the first money column.
  const char16_t decimal = FormatSettings().DecimalSeparator;
  const int length = static_cast<int>(cleaned.size());
  const bool qualifies =
      Pos1(cleaned, u'.') == length - 2 || Pos1(cleaned, u',') == length - 2 ||
      (!g.FirstAmount.empty() && c > 1 && header[c - 1] == g.FirstAmount) ||
      (decimal != u'.' && Pos1(cleaned, decimal) == static_cast<int>(v.size()) - 2);
  if (!qualifies) return true;
  const u16& t = header[c];
  if (g.FirstAmount.empty())
    g.FirstAmount = t;
  else if (g.SecondAmount.empty() && t != g.FirstAmount)
    g.SecondAmount = t;
  g.RowHasAmount = true;
  return true;
}

// The columns told by a mark: "*" for cleared, a debit or credit marker for the type once a
// money column is known. A currency code settles nothing: a currency column is not mapped by
// its values. True when v needs no further look.
bool NoteMarkColumn(const u16& v, const u16& t, TCSVConfig& Config, TContentGuess& g) {
  if (v == u"*" && Config.ClearedField.empty()) {
    g.Take(Config.ClearedField, t);
    return true;
  }
  if (!MayBeMark(v)) return false;
  if (Config.CurrencyField.empty() && IsListEntry(v, kCurrencyCodes)) return true;
  const bool amountKnown =
      HasAmountRole(Config) || !g.FirstAmount.empty() || !g.SecondAmount.empty();
  if (IsTypeMarker(v) && amountKnown && Config.ColumnTypeField.empty() && !g.TypeDropped) {
    g.Take(Config.ColumnTypeField, t);
    return true;
  }
  return false;
}

// The longest text of the file is most likely its description. v is no date here.
// Only a text longer than the longest so far can change anything, and the amount tests
// neither raise nor change any state: they are asked last, of the few texts that could count.
void NoteText(const u16& v, const u16& t, const TCSVConfig& Config, TContentGuess& g) {
  if (!Config.MemoField.empty() || !Config.NameField.empty() || v.size() <= g.Longest) return;
  const u16 upperTitle = UpperCase(t);
  if (Contains(upperTitle, u"TYPE") && !g.TypeDropped) return;
  if (Contains(upperTitle, u"FLAG") || Contains(upperTitle, u"AMOUNT") ||
      Contains(upperTitle, u"DATE"))
    return;
  double x = 0;
  if (TAmountHelper::TryConvertAmount(v, x, false) || TAmountHelper::isThisEAmount(v)) return;
  g.Longest = v.size();
  g.LongestTitle = t;
}

// What the upper-cased, trimmed, non-empty value v of column c tells about the column;
// asGiven is the value before upper-casing. The date recogniser reads every text upper-cased
// before anything that may accept it, so it gives asGiven v's answer and teaches the same; it
// is asked about asGiven, the text the splitter's dot watch may have just asked about, whose
// refusal it still remembers.
void GuessFromValue(const u16& v, u16v asGiven, int c, const TStringList& header, TCSVConfig& Config,
                    TContentGuess& g) {
  const u16& t = header[c];
  CheckTitledTypeColumn(v, t, Config, g);
  if (g.IsTaken(t)) return;
  if (ConvertsAsDate(asGiven)) {
    if (Config.DateField.empty()) g.Take(Config.DateField, t);
    return;
  }
  if (NoteMoneyColumn(v, c, header, Config, g)) return;
  if (NoteMarkColumn(v, t, Config, g)) return;
  NoteText(v, t, Config, g);
}

// The ParseTypes letter of a trimmed, non-empty field.
char16_t TypeLetter(u16v v, char16_t decimal) {
  try {
    TDate d = 0;
    if (MayBeDate(v) && TDateHelper::ConvertDate(v, d, TDateHelper::PreferredDateFormat(), 0))
      return u'D';
  } catch (const std::exception&) {
    return u'S';  // what the date recogniser fails on is read as text
  }
  double x = 0;
  if (!TAmountHelper::TryConvertAmount(v, x, false)) return u'S';
  const bool fraction = x != std::trunc(x);
  const bool decimalMark =
      v.find(u'.') != u16v::npos || (decimal != u'.' && v.find(decimal) != u16v::npos);
  return fraction || decimalMark ? u'F' : u'N';
}

// The ParseTypes letter of a trimmed field.
char16_t TypeLetterOf(u16v v, char16_t EmptyLetter, char16_t decimal) {
  return v.empty() ? EmptyLetter : TypeLetter(v, decimal);
}

// ParseTypes for the fields of a split line, which come trimmed.
void TypesOf(const TFieldViews& Fields, char16_t EmptyLetter, u16& Types) {
  Types.clear();
  const char16_t decimal = FormatSettings().DecimalSeparator;
  for (int k = 0; k < Fields.Count(); ++k) Types += TypeLetterOf(Fields[k], EmptyLetter, decimal);
}

bool AllBlank(const TFieldViews& Fields) {
  for (int k = 0; k < Fields.Count(); ++k)
    if (!IsBlank(Fields[k])) return false;
  return true;
}

// After the last row: of two money columns the left one is money out; the longest text
// gives the memo.
void SettleMoneyAndMemo(TCSVConfig& Config, TContentGuess& g) {
  if (!g.FirstAmount.empty() && !g.SecondAmount.empty()) {
    Config.AmountOutField = g.FirstAmount;
    Config.AmountInField = g.SecondAmount;
  } else if (!g.FirstAmount.empty()) {
    Config.AmountField = g.FirstAmount;
  }
  if (Config.MemoField.empty() && !g.LongestTitle.empty()) Config.MemoField = g.LongestTitle;
}

}  // namespace

void SetNoBodyDetection(bool Value) { gNoBodyDetection = Value; }

namespace {

template <class TLines>
int DetectBodyIn(const TLines& Lines, char16_t Separator);
template <class TLines>
bool GuessColumnsByContentIn(const TLines& Lines, TCSVConfig& Config, TKnownRefusals* Refusals);

// The walks over every line take the lines as they come; the rest reads only the first few,
// handed to it as a list.
template <class TLines>
void DetectCSVConfigIn(const TLines& Lines, u16v DateFormat, TCSVConfig& Config, TKnownRefusals* Refusals) {
  if (Refusals) Refusals->Clear();
  // Splitting the lines of an earlier file may have switched the dot off as a date separator
  // (its dates had slashes); these lines switch it off themselves if theirs do. Left off, a
  // file of dotted dates opened after such a file has no date column and every row is dated
  // today.
  TDateHelper::ConsiderDotAsSeparator(true);
  GetNewCSVConfig(Config);
  Config.CDateFormat = u16(DateFormat);
  Config.CFieldSeparator = GuessSeparator(Lines.Head(kSeparatorGuessLines), FormatSettings().ListSeparator);
  Config.StartLine = gNoBodyDetection ? 0 : DetectBodyIn(Lines, Config.CFieldSeparator) + 1;
  // The header tests read the title line and the line after it.
  const auto& head = Lines.Head(Config.StartLine + 2);
  Config.CHasHeader =
      Config.StartLine > 0 && isWithHeader(head, Config.CFieldSeparator, Config.StartLine);
  if (Config.CHasHeader) {
    GuessColumnsByNames(head, Config);
    GuessColumnsByContentIn(Lines, Config, Refusals);
    Config.ReadyWithoutReview = true;
  } else {
    Config.ReadyWithoutReview = GuessColumnsByContentIn(Lines, Config, Refusals);
  }
}

}  // namespace

void DetectCSVConfig(const TStringList& Lines, u16v DateFormat, TCSVConfig& Config) {
  DetectCSVConfigIn(TListLines{Lines}, DateFormat, Config, nullptr);
}

void DetectCSVConfig(const TLineBlock& Lines, u16v DateFormat, TCSVConfig& Config, TKnownRefusals* Refusals) {
  DetectCSVConfigIn(TBlockLines{Lines}, DateFormat, Config, Refusals);
}

int DetectBody(const TStringList& Lines, char16_t Separator) { return DetectBodyIn(TListLines{Lines}, Separator); }

namespace {

template <class TLines>
int DetectBodyIn(const TLines& Lines, char16_t Separator) {
  if (gNoBodyDetection) return 0;
  int best = 0;
  int bestScore = 0;
  u16 types;  // letters of the first line that got as far as the date-row test
  // Views of the line: a field is never copied, however long.
  TFieldViews fields;
  TFieldViews previous;
  TLineRoom room, previousRoom;
  u16& buffer = *room;
  u16& previousBuffer = *previousRoom;
  for (int i = 0; i < Lines.Count(); ++i) {
    // Every line of a statement is read here before the first row is scanned: a window
    // waiting for a long statement repaints meanwhile.
    Pulse();
    const u16& line = Lines.Get(i, buffer);
    if (TMatchHelper::Match(line, kOpeningBalance, false, true)) continue;
    // "Total: ..." or "Total 1,234.56": a summary line, never the header.
    if (TMatchHelper::Match(line, kTotal, false, true) && line.size() > 5 &&
        (line[5] == u' ' || line[5] == u':'))
      continue;
    ParseCSVLine(line, fields, Separator, kMostColumns);

    // A line of a number or text followed by a date, then a line that starts with a date:
    // a headerless table starts here.
    if (i > 0 && types.empty()) {
      ParseCSVLine(Lines.Get(i - 1, previousBuffer), previous, Separator, kMostColumns);
      u16 previousTypes;
      TypesOf(previous, u'E', previousTypes);
      TypesOf(fields, u'E', types);
      if ((StartsWith(previousTypes, u"ND") || StartsWith(previousTypes, u"SD")) &&
          StartsWith(types, u"D")) {
        best = i;
        continue;
      }
    }

    if (AllBlank(fields)) continue;

    int score = 0;
    for (int k = 0; k < fields.Count(); ++k) {
      const u16v field = fields[k];
      if (!field.empty()) {
        bool value = IsDateText(field) || TAmountHelper::isThisAmount(field);
        if (!value) {
          const size_t colon = field.find(u':');
          if (colon != u16::npos) {
            const u16v after = TrimView(field.substr(colon + 1));
            value = IsDateText(after) || TAmountHelper::isThisAmount(after);
          }
        }
        // A line that holds a date or an amount is a row of data, not a header.
        if (value) {
          score = -1000;
          break;
        }
      }
      if (MayMatchPhrases(field) && TMatchHelper::Match(field, HeaderWords(), false, false)) ++score;
    }
    if (score > bestScore && score > 2) {
      bestScore = score;
      best = i;
    }
    if (i >= kLastBodyLine) break;
  }
  return best;
}

}  // namespace

namespace {

const u16& LineAt(const TStringList& Lines, int i, u16& /*Buffer*/) { return Lines[i]; }
const u16& LineAt(const TLineBlock& Lines, int i, u16& Buffer) { return Lines.Get(i, Buffer); }

// Whether line is blank once its separators are gone, read where it stands.
bool BlankBesides(u16v line, char16_t Separator) {
  return std::all_of(line.begin(), line.end(), [Separator](char16_t c) { return c == Separator || c <= u' '; });
}

template <class TLineList>
bool isWithHeaderIn(const TLineList& Lines, char16_t Separator, int StartLine) {
  if (StartLine < 1 || Lines.Count() < StartLine) return false;
  TLineRoom room;
  const u16& line = LineAt(Lines, StartLine - 1, *room);
  if (BlankBesides(line, Separator)) return false;
  bool titles = true;
  ForEachCSVField(line, Separator, [&titles](u16v field) {
    if (field.empty()) return;
    const char16_t first = field.front();
    const char16_t last = field.back();
    const bool numberStart = first == u'(' || first == u'-' || IsDigit(first);
    const bool numberEnd = last == u'(' || last == u')' || last == u'-' || IsDigit(last);
    // Dates, amounts and numbers are data; a header holds titles.
    if (numberStart && numberEnd) titles = false;
  });
  return titles;
}

// The titles of a header a step read for itself go back to the line room when the step ends:
// the title of a line that never ends is the room's buffer, taken without a copy.
class TTitlesBack {
 public:
  explicit TTitlesBack(TStringList& Header) : FHeader(Header) {}
  ~TTitlesBack() {
    for (u16& title : FHeader.Items()) TLineRoom::GiveBack(std::move(title));
  }
  TTitlesBack(const TTitlesBack&) = delete;
  TTitlesBack& operator=(const TTitlesBack&) = delete;

 private:
  TStringList& FHeader;
};

// The titles of Line into Header, as SplitColumns gives them. A line decoded into Buffer that
// is one title (a line that never ends) becomes it without a copy: Buffer is left empty.
void SplitTitles(const u16& Line, u16& Buffer, TStringList& Header, char16_t Separator) {
  if (&Line != &Buffer) return SplitColumns(Line, Header, Separator);
  TFieldViews fields;
  ParseCSVLine(Buffer, fields, Separator, kMostColumns);
  // A field the splitter built (quotes undone) lies in the list's own room, not in Buffer.
  if (fields.Count() != 1 || fields[0].empty() || fields.HoldsRoomOf(fields[0])) {
    Header.Clear();
    for (int k = 0; k < fields.Count(); ++k) Header.Add(u16(fields[k]));
    return;
  }
  const u16v only = fields[0];
  const size_t from = static_cast<size_t>(only.data() - Buffer.data());
  Buffer.resize(from + only.size());
  Buffer.erase(0, from);
  Header.Clear();
  Header.Add(std::move(Buffer));
  Buffer.clear();
}

template <class TLineList>
bool GetHeaderIn(const TLineList& Lines, TStringList& Header, const TCSVConfig& Config) {
  Header.Clear();
  const int startLine = std::max(Config.StartLine, 0);
  const int headerLine = startLine > 0 ? startLine - 1 : 0;
  if (Lines.Count() < startLine || headerLine >= Lines.Count()) return false;

  TLineRoom room;
  u16& buffer = *room;
  SplitTitles(LineAt(Lines, headerLine, buffer), buffer, Header, Config.CFieldSeparator);
  for (int k = 0; k < Header.Count(); ++k) {
    if (!Config.CHasHeader || Header[k].empty()) Header[k] = FieldTitle(k + 1);
  }
  // The first row may have more fields than the header line has titles: they are counted,
  // not kept.
  if (Lines.Count() > startLine + 1) {
    TStringList next;
    const int wanted = static_cast<int>(std::min<size_t>(
        ParseCSVLine(LineAt(Lines, startLine, buffer), next, Config.CFieldSeparator, 0), kMostColumns));
    while (Header.Count() < wanted) Header.Add(FieldTitle(Header.Count() + 1));
  }
  RenameDuplicates(Header);
  return true;
}

template <class TLineList>
void GuessColumnsByNamesIn(const TLineList& Lines, TCSVConfig& Config);

}  // namespace

bool isWithHeader(const TStringList& Lines, char16_t Separator, int StartLine) {
  return isWithHeaderIn(Lines, Separator, StartLine);
}

bool isWithHeader(const TLineBlock& Lines, char16_t Separator, int StartLine) {
  return isWithHeaderIn(Lines, Separator, StartLine);
}

bool GetHeader(const TStringList& Lines, TStringList& Header, const TCSVConfig& Config) {
  return GetHeaderIn(Lines, Header, Config);
}

bool GetHeader(const TLineBlock& Lines, TStringList& Header, const TCSVConfig& Config) {
  return GetHeaderIn(Lines, Header, Config);
}

void GuessColumnsByNames(const TStringList& Lines, TCSVConfig& Config) { GuessColumnsByNamesIn(Lines, Config); }

void GuessColumnsByNames(const TLineBlock& Lines, TCSVConfig& Config) { GuessColumnsByNamesIn(Lines, Config); }

namespace {

template <class TLineList>
void GuessColumnsByNamesIn(const TLineList& Lines, TCSVConfig& Config) {
  GetNewCSVConfig(Config, Config);
  if (Lines.Empty()) return;
  TStringList header;
  const TTitlesBack back(header);
  GetHeader(Lines, header, Config);
  // A title too long to be one plays no role: it is matched as a text that no table holds.
  TStringList titles;
  for (const u16& title : header) titles.Add(MayMatchPhrases(title) ? title : u16(u"\x01"));
  TStringList claimed;

  const u16v dateWords[3] = {kDateWordsExact, kDateWordsStart, kDateWordsContain};
  int found[rRoleCount];
  std::fill(std::begin(found), std::end(found), -1);
  for (int pass = 0; pass < 3; ++pass) {
    const bool exact = pass == 0;
    const bool startWith = pass == 1;
    TMatchHelper::MatchList(titles, kExcludedTitles, exact, startWith, u"", &claimed, u"", false,
                            false);
    for (const TRoleRule& rule : RoleRules()) {
      if (found[rule.Role] >= 0) continue;
      if (rule.Role == rAmount && (found[rAmountIn] >= 0 || found[rAmountOut] >= 0)) continue;
      const u16v words = rule.Role == rDate ? dateWords[pass] : rule.Words;
      found[rule.Role] = TMatchHelper::MatchList(titles, words, exact, startWith, u"", &claimed,
                                                 rule.Negative, false, false);
    }
  }

  // A lone money-in or money-out column holds signed amounts.
  if ((found[rAmountIn] >= 0) != (found[rAmountOut] >= 0) && found[rAmount] < 0) {
    found[rAmount] = found[rAmountIn] >= 0 ? found[rAmountIn] : found[rAmountOut];
    found[rAmountIn] = -1;
    found[rAmountOut] = -1;
  }

  auto title = [&header](int index) -> u16 {
    return index >= 0 && index < header.Count() ? header[index] : u16();
  };
  // A gross amount and a fee become two split parts; one of them alone plays no role.
  if (found[rGross] >= 0 && found[rFee] >= 0) {
    Config.Split1Field = title(found[rGross]);
    Config.Split2Field = title(found[rFee]);
  }
  Config.DateField = title(found[rDate]);
  Config.AmountInField = title(found[rAmountIn]);
  Config.AmountOutField = title(found[rAmountOut]);
  Config.AmountField = title(found[rAmount]);
  Config.CheckField = title(found[rCheck]);
  Config.NameField = title(found[rName]);
  Config.MemoField = title(found[rMemo]);
  Config.BalanceField = title(found[rBalance]);
  Config.CurrencyField = title(found[rCurrency]);
  Config.AccountTypeField = title(found[rAccountType]);
  Config.AddressField = title(found[rAddress]);
  Config.BankIDField = title(found[rBankID]);
  Config.ColumnTypeField = title(found[rColumnType]);
  Config.ClearedField = title(found[rCleared]);
  Config.ReferenceField = title(found[rReference]);
  Config.ReimbursedField = title(found[rReimbursed]);
  Config.InvestmentActionField = title(found[rInvestmentAction]);
  Config.PriceField = title(found[rPrice]);
  Config.SecurityNameField = title(found[rSecurityName]);
  Config.QuantityField = title(found[rQuantity]);
  Config.CommissionField = title(found[rCommission]);
  Config.AmountTransferredField = title(found[rAmountTransferred]);
  Config.InvItemFIeld = title(found[rInvItem]);
  Config.TickerField = title(found[rTicker]);
}

}  // namespace

bool GuessColumnsByContent(const TStringList& Lines, TCSVConfig& Config) {
  return GuessColumnsByContentIn(TListLines{Lines}, Config, nullptr);
}

namespace {

template <class TLines>
bool GuessColumnsByContentIn(const TLines& Lines, TCSVConfig& Config, TKnownRefusals* Refusals) {
  if (Lines.Count() == 0) return false;
  TStringList header;
  const TTitlesBack back(header);
  GetHeader(Lines.Head(std::max(Config.StartLine, 0) + 2), header, Config);
  const int first = FirstRow(Config);
  if (first >= Lines.Count()) return false;

  TContentGuess guess;
  GetConfigStrings(Config, guess.Taken);
  TTakenColumns taken;
  TFieldViews fields;  // trimmed, as the splitter stores them
  TLineRoom room;
  u16& buffer = *room;
  u16 upper;  // the field read, upper-cased in room kept from row to row
  for (int r = first; r < Lines.Count(); ++r) {
    Pulse();
    const u16& line = Lines.Get(r, buffer);
    if (TMatchHelper::Match(line, kOpeningBalance, false, false)) continue;
    ParseCSVLine(line, fields, Config.CFieldSeparator, header.Count());
    guess.RowHasAmount = false;
    // Fields past the last title have no column to give a role to; missing ones are empty.
    const int count = std::min(fields.Count(), header.Count());
    for (int c = 0; c < count; ++c) {
      if (fields[c].empty()) continue;
      // A taken column tells nothing more, unless it is the type column found by its title,
      // which gives up its role on a value that is no marker.
      taken.Refresh(header, guess);
      if (taken[c] && header[c] != Config.ColumnTypeField) continue;
      upper.assign(fields[c]);
      UpperCaseIn(upper);
      GuessFromValue(upper, fields[c], c, header, Config, guess);
      // The scan asks the recogniser about the field as it stands, as the guess just did: a
      // refusal of it is noted.
      if (Refusals && TDateHelper::KnownRefusal(fields[c]))
        Refusals->Note(r, c, Config.CFieldSeparator, TDateHelper::RefusalStamp());
    }
    if (guess.Taken.Count() == header.Count()) return true;
  }
  SettleMoneyAndMemo(Config, guess);
  return false;
}

}  // namespace

void ParseTypes(const TStringList& Fields, char16_t EmptyLetter, u16& Types) {
  Types.clear();
  const char16_t decimal = FormatSettings().DecimalSeparator;
  for (const u16& raw : Fields) Types += TypeLetterOf(TrimView(raw), EmptyLetter, decimal);
}

void GetConfigStrings(const TCSVConfig& Config, TStringList& List) {
  const u16* fields[] = {
      &Config.DateField,
      &Config.MemoField,
      &Config.CheckField,
      &Config.AmountField,
      &Config.AmountInField,
      &Config.AmountOutField,
      &Config.ReferenceField,
      &Config.Reference2Field,
      &Config.AccountField,
      &Config.AccountIDField,
      &Config.AccountTypeField,
      &Config.AddressField,
      &Config.CategoryField,
      &Config.TagField,
      &Config.ClassField,
      &Config.IIFTypeField,
      &Config.Memo2Field,
      &Config.ClearedField,
      &Config.ReimbursedField,
      &Config.InvestmentActionField,
      &Config.SecurityNameField,
      &Config.PriceField,
      &Config.QuantityField,
      &Config.CommissionField,
      &Config.AmountTransferredField,
      &Config.CurrencyField,
      &Config.BankIDField,
      &Config.ColumnTypeField,
      &Config.Split1Field,
      &Config.Split2Field,
      &Config.Split3Field,
      &Config.Split4Field,
      &Config.Split5Field,
      &Config.Split6Field,
      &Config.Split7Field,
      &Config.Split8Field,
      &Config.BalanceField,
      &Config.NameField,
      &Config.NameTypeField,
      &Config.EntryField,
      &Config.AdjustmentField,
      &Config.NotesField,
      &Config.DescriptionField,
      &Config.BillableField,
      &Config.ParentAccountNameField,
      &Config.ParentAccountTypeField,
      &Config.ParentAccountIDField,
      &Config.ParentClassField,
      &Config.InvItemFIeld,
      &Config.TickerField,
  };
  for (const u16* field : fields) {
    if (!field->empty()) List.Add(*field);
  }
}

}  // namespace moravex
