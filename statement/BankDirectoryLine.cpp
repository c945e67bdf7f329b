#include "statement/BankDirectoryLine.h"

#include "platform/StringList.h"

namespace moravex {

namespace {

// Fields of a directory line, counted from 0.
constexpr int kIdField = 0;
constexpr int kNameField = 3;
constexpr int kFirstStatusField = 7;
constexpr int kLastStatusField = 9;
constexpr int kLastServicesField = 11;

}  // namespace

bool ParseDirectoryLine(u16v line, TFiDirEntry& entry) {
  // A blank line is no bank; listing it would offer an empty item that chooses nothing.
  if (Trim(line).empty()) return false;
  TStringList fields;
  fields.SetDelimitedText(line, u'\t', u'"', true);
  const int count = fields.Count();
  auto field = [&](int i) -> u16v { return i < count ? u16v(fields[i]) : u16v(); };
  entry.id = u16(field(kIdField));
  entry.name = u16(field(kNameField));

  int statusField = -1;
  for (int i = kFirstStatusField; i <= kLastStatusField && i < count; ++i) {
    const u16 upper = UpperCase(fields[i]);
    if (Contains(upper, u"ACTIVE")) {
      // "INACTIVE" and the like: the bank is gone.
      if (Trim(upper) != u"ACTIVE") return false;
      statusField = i;
      break;
    }
  }

  u16 services;
  const int firstServices = statusField >= 0 ? statusField + 1 : kLastServicesField;
  for (int i = firstServices; i <= kLastServicesField && i < count; ++i) {
    const u16 upper = UpperCase(fields[i]);
    if (Contains(upper, u"&WEB-CONNECT")) {
      services = Trim(upper);
      break;
    }
  }
  entry.supports.clear();
  auto append = [&](u16v kinds) {
    if (!entry.supports.empty()) entry.supports += u',';
    entry.supports += kinds;
  };
  if (Contains(services, u"BANKING")) append(u"CHECKING,SAVINGS,CREDITLINE");
  if (Contains(services, u"CREDIT")) append(u"CREDITCARD");
  if (Contains(services, u"INVEST")) append(u"INVESTMENT");
  if (entry.supports.empty()) entry.supports = SBankNotAllowed;
  return true;
}

}  // namespace moravex
