// The layout record of a delimited statement and the line-level routines that prepare its
// lines before anything is recognised: the separator guess, unwrapping of lines quoted as a
// whole, joining of quoted fields that run over a line break, dropping of leading blank
// lines, the field splitter, the lookup of a field by its column title, and the whole-entry
// test that detection and the scan both use on their lists of field values.
//
// Program-wide state (GUI thread only, unguarded): the separator candidate list.
#pragma once

#include <climits>
#include <cstdint>

#include <functional>
#include <vector>

#include "platform/StringList.h"
#include "platform/TextUtils.h"
#include "statement/LineBlock.h"

namespace moravex {

// Describes one detected text layout. Every member whose name ends in "Field" holds the
// column title (as GetHeader spells it) of the column that plays that role, or is empty when
// no column plays it. A plain value: the main window keeps one and copies it whole.
struct TCSVConfig {
  u16 CDateFormat;  // date order used to read the date column ("m/d/y", "d/m/y", "y/m/d")
  u16 DateField;
  u16 MemoField;  // a title ending in 1 also gathers the columns numbered 2, 3 ... of its base
  u16 CheckField;
  u16 AmountField;     // one signed amount column
  u16 AmountInField;   // money in (absolute values)
  u16 AmountOutField;  // money out (absolute values)
  u16 ReferenceField;
  u16 Reference2Field;
  u16 AccountField;    // account name
  u16 AccountIDField;  // account number
  u16 AccountTypeField;
  u16 AddressField;
  u16 CategoryField;
  u16 TagField;
  u16 ClassField;
  u16 IIFTypeField;
  u16 Memo2Field;
  u16 ClearedField;
  u16 ReimbursedField;
  u16 InvestmentActionField;
  u16 SecurityNameField;
  u16 PriceField;
  u16 QuantityField;
  u16 CommissionField;
  u16 AmountTransferredField;
  u16 CurrencyField;
  u16 BankIDField;
  u16 ColumnTypeField;     // transaction type (debit or credit marker)
  bool CHasHeader = true;  // a header line stands directly before the body
  char16_t CFieldSeparator = u',';
  int StartLine = 1;  // 1-based line of the table (its header line when it has one); 0 = first line
  bool ReadyWithoutReview = false;
  u16 Split1Field;
  u16 Split2Field;
  u16 Split3Field;
  u16 Split4Field;
  u16 Split5Field;
  u16 Split6Field;
  u16 Split7Field;
  u16 Split8Field;
  u16 BalanceField;
  u16 NameField;
  u16 NameTypeField;
  u16 EntryField;       // not reset by GetNewCSVConfig
  u16 AdjustmentField;  // not reset by GetNewCSVConfig
  u16 BillableField;    // not reset by GetNewCSVConfig
  u16 DescriptionField;
  u16 NotesField;
  u16 OutputAccountQIFType;
  u16 OutputAccountOFXType;
  u16 OutputAccountName;
  u16 OutputAccountID;
  u16 OutputCurrency;
  u16 ParentAccountNameField;
  u16 ParentAccountIDField;
  u16 ParentAccountTypeField;
  u16 ParentClassField;
  u16 InvItemFIeld;
  u16 TickerField;
};

// Defaults: every role empty (except EntryField, AdjustmentField and BillableField, which
// are left as they are), a header line, StartLine 1, the locale's list separator, the date
// recogniser's current order, not ready without review.
void GetNewCSVConfig(TCSVConfig& Config);
// Dest := defaults, keeping Source's StartLine, CFieldSeparator, CHasHeader and CDateFormat.
// Source and Dest may be the same record.
void GetNewCSVConfig(const TCSVConfig& Source, TCSVConfig& Dest);

// The separator candidates: ",", TAB, ";", "|" at first.
const TStringList& Separators();
// Moves Hint to the front of the candidate list (adding it when it is not there yet) and
// returns the list.
const TStringList& SeparatorsWithCurrent(char16_t Hint);
// The lines the separator guess reads.
constexpr int kSeparatorGuessLines = 20;
// The candidate that splits the first kSeparatorGuessLines lines into the most fields; Hint
// wins ties and is the answer for an empty list.
char16_t GuessSeparator(const TStringList& Lines, char16_t Hint);
char16_t GuessSeparator(const TLineBlock& Lines, char16_t Hint);

// Unwraps a line that an exporter quoted as a whole, its own quotes doubled.
u16 DeQuote(u16v S);
// True when S leaves a quoted field open (an odd number of double quotes).
bool TakeAnotherLine(u16v S);
// Unwraps whole-line quoting and joins quoted fields that run over line breaks (with one
// space). A quote that no later line closes joins nothing. Separator is not used.
void NormalizeLines(TStringList& Lines, char16_t Separator);
// The same over lines kept in a block, each resulting line handed to Put in order. Put may
// change the line but keeps no reference to it: its room serves the next line.
void NormalizeLines(const TLineBlock& Lines, const std::function<void(u16&)>& Put);
// Whether NormalizeLines could change any of Lines: some line is quoted as a whole (DeQuote
// unwraps it) or leaves a quoted field open. Without one it hands back every line as it is.
bool MayNeedNormalizing(const TLineBlock& Lines);
// Deletes the blank lines at the top; blank lines further down stay.
void TrimStrings(TStringList& Lines);

// Whether a field is worth offering to the date recogniser. It refuses every text without a
// digit 1-9 at once, and such a refusal changes none of its state; no written date is longer
// than 128 units, and a longer field (a damaged file) must not make every pass over the rows
// slow. Splitting, detection and the scan all ask about every field, so this is answered here.
bool MayBeDate(u16v s);

// True when Text is a whole entry of List, a list written ",A,B,...,": leading and trailing
// comma included, so that every entry stands between two commas. A text that holds a comma
// or is empty is never an entry. A part of an entry is none ("TO" is no entry of
// ",CRÉDITO,"), which is why the lists are not searched as plain text.
bool IsListEntry(u16v Text, u16v List);

// The fields of one split line as views, without a string of their own each: a field that
// stands in the line as it is views the line, one the splitter had to build (quotes undone,
// no-break spaces made blanks) views room of the list's own. The views stay valid until the
// list is split into, padded or cleared again, and while the line split is unchanged.
class TFieldViews {
 public:
  int Count() const { return static_cast<int>(FSpans.size()); }
  u16v operator[](int i) const {
    const TSpan& s = FSpans[static_cast<size_t>(i)];
    return u16v(s.InLine ? s.InLine : FBuilt.data() + s.Offset, s.Size);
  }
  void Clear() {
    FSpans.clear();
    FBuilt.clear();
    FFilledPast = false;
  }
  // Appends a field that lives as long as the line: a view of it is kept.
  u16v AddInLine(u16v Field) {
    FSpans.push_back({Field.data(), 0, Field.size()});
    return Field;
  }
  // Appends a field held only for now: it is copied.
  u16v AddBuilt(u16v Field) {
    FSpans.push_back({nullptr, FBuilt.size(), Field.size()});
    FBuilt += Field;
    return u16v(FBuilt).substr(FBuilt.size() - Field.size());
  }
  void AddEmpty() { FSpans.push_back({u"", 0, 0}); }
  void Resize(int n) { FSpans.resize(static_cast<size_t>(n)); }
  // Of the last split that kept only its first fields: whether a field past them was not
  // empty. The others are not stored, so that a line of millions of fields costs the list no
  // more than its first ones.
  bool FilledPastKept() const { return FFilledPast; }
  void SetFilledPastKept(bool Value) { FFilledPast = Value; }
  // Whether Text lies in the room the list copies fields into.
  bool HoldsRoomOf(u16v Text) const;

