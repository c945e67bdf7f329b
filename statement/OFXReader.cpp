// The reading half of TOFXParser: OFX and QFX files back into accounts and transactions, and
// the INTU.BID post-processor.

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Encoding.h"
#include "platform/File.h"
#include "platform/FormatSettings.h"
#include "platform/NumberText.h"
#include "statement/AmountHelper.h"
#include "statement/OFXParser.h"

namespace moravex {

namespace {

// ---- Loading -------------------------------------------------------------------------------

u16 FileNameOnly(u16v path) {
  const size_t slash = path.find_last_of(u"/\\");
  return u16(slash == u16v::npos ? path : path.substr(slash + 1));
}

// ---- Tags ----------------------------------------------------------------------------------

// The fields one transaction record collects; a later occurrence overwrites an earlier one.
enum TField : int {
  fTrnType,
  fDtPosted,
  fDtUser,
  fDtSettle,
  fDtTrade,
  fAmount,
  fFitId,
  fName,
  fMemo,
  fCheckNum,
  fRefNum,
  fCurRate,
  fCurSym,
  fUniqueId,
  fUniqueIdType,
  fUnits,
  fUnitPrice,
  fMarkup,
  fCommission,
  fOptSellType,
  fOptBuyType,
  fFees,
  fFieldCount,
  fNone = -1
};

// What a tag means to the reader.
enum class TTag {
  SecList,
  SecListEnd,
  SecInfo,
  SecInfoEnd,
  SecName,
  Ticker,
  UniqueId,
  UniqueIdType,
  IntuBid,
  Org,
  Fid,
  Currency,
  AcctId,
  BankId,
  BranchId,
  AcctType,
  BankStatement,
  CardStatement,
  InvestmentStatement,
  StatementEnd,
  BankTranList,
  InvTranList,
  CardTo,
  CardToEnd,
  BankTo,
  BankToEnd,
  Ledger,
  LedgerEnd,
  BalAmt,
  Period,
  Record,     // STMTTRN or an investment transaction
  RecordEnd,
  Field,      // a value of the open record only
};

struct TTagInfo {
  TTag Kind;
  TField Field = fNone;  // the record field the value also fills
};

// Openings of investment transactions; the tag name is the transaction's investment action.
constexpr char16_t kInvestmentTags[] =
    u"BUYDEBT,BUYMF,BUYOPT,BUYOTHER,BUYSTOCK,CLOSUREOPT,INCOME,INVEXPENSE,JRNLFUND,JRNLSEC,"
    u"MARGININTEREST,REINVEST,RETOFCAP,SELLDEBT,SELLMF,SELLOPT,SELLOTHER,SELLSTOCK,SPLIT,TRANSFER";

// Every tag the reader knows, upper-cased with its brackets. Only whole entries of the
// investment list open an investment record: a part of one (BUY, OPT, T) is no transaction
// and must not end the record that is open.
const std::unordered_map<u16, TTagInfo>& TagTable() {
  static const std::unordered_map<u16, TTagInfo> table = [] {
    std::unordered_map<u16, TTagInfo> t = {
        {u"<SECLIST>", {TTag::SecList}},
        {u"</SECLIST>", {TTag::SecListEnd}},
        {u"<SECINFO>", {TTag::SecInfo}},
        {u"</SECINFO>", {TTag::SecInfoEnd}},
        {u"<SECNAME>", {TTag::SecName}},
        {u"<TICKER>", {TTag::Ticker}},
        {u"<UNIQUEID>", {TTag::UniqueId, fUniqueId}},
        {u"<UNIQUEIDTYPE>", {TTag::UniqueIdType, fUniqueIdType}},
        {u"<INTU.BID>", {TTag::IntuBid}},
        {u"<ORG>", {TTag::Org}},
        {u"<FID>", {TTag::Fid}},
        {u"<CURDEF>", {TTag::Currency}},
        {u"<ACCTID>", {TTag::AcctId}},
        {u"<BANKID>", {TTag::BankId}},
        {u"<BRANCHID>", {TTag::BranchId}},
        {u"<ACCTTYPE>", {TTag::AcctType}},
        {u"<STMTRS>", {TTag::BankStatement}},
        {u"<CCSTMTRS>", {TTag::CardStatement}},
        {u"<INVSTMTRS>", {TTag::InvestmentStatement}},
        {u"</STMTRS>", {TTag::StatementEnd}},
        {u"</CCSTMTRS>", {TTag::StatementEnd}},
        {u"</INVSTMTRS>", {TTag::StatementEnd}},
        {u"<BANKTRANLIST>", {TTag::BankTranList}},
        {u"<INVTRANLIST>", {TTag::InvTranList}},
        {u"<CCACCTTO>", {TTag::CardTo}},
        {u"</CCACCTTO>", {TTag::CardToEnd}},
        {u"<BANKACCTTO>", {TTag::BankTo}},
        {u"</BANKACCTTO>", {TTag::BankToEnd}},
        {u"<LEDGERBAL>", {TTag::Ledger}},
        {u"</LEDGERBAL>", {TTag::LedgerEnd}},
        {u"<AVAILBAL>", {TTag::LedgerEnd}},
        {u"<BALAMT>", {TTag::BalAmt}},
        {u"<DTSTART>", {TTag::Period}},
        {u"<DTEND>", {TTag::Period}},
        {u"<STMTTRN>", {TTag::Record}},
        {u"</STMTTRN>", {TTag::RecordEnd}},
        {u"<TRNTYPE>", {TTag::Field, fTrnType}},
        {u"<DTPOSTED>", {TTag::Field, fDtPosted}},
        {u"<DTUSER>", {TTag::Field, fDtUser}},
        {u"<DTSETTLE>", {TTag::Field, fDtSettle}},
        {u"<DTTRADE>", {TTag::Field, fDtTrade}},
        {u"<TRNAMT>", {TTag::Field, fAmount}},
        {u"<TOTAL>", {TTag::Field, fAmount}},
        {u"<FITID>", {TTag::Field, fFitId}},
        {u"<NAME>", {TTag::Field, fName}},
        {u"<MEMO>", {TTag::Field, fMemo}},
        {u"<CHECKNUM>", {TTag::Field, fCheckNum}},
        {u"<REFNUM>", {TTag::Field, fRefNum}},
        {u"<CURRATE>", {TTag::Field, fCurRate}},
        {u"<CURSYM>", {TTag::Field, fCurSym}},
        {u"<UNITS>", {TTag::Field, fUnits}},
        {u"<UNITPRICE>", {TTag::Field, fUnitPrice}},
        {u"<MARKUP>", {TTag::Field, fMarkup}},
        {u"<COMMISSION>", {TTag::Field, fCommission}},
        {u"<OPTSELLTYPE>", {TTag::Field, fOptSellType}},
        {u"<OPTBUYTYPE>", {TTag::Field, fOptBuyType}},
        {u"<FEES>", {TTag::Field, fFees}},
    };
    TStringList actions;
    actions.SetDelimitedText(kInvestmentTags, u',', u'"', true);
    for (const u16& a : actions) {
      t.emplace(u"<" + a + u">", TTagInfo{TTag::Record});
      t.emplace(u"</" + a + u">", TTagInfo{TTag::RecordEnd});
    }
    return t;
  }();
  return table;
}

// The first date among the record's date tags that reads as one, in order of preference.
TDateTime FirstDate(const std::array<u16, fFieldCount>& f, std::initializer_list<TField> order) {
  for (TField k : order) {
    if (f[k].empty()) continue;
    const TDateTime d = TOFXParser::OFXStrToDate(f[k]);
    if (d != 0) return d;
  }
  return 0;
}

// One pass of the reader over the tags of a file.
class TOFXReader {
 public:
  TOFXReader(u16v fileName, const TLoadCallback& load, const TImportItemCallback& view)
      : FFileName(FileNameOnly(fileName)), FLoad(load), FView(view) {}

