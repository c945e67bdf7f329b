// How a parsed transaction is shown as a row of texts: the grid's column titles and the
// column ids taken from them, the width and alignment of each kind of column, and the
// text of each cell with its date and number formats.
//
// Qt-free on purpose: the grid model, the mapping controls and the tests all use it, and
// the cell texts can be checked without a widget.
//
// Everything here runs on the GUI thread; the title list, the ids and the formats are
// process-wide and unguarded.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"
#include "platform/TextUtils.h"

namespace moravex {

class TParsedTransaction;

// Every kind of column a transaction can be shown in, one per title of
// ParsedTransactionColumnNames.h, in that order.
enum class TColumnKind : uint8_t {
  RowNumber, AccountType, AccountName, AccountNumber, ParentAccountName, ParentAccountNumber,
  Date, SettleDate, TradeDate, SellType, BuyType, Initiated, Payee, NameType, Memo,
  Description, OriginalDescription, EntryNo, IsAdjustment, Billable, In, Out, Debit, Credit,
  Amount, Withdrawal, Deposit, Notes, Balance, Currency, CheckNumber, UniqueTransId,
  Reference, DebitCredit, BankId, BranchId, FileName, Cleared, Address, Address2, Category,
  Tags, Class, ParentClass, TransType, Reimburse, InvestmentAction, SecurityName, Price,
  Quantity, Commission, Transferred, FiOrg, FiId, IntuBid, InvItem, Ticker, SecurityId, Rate,
  Split1, Split2, Split3, Split4, Split5, Split6, Split7, Split8,
  SplitCategory1, SplitCategory2, SplitCategory3, SplitCategory4,
  SplitCategory5, SplitCategory6, SplitCategory7, SplitCategory8,
};
inline constexpr int ColumnKindCount = static_cast<int>(TColumnKind::SplitCategory8) + 1;

// The id of a kind of column that the view does not show.
inline constexpr uint8_t ColumnNotInView = 255;

// The title of a kind of column.
u16v ColumnTitle(TColumnKind AKind);

// Width (in characters) and alignment of a column.
struct TParsedColumnAttributes {
  bool Numeric = false;  // numeric columns are right-aligned
  int Width = 0;
};
TParsedColumnAttributes ParsedColumnAttributes(bool ANumeric, int AWidth);

// Sets AAttr from the table of known titles (exact, case-sensitive) and returns true. A
// title that is not in the table leaves AAttr as it was and returns false.
bool GetParsedColumnAttributes(u16v ATitle, TParsedColumnAttributes& AAttr);

// The attributes of each of ATitles as the grid builds its columns: one record is passed
// through the titles in order, so a title without attributes of its own takes those of the
// column before it ("Deposit" and "Withdrawal" those of "Amount", each split category those
// of its split column).
std::vector<TParsedColumnAttributes> GridColumnAttributes(const TStringList& ATitles);

// Grid width in pixels of a column ACharacters wide.
inline constexpr int GridPixelsPerCharacter = 13;

// The formats one row of cell texts is made with. Dates use the platform's date picture
// language with quoted literal separators, so the locale's date separator never replaces
// them; numbers use its number pictures (a comma asks for thousands separators, the part
// after ";" is for negative values) with the locale's separators.
struct TCellFormats {
  u16 DateFormat;
  u16 AmountFormat;
  u16 PriceFormat;
  u16 QuantityFormat;
};

class TParsedTransactionView {
 public:
  // The grid's 31 column titles; built on the first call, the same list afterwards. Building
  // it gives each kind of column it lists its position as column id.
  static const TStringList& Header();
  // The position of AKind in Header(), or ColumnNotInView. Builds Header() when needed, so
  // an id is never read before it has been given.
  static uint8_t ColumnId(TColumnKind AKind);
  // The kind shown at position AId of Header(); none outside the list.
  static std::optional<TColumnKind> ColumnKindAt(int AId);

  // View formats (what the user reads) and output formats (what files receive).
  static void SetViewDateFormat(u16v AFormat);
  static void SetViewAmountFormat(u16v AFormat);
  static void SetViewPriceFormat(u16v AFormat);
  static void SetViewQuantityFormat(u16v AFormat);
  static void SetOutputDateFormat(u16v AFormat);
  static void SetOutputAmountFormat(u16v AFormat);
  static void SetOutputPriceFormat(u16v AFormat);
  static void SetOutputQuantityFormat(u16v AFormat);
  static const TCellFormats& ViewFormats();
  static const TCellFormats& OutputFormats();
  // Copies the output set (true) or the view set (false) into the current formats.
  static void SetFormats(bool AOutput);
  static const TCellFormats& CurrentFormats();

