// A German bank's checking-account export as its online banking writes it, for the
// whole-process benchmark: four columns (booking day, purpose of payment, amount, balance;
// no check number), descriptions in mixed case that carry the card payment's day and time
// ("Kartenzahlung Baumarkt Eichenhain München 01.05. 11:57 Karte 3372"), the pay period and
// an IBAN ("Gehalt/Lohn ... Abrechnung 10/2015 DE09..."), mandates and creditor ids, month
// names ("Miete Oktober 2015"), umlauts and "ß", and balances in the millions
// ("3.883.909,31"). Nearly every description is one of its own; fees and interest repeat.
//
// Every row is drawn from a fixed seed, so a file has the same bytes at every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BankStatement.h"
#include "GeneratedStatement.h"

namespace moravex::bench {

inline const char* const kDeShopKinds[] = {
    "Baumarkt", "Bäckerei", "Metzgerei", "Apotheke", "Getränkemarkt", "Blumenladen", "Buchhandlung", "Café",
    "Gaststätte", "Elektromarkt", "Drogerie", "Tankstelle", "Friseur", "Reisebüro", "Möbelhaus", "Schuhhaus",
    "Optik", "Fahrradladen", "Feinkost", "Konditorei", "Weinhandlung", "Spielwaren", "Schreibwaren", "Eisdiele",
    "Pizzeria", "Imbiss", "Biomarkt", "Gärtnerei", "Autohaus", "Wäscherei", "Hotel", "Kfz-Werkstatt", "Supermarkt",
    "Kiosk", "Brauhaus", "Sporthaus", "Großmarkt", "Frischemarkt", "Parkhaus", "Tierbedarf"};
inline const char* const kDeShopNames[] = {
    "Eichenhain", "Lindenhof", "Am Markt", "Rosengarten", "Sonnenschein", "Müller", "Schäfer", "Köhler", "Weiß",
    "Groß", "Krüger", "Hoffmann", "Becker", "Schröder", "Zur Post", "Am Dom", "Rheinblick", "Bergfried",
    "Mühlenbach", "Altstadt", "Nordstern", "Kastanie", "Süßwaren Frank", "Brückner", "Waldesruh", "Hafenblick",
    "Löwen", "Krone", "Adler", "Hirsch", "Schwan", "Bären", "Stern", "Engel", "Linde", "Falke", "Möwe", "Kranich",
    "Blau", "Grün", "Rot", "Gold", "Fuchs", "Dachs", "Igel", "Biber", "Habicht", "Sperber", "Lerche", "Amsel"};
inline const char* const kDeShopSuffixes[] = {"", "", "", "", " GmbH", " GmbH & Co. KG", " e.K.", " KG", " OHG",
                                              " Inh. K. Lange"};
inline const char* const kDeCities[] = {
    "München", "Köln", "Düsseldorf", "Nürnberg", "Göttingen", "Lübeck", "Münster", "Würzburg", "Osnabrück",
    "Saarbrücken", "Fürth", "Tübingen", "Berlin", "Hamburg", "Frankfurt", "Stuttgart", "Dresden", "Leipzig",
    "Bremen", "Hannover", "Essen", "Dortmund", "Bonn", "Mannheim", "Karlsruhe", "Augsburg", "Wiesbaden", "Kiel",
    "Freiburg", "Erfurt", "Mainz", "Rostock", "Kassel", "Potsdam", "Gütersloh", "Lörrach", "Böblingen", "Füssen",
    "Schwäbisch Hall", "Bad Tölz", "Göppingen", "Jülich", "Gießen", "Weißenfels", "Straßburg", "Meißen"};
inline const char* const kDeFirstNames[] = {
    "Jörg", "Jürgen", "Sören", "Bärbel", "Martina", "Stefan", "Andreas", "Michael", "Sabine", "Petra", "Thomas",
    "Claudia", "Klaus", "Monika", "Uwe", "Andrea", "Frank", "Birgit", "Ralf", "Susanne", "Dieter", "Kerstin", "Hans",
    "Günter", "Björn", "Lukas", "Leonie", "Jana", "Felix", "Maximilian", "Hannah", "Lena", "Paul", "Louisa", "Tim",
    "Julia", "Jonas", "Sophie", "Niklas", "Marie"};
inline const char* const kDeLastNames[] = {
    "Müller", "Schäfer", "Köhler", "Jäger", "Höfer", "Böhm", "Krüger", "Günther", "Weiß", "Groß", "Schmidt",
    "Fischer", "Wagner", "Becker", "Hoffmann", "Schulz", "Koch", "Richter", "Klein", "Wolf", "Schröder", "Neumann",
    "Schwarz", "Zimmermann", "Braun", "Hartmann", "Lange", "Werner", "Krause", "Lehmann", "König", "Walter",
    "Huber", "Maier", "Fuchs", "Peters", "Möller", "Scholz", "Lorenz", "Baumann", "Franke", "Albrecht", "Strauß",
    "Voß", "Ludwig", "Böttcher", "Winkler", "Vogel", "Seidel", "Heinrich"};
inline const char* const kDeBillers[] = {
    "Stadtwerke", "Versicherung AG", "Telekommunikation GmbH", "Krankenkasse", "Bausparkasse", "Rundfunkbeitrag",
    "Fitnessstudio", "Wohnungsbau eG", "Energieversorgung", "Leasing GmbH", "Mobilfunk GmbH", "Zeitungsverlag"};
inline const char* const kDeEmployers[] = {"Logistik GmbH", "Maschinenbau AG", "Klinikum", "Stadtverwaltung",
                                           "Software GmbH", "Handelshaus KG"};
inline const char* const kDeMonths[] = {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August",
                                        "September", "Oktober", "November", "Dezember"};

// Draws the lines of one German account's statement, in date order.
class TGermanStatementRows {
 public:
  TGermanStatementRows()
      : FShopTail(Count(kDeShopKinds) * Count(kDeShopNames), 1.05),
        FPersonTail(Count(kDeFirstNames) * Count(kDeLastNames), 0.8),
        FBillerTail(Count(kDeShopNames), 0.9) {}

