// Statements whose descriptions read as banks write them, for the whole-process benchmark.
//
// A statement file of 16 description templates lets every cache of the converter (payees,
// shared texts, dates) hit on nearly every row, which real exports never allow: there every
// line carries its own card reference, trace number or transfer id, and the merchants come
// from thousands of names, a few frequent and most rare. These rows mix card purchases (a
// card number, the merchant, its city and state, at times a payment processor's prefix or an
// online order code), ACH entries with company ids and trace numbers, transfers and payments
// to people or masked accounts, checks, ATM withdrawals, payroll, bill payments, deposits,
// fees and interest. The European rows speak German with umlauts and write "1.234,56".
//
// Every row is drawn from a fixed seed, so a file has the same bytes at every run.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "GeneratedStatement.h"

namespace moravex::bench {

// A small, fast generator of its own, so the files do not depend on a library's engine.
class TBankRandom {
 public:
  explicit TBankRandom(uint64_t seed) : FState(seed) {}
  uint64_t Next() {
    uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 <= result < n
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
  double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
  void Digits(std::string& s, int count) {
    for (int i = 0; i < count; ++i) s += static_cast<char>('0' + Below(10));
  }
  void Code(std::string& s, int count) {  // upper-case letters and digits, as order and reference codes are
    static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ0123456789";
    for (int i = 0; i < count; ++i) s += kAlphabet[Below(sizeof kAlphabet - 1)];
  }

 private:
  uint64_t FState;
};

// Picks index k of n with weight 1 / (k + 2)^s: a few names take many rows, most take few.
class TLongTail {
 public:
  TLongTail(size_t n, double s) : FCumulative(n) {
    double total = 0;
    for (size_t k = 0; k < n; ++k) FCumulative[k] = total += 1.0 / std::pow(static_cast<double>(k) + 2.0, s);
    for (double& c : FCumulative) c /= total;
  }
  size_t Pick(TBankRandom& random) const {
    const auto at = std::upper_bound(FCumulative.begin(), FCumulative.end(), random.Unit());
    return std::min(static_cast<size_t>(at - FCumulative.begin()), FCumulative.size() - 1);
  }