  int Run(const TStringList& list) {
    if (FLoad) FLoad(0, 0);
    ReadTags(list);
    return Finish();
  }

 private:
  // The text from the first <OFX> or <OFC> on, every line trimmed; the header before it is
  // no markup.
  static u16 Body(const TStringList& list) {
    u16 buffer;
    bool started = false;
    for (const u16& line : list) {
      if (!started) {
        size_t p = line.find(u"<OFX>");
        const size_t c = line.find(u"<OFC>");
        if (c < p) p = c;
        if (p == u16::npos) continue;
        started = true;
        buffer += Trim(u16v(line).substr(p + 5));
      } else {
        buffer += Trim(line);
      }
    }
    return buffer;
  }

  void ReadTags(const TStringList& list) {
    const u16 body = Body(list);
    const auto& table = TagTable();
    // Each find starts where the previous one ended, so the whole text is looked at a
    // bounded number of times, whatever the markup.
    size_t open = body.find(u'<');
    while (open != u16::npos) {
      const size_t close = body.find(u'>', open + 1);
      if (close == u16::npos) break;  // a tag that never ends: nothing more reads
      const size_t next = body.find(u'<', close + 1);
      if (FLoad && !FLoad(1, FKept)) break;
      const u16 tag = AsciiUpperCase(u16v(body).substr(open, close - open + 1));
      if (!FInStatement) DropEmptyCurrent();
      const auto known = table.find(tag);
      if (known != table.end()) {
        // A value that runs into the end of the text may have been cut anywhere (a
        // truncated download), so only a value that another tag ends is taken.
        const u16 value = next == u16::npos ? u16()
                                             : TOFXParser::ConvertSpecialCharacters(
                                                   Trim(u16v(body).substr(close + 1, next - close - 1)));
        Handle(tag, known->second, value);
      }
      open = next;
    }
  }