  TBankLine Next(int index) {
    TBankLine line = TBankLine::OfRow(index);
    int64_t cents = static_cast<int64_t>(FRandom.Below(25000)) + 1;
    const bool credit = Describe(FRandom.Below(1000), line);
    if (line.Type == "FEE") cents = cents % 3500 + 100;
    if (line.Type == "GEHALT") cents = cents * 8 + 150000;
    line.Cents = credit ? cents : -cents;
    FBalance += line.Cents;
    line.Balance = FBalance;
    return line;
  }

 private:
  // A shop: its kind and name, its suffix, and the city it is in most of the time.
  std::string Shop(uint32_t& city) {
    const size_t k = FShopTail.Pick(FRandom);
    // The kind and the name both turn with the rank, so the frequent shops share neither.
    std::string s = std::string(kDeShopKinds[k % Count(kDeShopKinds)]) + ' ' +
                    kDeShopNames[(k * 7 + k / Count(kDeShopKinds)) % Count(kDeShopNames)];
    s += kDeShopSuffixes[k % Count(kDeShopSuffixes)];
    city = FRandom.Below(10) < 8 ? static_cast<uint32_t>(k % Count(kDeCities))
                                 : FRandom.Below(static_cast<uint32_t>(Count(kDeCities)));
    return s;
  }
  std::string Person() {
    const size_t p = FPersonTail.Pick(FRandom);
    return std::string(kDeFirstNames[p % Count(kDeFirstNames)]) + ' ' +
           kDeLastNames[p / Count(kDeFirstNames) % Count(kDeLastNames)];
  }
  void Iban(std::string& d) {
    d += "DE";
    FRandom.Digits(d, 20);
  }
  // The day and month as a card terminal prints them ("01.05."), and at times the time.
  void DayMonth(std::string& d, const TBankLine& line) {
    AppendTwoDigits(d, line.Day);
    d += '.';
    AppendTwoDigits(d, line.Month);
    d += '.';
  }
  void Time(std::string& d) {
    AppendTwoDigits(d, static_cast<int>(FRandom.Below(24)));
    d += ':';
    AppendTwoDigits(d, static_cast<int>(FRandom.Below(60)));
  }

