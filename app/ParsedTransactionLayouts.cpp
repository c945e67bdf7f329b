// The four fixed CSV layouts of a parsed transaction, the clean-up of mis-read accented
// letters that one of them asks for, and the writing of a list as one CSV line.
#include "app/ParsedTransactionView.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/Encoding.h"
#include "platform/NumberText.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParserCommons.h"
#include "statement/utils_cmd.h"

namespace moravex {

namespace {

constexpr char16_t kQBDate[] = u"MM\"/\"DD\"/\"YYYY";
constexpr char16_t kPOSHDate[] = u"dd\"/\"mm\"/\"yyyy";
constexpr char16_t kMintDate[] = u"m\"/\"dd\"/\"yyyy";
constexpr char16_t kPlainAmount[] = u"0.00;-0.00";

// Files are read by other programs whatever the user's locale: a full stop as decimal
// point, and thousands separators only where a picture asks for them.
const TFormatSettings& FileSettings() {
  static const TFormatSettings settings = TFormatSettings::Invariant();
  return settings;
}

u16 FileDate(u16v APicture, const TParsedTransaction& T) {
  return DateCellText(APicture, T.Date(), FileSettings());
}

u16 FileAmount(u16v APicture, double AValue) { return FormatFloat(APicture, AValue, FileSettings()); }

const u16& OutputAmountFormat() { return TParsedTransactionView::OutputFormats().AmountFormat; }

u16 MintDescription(const TParsedTransaction& T) {
  u16 s = Trim(T.MappedPayee());
  if (s.empty()) s = Trim(T.Memo());
  if (s.empty()) s = Trim(T.MappedCategory());
  return s;
}

// ---- Accented letters read in the wrong code page

struct TPlainLetter {
  char16_t Letter;
  char16_t Plain;
};

// The letters users of the Mint layout meet in payees: the vowels with acute, grave,
// circumflex or diaeresis, and n with tilde, with their capitals.
// clang-format off
constexpr TPlainLetter kAccented[] = {
    {u'\u00E1', u'a'}, {u'\u00E0', u'a'}, {u'\u00E2', u'a'}, {u'\u00E4', u'a'},
    {u'\u00E9', u'e'}, {u'\u00E8', u'e'}, {u'\u00EA', u'e'}, {u'\u00EB', u'e'},
    {u'\u00ED', u'i'}, {u'\u00EC', u'i'}, {u'\u00EE', u'i'}, {u'\u00EF', u'i'},
    {u'\u00F3', u'o'}, {u'\u00F2', u'o'}, {u'\u00F4', u'o'}, {u'\u00F6', u'o'},
    {u'\u00FA', u'u'}, {u'\u00F9', u'u'}, {u'\u00FB', u'u'}, {u'\u00FC', u'u'},
    {u'\u00F1', u'n'},
    {u'\u00C1', u'A'}, {u'\u00C0', u'A'}, {u'\u00C2', u'A'}, {u'\u00C4', u'A'},
    {u'\u00C9', u'E'}, {u'\u00C8', u'E'}, {u'\u00CA', u'E'}, {u'\u00CB', u'E'},
    {u'\u00CD', u'I'}, {u'\u00CC', u'I'}, {u'\u00CE', u'I'}, {u'\u00CF', u'I'},
    {u'\u00D3', u'O'}, {u'\u00D2', u'O'}, {u'\u00D4', u'O'}, {u'\u00D6', u'O'},
    {u'\u00DA', u'U'}, {u'\u00D9', u'U'}, {u'\u00DB', u'U'}, {u'\u00DC', u'U'},
    {u'\u00D1', u'N'},
    {u'\u20AC', u'E'},
};
// clang-format on

using TMisreadTable = std::vector<std::pair<u16, u16>>;

// What each letter becomes when its UTF-8 bytes are read as windows-1252, and, where it
// differs, what the memo and payee clean-up then make of that (the "Ã‘" of Ñ holds a left
// quote, which becomes "'"). Derived from the bytes rather than written out, so that no
// sequence is mistyped or cut short (the euro sign is three characters).
TMisreadTable BuildMisreadTable() {
  TMisreadTable table;
  for (const TPlainLetter& l : kAccented) {
    const u16 misread = DecodeBytes(Utf16ToUtf8(u16v(&l.Letter, 1)), CP_ANSI);
    const u16 plain(1, l.Plain);
    table.emplace_back(misread, plain);
    u16 cleaned = CleanupText(misread);
    if (cleaned != misread) table.emplace_back(std::move(cleaned), plain);
  }
  return table;
}

const TMisreadTable& MisreadTable() {
  static const TMisreadTable table = BuildMisreadTable();
  return table;
}

// The entry of the table that s holds at position i, or null.
const std::pair<u16, u16>* MisreadAt(u16v s, size_t i) {
  for (const auto& entry : MisreadTable())
    if (s.substr(i, entry.first.size()) == entry.first) return &entry;
  return nullptr;
}

// ---- CSV fields

bool NeedsQuotes(u16v field) { return field.find_first_of(u",\"\r\n") != u16v::npos; }

u16 CsvField(u16v field) {
  if (!NeedsQuotes(field)) return u16(field);
  // Built by appending: GCC 12 at -O2 takes a literal put before a temporary string for an
  // overlapping copy and warns (-Wrestrict), which it is not.
  u16 quoted = u"\"";
  quoted += ReplaceAll(field, u"\"", u"\"\"");
  quoted += u'"';
  return quoted;
}

}  // namespace

TStringList TParsedTransactionView::QBHeader() { return TStringList({u"Date", u"Description", u"Amount"}); }

TStringList TParsedTransactionView::QBRow(const TParsedTransaction& T) {
  return TStringList({FileDate(kQBDate, T), T.Notes(), FileAmount(OutputAmountFormat(), T.OutputAmount())});
}

TStringList TParsedTransactionView::POSHHeader() {
  return TStringList({u"tran_date", u"tran_amount", u"description"});
}

TStringList TParsedTransactionView::POSHRow(const TParsedTransaction& T) {
  return TStringList({FileDate(kPOSHDate, T), FileAmount(kPlainAmount, T.OutputAmount()), T.Notes()});
}

TStringList TParsedTransactionView::XeroHeader() {
  return TStringList({u"Date", u"Amount", u"Payee", u"Description", u"Reference", u"Check Number"});
}

TStringList TParsedTransactionView::XeroRow(const TParsedTransaction& T) {
  return TStringList({FileDate(OutputFormats().DateFormat, T),
                      FileAmount(OutputAmountFormat(), T.OutputAmount()), u16(T.MappedPayee()), u16(T.Memo()),
                      T.Reference2(), T.CheckNum()});
}

TStringList TParsedTransactionView::MintHeader() {
  return TStringList({u"Date", u"Description", u"Original Description", u"Amount", u"Transaction Type",
                      u"Category", u"Account Name", u"Labels", u"Notes"});
}

TStringList TParsedTransactionView::MintRow(const TParsedTransaction& T) {
  const double amount = T.OutputAmount();
  const u16 description = MintCleanup(MintDescription(T));
  return TStringList(
      {FileDate(kMintDate, T), description, description, FileAmount(OutputAmountFormat(), std::fabs(amount)),
       MintCleanup(iif(amount > 0, u"credit", u"debit")), MintCleanup(Trim(T.MappedCategory())),
       MintCleanup(T.AccountName()), MintCleanup(T.RawClass()), MintCleanup(T.Notes())});
}

u16 TParsedTransactionView::MintCleanup(u16v S) {
  u16 r;
  r.reserve(S.size());
  size_t i = 0;
  while (i < S.size()) {
    // Every misread sequence begins outside ASCII; plain text is copied without a look-up.
    const auto* entry = S[i] < 0x80 ? nullptr : MisreadAt(S, i);
    if (entry) {
      r += entry->second;
      i += entry->first.size();
    } else {
      r += S[i++];
    }
  }
  return r;
}

u16 CsvLine(const TStringList& AFields) { return join(u",", AFields, CsvField); }

}  // namespace moravex
