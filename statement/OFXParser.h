// The QFX writer: OFX 1.02 in SGML form, with the Web Connect bank identifier INTU.BID in the
// sign-on block.
//
// TOFXParser is a static class: class-level settings and class methods, no instances. It
// appends text lines to a string list that the caller owns and saves in the output encoding
// it chose; the writing half never opens files (only the reader's ParseFile reads one). A
// caller writes one file like this:
//
//   TOFXParser::Set...(...);                       // the options, kept for later saves
//   TOFXParser::AddOFXHeader(lines, intuBid);       // header + sign-on; starts a new file
//   for each group of accounts:
//     TOFXParser::AddAccountTypeHeader(lines, A);   // message-set of A's family
//     for each run of transactions of one account A:
//       TOFXParser::AddAccountHeader(lines, A);
//       TOFXParser::AddTransaction(lines, T);       // for each T of the run
//       TOFXParser::AddAccountFooter(lines, A);
//     TOFXParser::AddAccountTypeFooter(lines, A);
//     (TOFXParser::OFXSecurities(lines, list);)     // after an investment group
//   TOFXParser::AddOFXFooter(lines);
//
// The same calls take a TOFXLineSink in place of the list: a sink over one text gets the
// lines with CR LF after each, ready to be encoded and saved, without a string per line.
//
// Amounts are formatted with the process-wide decimal separator (platform FormatSettings);
// the caller sets it to "." for the duration of the write.
//
// Every value written is escaped for SGML ("&", "<", ">" become entities) exactly once, in
// AddOFXTag and in the security lines, so bank references, typed identifiers and memos can
// never break the file's markup; control characters in any line become spaces, so that text
// read in the wrong code page cannot make the file unreadable.
//
// The same class reads OFX and QFX files back into the statement model (ParseFile,
// ParseStrings), puts a bank identifier into an existing OFX text (InjectIntuitID) and fills
// the choice lists of currencies, output encodings and target programs. Choosing a target
// program with SetOFXVersion / SetQFXVersion switches on the few writer variants that
// program needs; the positions they are compared with exist once the lists are filled.
//
// GUI thread only; the settings are process-wide and unguarded.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/DateTime.h"
#include "platform/Encoding.h"
#include "platform/StringList.h"
#include "platform/TextUtils.h"
#include "statement/ParsedTransaction.h"

namespace moravex {

// Progress of the OFX reader: loadmode 0 once at the start; 1 before each tag read (progress
// = transactions kept so far) and after each transaction handed out (progress = its index in
// its account); 2 once at the end. Returning false while the tags are read stops the reading;
// what was complete by then is still handed out. An empty function always goes on.
using TLoadCallback = std::function<bool(int loadmode, int progress)>;
// Receives every transaction the reader keeps, once its account is complete.
using TImportItemCallback = std::function<void(TParsedTransaction* T)>;

// Where each target program stands in the list that FillOFXVersions / FillQFXVersions fill:
// -2 until that list has been filled. A writer variant applies when the version selected with
// SetOFXVersion / SetQFXVersion equals its program's position.
struct TOFXVersionPositions {
  int RegularOFX = -2;
  int QBOnline = -2;
  int YNAB = -2;
  int iBank = -2;
  int Ariett = -2;
  int MSMoney99 = -2;
  int GoDaddyOutright = -2;
  int PeachTree = -2;
  int DominioContabil = -2;
  int Xero = -2;
  int SimplyAccounting = -2;
};
struct TQFXVersionPositions {
  int Quicken2018 = -2;
  int Quicken2017 = -2;
  int Quicken2016 = -2;
  int Quicken2015 = -2;
  int YNAB = -2;
  int RegularQFX = -2;
};

// Where the writer puts its lines. Every control character (C0, DEL, C1) in a line becomes a
// space. Over a string list every line becomes an item; over a text every line is appended to
// it followed by CR LF, the form the lines are saved in,
// which spares a string for each of the millions of lines of a large statement (the owner
// may encode and empty the text between records). A sink also keeps work texts and the
// text of the last date written for the records that follow, so one sink serves the
// writing of one file and no longer.
// The bytes of a file being written, a chunk at a time: room is taken as the writer needs it,
// never zero-filled, since every byte of it is written before it is read.
class TOFXByteBuffer {
 public:
  // Room for at least Bytes more bytes after the ones held: write there, then Commit.
  char* Room(size_t Bytes);
  // The bytes up to End (within the last Room) are held.
  void Commit(const char* End) { FSize = static_cast<size_t>(End - FData.get()); }
  void Append(std::string_view Bytes);
  std::string_view View() const { return {FData.get(), FSize}; }
  size_t Size() const { return FSize; }
  void Clear() { FSize = 0; }

