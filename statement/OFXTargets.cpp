// The choice lists of the output panel: currencies, output encodings and target programs. The
// writer asks here where each target program stands in its list; the reader needs none of it.
#include <memory>
#include <utility>

#include "statement/OFXParser.h"

namespace moravex {

namespace {

// FillCurrencies splits this text at commas. The first seven codes appear again at their
// alphabetical place, so the text holds them twice.
constexpr char16_t kCurrencies[] =
    u"USD,GBP,EUR,AUD,CAD,NZD,BRL,AED,AFN,ALL,AMD,ANG,AOA,ARS,AUD,AWG,AZN,BAM,BBD,BDT,BGN,BHD,BIF,"
    u"BMD,BND,BOB,BRL,BSD,BTN,BWP,BYR,BZD,CAD,CDF,CHF,CLP,CNY,COP,CRC,CUC,CUP,CVE,CZK,DJF,DKK,DOP,"
    u"DZD,EGP,ERN,ETB,EUR,FJD,FKP,GBP,GEL,GGP,GHS,GIP,GMD,GNF,GTQ,GYD,HKD,HNL,HRK,HTG,HUF,IDR,ILS,"
    u"IMP,INR,IQD,IRR,ISK,JAD,JEP,JMD,JOD,JPY,KES,KGS,KHR,KMF,KPW,KRW,KWD,KYD,KZT,LAK,LBP,LKR,LRD,"
    u"LSL,LTL,LVL,LYD,MAD,MDL,MGA,MKD,MMK,MNT,MOP,MRO,MUR,MVR,MWK,MXN,MXP,MYR,MZN,NAD,NGN,NIO,NOK,"
    u"NPR,NZD,OMR,PAB,PEN,PGK,PHP,PKR,PLN,PLZ,PYG,QAR,RON,RSD,RUB,RWF,SAR,SBD,SCR,SDG,SEK,SGD,SHP,"
    u"SLL,SOS,SPL,SRD,STD,SVC,SYP,SZL,THB,TJS,TMT,TND,TOP,TRY,TTD,TVD,TWD,TZS,UAH,UGX,USD,UYU,UZS,"
    u"VEF,VND,VUV,WST,XAF,XCD,XDR,XOF,XPF,YER,ZAR,ZMK,ZWD,BTC,ETH";

// Filled by FillOFXVersions and read through OFXVersions. Until a fill runs, it holds the type's
// default values.
TOFXVersionPositions& OFXPositions() {
  static TOFXVersionPositions p;
  return p;
}

TQFXVersionPositions& QFXPositions() {
  static TQFXVersionPositions p;
  return p;
}

// The order here is the index QIFTargetPosition reports.
constexpr const char16_t* kQIFTargets[] = {
    u"Quicken 2018+ Win", u"Quicken 2017 Win", u"Quicken 2015-16 Win", u"Quicken 2014 or earlier",
    u"Banktivity", u"MS Money or other", u"NetSuite", u"MYOB", u"Reckon", u"YNAB",
    u"Quicken 2007 for Mac", u"Quicken UK", u"AccountEdge", u"old MS Money non US", u"Quicken 4",
    u"Quicken French 2015-16", u"Quicken French before 2015-16"};

// Stays null until AddQIFTargets first runs; the initializer below calls it with nullptr when the
// program starts.
std::unique_ptr<TStringList>& QIFTargetList() {
  static std::unique_ptr<TStringList> list;
  return list;
}

// The QIF target list is made when the program starts.
[[maybe_unused]] const bool kQIFTargetsMade = (AddQIFTargets(nullptr), true);

}  // namespace

void TOFXParser::FillCurrencies(TStringList& list) { list.SetDelimitedText(kCurrencies, u',', u'"', true); }

void TOFXParser::FillOFXEncoding(TStringList& list) {
  // Cleared first, so a second fill replaces the entries instead of adding to them.
  list.Clear();
  for (const char16_t* name : {u"Western", u"UTF8", u"Polish", u"Hebrew", u"Japanese"}) list.Add(name);
}

void TOFXParser::FillOFXVersions(TStringList& list) {
  list.Clear();
  TOFXVersionPositions& p = OFXPositions();
  // Pairs each shown name with the field that receives its row.
  const std::pair<const char16_t*, int*> entries[] = {
      {u"Regular OFX", &p.RegularOFX},
      {u"QB Online", &p.QBOnline},
      {u"YNAB", &p.YNAB},
      {u"iBank", &p.iBank},
      {u"Ariett", &p.Ariett},
      {u"MS Money 99", &p.MSMoney99},
      {u"GoDaddy Outright", &p.GoDaddyOutright},
      {u"PeachTree", &p.PeachTree},
      {u"Dom\u00EDnio Cont\u00E1bil", &p.DominioContabil},
      {u"Xero", &p.Xero},
      {u"Simply Accounting", &p.SimplyAccounting},
  };
  // Each field takes the position list.Add returns for its name. After the Clear above, that is
  // its row in this list.
  for (const auto& [name, position] : entries) *position = list.Add(name);
}

void TOFXParser::FillQFXVersions(TStringList& list) {
  list.Clear();
  TQFXVersionPositions& p = QFXPositions();
  const std::pair<const char16_t*, int*> entries[] = {
      {u"Quicken 2018", &p.Quicken2018}, {u"Quicken 2017", &p.Quicken2017},
      {u"Quicken 2016", &p.Quicken2016}, {u"Quicken 2015", &p.Quicken2015},
      {u"YNAB", &p.YNAB},                {u"As regular QFX", &p.RegularQFX},
  };
  for (const auto& [name, position] : entries) *position = list.Add(name);
}

// Returns the positions of the last fill, or the defaults if no fill has run.
const TOFXVersionPositions& TOFXParser::OFXVersions() { return OFXPositions(); }

const TQFXVersionPositions& TOFXParser::QFXVersions() { return QFXPositions(); }

// Builds the shared list once, on the first call. A null list only builds it; otherwise list's
// items are replaced by a copy of the targets.
void AddQIFTargets(TStringList* list) {
  std::unique_ptr<TStringList>& targets = QIFTargetList();
  if (!targets) {
    targets = std::make_unique<TStringList>();
    for (const char16_t* name : kQIFTargets) targets->Add(name);
  }
  if (list) list->Items() = targets->Items();
}

// Looks for an exact match of each item in order. Returns -1 when the list was never built or the
// name is not in it.
int QIFTargetPosition(u16v name) {
  const std::unique_ptr<TStringList>& targets = QIFTargetList();
  if (!targets) return -1;
  for (int i = 0; i < targets->Count(); ++i)
    if ((*targets)[i] == name) return i;
  return -1;
}

}  // namespace moravex
