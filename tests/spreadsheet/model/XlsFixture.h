// Workbooks written by real writers, as the tests of the model read them: the records of
// each workbook stream and what an independent reader made of them (written by
// tests/fixtures/xls/make_xls_fixtures.py; the format of both files is described there).
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/TextUtils.h"
#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/core/ByteArray.h"

namespace moravex::testing {


constexpr int32_t kBofId = 0x0809;
constexpr int32_t kEofId = 0x000A;
constexpr int32_t kContinueRecordId = 0x003C;

struct TFixtureRecord {
  int32_t Id;
  TBytes Data;
};

struct TExpectedCell {
  int32_t Sheet, Row, Col;
  char Kind;       // n number, s string, b Boolean, e error, k blank
  double Number;   // n
  int32_t Code;    // s: the string's position in Strings, b: 0/1, e: the error code
  int32_t Xf;
};

struct TExpectedColumn {
  int32_t Sheet, Col, Width;
  bool Hidden;
};

struct TExpectedRow {
  int32_t Sheet, Row, Height;
  bool Hidden;
};

struct TExpectedWorkbook {
  std::vector<u16> Strings;  // the shared strings in table order
  std::vector<u16> SheetNames;
  std::vector<TExpectedCell> Cells;
  std::map<int32_t, u16> Formats;  // number format id -> format text
  std::vector<int32_t> XfFormats;  // XF index -> number format id
  std::vector<TExpectedColumn> Columns;
  std::vector<TExpectedRow> Rows;
};

namespace fixture_detail {

inline std::string Path(const std::string& writer, const char* kind) {
  return std::string(MORAVEX_FIXTURES) + "/xls/" + writer + kind;
}

inline int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  ADD_FAILURE() << "not a hex digit: " << c;
  return 0;
}

inline TBytes Hex(const std::string& s) {
  TBytes out;
  if (s == "-") return out;
  out.reserve(s.size() / 2);
  for (size_t i = 0; i + 1 < s.size(); i += 2)
    out.push_back(static_cast<uint8_t>(Nibble(s[i]) << 4 | Nibble(s[i + 1])));
  return out;
}

inline u16 Utf16Hex(const std::string& s) {
  const TBytes b = Hex(s);
  u16 out;
  for (size_t i = 0; i + 1 < b.size(); i += 2) out.push_back(static_cast<char16_t>(b[i] | b[i + 1] << 8));
  return out;
}

template <class N>
N Parse(const std::string& s, int base = 10) {
  N v{};
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) ADD_FAILURE() << "bad number: " << s;
  return v;
}

inline double ParseDouble(const std::string& s) {
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) ADD_FAILURE() << "bad number: " << s;
  return v;
}

}  // namespace fixture_detail

// Every record of the workbook stream in file order, CONTINUE records included.
inline std::vector<TFixtureRecord> LoadFixtureRecords(const std::string& writer) {
  std::ifstream in(fixture_detail::Path(writer, ".records.txt"));
  EXPECT_TRUE(in) << writer;
  std::vector<TFixtureRecord> out;
  std::string line;
  while (std::getline(in, line)) {
    const size_t sp = line.find(' ');
    const std::string id = line.substr(0, sp);
    out.push_back({fixture_detail::Parse<int32_t>(id, 16),
                   sp == std::string::npos ? TBytes{} : fixture_detail::Hex(line.substr(sp + 1))});
  }
  return out;
}

// The record at index i as a record of class R (constructed from id, data and chain) with
// the CONTINUE records that follow it in the file as its chain.
template <class R = TxBaseRecord>
std::unique_ptr<R> MakeFixtureRecord(const std::vector<TFixtureRecord>& records, size_t i) {
  size_t end = i + 1;
  while (end < records.size() && records[end].Id == kContinueRecordId) ++end;
  std::unique_ptr<TContinueRecord> chain;
  for (size_t k = end; k-- > i + 1;) {
    auto link = std::make_unique<TContinueRecord>(records[k].Id, records[k].Data);
    if (chain) link->AddContinue(std::move(chain));
    chain = std::move(link);
  }
  return std::make_unique<R>(records[i].Id, records[i].Data, chain);
}

// The substreams of the file: [0] the globals, then one per sheet, each the indexes of its
// records from its BOF to its EOF.
inline std::vector<std::vector<size_t>> FixtureSubstreams(const std::vector<TFixtureRecord>& records) {
  std::vector<std::vector<size_t>> out;
  bool open = false;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].Id == kBofId && !open) {
      out.emplace_back();
      open = true;
    }
    if (open) out.back().push_back(i);
    if (records[i].Id == kEofId) open = false;
  }
  return out;
}

inline TExpectedWorkbook LoadFixtureExpected(const std::string& writer) {
  using namespace fixture_detail;
  std::ifstream in(Path(writer, ".expected.txt"));
  EXPECT_TRUE(in) << writer;
  TExpectedWorkbook out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    const char tag = w[0][0];
    if (tag == 'S' && w.size() == 2) {
      out.Strings.push_back(Utf16Hex(w[1]));
    } else if (tag == 'N' && w.size() == 3) {
      out.SheetNames.push_back(Utf16Hex(w[2]));
    } else if (tag == 'C' && w.size() == 7) {
      TExpectedCell c{Parse<int32_t>(w[1]), Parse<int32_t>(w[2]), Parse<int32_t>(w[3]), w[4][0], 0, 0,
                      Parse<int32_t>(w[6])};
      if (c.Kind == 'n') c.Number = ParseDouble(w[5]);
      if (c.Kind == 's' || c.Kind == 'b' || c.Kind == 'e') c.Code = Parse<int32_t>(w[5]);
      out.Cells.push_back(std::move(c));
    } else if (tag == 'F' && w.size() == 3) {
      out.Formats[Parse<int32_t>(w[1])] = Utf16Hex(w[2]);
    } else if (tag == 'X' && w.size() == 3) {
      out.XfFormats.push_back(Parse<int32_t>(w[2]));
    } else if (tag == 'W' && w.size() == 5) {
      out.Columns.push_back({Parse<int32_t>(w[1]), Parse<int32_t>(w[2]), Parse<int32_t>(w[3]), w[4] == "1"});
    } else if (tag == 'R' && w.size() == 5) {
      out.Rows.push_back({Parse<int32_t>(w[1]), Parse<int32_t>(w[2]), Parse<int32_t>(w[3]), w[4] == "1"});
    } else {
      ADD_FAILURE() << writer << ": bad line: " << line;
    }
  }
  return out;
}

}  // namespace moravex::testing