 private:
  std::unique_ptr<char[]> FData;
  size_t FSize = 0;
  size_t FCapacity = 0;
};

class TOFXLineSink {
 public:
  explicit TOFXLineSink(TStringList& Lines);
  explicit TOFXLineSink(u16& Text);
  // Over the bytes of a file in the code page CodePage: the lines made as text are encoded
  // into Bytes (FlushText), and a record whose every unit the page writes as its own byte
  // is put there by the writer straight (DirectBytes).
  TOFXLineSink(TOFXByteBuffer& Bytes, int CodePage);
  ~TOFXLineSink();
  TOFXLineSink(const TOFXLineSink&) = delete;
  TOFXLineSink& operator=(const TOFXLineSink&) = delete;

  void Add(u16v Line);
  // A line built in place: BeginLine gives the text to append it to, EndLine ends it.
  u16& BeginLine();
  void EndLine();
  // A line of exactly Units units made in place: BeginSizedLine gives where the caller writes
  // them, every control character already a blank, and EndSizedLine ends the line.
  char16_t* BeginSizedLine(size_t Units);
  void EndSizedLine();

  // Over bytes: where a record's bytes may go straight, the lines made as text before it
  // encoded first; null for a sink over a list or a text, and while a record that had to
  // be made as text waits to be encoded (so that each chunk of such records meets the
  // encoder once, not each record).
  TOFXByteBuffer* DirectBytes();
  // The units the page writes as their own bytes (none for a sink that is not over bytes).
  const TUnitsAsBytes& BytePage() const { return FPage; }
  // A record was made as text: the records after it go that way too until FlushText.
  void RecordMadeAsText() { FTextHoldsRecord = true; }
  // Over bytes: encodes the lines made as text into the bytes.
  void FlushText();
  // The code page of the bytes; 0 for a sink that is not over bytes.
  int CodePage() const { return FBytes ? FCodePage : 0; }
  // Over bytes: the bytes and the units of text held.
  size_t Held() const { return FBytes ? FBytes->Size() + FOwnText.size() : 0; }

  // The writer's own state for this file (defined by the writer).
  struct TWork;
  TWork& Work();

 private:
  TStringList* FList = nullptr;
  u16* FText = nullptr;
  TOFXByteBuffer* FBytes = nullptr;
  int FCodePage = 0;
  TUnitsAsBytes FPage;
  bool FTextHoldsRecord = false;
  u16 FOwnText;
  std::string FEncoded;
  size_t FLineStart = 0;  // where the line being built starts in *FText
  u16 FLine;
  std::unique_ptr<TWork> FWork;
};

// The QFX writer (and OFX/QFX reader) this file describes: static members only.
class TOFXParser {
 public:
  TOFXParser() = delete;

  // Names of account kinds, as OFXAccountType writes them.
  static constexpr char16_t CREDITCARD[] = u"CREDITCARD";
  static constexpr char16_t INVESTMENT[] = u"INVESTMENT";

  // ---- Settings (initial values in brackets) ----------------------------------------------