  void Handle(const u16& tag, const TTagInfo& info, const u16& value) {
    if (HandleSecurityList(info.Kind, value)) return;

    switch (info.Kind) {
      case TTag::BankStatement:
      case TTag::CardStatement:
      case TTag::InvestmentStatement:
        if (FInStatement) {
          EndStatement();
          DropEmptyCurrent();
        }
        if (info.Kind == TTag::BankStatement) OpenStatement(ACCOUNT_TYPE_CHEQUING, u"CHECKING");
        else if (info.Kind == TTag::CardStatement) OpenStatement(ACCOUNT_TYPE_CREDITCARD, TOFXParser::CREDITCARD);
        else OpenStatement(ACCOUNT_TYPE_INVESTMENT, TOFXParser::INVESTMENT);
        return;
      default:
        break;
    }

    if (!FInStatement) {
      switch (info.Kind) {
        // A transaction list without its statement still holds the statement's records.
        case TTag::BankTranList: OpenStatement(ACCOUNT_TYPE_CHEQUING, u"CHECKING"); break;
        case TTag::InvTranList: OpenStatement(ACCOUNT_TYPE_INVESTMENT, TOFXParser::INVESTMENT); break;
        // The sign-on block names the institution, and its Web Connect identifier, of every
        // statement that follows.
        case TTag::IntuBid: FSignOnIntuBID = value; break;
        case TTag::Org: FSignOnOrg = value; break;
        case TTag::Fid: FSignOnFid = value; break;
        default: break;
      }
      return;
    }

    switch (info.Kind) {
      case TTag::StatementEnd: EndStatement(); return;
      case TTag::CardTo: FInCardTo = true; return;
      case TTag::CardToEnd: FInCardTo = false; return;
      case TTag::BankTo: FInBankTo = true; return;
      case TTag::BankToEnd: FInBankTo = false; return;
      case TTag::Ledger: FInLedger = true; return;
      case TTag::LedgerEnd: FInLedger = false; return;
      case TTag::Period: return;  // the statement's period follows from its transactions
      case TTag::BalAmt:
        if (FInLedger) {
          const char16_t d = FormatSettings().DecimalSeparator;
          Current()->SetRawBalance(d == u'.' ? value : ReplaceAll(value, u".", u16(1, d)));
        }
        return;
      case TTag::AcctId:
      case TTag::BankId:
      case TTag::BranchId:
      case TTag::AcctType:
      case TTag::IntuBid:
      case TTag::Org:
      case TTag::Fid:
      case TTag::Currency:
        // The account a transfer goes to is the other side of one line, not this statement's.
        if (!FInBankTo && !value.empty()) SetAccountField(info.Kind, value);
        return;
      case TTag::Record:
      case TTag::RecordEnd: {
        FinishRecord();
        if (info.Kind == TTag::Record) {
          FInRecord = true;
          if (tag != u"<STMTTRN>") FAction = tag.substr(1, tag.size() - 2);
        }
        return;
      }
      default:
        if (FInRecord && info.Field != fNone) FFields[info.Field] = value;
        return;
    }
  }