  // The description of a line of form `form` (0-999); returns true for money in.
  bool Describe(uint32_t form, TBankLine& line) {
    std::string& d = line.Description;
    uint32_t city = 0;
    if (form < 380) {  // card payments at a terminal, with the day and time of the payment
      line.Type = "KARTE";
      const std::string shop = Shop(city);
      if (FRandom.Below(2) == 0) {
        d = "Kartenzahlung " + shop + ' ' + kDeCities[city] + ' ';
        DayMonth(d, line);
        d += ' ';
        Time(d);
        d += " Karte ";
        FRandom.Digits(d, 4);
      } else {
        d = "Kartenzahlung girocard " + shop + "//" + kDeCities[city] + "/DE ";
        d += std::to_string(line.Year) + '-';
        AppendTwoDigits(d, line.Month);
        d += '-';
        AppendTwoDigits(d, line.Day);
        d += 'T';
        Time(d);
        d += " Folgenr. ";
        FRandom.Digits(d, 3);
        d += " Verfalld. ";
        AppendTwoDigits(d, 1 + static_cast<int>(FRandom.Below(12)));
        d += '/';
        AppendTwoDigits(d, 25 + static_cast<int>(FRandom.Below(5)));
      }
      if (FRandom.Below(40) == 0) {
        line.Type = "GUTSCHRIFT";
        d = "Gutschrift Rückgabe " + d;
        return true;
      }
      return false;
    }
    if (form < 480) {  // online purchases through a payment service, with the day bought
      line.Type = "LASTSCHRIFT";
      d = "PayPal Europe S.a.r.l. et Cie S.C.A. ";
      FRandom.Digits(d, 13);
      d += " PP.";
      FRandom.Digits(d, 4);
      d += ".PP . ";
      d += Shop(city);
      d += ", Ihr Einkauf bei ";
      d += Shop(city);
      d += " Kaufdatum ";
      DayMonth(d, line);
      d += std::to_string(line.Year);
      return false;
    }
    if (form < 620) {  // direct debits: the biller's mandate and creditor id, the period billed
      line.Type = "LASTSCHRIFT";
      d = "Lastschrift " + std::string(kDeBillers[FRandom.Below(Count(kDeBillers))]) + ' ' +
          kDeShopNames[FBillerTail.Pick(FRandom)] + " Abschlag " + kDeMonths[line.Month - 1] + ' ' +
          std::to_string(line.Year) + " Mandatsref. M";
      FRandom.Digits(d, 7);
      d += " Gläubiger-ID ";
      CreditorId(FRandom, d);
      d += " EREF: ";
      FRandom.Code(d, 12);
      return false;
    }
    if (form < 760) {  // transfers in and out, with the payee's IBAN
      line.Type = "UEBERWEISUNG";
      const bool in = FRandom.Below(3) == 0;
      d = (in ? "Gutschrift von " : "Überweisung an ") + Person() + " IBAN ";
      Iban(d);
      if (in) {
        d += " Anteil Miete " + std::string(kDeMonths[line.Month - 1]) + ' ' + std::to_string(line.Year);
      } else {
        d += " Rechnung Nr. ";
        FRandom.Digits(d, 6);
        d += " vom ";
        DayMonth(d, line);
        d += std::to_string(line.Year);
      }
      return in;
    }
    if (form < 820) {  // cash machines, with the day and time
      line.Type = "BARGELD";
      Shop(city);
      d = "Bargeldauszahlung GA Nr. ";
      FRandom.Digits(d, 8);
      d += " BLZ ";
      FRandom.Digits(d, 8);
      d += ' ' + std::string(kDeCities[city]) + ' ';
      DayMonth(d, line);
      d += ' ';
      Time(d);
      return false;
    }
    if (form < 860) {  // pay, with the period and the employer's IBAN
      line.Type = "GEHALT";
      d = "Gehalt/Lohn " + std::string(kDeShopNames[FBillerTail.Pick(FRandom) % 12]) + ' ' +
          kDeEmployers[FRandom.Below(Count(kDeEmployers))] + " Abrechnung ";
      AppendTwoDigits(d, line.Month);
      d += '/' + std::to_string(line.Year) + ' ';
      Iban(d);
      d += " Pers.-Nr. ";
      FRandom.Digits(d, 6);
      return true;
    }
    if (form < 940) {  // standing orders
      line.Type = "DAUERAUFTRAG";
      d = "Dauerauftrag " + Person() + " Miete Wohnung Straße des 17. Juni ";
      d += std::to_string(1 + FRandom.Below(120));
      d += " Monat " + std::string(kDeMonths[line.Month - 1]);
      return false;
    }
    line.Type = "FEE";  // the few lines that repeat word for word
    switch (FRandom.Below(4)) {
      case 0:
        d = "Entgelt Kontoführung";
        return false;
      case 1:
        line.Type = "ZINSEN";
        d = "Abschluss Zinsen/Entgelte";
        return true;
      default:
        d = "Entgelt Auslandseinsatz " + Shop(city) + " Kurs 1,";
        FRandom.Digits(d, 4);
        return false;
    }
  }

  TBankRandom FRandom{20151001};
  TLongTail FShopTail, FPersonTail, FBillerTail;
  int64_t FBalance = 388390931;  // 3.883.909,31
};

// The titles of the four-column export: a German bank's, or the same columns under English
// titles (the converter knows those by name, so the two must write one QFX).
using TGermanTitles = const char* const[4];
inline constexpr TGermanTitles kGermanExportTitles = {"Buchungstag", "Verwendungszweck", "Betrag", "Saldo"};
inline constexpr TGermanTitles kGermanExportEnglishTitles = {"Date", "Description", "Amount", "Balance"};

// The export of `rows` lines under the titles: "15.03.2015;...;-1.234,56;3.883.909,31",
// UTF-8, lines ended by CR LF. The rows do not depend on the titles.
inline std::string MakeGermanStatement(int rows, const TGermanTitles& titles) {
  std::string s;
  for (const char* title : titles) {
    if (!s.empty()) s += ';';
    s += title;
  }
  s += "\r\n";
  s.reserve(static_cast<size_t>(rows) * 130);
  TGermanStatementRows lines;
  for (int i = 0; i < rows; ++i) {
    const TBankLine line = lines.Next(i);
    AppendTwoDigits(s, line.Day);
    s += '.';
    AppendTwoDigits(s, line.Month);
    s += '.';
    s += std::to_string(line.Year);
    s += ';';
    AppendField(s, line.Description, ';');
    s += ';';
    s += Cents(line.Cents, kEuropeanLayout);
    s += ';';
    s += Cents(line.Balance, kEuropeanLayout);
    s += "\r\n";
  }
  return s;
}

}  // namespace moravex::bench