  // Encoding name ["Western"]: chooses the ENCODING and CHARSET header lines; with exactly
  // "Western" names and memos are also reduced to 7-bit ASCII (NormalizeASCII).
  static void SetEncoding(u16v value);
  // Currency written for an account that has none ["USD"].
  static void SetDefaultCurrency(u16v value);
  static u16 GetDefaultCurrency();
  // When Force is on every CURDEF is the default currency; Currency becomes the default.
  static void SetForceCurrency(bool Force, u16v Currency);
  // BANKID ["122000661"]; trimmed, an empty value restores the initial one.
  static void SetDefaultBankID(u16v value);
  static u16 GetDefaultBankID();
  // When on, an account's own bank identifier wins over the default [off].
  static void SetKeepAsInSource(bool value);
  // BRANCHID, written when not empty [empty]; trimmed.
  static void SetBranchID(u16v value);
  // ACCTID of an account without one ["10000001"]; trimmed, empty restores the initial one.
  static void SetDefaultAccountID(u16v value);
  static u16 GetDefaultAccountID();
  // Type text of an account whose type byte is 0 ["CHECKING"].
  static void SetDefaultAccountType(u16v value);
  static u16 GetDefaultAccountType();
  // Check numbers that are not integers still make CHECK records [on].
  static void SetNonNumericChecks(bool value);
  // FITID from a hash of date, amount and name when a line has no bank reference [off].
  static void SetDeterministicReference(bool value);
  // FITID always generated, bank references ignored [off].
  static void SetGenerateUniqueReference(bool value);
  // NAME is the payee followed by the memo [off].
  static void SetAddDescriptionToPayee(bool value);
  // Every value line gets its closing tag [off].
  static void SetCloseAllTags(bool value);
  // Longest MEMO in characters [63]; the flag is kept but not consulted.
  static void SetLimitMemo(bool value, int limit);
  // Ledger balance written for every account when given and not 0 [none given].
  static void SetBalance(double value);
  // Split parts written as records of their own instead of their parent [on].
  static void MakeSplitTransactionsSeparate(bool value);
  // Target program versions that select writer variants [0 and -3: no variant].
  static void SetOFXVersion(int value);
  static void SetQFXVersion(int value);
  // Default INTU.BIDs per account family; stored for the caller, the writer does not read them.
  static void SetDefaultBankingINTUBID(u16v value);
  static void SetDefaultCreditCardINTUBID(u16v value);
  static void SetDefaultInvestmentINTUBID(u16v value);
  static u16 GetDefaultBankingINTUBID();
  static u16 GetDefaultCreditCardINTUBID();
  static u16 GetDefaultInvestmentINTUBID();

  // Puts every setting back to its start-up value (the record counter is not touched).
  static void ResetSettings();

  // ---- Document and account blocks ---------------------------------------------------------

  // The header lines and the sign-on block; INTU.BID only when INTUBID is not empty. Also
  // starts a new file for the FITID repeat numbering (StartNewFile).
  static void AddOFXHeader(TStringList& OFXLines, u16v INTUBID);
  static void AddOFXHeader(TOFXLineSink& OFXLines, u16v INTUBID);
  // Forgets the FITIDs written so far, so the next file numbers its repeats afresh.
  static void StartNewFile();
  // About how many records the file started will get (a hint: more or fewer are fine), so
  // that the FITIDs made for them are counted in a table sized once.
  static void ExpectRecords(size_t Records);
  // Open / close the message-set block of A's family (bank, credit card, investment).
  static void AddAccountTypeHeader(TStringList& OFXLines, const TParsedAccount* A);
  static void AddAccountTypeHeader(TOFXLineSink& OFXLines, const TParsedAccount* A);
  static void AddAccountTypeFooter(TStringList& OFXLines, const TParsedAccount* A);
  static void AddAccountTypeFooter(TOFXLineSink& OFXLines, const TParsedAccount* A);
  // Open / close the statement of one account. A null account is written as one without
  // identifiers, type or dates (every default applies). The records that follow take their
  // FITIDs among those of the account the statement names; the first header of A in a file
  // reserves the bank references of A's transactions for them.
  static void AddAccountHeader(TStringList& OFXLines, const TParsedAccount* A);
  static void AddAccountHeader(TOFXLineSink& OFXLines, const TParsedAccount* A);
  static void AddAccountFooter(TStringList& OFXLines, const TParsedAccount* A);
  static void AddAccountFooter(TOFXLineSink& OFXLines, const TParsedAccount* A);
  // Appends "</OFX>".
  static void AddOFXFooter(TStringList& OFXLines);
  static void AddOFXFooter(TOFXLineSink& OFXLines);