  // ---- Securities ----------------------------------------------------------------------

  bool HandleSecurityList(TTag kind, const u16& value) {
    if (kind == TTag::SecList) {
      FInSecList = true;
      return true;
    }
    if (!FInSecList) return false;
    switch (kind) {
      case TTag::SecListEnd:
        RegisterSecurity();
        FInSecList = false;
        return true;
      case TTag::SecInfo:
        RegisterSecurity();  // one left open is complete as far as it goes
        FInSecInfo = true;
        return true;
      case TTag::SecInfoEnd:
        RegisterSecurity();
        return true;
      default:
        break;
    }
    if (!FInSecInfo) return false;
    switch (kind) {
      case TTag::UniqueId: FSecId = value; return true;
      case TTag::UniqueIdType: FSecIdType = value; return true;
      case TTag::SecName: FSecName = value; return true;
      case TTag::Ticker: FSecTicker = value; return true;
      default: return false;
    }
  }

  void RegisterSecurity() {
    if (FInSecInfo && !FSecId.empty()) RegisterSecurityLookup(FSecId, FSecIdType, FSecName, FSecTicker);
    FInSecInfo = false;
    FSecId.clear();
    FSecIdType.clear();
    FSecName.clear();
    FSecTicker.clear();
  }

  // ---- Statements and accounts -----------------------------------------------------------

  TParsedAccount* NewAccount() {
    TParsedAccount* a = TParsedAccount::Create(FFileName);
    a->SetIntuBID(FSignOnIntuBID);
    a->SetFinancialOrganization(FSignOnOrg);
    a->SetFinancialOrganizationID(FSignOnFid);
    FAccounts.push_back(a);
    FCurrent = a;
    return a;
  }

  void OpenStatement(uint8_t type, u16v rawType) {
    TParsedAccount* a = NewAccount();
    a->SetAccountType(type);
    a->SetAccountRawType(rawType);
    FInStatement = true;
    FInLedger = false;
    FInCardTo = false;
    FInBankTo = false;
  }

  void EndStatement() {
    FinishRecord();
    FInStatement = false;
    FInLedger = false;
    FInCardTo = false;
    FInBankTo = false;
  }

  // A statement that gave no transaction leaves no account behind.
  void DropEmptyCurrent() {
    if (!FCurrent || FCurrent->HasTransactions()) return;
    Forget(FCurrent);
    FCurrent = nullptr;
  }

  void Forget(TParsedAccount* a) {
    FAccounts.erase(std::remove(FAccounts.begin(), FAccounts.end(), a), FAccounts.end());
    TParsedAccount::Destroy(a);
  }

  TParsedAccount* Current() { return FCurrent ? FCurrent : NewAccount(); }

  void SetAccountField(TTag kind, const u16& value) {
    TParsedAccount* a = Current();
    switch (kind) {
      case TTag::AcctId:
        if (FInCardTo)
          SetSubAccount(value);
        else
          a->SetAccountID(value);
        break;
      case TTag::BankId: a->SetBankID(value); break;
      case TTag::BranchId: a->SetBranchID(value); break;
      case TTag::AcctType:
        a->SetAccountName(u"");
        a->SetAccountRawType(value);
        a->SetAccountType(TParsedAccount::GetAccountType(value));
        break;
      case TTag::IntuBid: a->SetIntuBID(value); break;
      case TTag::Org: a->SetFinancialOrganization(value); break;
      case TTag::Fid: a->SetFinancialOrganizationID(value); break;
      case TTag::Currency: a->SetCurrency(value); break;
      default: break;
    }
  }

