// The QFX file's document and account blocks: the header, the account's opening and closing
// tags by its family (bank, card, investment), the balance, and the dates and account texts
// they are written with. The transactions' records are OFXParser.cpp's.
#include "statement/OFXParser.h"

#include <cmath>
#include <cstddef>

#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/NumberText.h"
#include "statement/FileIdentifiers.h"
#include "statement/OFXAmount.h"
#include "statement/OFXValueLines.h"
#include "statement/OFXWriterShared.h"

namespace moravex {

using namespace ofx_text;
using namespace ofx_writer;

namespace {

// Year to seconds, then a literal ".000": the OFX date-time most readers expect.
constexpr char16_t kDefaultDatePattern[] = u"yyyyMMDDHHNNSS\".000\"";

// How the target program wants date-times: the picture to use in place of the caller's (empty:
// the caller's) and whether the zone suffix follows.
struct TDateStyle {
  u16v Pattern;
  bool Zone = true;
};

TDateStyle DateStyle() {
  const TOFXVersionPositions& v = TOFXParser::OFXVersions();
  if (OFXTarget(v.PeachTree)) return {u"yyyyMMDD", false};
  if (OFXTarget(v.MSMoney99)) return {u"YYYYMMDDHHNNSS", false};
  if (OFXTarget(v.DominioContabil)) return {u"YYYYMMDDHHNNSS", true};
  return {};
}

// ---- Account families ------------------------------------------------------------------

enum class TFamily { Bank, CreditCard, Investment };

struct TFamilyTags {
  const char16_t* MessageSet;
  const char16_t* Response;
  const char16_t* Statement;
  const char16_t* AccountFrom;
  const char16_t* TransactionList;
};

uint8_t EffectiveType(uint8_t type) {
  return type == ACCOUNT_TYPE_UNKNOWN ? TParsedAccount::GetAccountType(Settings().DefaultAccountType)
                                      : type;
}

TFamily FamilyOf(uint8_t type) {
  switch (type) {
    case ACCOUNT_TYPE_CREDITCARD:
      return TFamily::CreditCard;
    case ACCOUNT_TYPE_INVESTMENT:
      return TFamily::Investment;
    default:
      return TFamily::Bank;
  }
}

const TFamilyTags& TagsOf(TFamily f) {
  static const TFamilyTags bank{u"BANKMSGSRSV1", u"STMTTRNRS", u"STMTRS", u"BANKACCTFROM",
                                u"BANKTRANLIST"};
  static const TFamilyTags card{u"CREDITCARDMSGSRSV1", u"CCSTMTTRNRS", u"CCSTMTRS", u"CCACCTFROM",
                                u"BANKTRANLIST"};
  static const TFamilyTags invest{u"INVSTMTMSGSRSV1", u"INVSTMTTRNRS", u"INVSTMTRS", u"INVACCTFROM",
                                  u"INVTRANLIST"};
  switch (f) {
    case TFamily::CreditCard:
      return card;
    case TFamily::Investment:
      return invest;
    default:
      return bank;
  }
}

// Built in one text of its final size: GCC 12 at -O3 cannot prove that prepending a literal
// to a temporary (u"<" + u16(name)) never overlaps, and warns of it.
u16 Open(u16v name) {
  u16 tag;
  tag.reserve(name.size() + 2);
  tag.append(u"<").append(name).append(u">");
  return tag;
}
u16 Close(u16v name) { return u"</" + u16(name) + u">"; }

u16 FormatAmount(double v) {
  u16 text;
  FormatOFXAmountInto(text, v);
  return text;
}

// ---- Dates -------------------------------------------------------------------------------

// Only dates of the years 1 to 9999 can be written.
bool Formattable(TDateTime d) {
  static const TDateTime first = EncodeDate(1, 1, 1);
  static const TDateTime after = EncodeDate(9999, 12, 31) + 1;
  return std::isfinite(d) && d >= first && d < after;
}

// "[h]" with the hours of the UTC offset in force at d: a statement line dated in summer
// carries the summer offset whenever the file is written.
u16 ZoneSuffix(TDateTime d) {
  int hours = UtcOffsetMinutes(d) / 60;
  if (hours > 12) hours = 12;
  // Appended to one text rather than prepended to IntToStr's (see Open).
  u16 suffix(u"[");
  suffix.append(IntToStr(hours)).append(u"]");
  return suffix;
}

// Calls Visit(record, parent) for each record A's transactions are written as: a line, or
// each part of a split line written as records of its own (with the line as its parent). A
// line the file leaves out is no record: its reference must not count as one more holder.
template <class F>
void ForEachRecord(const TParsedAccount* A, F&& Visit) {
  for (const TParsedTransaction* T : A->Transactions()) {
    if (!T || !TOFXParser::HasRecordToWrite(*T)) continue;
    if (!(T->SplitParent() && Settings().SplitSeparate)) {
      Visit(*T, static_cast<const TParsedTransaction*>(nullptr));
      continue;
    }
    for (int i = 0; i < T->SplitCount(); ++i) {
      const TParsedTransaction* S = T->SplitItem(i);
      if (S && SplitPartIsRecord(*S)) Visit(*S, T);
    }
  }
}

// What orders the records that share a repeated reference and a date: a split part is
// written with its parent's payee and memo (see AddSplitParts).
TFileIdentifiers::TContent ContentOf(const void* Line, const void* Parent) {
  const auto& T = *static_cast<const TParsedTransaction*>(Line);
  if (!Parent) return {RecordAmount(T), T.MappedPayee(), T.Memo()};
  const auto& P = *static_cast<const TParsedTransaction*>(Parent);
  return {RecordAmount(T), SplitPartPayee(P, T), SplitPartMemo(P, T)};
}

// Keeps the bank references of A's records for them, and gives those that several records
// hold their identifiers (see TFileIdentifiers).
void ReserveReferences(const TParsedAccount* A) {
  TFileIdentifiers& ids = FileIdentifiers();
  ids.ExpectReserved(A->Transactions().size());
  u16 id;
  ForEachRecord(A, [&](const TParsedTransaction& T, const TParsedTransaction*) {
    if (WrittenReference(T, id)) ids.ReserveReference(id, &T);
  });
  if (!ids.RepeatsToPlace()) return;
  ForEachRecord(A, [&](const TParsedTransaction& T, const TParsedTransaction* Parent) {
    // A split part is written with its parent's date.
    if (WrittenReference(T, id)) ids.QueueRepeat(id, &T, Parent, IdentifierDay((Parent ? Parent : &T)->Date()));
  });
  ids.PlaceRepeats(ContentOf);
}

// The code page of the CHARSET the header declares for the encoding setting.
int CodePageOfEncoding(u16v Encoding) {
  if (Encoding == u"Japanese") return 932;
  if (Encoding == u"Hebrew") return 1255;
  if (Encoding == u"Unicode" || Encoding == u"UTF8") return CP_UTF8;
  return CP_ANSI;
}

}  // namespace

// ---- Document and account blocks ---------------------------------------------------------

// Every value is escaped: a bare "&" or "<" in a bank reference or a typed identifier would
// make the file unreadable to OFX readers.
void TOFXParser::AddOFXTag(TOFXLineSink& OFXLines, u16v OFXTag, u16v value, bool CloseThisTag) {
  const u16v v = TrimView(value);
  if (v.empty()) return;
  u16& line = OFXLines.BeginLine();
  line += OFXTag;
  AppendEscaped(line, v);
  AppendClosing(line, OFXTag, CloseThisTag);
  OFXLines.EndLine();
}

void TOFXParser::StartNewFile() { FileIdentifiers().Clear(); }

namespace ofx_writer {

uint32_t IdentifierDay(TDateTime d) {
  if (!TOFXParser::IsWrittenDate(d)) return 0;
  int year = 0, month = 0, day = 0;
  DecodeDate(d, year, month, day);
  return static_cast<uint32_t>(year * 10000 + month * 100 + day);
}

int DeclaredCodePage() { return CodePageOfEncoding(Settings().Encoding); }

}  // namespace ofx_writer

void TOFXParser::ExpectRecords(size_t Records) { FileIdentifiers().Expect(Records); }

void TOFXParser::AddOFXHeader(TOFXLineSink& OFXLines, u16v INTUBID) {
  StartNewFile();
  const int codePage = DeclaredCodePage();
  // The identifiers are told apart in the bytes the file holds: a sink over bytes has them,
  // and a list of lines is to be saved in the code page its header declares.
  FileIdentifiers().WriteIn(OFXLines.CodePage() ? OFXLines.CodePage() : codePage);
  u16 encoding = u"ENCODING:USASCII";
  u16 charset = u"CHARSET:" + IntToStr(codePage);
  if (codePage == CP_UTF8) {
    encoding = u"ENCODING:UTF-8";
    charset = u"CHARSET:CSUNICODE";
  }
  for (u16v line : {u16v(u"OFXHEADER:100"), u16v(u"DATA:OFXSGML"), u16v(u"VERSION:102"),
                    u16v(u"SECURITY:NONE")})
    OFXLines.Add(u16(line));
  OFXLines.Add(encoding);
  OFXLines.Add(charset);
  for (u16v line : {u16v(u"COMPRESSION:NONE"), u16v(u"OLDFILEUID:NONE"), u16v(u"NEWFILEUID:NONE"),
                    u16v(u""), u16v(u"<OFX>"), u16v(u"<SIGNONMSGSRSV1>"), u16v(u"<SONRS>"),
                    u16v(u"<STATUS>")})
    OFXLines.Add(u16(line));
  AddOFXTag(OFXLines, u"<CODE>", u"0", false);
  AddOFXTag(OFXLines, u"<SEVERITY>", u"INFO", false);
  if (!DominioContabil()) AddOFXTag(OFXLines, u"<MESSAGE>", u"OK", false);
  OFXLines.Add(u"</STATUS>");
  AddOFXTag(OFXLines, u"<DTSERVER>", OFXDateToStr(Now(), u""), false);
  AddOFXTag(OFXLines, u"<LANGUAGE>", DominioContabil() ? u"POR" : u"ENG", false);
  AddOFXTag(OFXLines, u"<INTU.BID>", INTUBID, false);
  OFXLines.Add(u"</SONRS>");
  OFXLines.Add(u"</SIGNONMSGSRSV1>");
}

void TOFXParser::AddAccountTypeHeader(TOFXLineSink& OFXLines, const TParsedAccount* A) {
  const uint8_t type = EffectiveType(A ? A->FinalAccountType() : ACCOUNT_TYPE_UNKNOWN);
  OFXLines.Add(Open(TagsOf(FamilyOf(type)).MessageSet));
}

void TOFXParser::AddAccountTypeFooter(TOFXLineSink& OFXLines, const TParsedAccount* A) {
  const uint8_t type = EffectiveType(A ? A->FinalAccountType() : ACCOUNT_TYPE_UNKNOWN);
  OFXLines.Add(Close(TagsOf(FamilyOf(type)).MessageSet));
}

void TOFXParser::AddAccountHeader(TOFXLineSink& OFXLines, const TParsedAccount* A) {
  const TWriterSettings& s = Settings();
  const uint8_t type = EffectiveType(A ? A->AccountType() : ACCOUNT_TYPE_UNKNOWN);
  const TFamily family = FamilyOf(type);
  const TFamilyTags& tags = TagsOf(family);
  const TDate maxDate = A ? A->MaxDate() : 0;
  const TDate minDate = A ? A->MinDate() : 0;

  OFXLines.Add(Open(tags.Response));
  AddOFXTag(OFXLines, u"<TRNUID>", u"0", false);
  OFXLines.Add(u"<STATUS>");
  AddOFXTag(OFXLines, u"<CODE>", u"0", false);
  AddOFXTag(OFXLines, u"<SEVERITY>", u"INFO", false);
  if (!DominioContabil()) AddOFXTag(OFXLines, u"<MESSAGE>", u"OK", false);
  OFXLines.Add(u"</STATUS>");
  OFXLines.Add(Open(tags.Statement));
  if (family == TFamily::Investment) AddOFXTag(OFXLines, u"<DTASOF>", OFXDateToStr(maxDate, u""), false);

  // A currency of blanks counts as none: CURDEF is required, so the default stands in.
  const bool ownCurrency = A && !Trim(A->Currency()).empty() && !s.ForceCurrency;
  AddOFXTag(OFXLines, u"<CURDEF>", AsciiUpperCase(ownCurrency ? A->Currency() : s.DefaultCurrency), false);

  OFXLines.Add(Open(tags.AccountFrom));
  u16 bankID;
  if (family == TFamily::Bank) {
    const bool ownBank = A && s.KeepAsInSource && !Trim(A->BankID()).empty();
    bankID = Trim(ownBank ? A->BankID() : s.DefaultBankID);
    AddOFXTag(OFXLines, u"<BANKID>", bankID, false);
    AddOFXTag(OFXLines, u"<BRANCHID>", s.BranchID, false);
  } else if (family == TFamily::Investment) {
    AddOFXTag(OFXLines, u"<BROKERID>", u"1", false);
  }

  u16 id = A ? Trim(A->TargetAccountID()) : u16();
  if (id.empty()) id = Trim(A && !A->AccountID().empty() ? A->AccountID() : s.DefaultAccountID);
  id = CleanAccountID(ReplaceAll(id, u"-", u""));
  if (id.empty()) id = u"1";
  if (id.size() < 6) id = u16(6 - id.size(), u'0') + id;
  AddOFXTag(OFXLines, u"<ACCTID>", id, false);

  if (family == TFamily::Bank) {
    u16 acctType;
    switch (type) {
      case ACCOUNT_TYPE_CREDITLINE: acctType = u"CREDITLINE"; break;
      case ACCOUNT_TYPE_SAVING: acctType = u"SAVINGS"; break;
      case ACCOUNT_TYPE_UNKNOWN: acctType = s.DefaultAccountType; break;
      default: acctType = u"CHECKING"; break;
    }
    AddOFXTag(OFXLines, u"<ACCTTYPE>", acctType, false);
  }
  OFXLines.Add(Close(tags.AccountFrom));
  // A finance program knows the account by what the statement says, so two runs of lines (or
  // two accounts of the statement) that say the same share their identifiers.
  if (FileIdentifiers().SelectAccount(u16(tags.Statement) + u'\x1F' + bankID + u'\x1F' + id, A))
    ReserveReferences(A);
  OFXLines.Add(Open(tags.TransactionList));
  AddOFXTag(OFXLines, u"<DTSTART>", OFXDateToStr(minDate, u""), false);
  AddOFXTag(OFXLines, u"<DTEND>", OFXDateToStr(maxDate, u""), false);
}

void TOFXParser::AddAccountFooter(TOFXLineSink& OFXLines, const TParsedAccount* A) {
  const TWriterSettings& s = Settings();
  const uint8_t type = EffectiveType(A ? A->AccountType() : ACCOUNT_TYPE_UNKNOWN);
  const TFamily family = FamilyOf(type);
  const TFamilyTags& tags = TagsOf(family);
  OFXLines.Add(Close(tags.TransactionList));
  if (family != TFamily::Investment) {
    const double balance = (s.BalanceGiven && s.Balance != 0) ? s.Balance : (A ? A->Balance() : 0);
    OFXLines.Add(u"<LEDGERBAL>");
    AddOFXTag(OFXLines, u"<BALAMT>", FormatAmount(balance), false);
    AddOFXTag(OFXLines, u"<DTASOF>", OFXDateToStr(A ? A->MaxDate() : 0, u""), false);
    OFXLines.Add(u"</LEDGERBAL>");
  }
  OFXLines.Add(Close(tags.Statement));
  OFXLines.Add(Close(tags.Response));
}

void TOFXParser::AddOFXFooter(TOFXLineSink& OFXLines) {
  OFXLines.Add(u"</OFX>");
  // The file is written: the texts its identifiers were told apart by go (a million references
  // are tens of megabytes).
  FileIdentifiers().Clear();
}

u16 TOFXParser::OFXDateToStr(TDateTime d, u16v ADateFormat) {
  const TDateStyle style = DateStyle();
  const u16v fallback = style.Pattern.empty() ? u16v(kDefaultDatePattern) : style.Pattern;
  const u16v pattern = !style.Pattern.empty() ? style.Pattern
                       : ADateFormat.empty()  ? u16v(kDefaultDatePattern)
                                              : ADateFormat;
  if (d == 0) d = Now();
  if (!Formattable(d)) {
    const TDateTime now = Now();
    return FormatDateTime(fallback, now) + (style.Zone ? ZoneSuffix(now) : u16());
  }
  return FormatDateTime(pattern, d) + (style.Zone ? ZoneSuffix(d) : u16());
}

bool TOFXParser::IsWrittenDate(TDateTime d) { return d != 0 && Formattable(d); }

u16 TOFXParser::OFXDateToStrShort(TDateTime d) { return OFXDateToStr(d, u"YYYYMMDD"); }

u16 TOFXParser::CleanAccountID(u16v s) {
  u16 r;
  for (char16_t c : s)
    if (IsDigit(c)) r.push_back(c);
  return r;
}

u16 TOFXParser::OFXAccountType(u16v RawAccountType) {
  switch (TParsedAccount::GetAccountType(RawAccountType)) {
    case ACCOUNT_TYPE_CREDITCARD: return CREDITCARD;
    case ACCOUNT_TYPE_INVESTMENT: return INVESTMENT;
    case ACCOUNT_TYPE_CREDITLINE: return u"CREDITLINE";
    case ACCOUNT_TYPE_SAVING: return u"SAVINGS";
    default: return u"CHECKING";
  }
}

u16 TOFXParser::GetInvestmentAction(u16v RawAction) {
  u16 s = Trim(UpperCase(RawAction));
  if (StartsWith(s, u"BUY")) return u"BUY";
  if (StartsWith(s, u"SELL")) return u"SELL";
  return s;
}

}  // namespace moravex