  // One value line: OFXTag + the trimmed, escaped value (+ the closing tag when CloseThisTag
  // or close-every-tag is on). A value that trims to empty writes nothing.
  static void AddOFXTag(TStringList& OFXLines, u16v OFXTag, u16v value, bool CloseThisTag);
  static void AddOFXTag(TOFXLineSink& OFXLines, u16v OFXTag, u16v value, bool CloseThisTag);

  // An OFX date-time: d (0 = now) formatted with ADateFormat (empty = year to seconds and
  // ".000"), followed by "[h]", h being the hours of the UTC offset in force at d (at most
  // 12). A value that cannot be formatted gives the current date-time. The "PeachTree",
  // "MS Money 99" and "Domínio Contábil" targets impose their own form instead.
  static u16 OFXDateToStr(TDateTime d, u16v ADateFormat);
  // Whether d is written as itself: 0 (no date) and values outside the years 1 to 9999 are
  // written as the moment of writing.
  static bool IsWrittenDate(TDateTime d);
  static u16 OFXDateToStrShort(TDateTime d);
  // The digits of s, in order.
  static u16 CleanAccountID(u16v s);
  // "CREDITCARD", "INVESTMENT", "CREDITLINE", "SAVINGS" or "CHECKING" for a type text.
  static u16 OFXAccountType(u16v RawAccountType);
  // "BUY", "SELL" or the action upper-cased and trimmed.
  static u16 GetInvestmentAction(u16v RawAction);

  // ---- Transaction records -----------------------------------------------------------------

  // Whether writing T gives at least one record: the test a file's loop over the lines takes,
  // and the one the account's bank references are counted by, so that a line the file leaves
  // out (an amount of 0, a pending line) changes no other line's FITID. A split transaction is
  // written as its parts, so it counts by its parts' amounts even when its own amounts are 0 (a
  // statement line whose gross and fee are shown as parts of a line with no net amount).
  static bool HasRecordToWrite(const TParsedTransaction& T);
  // The STMTTRN record of T, or the records of its split parts. Cleans T's check number and
  // gives each split part its parent's date, payee and memo. Null T writes nothing.
  // FITID, first that applies: T's bank reference (unless always-generated references are
  // on, or it is nothing but markup and blanks); with deterministic references "R" + a hash
  // of the written date, amount and name, with "-2", "-3", ... on later repeats within the
  // file; else "R" + the current date-time to the millisecond + RowCounter. A reference that
  // several records of the account hold gets a suffix from each record's date and content,
  // and a made identifier that a reference of the account holds gets "-n" appended (see
  // FileIdentifiers.h).
  static void AddTransaction(TStringList& OFXLines, TParsedTransaction* T);
  static void AddTransaction(TOFXLineSink& OFXLines, TParsedTransaction* T);
  // OFXValue trimmed and without "<" and ">", written with AddOFXTag (nothing when empty).
  static void TransactionItemToOFX(TStringList& OFXLines, u16v OFXType, u16v OFXValue);
  static void TransactionItemToOFX(TOFXLineSink& OFXLines, u16v OFXType, u16v OFXValue);
  // With the encoding "Western": s in 7-bit ASCII (accented Latin letters lose their
  // accents, other characters become "?"), control characters as blanks. Else s unchanged.
  static u16 NormalizeASCII(u16v s);
  // The program-wide record counter, incremented first; never reset.
  static int RowCounter();
  // The security list: SECLISTMSGSRSV1 with one MFINFO per security, in list order.
  static void OFXSecurities(TStringList& OFXLines, const TSecurityList& LSecurities);
  static void OFXSecurities(TOFXLineSink& OFXLines, const TSecurityList& LSecurities);
  // "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;".
  static u16 EscapeOFXString(u16v s);
  // "&lt;" -> "<", "&gt;" -> ">", "&amp;" -> "&" (any letter case) in one pass from the left,
  // so that the text EscapeOFXString was given comes back: "&amp;lt;" gives "&lt;".
  static u16 ConvertSpecialCharacters(u16v s);