  // A card statement may name the card of each line in CCACCTTO: every card gets an account
  // of its own, made from the statement's account.
  void SetSubAccount(u16v id) {
    TParsedAccount* a = Current();
    if (a->SubAccountID().empty() || a->SubAccountID() == id) {
      a->SetSubAccountID(id);
      return;
    }
    for (TParsedAccount* other : FAccounts) {
      if (other != a && other->SubAccountID() == id && other->AccountID() == a->AccountID() &&
          other->AccountType() == a->AccountType() && other->BankID() == a->BankID()) {
        FCurrent = other;
        return;
      }
    }
    TParsedAccount* copy = TParsedAccount::Create(FFileName);
    copy->SetAccountID(a->AccountID());
    copy->SetAccountName(a->AccountName());
    copy->SetAccountRawType(a->AccountRawType());
    copy->SetAccountType(a->AccountType());
    copy->SetCurrency(a->Currency());
    copy->SetBankID(a->BankID());
    copy->SetBranchID(a->BranchID());
    copy->SetIntuBID(a->IntuBID());
    copy->SetFinancialOrganization(a->FinancialOrganization());
    copy->SetFinancialOrganizationID(a->FinancialOrganizationID());
    copy->SetSubAccountID(id);
    FAccounts.push_back(copy);
    FCurrent = copy;
  }

  // ---- Transaction records ---------------------------------------------------------------

  void FinishRecord() {
    if (!FInRecord) return;
    FInRecord = false;
    auto t = std::make_unique<TParsedTransaction>();
    const auto& f = FFields;

    const TDateTime date = FirstDate(f, {fDtPosted, fDtUser, fDtSettle, fDtTrade});
    if (date != 0) {
      t->SetDate(date);
      const TDateTime user = FirstDate(f, {fDtUser});
      const TDateTime settle = FirstDate(f, {fDtSettle});
      const TDateTime trade = FirstDate(f, {fDtTrade});
      t->SetInitiatedDate(user != 0 ? user : date);
      t->SetSettleDate(settle != 0 ? settle : date);
      t->SetTradeDate(trade != 0 ? trade : date);
    }
    if (!f[fTrnType].empty()) t->SetTransType(f[fTrnType]);
    if (!f[fAmount].empty()) t->SetAmount(TAmountHelper::ConvertAmount(f[fAmount]));
    if (!f[fFitId].empty()) t->SetReference(f[fFitId]);
    if (!f[fName].empty()) {
      t->SetRawName(f[fName]);
      t->SetPayee(f[fName]);
    }
    if (!f[fMemo].empty()) {
      t->SetRawMemo(f[fMemo]);
      t->SetMemo(f[fMemo]);
    }
    if (!f[fCheckNum].empty()) t->SetCheckNum(f[fCheckNum]);
    if (!f[fRefNum].empty()) t->SetReference2(f[fRefNum]);
    if (!f[fCurRate].empty()) {
      const double rate = TAmountHelper::ConvertAmount(f[fCurRate]);
      if (rate > 0) t->SetRate(rate);
    }
    if (!f[fCurSym].empty()) t->SetCurrency(f[fCurSym]);
    if (!f[fUniqueId].empty()) {
      t->SetSecurityID(f[fUniqueId]);
      t->SetSecurityType(f[fUniqueIdType]);
    }
    if (!f[fUnits].empty()) t->SetQuantity(TAmountHelper::ConvertAmount(f[fUnits]));
    if (!f[fUnitPrice].empty()) t->SetPrice(TAmountHelper::ConvertAmount(f[fUnitPrice]));
    if (!f[fMarkup].empty()) t->SetMarkup(TAmountHelper::ConvertAmount(f[fMarkup]));
    if (!f[fCommission].empty()) t->SetCommission(TAmountHelper::ConvertAmount(f[fCommission]));
    if (!f[fOptSellType].empty()) t->SetOptionSellType(f[fOptSellType]);
    if (!f[fOptBuyType].empty()) t->SetOptionBuyType(f[fOptBuyType]);
    if (!f[fFees].empty()) t->SetFees(TAmountHelper::ConvertAmount(f[fFees]));
    if (!FAction.empty()) t->SetInvestmentAction(FAction);

    for (u16& v : FFields) v.clear();
    FAction.clear();
    if (!t->isTouched()) return;  // a record with nothing in it
    t->SetRow(++FKept);
    Current()->AdoptTransaction(std::move(t));
  }

