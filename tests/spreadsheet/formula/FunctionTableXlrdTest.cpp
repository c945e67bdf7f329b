// The worksheet-function table for the BIFF8 function numbers 0-367, compared with the table
// of an independent reader (xlrd 1.2, extracted by tests/fixtures/formula/make_xlrd_functions.py):
// names and argument counts. Where the two differ on purpose the difference is listed below
// with its reason, so a new difference fails and a mended one is noticed too.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/TextUtils.h"
#include "spreadsheet/formula/FunctionTable.h"

namespace moravex {
namespace {

struct TReaderFunction {
  std::string Name;
  int32_t MinArgs = 0;
  int32_t MaxArgs = 0;
};

int32_t ToInt(const std::string& s) {
  int32_t v = -1;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  EXPECT_TRUE(r.ec == std::errc() && r.ptr == s.data() + s.size()) << "bad number: " << s;
  return v;
}

// id -> entry, from the committed extract ("<id> <name> <min> <max>", tab-separated).
std::map<int32_t, TReaderFunction> LoadReaderTable() {
  std::ifstream in(std::string(MORAVEX_FIXTURES) + "/formula/xlrd_functions.txt");
  EXPECT_TRUE(in) << "xlrd_functions.txt";
  std::map<int32_t, TReaderFunction> out;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string s; std::getline(fields, s, '\t');) f.push_back(s);
    if (f.size() != 4) {
      ADD_FAILURE() << "bad line: " << line;
      continue;
    }
    out[ToInt(f[0])] = {f[1], ToInt(f[2]), ToInt(f[3])};
  }
  return out;
}

// One difference: the id and "<field> <ours> <xlrd's>", field one of name, min, max, or
// "missing <our name> -" where xlrd's table has no entry.
struct TDifference {
  int32_t Id;
  std::string Detail;
};

// Every difference between the two tables for ids 0-367, each with its reason. Detail
// "missing" stands for "missing <name> -" with any name. xlrd caps the maximum argument count
// at BIFF8's 30 for every function taking a variable number; this table stores the 255 of the
// newer limits (MaxArgCount gives 30 under the 97-2003 limits), so that cap counts as equal
// rather than being listed for each function.
struct TKnownDifference {
  std::vector<int32_t> Ids;
  const char* Detail;
  const char* Why;
};

const TKnownDifference kKnownDifferences[] = {
    {{14}, "min 1 2", "FIXED(number) is a valid call (two decimals); xlrd asks for at least two arguments"},
    {{92}, "name SERIES SERIESSUM", "id 92 is the chart function SERIES; SERIESSUM is an add-in function, stored by name"},
    {{92}, "max 5 4", "SERIES takes up to five arguments (name, categories, values, order, sizes); xlrd's SERIESSUM four"},
    {{358}, "max 255 2", "GETPIVOTDATA takes field and item pairs after its two arguments; xlrd fixes it at two"},
    {{255}, "missing", "xlrd decodes function 255 (a call by name) in code as CALL_ADDIN, not from its table"},
    {{53,  54,  55,  79,  80,  81,  84,  85,  87,  88,  89,  90,  91,  93,  94,  95,  96,  106, 107, 108,
      149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 170, 171, 172, 173, 174, 175, 176,
      177, 178, 179, 180, 181, 182, 185, 186, 187, 188, 191, 192, 200, 201, 223, 224, 225, 226, 236, 237,
      238, 239, 240, 241, 242, 243, 245, 246, 248, 251, 253, 254, 256, 257, 258, 259, 260, 262, 263, 264,
      265, 266, 267, 268, 338, 339, 340, 341, 348, 349, 355, 356, 357},
     "missing",
     "macro-sheet functions (GOTO, GET.CELL, EVALUATE ...): xlrd's table holds worksheet functions only"},
};

std::vector<TDifference> Differences() {
  const std::map<int32_t, TReaderFunction> reader = LoadReaderTable();
  std::vector<TDifference> out;
  for (int32_t id = 0; id <= 367; ++id) {
    bool found = false;
    const TCellFunctionData* ours = TXlsFunction::GetData(id, found);
    const auto theirs = reader.find(id);
    if (!found || ours == nullptr) {
      if (theirs != reader.end()) out.push_back({id, "absent - " + theirs->second.Name});
      continue;
    }
    const std::string name = Utf16ToUtf8(ours->Name);
    if (theirs == reader.end()) {
      out.push_back({id, "missing " + name + " -"});
      continue;
    }
    const TReaderFunction& r = theirs->second;
    if (name != r.Name) out.push_back({id, "name " + name + " " + r.Name});
    if (ours->MinArgCount != r.MinArgs)
      out.push_back({id, "min " + std::to_string(ours->MinArgCount) + " " + std::to_string(r.MinArgs)});
    const int32_t max = ours->StoredMaxArgCount();
    const bool cappedAlike = r.MaxArgs == 30 && max > 30;
    if (max != r.MaxArgs && !cappedAlike)
      out.push_back({id, "max " + std::to_string(max) + " " + std::to_string(r.MaxArgs)});
  }
  return out;
}

bool Matches(const TKnownDifference& known, const TDifference& d) {
  if (std::find(known.Ids.begin(), known.Ids.end(), d.Id) == known.Ids.end()) return false;
  const std::string detail = known.Detail;
  return detail == "missing" ? d.Detail.rfind("missing ", 0) == 0 : d.Detail == detail;
}

TEST(FunctionTableXlrdTest, DiffersFromTheIndependentTableOnlyWhereListed) {
  const std::vector<TDifference> differences = Differences();
  for (const TDifference& d : differences) {
    const bool listed = std::any_of(std::begin(kKnownDifferences), std::end(kKnownDifferences),
                                    [&](const TKnownDifference& k) { return Matches(k, d); });
    EXPECT_TRUE(listed) << "unlisted difference: " << d.Id << " " << d.Detail;
  }
  // A listed difference that is gone means one of the tables changed: look again.
  for (const TKnownDifference& k : kKnownDifferences)
    for (int32_t id : k.Ids) {
      const bool seen = std::any_of(differences.begin(), differences.end(),
                                    [&](const TDifference& d) { return d.Id == id && Matches(k, d); });
      EXPECT_TRUE(seen) << "listed difference no longer seen: " << id << " " << k.Detail;
    }
}

}  // namespace
}  // namespace moravex