  // The text of the cell of T in column AId of Header(), with the current formats.
  static u16 ColumnValue(const TParsedTransaction& T, int AId);
  // One cell text per title of Header(), under the formats SetFormats(AOutput) chooses.
  // AList is cleared first; the second form returns a new list.
  static void Row(const TParsedTransaction& T, bool AOutput, TStringList& AList);
  static TStringList Row(const TParsedTransaction& T, bool AOutput);

  // The text of one kind of cell of T with the formats AFormats. A zero date (no date)
  // gives an empty text rather than the platform's day zero.
  static u16 CellText(TColumnKind AKind, const TParsedTransaction& T, const TCellFormats& AFormats);

  // The titles of the right-aligned (numeric) columns. Built on the first call and kept for
  // the run, so a reference a caller holds stays valid whatever is called later.
  static const TStringList& RightColumns();
  // The right-aligned titles followed by the date titles ("Date", "Settle Date", "Trade
  // Date", "Initiated"); a fresh list on every call.
  static TStringList DateAmountColumns();

  // Four fixed CSV layouts for other bookkeeping programs: the titles, and the cells of one
  // transaction, each a new list. Their numbers and dates are written with the invariant
  // settings (a full stop as decimal point), as the QFX file is, whatever the user's locale:
  // a file of comma-separated values cannot take a decimal comma. A transaction without a
  // date has an empty date cell. Amounts are OutputAmount(), so a split part gives its own.
  //
  // QB: "MM/DD/YYYY" date, notes, amount in the output amount format.
  static TStringList QBHeader();
  static TStringList QBRow(const TParsedTransaction& T);
  // POSH: "DD/MM/YYYY" date, amount as plain "0.00", notes.
  static TStringList POSHHeader();
  static TStringList POSHRow(const TParsedTransaction& T);
  // Xero: date in the output date format, amount in the output amount format, mapped payee,
  // memo, second reference, check number.
  static TStringList XeroHeader();
  static TStringList XeroRow(const TParsedTransaction& T);
  // Mint: "M/DD/YYYY" date; the description (the trimmed mapped payee, else the trimmed memo,
  // else the trimmed mapped category) twice; the amount without sign; "credit" above 0, else
  // "debit"; category, account name, class and notes. Every text cell goes through
  // MintCleanup.
  static TStringList MintHeader();
  static TStringList MintRow(const TParsedTransaction& T);

  // Accented letters whose UTF-8 bytes were read as windows-1252 become plain letters: the
  // euro sign "E", the vowels with acute, grave, circumflex or diaeresis and n with tilde
  // their letter without the mark, capitals as capitals. Such a letter is recognised as the
  // whole sequence it was read as (three characters for the euro sign, and the forms a
  // capital takes with a C1 control or after CleanupText), so nothing of it is left behind
  // and sound text ("SÃO PAULO", "café") stays as it is.
  static u16 MintCleanup(u16v S);
};

// The text of date ADate in APicture under ASettings; empty for a zero date (no date),
// which would otherwise show as the platform's day zero, 30 December 1899.
u16 DateCellText(u16v APicture, TDate ADate, const TFormatSettings& ASettings);

// AFields as one line of comma-separated values (no line break): a field holding a comma,
// a double quote, a CR or an LF is enclosed in double quotes with its quotes doubled, so
// that it can neither shift nor split its row; every other field is written as it is.
u16 CsvLine(const TStringList& AFields);

// The first choice of the window's "Show Dates as" list, used when none is chosen.
inline constexpr char16_t DefaultShowDates[] = u"MM/DD/YYYY";

// The text of the cell of T in grid column AId. With an empty ADateFormat (the grid) dates
// are shown as the "Show Dates as" choice AShowDates (such as "YYYY-MM-DD") and numbers
// with thousands separators; otherwise dates use ADateFormat and numbers are plain.
// AId outside the grid's columns gives an empty text.
u16 GetTransactionValue(int AId, const TParsedTransaction& T, u16v ADateFormat, u16v AShowDates);

}  // namespace moravex