  // ---- End of the file -----------------------------------------------------------------

  int Finish() {
    // A record still open when the text ends (or the reading was stopped) may have been cut
    // anywhere, its amount included: it is not kept.
    FInRecord = false;
    RegisterSecurity();
    for (TParsedAccount* a : std::vector<TParsedAccount*>(FAccounts)) {
      const std::vector<TParsedTransaction*> items = a->Transactions();
      if (items.size() > 1) {
        const bool newestFirst = items.front()->Date() > items.back()->Date();
        a->ApplyBalance(newestFirst, newestFirst);
      } else {
        a->ApplyBalance(false, false);
      }
      a->PopulateSecurities();
      for (size_t i = 0; i < items.size(); ++i) {
        items[i]->EnhanceMemo();
        if (FView) FView(items[i]);
        if (FLoad) FLoad(1, static_cast<int>(i));
      }
    }
    for (TParsedAccount* a : std::vector<TParsedAccount*>(FAccounts))
      if (!a->HasTransactions()) Forget(a);
    FCurrent = nullptr;
    if (FLoad) FLoad(2, 0);
    return FKept;
  }

  const u16 FFileName;
  const TLoadCallback& FLoad;
  const TImportItemCallback& FView;

  std::vector<TParsedAccount*> FAccounts;  // made by this reading; the registry owns them
  TParsedAccount* FCurrent = nullptr;
  int FKept = 0;

  u16 FSignOnIntuBID;
  u16 FSignOnOrg;
  u16 FSignOnFid;

  bool FInStatement = false;
  bool FInLedger = false;
  bool FInCardTo = false;
  bool FInBankTo = false;

  bool FInRecord = false;
  std::array<u16, fFieldCount> FFields;
  u16 FAction;

