#include "platform/IniFile.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <stdexcept>
#include <system_error>

#include "platform/Encoding.h"
#include "platform/File.h"

namespace moravex {

namespace fs = std::filesystem;

namespace {

bool IsControl(char16_t c) { return c < u' ' || c == 0x7F; }

// Key form for lookups: simple case folding, which does not depend on the user's locale
// (an upper-casing lookup would fail for "i" under a Turkish locale).
u16 Fold(u16v s) {
  u16 out;
  out.reserve(s.size());
  int32_t i = 0;
  const int32_t n = static_cast<int32_t>(s.size());
  const auto* p = reinterpret_cast<const UChar*>(s.data());
  while (i < n) {
    UChar32 c;
    U16_NEXT(p, i, n, c);
    if (U_IS_SURROGATE(c)) {  // unpaired: keep as it is
      out.push_back(static_cast<char16_t>(c));
      continue;
    }
    c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(U16_LEAD(c)));
      out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// A value needs quoting when a plain "key=value" line would not give it back: line breaks
// would split it (and let a typed value inject keys of its own), other control characters
// and blanks at the ends would be trimmed, and a leading quote would be taken for quoting.
bool NeedsQuotes(u16v v) {
  if (v.empty()) return false;
  if (IsBlankUnit(v.front()) || IsBlankUnit(v.back()) || v.front() == u'"') return true;
  for (char16_t c : v)
    if (IsControl(c)) return true;
  return false;
}

u16 Quote(u16v v) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  u16 out = u"\"";
  for (char16_t c : v) {
    switch (c) {
      case u'\\': out += u"\\\\"; break;
      case u'"': out += u"\\\""; break;
      case u'\n': out += u"\\n"; break;
      case u'\r': out += u"\\r"; break;
      case u'\t': out += u"\\t"; break;
      default:
        if (IsControl(c)) {
          out += u"\\u";
          for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(c >> shift) & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out += u"\"";
  return out;
}

// Undoes Quote on the text between the quotes. An escape it does not know is kept as it
// stands, so a hand-written Windows path in quotes survives.
u16 Unquote(u16v inner) {
  u16 out;
  out.reserve(inner.size());
  size_t i = 0;
  while (i < inner.size()) {
    char16_t c = inner[i];
    if (c != u'\\' || i + 1 >= inner.size()) {
      out.push_back(c);
      ++i;
      continue;
    }
    char16_t e = inner[i + 1];
    switch (e) {
      case u'\\': out.push_back(u'\\'); i += 2; continue;
      case u'"': out.push_back(u'"'); i += 2; continue;
      case u'n': out.push_back(u'\n'); i += 2; continue;
      case u'r': out.push_back(u'\r'); i += 2; continue;
      case u't': out.push_back(u'\t'); i += 2; continue;
      case u'u':
        if (i + 6 <= inner.size()) {
          int v = 0;
          bool ok = true;
          for (size_t k = i + 2; k < i + 6; ++k) {
            int h = HexValue(inner[k]);
            if (h < 0) { ok = false; break; }
            v = v * 16 + h;
          }
          if (ok) {
            out.push_back(static_cast<char16_t>(v));
            i += 6;
            continue;
          }
        }
        break;
      default:
        break;
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

void CheckKey(u16v key) {
  bool bad = key.empty() || IsBlankUnit(key.front()) || IsBlankUnit(key.back()) || key.front() == u'[' ||
             key.front() == u';' || key.front() == u'#';
  for (char16_t c : key)
    if (c == u'=' || IsControl(c)) bad = true;
  if (bad) throw std::invalid_argument("INI key cannot be written: \"" + Utf16ToUtf8(key) + "\"");
}

void CheckSection(u16v section) {
  bool bad = !section.empty() && (IsBlankUnit(section.front()) || IsBlankUnit(section.back()));
  for (char16_t c : section)
    if (IsControl(c)) bad = true;
  if (bad)
    throw std::invalid_argument("INI section cannot be written: \"" + Utf16ToUtf8(section) + "\"");
}

// Bytes that are valid UTF-8 (or carry a byte-order mark) decode as such; anything else
// was written by an editor in the Western code page.
u16 DecodeIniBytes(std::string_view bytes) {
  size_t bomLength = 0;
  if (DetectBom(bytes, bomLength) != 0) return DecodeText(bytes, CP_UTF8);
  u16 text = DecodeBytes(bytes, CP_UTF8);
  if (text.find(u'\uFFFD') != u16::npos && bytes.find("\xEF\xBF\xBD") == std::string_view::npos)
    return DecodeBytes(bytes, CP_ANSI);
  return text;
}

}  // namespace

void TIniFile::Clear() {
  FSections.clear();
  FIndex.clear();
}

const TIniFile::TSection* TIniFile::FindSection(u16v section) const {
  auto it = FIndex.find(Fold(section));
  return it == FIndex.end() ? nullptr : &FSections[it->second];
}

TIniFile::TSection* TIniFile::FindSection(u16v section) {
  auto it = FIndex.find(Fold(section));
  return it == FIndex.end() ? nullptr : &FSections[it->second];
}

TIniFile::TSection& TIniFile::AddSection(u16v section) {
  if (TSection* s = FindSection(section)) return *s;
  FIndex.emplace(Fold(section), FSections.size());
  FSections.push_back(TSection{u16(section), {}, {}});
  return FSections.back();
}

void TIniFile::ReindexSections() {
  FIndex.clear();
  for (size_t i = 0; i < FSections.size(); ++i) FIndex.emplace(Fold(FSections[i].Name), i);
}

void TIniFile::SetText(u16v text) {
  Clear();
  TSection* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of(u"\r\n", pos);
    if (end == u16v::npos) end = text.size();
    u16 line = Trim(text.substr(pos, end - pos));
    // Step over the line break; CR LF counts as one.
    pos = end + 1;
    if (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n') pos = end + 2;

    if (line.empty() || line.front() == u';' || line.front() == u'#') continue;
    if (line.front() == u'[') {
      size_t close = line.rfind(u']');
      // A damaged header: what follows it belongs to a section we cannot name, so it is
      // not filed under the previous one.
      current = close == u16::npos ? nullptr : &AddSection(Trim(u16v(line).substr(1, close - 1)));
      continue;
    }
    size_t eq = line.find(u'=');
    if (eq == u16::npos || current == nullptr) continue;
    u16 key = Trim(u16v(line).substr(0, eq));
    if (key.empty()) continue;
    u16 value = Trim(u16v(line).substr(eq + 1));
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
      value = Unquote(u16v(value).substr(1, value.size() - 2));
    u16 folded = Fold(key);
    if (current->Index.count(folded) != 0) continue;
    current->Index.emplace(std::move(folded), current->Entries.size());
    current->Entries.emplace_back(std::move(key), std::move(value));
  }
}

u16 TIniFile::Text() const {
  u16 out;
  bool first = true;
  for (const TSection& s : FSections) {
    if (!first) out += u"\n";
    first = false;
    out += u"[";
    out += s.Name;
    out += u"]\n";
    for (const auto& [key, value] : s.Entries) {
      out += key;
      out += u"=";
      out += NeedsQuotes(value) ? Quote(value) : value;
      out += u"\n";
    }
  }
  return out;
}

void TIniFile::LoadFromFile(const fs::path& path) {
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (st.type() == fs::file_type::not_found) {
    Clear();
    return;
  }
  const std::string name = path.string();
  if (ec) throw EFileError("Cannot read " + name + ": " + ec.message());
  if (!fs::is_regular_file(st)) throw EFileError("Cannot read " + name + ": not a regular file");
  std::uintmax_t size = fs::file_size(path, ec);
  if (ec) throw EFileError("Cannot read " + name + ": " + ec.message());
  if (size > MaxFileBytes) throw EFileError("Cannot read " + name + ": the file is too large");
  std::string bytes = ReadFileBytes(path);
  if (bytes.size() > MaxFileBytes) throw EFileError("Cannot read " + name + ": the file is too large");
  SetText(DecodeIniBytes(bytes));
}

void TIniFile::SaveToFile(const fs::path& path) const {
  // A settings file kept elsewhere and linked in (a dotfiles folder, say) must stay linked:
  // replacing the link itself would leave its target behind with old values.
  fs::path target = path;
  std::error_code ec;
  if (fs::is_symlink(path, ec) && fs::exists(path, ec)) {
    fs::path resolved = fs::canonical(path, ec);
    if (!ec) target = resolved;
  }
  WriteFileAtomic(target, Utf16ToUtf8(Text()));
}

bool TIniFile::SectionExists(u16v section) const { return FindSection(section) != nullptr; }

bool TIniFile::ValueExists(u16v section, u16v key) const {
  const TSection* s = FindSection(section);
  return s != nullptr && s->Index.count(Fold(key)) != 0;
}

u16 TIniFile::ReadString(u16v section, u16v key, u16v def) const {
  const TSection* s = FindSection(section);
  if (s == nullptr) return u16(def);
  auto it = s->Index.find(Fold(key));
  return it == s->Index.end() ? u16(def) : s->Entries[it->second].second;
}

void TIniFile::WriteString(u16v section, u16v key, u16v value) {
  CheckSection(section);
  CheckKey(key);
  TSection& s = AddSection(section);
  u16 folded = Fold(key);
  auto it = s.Index.find(folded);
  if (it != s.Index.end()) {
    s.Entries[it->second].second = u16(value);
    return;
  }
  s.Index.emplace(std::move(folded), s.Entries.size());
  s.Entries.emplace_back(u16(key), u16(value));
}

void TIniFile::EnsureSection(u16v section) {
  CheckSection(section);
  AddSection(section);
}

void TIniFile::DeleteKey(u16v section, u16v key) {
  TSection* s = FindSection(section);
  if (s == nullptr) return;
  auto it = s->Index.find(Fold(key));
  if (it == s->Index.end()) return;
  s->Entries.erase(s->Entries.begin() + static_cast<std::ptrdiff_t>(it->second));
  s->Index.clear();
  for (size_t i = 0; i < s->Entries.size(); ++i) s->Index.emplace(Fold(s->Entries[i].first), i);
}

void TIniFile::EraseSection(u16v section) {
  auto it = FIndex.find(Fold(section));
  if (it == FIndex.end()) return;
  FSections.erase(FSections.begin() + static_cast<std::ptrdiff_t>(it->second));
  ReindexSections();
}

std::vector<u16> TIniFile::Sections() const {
  std::vector<u16> out;
  out.reserve(FSections.size());
  for (const TSection& s : FSections) out.push_back(s.Name);
  return out;
}

std::vector<u16> TIniFile::Keys(u16v section) const {
  std::vector<u16> out;
  if (const TSection* s = FindSection(section))
    for (const auto& e : s->Entries) out.push_back(e.first);
  return out;
}

}  // namespace moravex