 private:
  struct TSpan {
    const char16_t* InLine;  // null: the field is FBuilt's, from Offset on
    size_t Offset;
    size_t Size;
  };
  std::vector<TSpan> FSpans;
  u16 FBuilt;
  bool FFilledPast = false;
};

// Splits one line into trimmed fields (Fields is cleared first). Always returns false.
// May switch off the dot as a date separator (TDateHelper) when a field is a date written
// with "/" or "-".
bool ParseCSVLine(u16v Line, TStringList& Fields, char16_t Separator);
// The same into views: the fields, and what the splitting does besides, are exactly those of
// the list form. Line must stay unchanged while the views are read. NoDates, a bit per column
// (the first 64), marks fields known to be no date (TKnownRefusals): the splitter does not ask
// the recogniser about them, which changes nothing but the time taken.
void ParseCSVLine(u16v Line, TFieldViews& Fields, char16_t Separator, int MostKept = INT_MAX,
                  uint64_t NoDates = 0);
// The same that keeps only the first MostKept fields: the others are split (and may switch off
// the dot as a date separator) as above but not stored. Returns how many fields the line has.
size_t ParseCSVLine(u16v Line, TStringList& Fields, char16_t Separator, int MostKept);
// Splits Line as ParseCSVLine does and hands each field, in order, to Visit instead of
// keeping it; the view is valid during the call only.
void ForEachCSVField(u16v Line, char16_t Separator, const std::function<void(u16v)>& Visit);
// Hands Visit the fields of Line from the First-th (0-based) on, as ParseCSVLine splits them,
// without what the splitting does besides: for a line split once already that kept only its
// first fields, whose others are read again.
void ForEachCSVFieldPast(u16v Line, char16_t Separator, size_t First, const std::function<void(u16v)>& Visit);

// Value := the trimmed field under the column titled Title (first title equal without
// regard to case), or empty when Header has no such title or Fields is too short.
void CSVFieldByName(u16v Title, const TStringList& Header, const TStringList& Fields, u16& Value);
// The same; returns whether Header has the title.
bool CSVFieldByNameExists(u16v Title, const TStringList& Header, const TStringList& Fields,
                          u16& Value);

}  // namespace moravex