  // ---- Reader ------------------------------------------------------------------------------

  // Reads an OFX or QFX file: a byte-order mark decides its encoding; without one, UTF-8 when
  // its bytes are UTF-8 with letters beyond ASCII (ReadingCodePage), else windows-1252. Returns the number of transactions kept (see ParseStrings).
  // EFileError when the file cannot be read.
  static int ParseFile(u16v filename, const TLoadCallback& LoadCallback,
                       const TImportItemCallback& ViewCallback);
  // Reads the lines of an OFX or QFX text, SGML or XML style, closing tags present or not.
  // Every statement becomes a new account, entered in the account registry with the file
  // name (without folder) as its file name; its records become transactions owned by that
  // account. Accounts that end up without transactions are destroyed again. Returns the
  // number of transactions kept. Never raises on malformed text: what reads is kept.
  static int ParseStrings(const TStringList& list, u16v filename, const TLoadCallback& LoadCallback,
                          const TImportItemCallback& ViewCallback);
  // An OFX date-time ("YYYYMMDDHHMMSS.XXX[gmt offset:tz name]", any tail may be missing) as a
  // date-time; the zone is not applied. 0 when the text is not a valid date.
  static TDateTime OFXStrToDate(u16v s);
  // Puts INTU_BID into the sign-on block of an OFX text: replaces the value of its INTU.BID
  // or inserts one right after <SONRS>. With ForceCurrency every CURDEF from the sign-on on
  // becomes Currency. True when a sign-on response was found.
  static bool InjectIntuitID(TStringList& list, u16v INTU_BID, bool ForceCurrency, u16v Currency);

  // ---- Choice lists ------------------------------------------------------------------------

  // The currency codes offered (the list's items are replaced).
  static void FillCurrencies(TStringList& list);
  // The output encoding names that SetEncoding knows.
  static void FillOFXEncoding(TStringList& list);
  // The target programs of OFX and QFX output; filling records their positions.
  static void FillOFXVersions(TStringList& list);
  static void FillQFXVersions(TStringList& list);
  static const TOFXVersionPositions& OFXVersions();
  static const TQFXVersionPositions& QFXVersions();
};

// Target programs of QIF output. The list is made and filled once at start-up; given a list,
// the call also copies the targets into it.
void AddQIFTargets(TStringList* list);
// A QIF target's position in that list; -1 for a name that is not in it.
int QIFTargetPosition(u16v name);

// Texts of the QIF output.
inline constexpr char16_t QIFDateFormat[] = u"MM/DD'YYYY";
inline constexpr char16_t QIFCheckTransaction[] = u"Check transaction";
inline constexpr char16_t QIFDepositTransaction[] = u"Deposit transaction";
inline constexpr char16_t QIFPaymentTransaction[] = u"Payment transaction";
inline constexpr char16_t QIFInvestmentTransaction[] = u"Investment transaction";
inline constexpr char16_t QIFElectronicPayeeTransaction[] = u"Electronic payee transaction";

}  // namespace moravex