 private:
  std::vector<double> FCumulative;
};

// The first `bytes` bytes of a UTF-8 text, cut before a character rather than inside one.
inline std::string Prefix(const std::string& text, size_t bytes) {
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

// A SEPA creditor id as direct debits carry it: "DE", two check digits, "ZZZ", the number.
inline void CreditorId(TBankRandom& random, std::string& s) {
  s += "DE";
  random.Digits(s, 2);
  s += "ZZZ0000";
  random.Digits(s, 7);
}

template <size_t N>
constexpr size_t Count(const char* const (&)[N]) {
  return N;
}

// ---- the words ---------------------------------------------------------------------------

inline const char* const kUsNameWords[] = {
    "MAPLE", "CEDAR", "HARBOR", "SUMMIT", "BLUE RIDGE", "GOLDEN", "SILVER", "PINE", "OAK", "RIVER", "LAKESIDE",
    "STONE", "IRON", "COPPER", "NORTH", "SOUTH", "EASTSIDE", "WEST END", "CENTRAL", "MAIN ST", "PARKVIEW", "HILLTOP",
    "VALLEY", "MEADOW", "BRIGHTWAY", "SUNSET", "EVERGREEN", "WILLOW", "BIRCH", "ASPEN", "HIGHLAND", "COASTAL",
    "PRAIRIE", "CANYON", "ORCHARD", "RED FOX", "EAGLE", "FALCON", "GRIZZLY", "TIMBER", "BAYSIDE", "CORNER", "VILLAGE",
    "TOWN", "UNION", "LIBERTY", "PIONEER", "FRONTIER", "HERITAGE", "LANDMARK", "CROSSROADS", "GATEWAY", "HOLLOWAY",
    "RIVERTON", "NORTHWIND", "CRESCENT", "MAGNOLIA", "CYPRESS", "JUNIPER", "SAGE", "HAWTHORN", "ELMWOOD", "ROSEWOOD",
    "FAIRVIEW", "GREENFIELD", "BROOKSIDE", "MILLSTONE", "OLD MILL", "FIRST STREET", "8TH AVE", "KING", "QUEEN",
    "ROYAL", "LUCKY", "HAPPY", "URBAN", "ROCKY", "SANDY", "THUNDER", "ATLAS"};
inline const char* const kUsKindWords[] = {
    "GROCERY", "MARKET", "CAFE", "COFFEE", "BAKERY", "DINER", "PIZZA", "TAQUERIA", "BBQ", "SUSHI", "PHARMACY",
    "HARDWARE", "BOOKS", "AUTO PARTS", "TIRE CENTER", "CAR WASH", "FUEL", "GAS N GO", "LIQUORS", "PET SUPPLY",
    "FLORIST", "DENTAL", "CLINIC", "FITNESS", "YOGA", "CINEMA", "BREWING", "WINE BAR", "DELI", "NOODLE HOUSE",
    "GRILL", "STEAKHOUSE", "OUTFITTERS", "THRIFT", "FURNITURE", "ELECTRONICS", "TOYS", "SPORTING GOODS", "SHOES",
    "TAILOR", "CLEANERS", "SALON", "BARBER", "ANIMAL HOSPITAL", "INN", "MOTEL", "PARKING", "TRANSIT", "CAB CO",
    "BURGERS", "CREAMERY", "DONUTS", "PUB", "KITCHEN", "NURSERY", "OPTICAL", "MUSIC", "CRAFTS", "LUMBER", "TAVERN"};
inline const char* const kUsSuffixes[] = {"", "", "", "", "", " INC", ", INC.", " LLC", ", LLC", " CO", " & SONS", " #2"};
inline const char* const kProcessors[] = {"SQ *", "TST* ", "PP*", "SP * ", "PY *", "IC* ", "CLOVER "};
inline const char* const kUsCities[] = {
    "SPRINGFIELD", "RIVERSIDE", "FAIRVIEW", "MADISON", "GEORGETOWN", "ARLINGTON", "SALEM", "CLINTON", "FRANKLIN",
    "GREENVILLE", "BRISTOL", "DOVER", "ASHLAND", "BURLINGTON", "MANCHESTER", "OXFORD", "CLAYTON", "JACKSON",
    "MILTON", "NEWPORT", "AUBURN", "DAYTON", "LEXINGTON", "MILFORD", "WINCHESTER", "HUDSON", "KINGSTON", "MARION",
    "PORTLAND", "CAMDEN", "LINCOLN", "CHESTER", "MOUNT VERNON", "CENTERVILLE", "LEBANON", "MONROE", "WAYNE",
    "HAMILTON", "TROY", "AURORA", "PLYMOUTH", "SHELBY", "BELMONT", "GLENDALE", "LAKEWOOD", "OAK PARK", "WESTFIELD",
    "NORWOOD", "EASTON", "CLIFTON", "HIGHLAND PARK", "CEDAR RAPIDS", "COLUMBIA", "ROCHESTER", "ALBANY", "AUSTIN",
    "BOULDER", "TUCSON", "RENO", "BOISE", "OMAHA", "TULSA", "MOBILE", "SAVANNAH", "RALEIGH", "DURHAM", "ERIE",
    "TOLEDO", "AKRON", "FLINT", "LANSING", "PEORIA", "ROCKFORD", "JOLIET", "NAPERVILLE", "GARY", "FORT WAYNE",
    "EVANSVILLE", "KNOXVILLE", "CHATTANOOGA", "MEMPHIS", "LAFAYETTE", "SHREVEPORT", "EL PASO", "LUBBOCK", "AMARILLO",
    "WACO", "PLANO", "IRVING", "MESA", "TEMPE", "OGDEN", "PROVO", "EUGENE", "SALINAS", "FRESNO", "MODESTO",
    "STOCKTON", "OXNARD", "PASADENA", "TORRANCE", "ANAHEIM", "SANTA ANA", "SPOKANE", "TACOMA", "YAKIMA", "BILLINGS"};
inline const char* const kStates[] = {"AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "FL", "GA", "HI", "ID", "IL",
                                      "IN", "IA", "KS", "KY", "LA", "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT",
                                      "NE", "NV", "NH", "NJ", "NM", "NY", "NC", "ND", "OH", "OK", "OR", "PA", "RI",
                                      "SC", "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY"};
inline const char* const kFirstNames[] = {
    "JAMES", "MARY", "ROBERT", "PATRICIA", "JOHN", "JENNIFER", "MICHAEL", "LINDA", "DAVID", "ELIZABETH", "WILLIAM",
    "BARBARA", "RICHARD", "SUSAN", "JOSEPH", "JESSICA", "THOMAS", "SARAH", "CHARLES", "KAREN", "DANIEL", "LISA",
    "MATTHEW", "NANCY", "ANTHONY", "BETTY", "MARK", "SANDRA", "DONALD", "MARGARET", "STEVEN", "ASHLEY", "ANDREW",
    "KIMBERLY", "PAUL", "EMILY", "JOSHUA", "DONNA", "KENNETH", "MICHELLE", "KEVIN", "CAROL", "BRIAN", "AMANDA",
    "GEORGE", "MELISSA", "TIMOTHY", "DEBORAH", "RONALD", "STEPHANIE", "JASON", "REBECCA", "EDWARD", "SHARON",
    "JEFFREY", "LAURA", "RYAN", "CYNTHIA", "JACOB", "AMY", "GARY", "KATHLEEN", "NICHOLAS", "ANGELA", "ERIC",
    "SHIRLEY", "JONATHAN", "BRENDA", "STEPHEN", "EMMA", "LARRY", "ANNA", "JUSTIN", "PAMELA", "SCOTT", "NICOLE",
    "BRANDON", "SAMANTHA", "MARISOL", "DIEGO"};
inline const char* const kLastNames[] = {
    "SMITH", "JOHNSON", "WILLIAMS", "BROWN", "JONES", "GARCIA", "MILLER", "DAVIS", "RODRIGUEZ", "MARTINEZ",
    "HERNANDEZ", "LOPEZ", "GONZALEZ", "WILSON", "ANDERSON", "THOMAS", "TAYLOR", "MOORE", "JACKSON", "MARTIN", "LEE",
    "PEREZ", "THOMPSON", "WHITE", "HARRIS", "SANCHEZ", "CLARK", "RAMIREZ", "LEWIS", "ROBINSON", "WALKER", "YOUNG",
    "ALLEN", "KING", "WRIGHT", "SCOTT", "TORRES", "NGUYEN", "HILL", "FLORES", "GREEN", "ADAMS", "NELSON", "BAKER",
    "HALL", "RIVERA", "CAMPBELL", "MITCHELL", "CARTER", "ROBERTS", "GOMEZ", "PHILLIPS", "EVANS", "TURNER", "DIAZ",
    "PARKER", "CRUZ", "EDWARDS", "COLLINS", "REYES", "STEWART", "MORRIS", "MORALES", "MURPHY", "COOK", "ROGERS",
    "GUTIERREZ", "ORTIZ", "MORGAN", "COOPER", "PETERSON", "BAILEY", "REED", "KELLY", "HOWARD", "RAMOS", "KIM",
    "COX", "WARD", "RICHARDSON", "WATSON", "BROOKS", "CHAVEZ", "WOOD", "JAMES", "BENNETT", "GRAY", "MENDOZA", "RUIZ",
    "HUGHES", "PRICE", "ALVAREZ", "CASTILLO", "SANDERS", "PATEL", "MYERS", "LONG", "ROSS", "FOSTER", "VEGA"};
inline const char* const kBillerKinds[] = {"ELECTRIC", "GAS CO", "WATER DEPT", "INSURANCE", "MORTGAGE", "AUTO LOAN",
                                           "WIRELESS", "CABLE TV", "CARD SERVICES", "STUDENT LN", "HEALTH PLAN",
                                           "SECURITY SYS", "WASTE MGMT", "FED CREDIT UNION"};
inline const char* const kEmployerKinds[] = {"LOGISTICS", "HEALTH SYSTEM", "SCHOOL DIST", "MFG CO", "SOFTWARE INC",
                                             "HOSPITAL", "COUNTY", "FOODS", "CONSTRUCTION", "STAFFING"};

inline const char* const kEuOwners[] = {
    "MÜLLER", "SCHÄFER", "KÖHLER", "JÄGER", "HÖFER", "BÖHM", "KRÜGER", "GÜNTHER", "WEIß", "GROß", "SCHMIDT", "FISCHER",
    "WAGNER", "BECKER", "HOFFMANN", "SCHULZ", "KOCH", "RICHTER", "KLEIN", "WOLF", "SCHRÖDER", "NEUMANN", "SCHWARZ",
    "ZIMMERMANN", "BRAUN", "HARTMANN", "LANGE", "WERNER", "KRAUSE", "LEHMANN", "KÖNIG", "WALTER", "HUBER", "MAIER",
    "FUCHS", "PETERS", "MÖLLER", "SCHOLZ", "LORENZ", "BAUMANN", "FRANKE", "ALBRECHT", "SIMON", "LUDWIG", "BÖTTCHER",
    "WINKLER", "VOGEL", "SEIDEL", "HEINRICH", "BRANDT", "HAAS", "SCHREIBER", "GRAF", "DIETRICH", "ZIEGLER", "KUHN",
    "KÜHN", "POHL", "ENGEL", "HORN", "BUSCH", "BERGMANN", "THOMAS", "VOIGT", "SAUER", "ARNOLD", "WOLFF", "PFEIFFER"};
inline const char* const kEuKinds[] = {
    "BÄCKEREI", "METZGEREI", "APOTHEKE", "GETRÄNKEMARKT", "BLUMENLADEN", "BUCHHANDLUNG", "CAFÉ", "GASTSTÄTTE",
    "ELEKTROMARKT", "BAUMARKT", "DROGERIE", "TANKSTELLE", "FRISÖR", "REISEBÜRO", "MÖBELHAUS", "SCHUHHAUS", "OPTIK",
    "FAHRRADLADEN", "FEINKOST", "KONDITOREI", "WEINHANDLUNG", "SPIELWAREN", "SCHREIBWAREN", "EISDIELE", "PIZZERIA",
    "IMBISS", "BIOMARKT", "GÄRTNEREI", "AUTOHAUS", "WÄSCHEREI", "HOTEL", "KFZ-WERKSTATT", "ZAHNARZTPRAXIS",
    "TIERARZTPRAXIS", "SUPERMARKT", "KIOSK", "BRAUHAUS", "MUSIKHAUS", "SPORTHAUS", "TEXTILHAUS"};
inline const char* const kEuSuffixes[] = {"", "", "", "", " GMBH", " GMBH & CO. KG", " E.K.", " AG", " OHG", ", INH. K. LANGE"};
inline const char* const kEuCities[] = {
    "MÜNCHEN", "KÖLN", "DÜSSELDORF", "NÜRNBERG", "GÖTTINGEN", "LÜBECK", "MÜNSTER", "WÜRZBURG", "OSNABRÜCK",
    "SAARBRÜCKEN", "FÜRTH", "TÜBINGEN", "BERLIN", "HAMBURG", "FRANKFURT", "STUTTGART", "DRESDEN", "LEIPZIG", "BREMEN",
    "HANNOVER", "ESSEN", "DORTMUND", "BOCHUM", "BONN", "MANNHEIM", "KARLSRUHE", "AUGSBURG", "WIESBADEN", "KIEL",
    "MAGDEBURG", "FREIBURG", "ERFURT", "MAINZ", "ROSTOCK", "KASSEL", "HALLE", "POTSDAM", "GÜTERSLOH", "LÖRRACH",
    "BÖBLINGEN", "DÜREN", "MÜLHEIM", "LÜDENSCHEID", "FÜSSEN", "SCHWÄBISCH HALL", "BAD TÖLZ", "GÖPPINGEN", "JÜLICH"};
inline const char* const kEuFirstNames[] = {
    "JÖRG", "JÜRGEN", "SÖREN", "BÄRBEL", "MARTINA", "STEFAN", "ANDREAS", "MICHAEL", "SABINE", "PETRA", "THOMAS",
    "CLAUDIA", "KLAUS", "MONIKA", "UWE", "ANDREA", "FRANK", "BIRGIT", "RALF", "SUSANNE", "DIETER", "KERSTIN", "HANS",
    "GÜNTER", "BJÖRN", "LUKAS", "LEONIE", "JANA", "FELIX", "MAXIMILIAN", "HANNAH", "LENA", "PAUL", "LOUISA", "TIM",
    "JULIA", "JONAS", "SOPHIE", "NIKLAS", "MARIE"};
inline const char* const kEuCompanyKinds[] = {"STADTWERKE", "VERSICHERUNG AG", "TELEKOMMUNIKATION", "KRANKENKASSE",
                                              "BAUSPARKASSE", "RUNDFUNKBEITRAG", "FITNESSSTUDIO", "WOHNUNGSBAU EG",
                                              "ENERGIEVERSORGUNG", "LEASING GMBH"};

// ---- the merchants -----------------------------------------------------------------------

// A merchant: its name and the city and state it mostly trades in.
struct TMerchant {
  std::string Name;
  uint32_t City = 0, State = 0;
};

// Every pair of a name word and a kind word, each with a suffix and a home, in an order
// shuffled once so the frequent ranks do not all share a first word.
inline std::vector<TMerchant> MakeMerchants(const char* const* names, size_t nameCount, const char* const* kinds,
                                            size_t kindCount, const char* const* suffixes, size_t suffixCount,
                                            size_t cityCount, bool kindFirst) {
  TBankRandom random(77);
  std::vector<TMerchant> merchants;
  merchants.reserve(nameCount * kindCount);
  for (size_t n = 0; n < nameCount; ++n)
    for (size_t k = 0; k < kindCount; ++k) {
      TMerchant m;
      m.Name = kindFirst ? std::string(kinds[k]) + ' ' + names[n] : std::string(names[n]) + ' ' + kinds[k];
      m.Name += suffixes[random.Below(static_cast<uint32_t>(suffixCount))];
      m.City = random.Below(static_cast<uint32_t>(cityCount));
      m.State = random.Below(static_cast<uint32_t>(Count(kStates)));
      merchants.push_back(std::move(m));
    }
  for (size_t i = merchants.size(); i > 1; --i) std::swap(merchants[i - 1], merchants[random.Below(static_cast<uint32_t>(i))]);
  return merchants;
}

// ---- the rows ----------------------------------------------------------------------------

// One statement line as the generator draws it.
struct TBankLine {
  int Year = 2015, Month = 1, Day = 1;
  std::string Description;
  std::string Check;  // the check number, for check lines
  int64_t Cents = 0;
  int64_t Balance = 0;
  std::string Type;  // what the bank calls the entry (DEBIT, CREDIT, CHECK, ATM, FEE, ...)

  // The line of row `index`, dated: 70 lines a day, the days 1 to 28 of each month.
  static TBankLine OfRow(int index) {
    TBankLine line;
    line.Month = 1 + (index / 2000) % 12;
    line.Day = 1 + (index / 70) % 28;
    line.Year = 2015 + (index / 24000) % 10;
    return line;
  }
};

// Draws the lines of one account's statement, in date order.
class TBankStatementRows {
 public:
  explicit TBankStatementRows(bool european)
      : FEuropean(european),
        FMerchants(european ? MakeMerchants(kEuOwners, Count(kEuOwners), kEuKinds, Count(kEuKinds), kEuSuffixes,
                                            Count(kEuSuffixes), Count(kEuCities), true)
                            : MakeMerchants(kUsNameWords, Count(kUsNameWords), kUsKindWords, Count(kUsKindWords),
                                            kUsSuffixes, Count(kUsSuffixes), Count(kUsCities), false)),
        FMerchantTail(FMerchants.size(), 1.05),
        FNameTail(european ? Count(kEuOwners) : Count(kUsNameWords), 0.9),
        FPersonTail(Count(kFirstNames) * Count(kLastNames), 0.8) {}

  TBankLine Next(int index) {
    TBankLine line = TBankLine::OfRow(index);
    int64_t cents = static_cast<int64_t>(FRandom.Below(25000)) + 1;
    const uint32_t form = FRandom.Below(1000);
    bool credit = false;
    if (FEuropean)
      credit = EuropeanLine(form, line);
    else
      credit = UsLine(form, line);
    if (line.Type == "FEE") cents = cents % 3500 + 100;
    if (credit && (line.Type == "PAYROLL" || line.Type == "GEHALT")) cents = cents * 8 + 150000;
    line.Cents = credit ? cents : -cents;
    FBalance += line.Cents;
    line.Balance = FBalance;
    return line;
  }

 private:
  const TMerchant& Merchant() { return FMerchants[FMerchantTail.Pick(FRandom)]; }
  std::string Person() {
    const size_t p = FPersonTail.Pick(FRandom);
    if (FEuropean)
      return std::string(kEuFirstNames[p % Count(kEuFirstNames)]) + ' ' + kEuOwners[p / Count(kEuFirstNames) % Count(kEuOwners)];
    return std::string(kFirstNames[p % Count(kFirstNames)]) + ' ' + kLastNames[p / Count(kFirstNames) % Count(kLastNames)];
  }
  void Two(std::string& s, int v) { AppendTwoDigits(s, v); }
  // The merchant's city most of the time, another on a trip.
  const char* City(const TMerchant& m) {
    const size_t cities = FEuropean ? Count(kEuCities) : Count(kUsCities);
    const uint32_t c = FRandom.Below(10) < 8 ? m.City : FRandom.Below(static_cast<uint32_t>(cities));
    return FEuropean ? kEuCities[c] : kUsCities[c];
  }
  const char* State(const TMerchant& m) {
    return kStates[FRandom.Below(10) < 8 ? m.State : FRandom.Below(static_cast<uint32_t>(Count(kStates)))];
  }

  // The US forms; returns true for money in.
  bool UsLine(uint32_t form, TBankLine& line) {
    std::string& d = line.Description;
    if (form < 400) {  // card purchases
      line.Type = "DEBIT";
      const TMerchant& m = Merchant();
      std::string name = m.Name;
      if (FRandom.Below(4) == 0) name = kProcessors[FRandom.Below(Count(kProcessors))] + name;
      switch (FRandom.Below(5)) {
        case 0:
          d = "POS PURCHASE ";
          Two(d, line.Month);
          d += '/';
          Two(d, line.Day);
          d += ' ' + name + ' ' + City(m) + ' ' + State(m) + " CARD ";
          d += FCards[FRandom.Below(2)];
          break;
        case 1:
          d = "PURCHASE AUTHORIZED ON ";
          Two(d, line.Month);
          d += '/';
          Two(d, line.Day);
          d += ' ' + name + ' ' + City(m) + ' ' + State(m) + " S";
          FRandom.Digits(d, 15);
          d += " CARD ";
          d += FCards[FRandom.Below(2)];
          break;
        case 2:
          d = "CHECKCARD ";
          Two(d, line.Month);
          Two(d, line.Day);
          d += ' ' + name + ' ' + City(m) + ' ' + State(m) + ' ';
          FRandom.Digits(d, 23);
          break;
        case 3:  // an online order: the merchant's order code and a phone number
          d = Prefix(name, 18) + '*';
          FRandom.Code(d, 9);
          d += " 888-";
          FRandom.Digits(d, 3);
          d += '-';
          FRandom.Digits(d, 4);
          d += ' ';
          d += State(m);
          break;
        default:
          d = "DEBIT CARD PURCHASE XXXXX";
          d += FCards[FRandom.Below(2)];
          d += ' ' + name + " #";
          FRandom.Digits(d, 4);
          d += ' ' + std::string(City(m)) + ' ' + State(m);
          break;
      }
      if (FRandom.Below(40) == 0) line.Type = "CREDIT", d = "PURCHASE RETURN " + d;
      return line.Type == "CREDIT";
    }
    if (form < 540) {  // ACH debits to billers
      line.Type = "ACH";
      const std::string company = std::string(kUsNameWords[FNameTail.Pick(FRandom)]) + ' ' +
                                  kBillerKinds[FRandom.Below(Count(kBillerKinds))];
      if (FRandom.Below(2) == 0) {
        d = company + " DES:" + (FRandom.Below(2) ? "AUTOPAY" : "PAYMENT") + " ID:";
        FRandom.Code(d, 10);
        d += " INDN:" + Person() + " CO ID:";
        FRandom.Digits(d, 10);
        d += FRandom.Below(2) ? " PPD" : " WEB";
      } else {
        d = "ACH DEBIT " + company + " ID:";
        FRandom.Digits(d, 10);
        d += " TRACE ";
        FRandom.Digits(d, 15);
      }
      return false;
    }
    if (form < 660) {  // transfers and payments
      line.Type = "XFER";
      switch (FRandom.Below(5)) {
        case 0:
          d = "ONLINE TRANSFER TO ";
          d += FRandom.Below(2) ? "SAVINGS ...": "CHK ...";
          FRandom.Digits(d, 4);
          d += " TRANSACTION#: ";
          FRandom.Digits(d, 10);
          return false;
        case 1:
          d = "INSTANT PAYMENT TO " + Person() + " CONF# ";
          FRandom.Code(d, 10);
          return false;
        case 2:
          d = "INSTANT PAYMENT FROM " + Person() + " ON ";
          Two(d, line.Month);
          d += '/';
          Two(d, line.Day);
          d += " REF # ";
          FRandom.Code(d, 12);
          return true;
        case 3:
          d = "TRANSFER FROM XXXXXX";
          FRandom.Digits(d, 4);
          d += " REF #IB";
          FRandom.Code(d, 8);
          return true;
        default:
          d = "PAYMENT TO " + std::string(kUsNameWords[FNameTail.Pick(FRandom)]) + " CARD ENDING IN ";
          FRandom.Digits(d, 4);
          d += " CONF ";
          FRandom.Code(d, 8);
          return false;
      }
    }
    if (form < 710) {  // checks, numbered as the checkbook runs
      line.Type = "CHECK";
      line.Check = std::to_string(FCheck++);
      d = "CHECK " + line.Check;
      return false;
    }
    if (form < 760) {  // cash machines
      line.Type = "ATM";
      const TMerchant& m = Merchant();
      d = FRandom.Below(3) ? "ATM WITHDRAWAL " : "NON-BANK ATM WITHDRAWAL ";
      FRandom.Digits(d, 6);
      d += ' ';
      d += std::to_string(100 + FRandom.Below(9900)) + ' ' + kUsNameWords[FNameTail.Pick(FRandom)] + " ST " + City(m) +
           ' ' + State(m);
      return false;
    }
    if (form < 800) {  // payroll
      line.Type = "PAYROLL";
      const std::string employer = std::string(kUsNameWords[FNameTail.Pick(FRandom) % 12]) + ' ' +
                                   kEmployerKinds[FRandom.Below(3)];
      if (FRandom.Below(2) == 0) {
        d = "PAYROLL DEPOSIT " + employer + " PPD ID: ";
        FRandom.Digits(d, 10);
      } else {
        d = "DIRECT DEP " + employer + " PAYROLL ";
        FRandom.Code(d, 11);
      }
      return true;
    }
    if (form < 930) {  // bill pay and deposits
      if (FRandom.Below(2) == 0) {
        line.Type = "BILLPAY";
        d = "BILL PAY " + std::string(kUsNameWords[FNameTail.Pick(FRandom)]) + ' ' +
            kBillerKinds[FRandom.Below(Count(kBillerKinds))] + " ACCT ****";
        FRandom.Digits(d, 4);
        d += " CONF ";
        FRandom.Code(d, 9);
        return false;
      }
      line.Type = "DEPOSIT";
      d = FRandom.Below(2) ? "MOBILE DEPOSIT REF " : "REMOTE DEPOSIT ";
      FRandom.Code(d, 10);
      return true;
    }
    // fees and interest: the few lines that repeat word for word
    line.Type = "FEE";
    switch (FRandom.Below(6)) {
      case 0:
        d = "MONTHLY SERVICE FEE";
        return false;
      case 1:
        line.Type = "INT";
        d = "INTEREST PAYMENT";
        return true;
      case 2:
        d = "OVERDRAFT FEE FOR ITEM #";
        FRandom.Digits(d, 6);
        return false;
      case 3:
        d = "FOREIGN TRANSACTION FEE " + Merchant().Name;
        d += " REF ";
        FRandom.Code(d, 8);
        return false;
      default:
        d = "NON-BANK ATM FEE ";
        FRandom.Digits(d, 6);
        return false;
    }
  }

  // The European forms (German words, umlauts); returns true for money in.
  bool EuropeanLine(uint32_t form, TBankLine& line) {
    std::string& d = line.Description;
    if (form < 400) {
      line.Type = "KARTE";
      const TMerchant& m = Merchant();
      switch (FRandom.Below(3)) {
        case 0:
          d = "KARTENZAHLUNG ";
          Two(d, line.Day);
          d += '.';
          Two(d, line.Month);
          d += ' ' + m.Name + ' ' + City(m) + " KARTE ";
          d += FCards[FRandom.Below(2)];
          d += " REF ";
          FRandom.Digits(d, 12);
          break;
        case 1:
          d = "GIROCARD ";
          d += m.Name + "//" + City(m) + "/DE ";
          Two(d, line.Day);
          d += '.';
          Two(d, line.Month);
          d += ' ';
          Two(d, static_cast<int>(FRandom.Below(24)));
          d += ':';
          Two(d, static_cast<int>(FRandom.Below(60)));
          d += " FOLGENR. ";
          FRandom.Digits(d, 3);
          d += " VERFALLD. 12";
          Two(d, 25 + static_cast<int>(FRandom.Below(5)));
          break;
        default:
          d = "ONLINE-KAUF " + Prefix(m.Name, 20) + " BESTELLUNG ";
          FRandom.Code(d, 10);
          d += " KUNDENNR. ";
          FRandom.Digits(d, 8);
          break;
      }
      if (FRandom.Below(40) == 0) line.Type = "GUTSCHRIFT", d = "GUTSCHRIFT RÜCKGABE " + d;
      return line.Type == "GUTSCHRIFT";
    }
    if (form < 560) {
      line.Type = "LASTSCHRIFT";
      d = "LASTSCHRIFT " + std::string(kEuOwners[FNameTail.Pick(FRandom)]) + ' ' +
          kEuCompanyKinds[FRandom.Below(Count(kEuCompanyKinds))] + " MANDAT ";
      FRandom.Code(d, 9);
      d += " GLÄUBIGER-ID ";
      CreditorId(FRandom, d);
      d += " EREF ";
      FRandom.Code(d, 12);
      return false;
    }
    if (form < 700) {
      line.Type = "ÜBERWEISUNG";
      const bool in = FRandom.Below(3) == 0;
      d = in ? "GUTSCHRIFT VON " : "ÜBERWEISUNG AN ";
      d += Person() + " IBAN DE";
      FRandom.Digits(d, 20);
      d += in ? " VERWENDUNGSZWECK ANTEIL MIETE " : " VERWENDUNGSZWECK RECHNUNG NR. ";
      FRandom.Digits(d, 6);
      return in;
    }
    if (form < 740) {
      line.Type = "SCHECK";
      line.Check = std::to_string(FCheck++);
      d = "SCHECK NR. " + line.Check;
      return false;
    }
    if (form < 800) {
      line.Type = "BARGELD";
      const TMerchant& m = Merchant();
      d = "BARGELDAUSZAHLUNG GA NR";
      FRandom.Digits(d, 8);
      d += " BLZ ";
      FRandom.Digits(d, 8);
      d += ' ' + std::string(City(m)) + ' ';
      Two(d, line.Day);
      d += '.';
      Two(d, line.Month);
      return false;
    }
    if (form < 840) {
      line.Type = "GEHALT";
      d = "GEHALT/RENTE " + std::string(kEuOwners[FNameTail.Pick(FRandom) % 10]) + " GMBH LOHN ";
      Two(d, line.Month);
      d += '.' + std::to_string(line.Year) + " PERS.NR. ";
      FRandom.Digits(d, 6);
      return true;
    }
    if (form < 930) {
      line.Type = "DAUERAUFTRAG";
      d = "DAUERAUFTRAG " + Person() + " MIETE WOHNUNG ";
      FRandom.Code(d, 6);
      return false;
    }
    line.Type = "FEE";
    switch (FRandom.Below(4)) {
      case 0:
        d = "ENTGELT KONTOFÜHRUNG";
        return false;
      case 1:
        line.Type = "ZINSEN";
        d = "ZINSEN/ENTGELTE";
        return true;
      default:
        d = "ENTGELT AUSLANDSEINSATZ " + Merchant().Name + " REF ";
        FRandom.Code(d, 8);
        return false;
    }
  }

  bool FEuropean;
  TBankRandom FRandom{20240101};
  std::vector<TMerchant> FMerchants;
  TLongTail FMerchantTail, FNameTail, FPersonTail;
  int64_t FBalance = 250000;
  int FCheck = 1001;
  const char* FCards[2] = {"4417", "9025"};
};

// A field as an export writes it: quoted when it holds the separator, a comma or a quote.
inline void AppendField(std::string& s, std::string_view text, char sep) {
  if (text.find_first_of(std::string{sep, ',', '"'}) == std::string_view::npos) {
    s += text;
    return;
  }
  s += '"';
  for (char c : text) {
    if (c == '"') s += '"';
    s += c;
  }
  s += '"';
}

// The title line of a checking-account export: the date, the description, the check number,
// the amount and the balance, in that order.
using TBankTitles = const char* const[5];
inline constexpr TBankTitles kEnglishBankTitles = {"Date", "Description", "Check Number", "Amount", "Balance"};
// A German bank's titles: the booking day and the purpose of payment are words no English
// title list holds, so the converter must find those columns from their content.
inline constexpr TBankTitles kGermanBankTitles = {"Buchungstag", "Verwendungszweck", "Schecknummer", "Betrag",
                                                  "Saldo"};

// A checking-account export of `rows` lines under the titles, in the layout's conventions,
// lines ended by CR LF. The rows depend on the layout alone, not on the titles.
inline std::string MakeBankStatement(int rows, const TStatementLayout& layout,
                                     const TBankTitles& titles = kEnglishBankTitles) {
  const char sep = layout.Separator;
  std::string s;
  for (const char* title : titles) {
    if (!s.empty()) s += sep;
    s += title;
  }
  s += "\r\n";
  s.reserve(static_cast<size_t>(rows) * 110);
  TBankStatementRows lines(layout.DayFirst);
  for (int i = 0; i < rows; ++i) {
    const TBankLine line = lines.Next(i);
    AppendTwoDigits(s, layout.DayFirst ? line.Day : line.Month);
    s += layout.DateSeparator;
    AppendTwoDigits(s, layout.DayFirst ? line.Month : line.Day);
    s += layout.DateSeparator;
    s += std::to_string(line.Year);
    s += sep;
    AppendField(s, line.Description, sep);
    s += sep;
    s += line.Check;
    s += sep;
    s += Cents(line.Cents, layout);
    s += sep;
    s += Cents(line.Balance, layout);
    s += "\r\n";
  }
  return s;
}

// The titles of the workbook statement: eight columns, as a bank's spreadsheet export has.
inline const char* const kBankWorkbookTitles[] = {"Date",   "Posted", "Description", "Check Number",
                                                  "Reference", "Amount", "Balance",     "Type"};

// The workbook statement as CSV for a spreadsheet program to read (dates year-month-day,
// a decimal point, LF line ends): the same US rows as MakeBankStatement, with the day it
// was posted, a reference number and the bank's entry type.
inline std::string MakeBankWorkbookCsv(int rows) {
  std::string s;
  for (size_t c = 0; c < Count(kBankWorkbookTitles); ++c) {
    if (c > 0) s += ',';
    s += kBankWorkbookTitles[c];
  }
  s += '\n';
  TBankStatementRows lines(false);
  TBankRandom references(4242);
  for (int i = 1; i < rows; ++i) {
    const TBankLine line = lines.Next(i - 1);
    const auto date = [&s](int y, int m, int d) {
      s += std::to_string(y);
      s += '-';
      AppendTwoDigits(s, m);
      s += '-';
      AppendTwoDigits(s, d);
    };
    date(line.Year, line.Month, line.Day);
    s += ',';
    // Posted a day later, or the same day on the 28th, so that no posting date falls past
    // February's end.
    date(line.Year, line.Month, line.Day < 28 ? line.Day + 1 : line.Day);
    s += ',';
    AppendField(s, line.Description, ',');
    s += ',';
    s += line.Check;
    s += ',';
    references.Digits(s, 12);
    s += ',';
    s += Cents(line.Cents);
    s += ',';
    s += Cents(line.Balance);
    s += ',';
    s += line.Type;
    s += '\n';
  }
  return s;
}

// How varied a file's descriptions are: the share of distinct ones, and the share still
// distinct once every digit is removed (a merchant and city, a person, an order code).
struct TVariety {
  double Distinct = 0, DistinctWithoutDigits = 0;
};

inline TVariety DescriptionVariety(const std::vector<std::string>& descriptions) {
  std::unordered_set<std::string_view> distinct;
  std::unordered_set<std::string> letters;
  distinct.reserve(descriptions.size());
  letters.reserve(descriptions.size());
  for (const std::string& d : descriptions) {
    distinct.insert(d);
    std::string noDigits;
    for (char c : d)
      if (c < '0' || c > '9') noDigits += c;
    letters.insert(std::move(noDigits));
  }
  const double n = descriptions.empty() ? 1.0 : static_cast<double>(descriptions.size());
  return {static_cast<double>(distinct.size()) / n, static_cast<double>(letters.size()) / n};
}

}  // namespace moravex::bench
