// What the benchmarks of the text road and of the whole conversion share: generated
// checking-account exports (date, description, an optional check number, amount, running
// balance), the same bytes at every run, the settings of the user who reads them, and the
// process's peak resident set.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/FormatSettings.h"

namespace moravex::bench {

// Descriptions as banks write them; "%" stands for a number that changes from line to line.
inline const char* const kMerchants[] = {
    "POS PURCHASE MAPLE STREET GROCERY #%",
    "ACH DEBIT RIVERTON ELECTRIC CO",
    "PAYROLL DEPOSIT NORTHWIND LOGISTICS",
    "CHECK %",
    "ATM WITHDRAWAL 5TH AVE BRANCH",
    "ONLINE TRANSFER TO SAVINGS XXXX5530",
    "DEBIT CARD PURCHASE CORNER HARDWARE",
    "ZELLE FROM MARISOL VEGA",
    "RECURRING PAYMENT HOLLOWAY GYM",
    "\"BRIGHTWAY BOOKS, INC.\"",
    "INTEREST PAYMENT",
    "MONTHLY SERVICE FEE",
    "CARD 7731 LAKESIDE DINER SPRINGFIELD",
    "MOBILE DEPOSIT REF %",
    "BILL PAY CITY WATER DEPT ACCT %",
    "PURCHASE RETURN CEDAR PHARMACY",
};

inline void AppendTwoDigits(std::string& s, int v) {
  s += static_cast<char>('0' + v / 10 % 10);
  s += static_cast<char>('0' + v % 10);
}

// The conventions a statement file is written in.
struct TStatementLayout {
  char Separator = ',';
  char DateSeparator = '/';
  bool DayFirst = false;
  char DecimalSeparator = '.';
  char ThousandSeparator = 0;  // 0: none
};

// A US bank's export: "03/15/2024,...,-12.34".
inline constexpr TStatementLayout kUsLayout{};
// A continental European bank's export: "15.03.2024;...;-1.234,56".
inline constexpr TStatementLayout kEuropeanLayout{';', '.', true, ',', '.'};

inline std::string Cents(int64_t cents, const TStatementLayout& layout = kUsLayout) {
  std::string s;
  if (cents < 0) {
    s += '-';
    cents = -cents;
  }
  const std::string whole = std::to_string(cents / 100);
  for (size_t i = 0; i < whole.size(); ++i) {
    if (layout.ThousandSeparator != 0 && i > 0 && (whole.size() - i) % 3 == 0) s += layout.ThousandSeparator;
    s += whole[i];
  }
  s += layout.DecimalSeparator;
  AppendTwoDigits(s, static_cast<int>(cents % 100));
  return s;
}

// A deterministic statement of `rows` lines under a header line, each line ended by
// lineEnd. With checkColumn, a "Check Number" column holds the number of the check lines.
inline std::string MakeStatement(int rows, bool checkColumn, std::string_view lineEnd,
                                 const TStatementLayout& layout = kUsLayout) {
  const char sep = layout.Separator;
  std::string s = checkColumn ? "Date,Description,Check Number,Amount,Balance" : "Date,Description,Amount,Balance";
  for (char& c : s)
    if (c == ',') c = sep;
  s += lineEnd;
  s.reserve(static_cast<size_t>(rows) * (checkColumn ? 75 : 70));
  uint32_t seed = 20240101;
  int64_t balance = 250000;
  for (int i = 0; i < rows; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const int month = 1 + (i / 2000) % 12;
    const int day = 1 + (i / 70) % 28;
    const int year = 2015 + (i / 24000) % 10;
    std::string merchant = kMerchants[(seed >> 8) % (sizeof(kMerchants) / sizeof(kMerchants[0]))];
    std::string check;
    const size_t mark = merchant.find('%');
    if (mark != std::string::npos) {
      const std::string number = std::to_string(1000 + (seed >> 12) % 9000);
      merchant.replace(mark, 1, number);
      if (merchant.rfind("CHECK", 0) == 0) check = number;
    }
    int64_t cents = static_cast<int64_t>((seed >> 4) % 25000) + 1;
    if ((seed >> 20) % 5 != 0) cents = -cents;  // most lines are money out
    balance += cents;
    AppendTwoDigits(s, layout.DayFirst ? day : month);
    s += layout.DateSeparator;
    AppendTwoDigits(s, layout.DayFirst ? month : day);
    s += layout.DateSeparator;
    s += std::to_string(year);
    s += sep;
    s += merchant;
    s += sep;
    if (checkColumn) {
      s += check;
      s += sep;
    }
    s += Cents(cents, layout);
    s += sep;
    s += Cents(balance, layout);
    s += lineEnd;
  }
  return s;
}

// A user with month-first dates and a decimal point.
inline TFormatSettings MonthFirstSettings() {
  TFormatSettings fs = TFormatSettings::Invariant();
  fs.ListSeparator = u',';
  fs.ShortDateFormat = u"M/d/yyyy";
  return fs;
}

// A user with day-first dates, a decimal comma and ";" between fields.
inline TFormatSettings DayFirstSettings() {
  TFormatSettings fs = TFormatSettings::Invariant();
  fs.DecimalSeparator = u',';
  fs.ThousandSeparator = u'.';
  fs.DateSeparator = u'.';
  fs.ListSeparator = u';';
  fs.ShortDateFormat = u"dd.MM.yyyy";
  return fs;
}

inline double PeakRssMB() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in kB on Linux
}

}  // namespace moravex::bench
