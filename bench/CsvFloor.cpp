// The floor of the statement road: the least a converter of a delimited statement to QFX
// must do once it is told the layout, with none of the recognition. The file is read in
// 1 MiB blocks; each line is split into fields at the separator outside double quotes (""
// inside quotes is a quote); the date (three numbers) and the amount are read with
// from_chars; each row's STMTTRN record (TRNTYPE, DTPOSTED, TRNAMT, FITID, NAME, MEMO) goes
// through a 1 MiB output buffer with "&" and "<" escaped. No UTF-16, no heap allocation per
// field or line, no iostreams: anything slower per byte is not the floor.
//
//   bench_CsvFloor [--layout us|eu] INPUT OUTPUT
//
// The layout: the date in the first column, the description in the second, the amount in
// the fourth (Date, Description, Check Number, Amount, Balance), one title line. us: ","
// between fields, month first, decimal point; eu: ";", day first, decimal comma, "."
// between thousands. Prints the rows written; exits 1 when a row could not be read.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

constexpr size_t kBlock = 1 << 20;
constexpr int kMaxFields = 16;
constexpr int kDateColumn = 0, kDescriptionColumn = 1, kAmountColumn = 3;

struct TFloorLayout {
  char Separator, Decimal, Thousands;
  bool DayFirst;
};

// The output: a fixed buffer written out whenever it fills.
class TOut {
 public:
  explicit TOut(std::FILE* file) : FFile(file), FBuffer(new char[kBlock]) {}
  ~TOut() { Flush(); }
  void Flush() {
    if (FUsed > 0 && std::fwrite(FBuffer.get(), 1, FUsed, FFile) != FUsed) FFailed = true;
    FUsed = 0;
  }
  void Put(std::string_view s) {
    if (FUsed + s.size() > kBlock) Flush();
    std::memcpy(FBuffer.get() + FUsed, s.data(), s.size());
    FUsed += s.size();
  }
  void Put(char c) {
    if (FUsed == kBlock) Flush();
    FBuffer[FUsed++] = c;
  }
  // A field's text (its quotes taken off, "" read as one quote), cut to at most limit
  // bytes at a character's start, with "&" and "<" escaped; plain runs go out whole.
  void PutText(std::string_view field, size_t limit) {
    const bool quoted = field.size() >= 2 && field.front() == '"' && field.back() == '"';
    if (quoted) field = field.substr(1, field.size() - 2);
    if (field.size() > limit) {
      size_t cut = limit;
      while (cut > 0 && (static_cast<unsigned char>(field[cut]) & 0xC0) == 0x80) --cut;
      field = field.substr(0, cut);
    }
    size_t run = 0;
    for (size_t i = 0; i < field.size(); ++i) {
      const char c = field[i];
      if (c != '&' && c != '<' && !(quoted && c == '"')) continue;
      Put(field.substr(run, i - run));
      if (c == '&') {
        Put("&amp;");
      } else if (c == '<') {
        Put("&lt;");
      } else {
        Put('"');
        ++i;  // the second quote of ""
      }
      run = i + 1;
    }
    if (run < field.size()) Put(field.substr(run));
  }
  bool Failed() const { return FFailed; }

 private:
  std::FILE* FFile;
  std::unique_ptr<char[]> FBuffer;
  size_t FUsed = 0;
  bool FFailed = false;
};

// Splits line at the separator outside double quotes; the quotes stay in the fields.
// Returns the number of fields, at most kMaxFields.
int SplitFields(std::string_view line, char sep, std::string_view* fields) {
  int count = 0;
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"')
      quoted = !quoted;  // "" inside quotes toggles twice and stays inside
    else if (c == sep && !quoted) {
      if (count == kMaxFields - 1) break;
      fields[count++] = line.substr(start, i - start);
      start = i + 1;
    }
  }
  fields[count++] = line.substr(start);
  return count;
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

void PutTwo(TOut& out, int v) {
  out.Put(static_cast<char>('0' + v / 10 % 10));
  out.Put(static_cast<char>('0' + v % 10));
}

// One row's record; false when its date or amount does not read.
bool WriteRow(std::string_view line, const TFloorLayout& layout, long row, TOut& out) {
  std::string_view fields[kMaxFields];
  if (SplitFields(line, layout.Separator, fields) <= kAmountColumn) return false;
  int a = 0, b = 0, year = 0;
  double amount = 0;
  std::string_view date = fields[kDateColumn];
  if (!ReadInt(date, a) || !ReadInt(date, b) || !ReadInt(date, year) ||
      !ReadAmount(fields[kAmountColumn], layout, amount))
    return false;
  char number[32];
  out.Put("<STMTTRN>\r\n<TRNTYPE>");
  out.Put(amount < 0 ? "DEBIT" : "CREDIT");
  out.Put("\r\n<DTPOSTED>");
  out.Put(std::string_view(number, static_cast<size_t>(std::to_chars(number, number + sizeof number, year).ptr - number)));
  PutTwo(out, layout.DayFirst ? b : a);
  PutTwo(out, layout.DayFirst ? a : b);
  out.Put("\r\n<TRNAMT>");
  const auto written = std::to_chars(number, number + sizeof number, amount, std::chars_format::fixed, 2);
  out.Put(std::string_view(number, static_cast<size_t>(written.ptr - number)));
  out.Put("\r\n<FITID>");
  out.Put(std::string_view(number, static_cast<size_t>(std::to_chars(number, number + sizeof number, row).ptr - number)));
  out.Put("\r\n<NAME>");
  out.PutText(fields[kDescriptionColumn], 32);
  out.Put("\r\n<MEMO>");
  out.PutText(fields[kDescriptionColumn], SIZE_MAX);
  out.Put("\r\n</STMTTRN>\r\n");
  return true;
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
  std::FILE* in = std::fopen(argv[i], "rb");
  std::FILE* file = std::fopen(argv[i + 1], "wb");
  if (in == nullptr || file == nullptr) return 1;
  long rows = 0;
  bool header = true;
  {
    TOut out(file);
    const std::unique_ptr<char[]> block(new char[kBlock]);
    size_t kept = 0;  // the start of a line cut by the block's end, moved to the front
    for (;;) {
      const size_t got = std::fread(block.get() + kept, 1, kBlock - kept, in);
      const size_t size = kept + got;
      const bool last = got == 0;
      size_t at = 0;
      while (at < size) {
        const char* nl = static_cast<const char*>(std::memchr(block.get() + at, '\n', size - at));
        if (nl == nullptr && !last) break;
        const size_t end = nl == nullptr ? size : static_cast<size_t>(nl - block.get());
        std::string_view line(block.get() + at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (header) {
          header = false;
          continue;
        }
        if (!WriteRow(line, layout, ++rows, out)) {
          std::fprintf(stderr, "row %ld not read\n", rows);
          return 1;
        }
      }
      if (last) break;
      kept = size - std::min(at, size);
      if (kept == kBlock) {
        std::fprintf(stderr, "a line longer than %zu bytes\n", kBlock);
        return 1;
      }
      std::memmove(block.get(), block.get() + size - kept, kept);
    }
    out.Flush();
    if (out.Failed()) return 1;
  }
  std::fclose(in);
  if (std::fclose(file) != 0) return 1;
  std::printf("%ld\n", rows);
  return rows > 0 ? 0 : 1;
}