  bool FInSecList = false;
  bool FInSecInfo = false;
  u16 FSecId;
  u16 FSecIdType;
  u16 FSecName;
  u16 FSecTicker;
};

// ---- InjectIntuitID helpers ------------------------------------------------------------------

// Replaces the value after every tag on the line (up to the next "<" or the line's end).
u16 ReplaceTagValues(u16v line, u16v tag, u16v value) {
  const u16 upper = AsciiUpperCase(line);
  u16 out;
  size_t from = 0;
  size_t p = upper.find(tag);
  while (p != u16::npos) {
    const size_t start = p + tag.size();
    size_t end = upper.find(u'<', start);
    if (end == u16::npos) end = line.size();
    out += line.substr(from, start - from);
    out += value;
    from = end;
    p = upper.find(tag, end);
  }
  out += line.substr(from);
  return out;
}

}  // namespace

// ---- Reader ----------------------------------------------------------------------------------

int TOFXParser::ParseFile(u16v filename, const TLoadCallback& LoadCallback,
                          const TImportItemCallback& ViewCallback) {
  const std::string bytes = ReadFileBytes(std::filesystem::path(Utf16ToUtf8(filename)));
  // A byte-order mark decides; without one, a file that is not UTF-8 was written in a Western
  // code page: decoding it as UTF-8 would turn every accented letter into a replacement
  // character.
  TStringList lines;
  lines.SetText(DecodeText(bytes, ReadingCodePage(bytes, CP_ANSI)));
  return ParseStrings(lines, filename, LoadCallback, ViewCallback);
}

int TOFXParser::ParseStrings(const TStringList& list, u16v filename, const TLoadCallback& LoadCallback,
                             const TImportItemCallback& ViewCallback) {
  TOFXReader reader(filename, LoadCallback, ViewCallback);
  return reader.Run(list);
}

TDateTime TOFXParser::OFXStrToDate(u16v s) {
  u16v date = s.substr(0, s.find(u'['));
  int msec = 0;
  const size_t dot = date.find(u'.');
  if (dot != u16v::npos) {
    // OFX writes its fractions with a point whatever the reader's locale.
    static const TFormatSettings pointSettings = [] {
      TFormatSettings fs = TFormatSettings::Invariant();
      fs.DecimalSeparator = u'.';
      return fs;
    }();
    double fraction = 0;
    if (!TryStrToFloat(date.substr(dot), fraction, pointSettings)) fraction = 0;
    if (!(fraction >= 0 && fraction < 1)) return 0;
    msec = static_cast<int>(std::trunc(fraction * 1000));
    date = date.substr(0, dot);
  }
  const auto part = [date](size_t pos, size_t len) {
    return pos < date.size() ? StrToIntDef(date.substr(pos, len), 0) : 0;
  };
  TDateTime day = 0;
  TDateTime time = 0;
  if (!TryEncodeDate(part(0, 4), part(4, 2), part(6, 2), day)) return 0;
  if (!TryEncodeTime(part(8, 2), part(10, 2), part(12, 2), msec, time)) return 0;
  // Before 30 December 1899 the day counts backwards while its time still counts forwards.
  return day >= 0 ? day + time : day - time;
}

bool TOFXParser::InjectIntuitID(TStringList& list, u16v INTU_BID, bool ForceCurrency, u16v Currency) {
  static constexpr u16v kSignOn = u"<SONRS>";
  static constexpr u16v kIntuBid = u"<INTU.BID>";
  int ofxLine = -1;
  int signOnLine = -1;
  size_t signOnPos = 0;
  int bidLine = -1;
  size_t bidPos = 0;
  bool xml = false;
  for (int i = 0; i < list.Count(); ++i) {
    const u16 upper = AsciiUpperCase(list[i]);
    if (ofxLine < 0) {
      if (Contains(upper, u"<?XML") || Contains(upper, u"<?OFX")) xml = true;
      if (!Contains(upper, u"<OFX>")) continue;
      ofxLine = i;
    }
    if (signOnLine < 0) {
      const size_t p = upper.find(kSignOn);
      if (p != u16::npos) {
        signOnLine = i;
        signOnPos = p;
      }
    }
    const size_t b = upper.find(kIntuBid);
    if (b != u16::npos) {
      bidLine = i;
      bidPos = b;
      if (signOnLine > 0) break;
    }
    if (Contains(upper, u"</SONRS>")) break;
  }

  const u16 bid = EscapeOFXString(Trim(INTU_BID));
  // An empty identifier would make an empty element, which no reader accepts.
  if (!bid.empty()) {
    if (bidLine >= 0) {
      u16& line = list[bidLine];
      const size_t start = bidPos + kIntuBid.size();
      size_t end = line.find(u'<', start);
      if (end == u16::npos) end = line.size();
      line.replace(start, end - start, bid);
    } else if (signOnLine >= 0) {
      // An XML file needs the element closed to stay well-formed.
      const u16 element = u16(kIntuBid) + bid + (xml ? u"</INTU.BID>" : u"");
      list[signOnLine].insert(signOnPos + kSignOn.size(), element);
    }
  }

  if (ForceCurrency && ofxLine >= 0) {
    const u16 currency = EscapeOFXString(Trim(Currency));
    for (int i = signOnLine >= 0 ? signOnLine : ofxLine; i < list.Count(); ++i)
      if (Contains(AsciiUpperCase(list[i]), u"<CURDEF>"))
        list[i] = ReplaceTagValues(list[i], u"<CURDEF>", currency);
  }
  return signOnLine >= 0;
}

u16 TOFXParser::ConvertSpecialCharacters(u16v s) {
  if (s.find(u'&') == u16v::npos) return u16(s);
  // One pass, so the "&" that "&amp;" gives never starts another entity.
  static constexpr struct {
    u16v Entity;
    char16_t Character;
  } kEntities[] = {{u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}};
  u16 r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    bool replaced = false;
    if (s[i] == u'&') {
      for (const auto& e : kEntities) {
        if (s.size() - i >= e.Entity.size() && AsciiLowerCase(s.substr(i, e.Entity.size())) == e.Entity) {
          r.push_back(e.Character);
          i += e.Entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) r.push_back(s[i++]);
  }
  return r;
}

}  // namespace moravex
