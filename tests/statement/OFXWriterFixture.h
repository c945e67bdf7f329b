// The fixture of the QFX writer's tests: the writer's start-up settings, empty registries, a
// fixed clock, and helpers that read records and their lines back.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "OFXTestFixture.h"
#include "OfxdumpRunner.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Encoding.h"
#include "platform/File.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"
#include "statement/OFXParser.h"
#include "statement/ParsedTransaction.h"
#include "statement/StatementConverter.h"
#include "statement/utils_cmd.h"


namespace moravex {
namespace {

using testing::WriteOFXFile;

using Record = std::vector<u16>;

const TDateTime kNow = EncodeDate(2024, 1, 15) + EncodeTime(10, 20, 30, 456);
// Recognised dates carry 13:00.
const TDate kJan10 = EncodeDate(2024, 1, 10) + EncodeTime(13, 0, 0, 0);
const TDate kJan12 = EncodeDate(2024, 1, 12) + EncodeTime(13, 0, 0, 0);
const TDate kJul10 = EncodeDate(2024, 7, 10) + EncodeTime(13, 0, 0, 0);

// Every test starts from the writer's start-up settings, empty registries, the "." decimal
// separator the main window sets while saving, and a clock fixed at 15 January 2024
// 10:20:30.456 in a zone at UTC-5.
class OFXWriterTest : public ::testing::Test {
 protected:
  OFXWriterTest() : FSettings(TFormatSettings::Invariant()) {}

  void SetUp() override {
    SetFixedClock(TFixedClock{kNow, -300});
    Reset();
  }
  void TearDown() override {
    FList.clear();
    Reset();
    SetFixedClock(std::nullopt);
  }
  // The identifiers given out belong to a file; a test's records start a file of their own.
  static void Reset() {
    testing::ResetProgramState();
    TOFXParser::StartNewFile();
  }

  static TParsedAccount* Account(uint8_t type, u16v id = u"1234") { return testing::MakeAccount(type, id); }

  TParsedTransaction* Txn(TParsedAccount* a, TDate date, double amount, u16v payee, u16v memo = u"") {
    TParsedTransaction* t = testing::AddRow(FList, a, date, amount, payee);
    t->SetMemo(memo);
    return t;
  }

  // The records that writing T gives, each as its lines between <STMTTRN> and </STMTTRN>.
  static std::vector<Record> Records(const TStringList& lines) {
    std::vector<Record> out;
    Record* cur = nullptr;
    for (const u16& l : lines) {
      if (l == u"<STMTTRN>") {
        out.emplace_back();
        cur = &out.back();
      } else if (l == u"</STMTTRN>") {
        cur = nullptr;
      } else if (cur) {
        cur->push_back(l);
      }
    }
    return out;
  }

  static std::vector<Record> Write(TParsedTransaction* t) {
    TStringList lines;
    TOFXParser::AddTransaction(lines, t);
    return Records(lines);
  }

  // The text after the tag on the record's line that starts with it; nullopt without one.
  static std::optional<u16> Value(const Record& r, u16v tag) {
    for (const u16& l : r)
      if (StartsWith(l, tag)) return l.substr(tag.size());
    return std::nullopt;
  }

  static TStringList AccountHeader(TParsedAccount* a) {
    TStringList lines;
    TOFXParser::AddAccountHeader(lines, a);
    return lines;
  }

  static std::vector<u16> Fitids(const TStringList& lines) {
    std::vector<u16> ids;
    for (const Record& r : Records(lines)) ids.push_back(Value(r, u"<FITID>").value_or(u"<none>"));
    return ids;
  }

  static bool Has(const TStringList& lines, u16v line) {
    for (const u16& l : lines)
      if (l == line) return true;
    return false;
  }

  static int IndexOf(const TStringList& lines, u16v line) {
    for (int i = 0; i < lines.Count(); ++i)
      if (lines[i] == line) return i;
    return -1;
  }

  // A row whose memo is its raw memo and whose payee is its own, both kept a byte a unit when
  // every unit is below U+0100, as a loaded statement keeps them.
  TParsedTransaction* NarrowTxn(TParsedAccount* a, TDate date, double amount, u16v payee, u16v memo) {
    FList.push_back(std::make_unique<TParsedTransaction>(a));
    TParsedTransaction* t = FList.back().get();
    t->SetDate(date);
    t->SetAmount(amount);
    t->SetRawMemo(memo);
    t->SetMemoToRawMemo();
    t->SetPayee(payee);
    return t;
  }

  // The bytes a sink of the encoding's page gets for the rows, written one after the other.
  static std::string WrittenAsBytes(const std::vector<TParsedTransaction*>& rows, u16v encoding) {
    TOFXByteBuffer buffer;
    TOFXLineSink sink(buffer, OutputCodePage(encoding));
    for (TParsedTransaction* t : rows) TOFXParser::AddTransaction(sink, t);
    sink.FlushText();
    return std::string(buffer.View());
  }

  // Every unit below U+0100 between letters, at the start and at the end of a text of its own.
  static void AddEveryNarrowUnit(std::vector<u16>& texts) {
    for (unsigned b = 1; b < 0x100; ++b) {
      const u16 c(1, static_cast<char16_t>(b));
      texts.push_back(u"A" + c + u"b" + c + c + u"&");
      texts.push_back(c + u"lead");
      texts.push_back(u"trail" + c);
    }
  }

  TFormatSettingsScope FSettings;
  TParsedTransactionList FList;
};

}  // namespace
}  // namespace moravex
