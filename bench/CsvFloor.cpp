// The floor of the statement road: the least a converter of a delimited statement to QFX
// must do, with none of the recognition. Reads the file whole, splits each line into fields
// (quotes kept together), reads the date (three numbers) and the amount with from_chars, and
// writes each row's QFX transaction lines to the output. The layout is known in advance:
// date first, description second, amount before the last field.
//
//   bench_CsvFloor [--layout us|eu] INPUT OUTPUT
//
// us: "," between fields, month first, decimal point; eu: ";", day first, decimal comma,
// "." between thousands. Prints the rows written; exits 1 when a row could not be read.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct TFloorLayout {
  char Separator, Decimal, Thousands;
  bool DayFirst;
};

// Splits line at sep outside double quotes; the quotes stay in the fields.
void SplitFields(std::string_view line, char sep, std::vector<std::string_view>& fields) {
  fields.clear();
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == sep && !quoted) {
      fields.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  fields.push_back(line.substr(start));
}

bool ReadInt(std::string_view& s, int& v) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc()) return false;
  s.remove_prefix(static_cast<size_t>(r.ptr - s.data()));
  if (!s.empty()) s.remove_prefix(1);  // the date separator
  return true;
}

bool ReadAmount(std::string_view text, const TFloorLayout& layout, double& amount) {
  char buffer[64];
  size_t n = 0;
  for (char c : text) {
    if (c == layout.Thousands) continue;
    if (n == sizeof buffer) return false;
    buffer[n++] = c == layout.Decimal ? '.' : c;
  }
  return std::from_chars(buffer, buffer + n, amount).ec == std::errc();
}

void AppendTwo(std::string& out, int v) {
  out += static_cast<char>('0' + v / 10 % 10);
  out += static_cast<char>('0' + v % 10);
}

}  // namespace

int main(int argc, char** argv) {
  TFloorLayout layout{',', '.', 0, false};
  int i = 1;
  if (argc > 2 && std::strcmp(argv[1], "--layout") == 0) {
    if (std::strcmp(argv[2], "eu") == 0) layout = {';', ',', '.', true};
    i = 3;
  }
  if (argc - i != 2) {
    std::fprintf(stderr, "usage: bench_CsvFloor [--layout us|eu] INPUT OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[i], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::FILE* out = std::fopen(argv[i + 1], "wb");
  if (out == nullptr) return 1;
  std::string block;
  std::vector<std::string_view> fields;
  long rows = 0;
  size_t at = text.find('\n');  // the header line is skipped
  at = at == std::string::npos ? text.size() : at + 1;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    SplitFields(line, layout.Separator, fields);
    int a = 0, b = 0, year = 0;
    double amount = 0;
    std::string_view date = fields[0];
    if (fields.size() < 4 || !ReadInt(date, a) || !ReadInt(date, b) || !ReadInt(date, year) ||
        !ReadAmount(fields[fields.size() - 2], layout, amount)) {
      std::fprintf(stderr, "row %ld not read\n", rows + 1);
      return 1;
    }
    char number[32];
    const auto written = std::to_chars(number, number + sizeof number, amount, std::chars_format::fixed, 2);
    block += "<STMTTRN>\r\n<TRNTYPE>";
    block += amount < 0 ? "DEBIT" : "CREDIT";
    block += "\r\n<DTPOSTED>";
    block += std::to_string(year);
    AppendTwo(block, layout.DayFirst ? b : a);
    AppendTwo(block, layout.DayFirst ? a : b);
    block += "\r\n<TRNAMT>";
    block.append(number, written.ptr);
    block += "\r\n<FITID>";
    block += std::to_string(++rows);
    block += "\r\n<NAME>";
    block += fields[1].substr(0, 32);
    block += "\r\n<MEMO>";
    block += fields[1];
    block += "\r\n</STMTTRN>\r\n";
    if (block.size() >= (1u << 19)) {
      std::fwrite(block.data(), 1, block.size(), out);
      block.clear();
    }
  }
  std::fwrite(block.data(), 1, block.size(), out);
  if (std::fclose(out) != 0) return 1;
  std::printf("%ld\n", rows);
  return rows > 0 ? 0 : 1;
}
