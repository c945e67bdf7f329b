#include "app/settings_helper.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/NumberText.h"

namespace moravex {

namespace fs = std::filesystem;

namespace {

constexpr char16_t kMain[] = u"main";

u16 ListSection(u16v key) { return u16(u"main_") + u16(key); }

// "yyyy-mm-dd"; one or two digits for month and day are accepted from hand-edited files.
bool TryParseIsoDate(u16v s, TDateTime& result) {
  int parts[3] = {0, 0, 0};
  const size_t maxDigits[3] = {4, 2, 2};
  size_t i = 0;
  for (int p = 0; p < 3; ++p) {
    if (p > 0) {
      if (i >= s.size() || s[i] != u'-') return false;
      ++i;
    }
    size_t digits = 0;
    while (i < s.size() && IsDigit(s[i]) && digits < maxDigits[p]) {
      parts[p] = parts[p] * 10 + (s[i] - u'0');
      ++i;
      ++digits;
    }
    if (digits == 0) return false;
  }
  return i == s.size() && TryEncodeDate(parts[0], parts[1], parts[2], result);
}

void AppendPadded(u16& out, int value, int width) {
  char buf[16];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  int len = static_cast<int>(end - buf);
  for (int k = len; k < width; ++k) out.push_back(u'0');
  for (char* p = buf; p < end; ++p) out.push_back(static_cast<char16_t>(*p));
}

// The canonical decimal text of a list index, so that "01" is not taken for item 1.
bool TryListIndex(const u16& key, int32_t& index) {
  return TryStrToInt(key, index) && index >= 0 && IntToStr(index) == key;
}

fs::path HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return fs::path(home);
  // No HOME (started by a service manager): ask the password database.
  long bufSize = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(static_cast<size_t>(bufSize > 0 ? bufSize : 16384));
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr)
    return fs::path(found->pw_dir);
  return fs::path("/");
}

}  // namespace

TStorage::~TStorage() {
  // The program is ending: there is nobody left to tell about a failed write.
  FOnFailure = nullptr;
  try {
    if (FDirty) Save();
  } catch (...) {
  }
}

void TStorage::AssignFile(const fs::path& fileName) { Assign(fileName, u16()); }

void TStorage::Assign(const fs::path& fileName, const u16& setupFailure) {
  if (FAssigned && FDirty) Save();
  FIniFileName = fileName;
  FAssigned = true;
  FIni.Clear();
  FDirty = false;
  FReadable = true;
  FFailed = false;
  FFailureReported = false;
  FFailureMessage.clear();

  if (!setupFailure.empty()) Fail(setupFailure);
  try {
    FIni.LoadFromFile(fileName);
  } catch (const std::runtime_error& e) {
    // Writing now would replace settings we could not even read.
    FReadable = false;
    Fail(Utf8ToUtf16(e.what()));
    return;
  }
  FDirty = true;  // the file may not exist yet; writing it creates it
  Save();
}

void TStorage::Fail(const u16& message) {
  if (!FFailed) {
    FFailed = true;
    FFailureMessage = message;
  }
  if (!FFailureReported && FOnFailure) {
    FFailureReported = true;
    FOnFailure(FFailureMessage);
  }
}

void TStorage::SetOnFailure(TFailureHandler handler) {
  FOnFailure = std::move(handler);
  if (FFailed) Fail(FFailureMessage);
}

bool TStorage::Save() {
  if (!FAssigned || !FReadable) return false;
  try {
    // An empty store would be saved as an empty file, and a zero-byte settings file looks
    // exactly like one destroyed by a crash. The header makes every file we write say
    // what it is, whatever was (or was not yet) written into it.
    FIni.EnsureSection(kMain);
    FIni.SaveToFile(FIniFileName);
  } catch (const std::runtime_error& e) {
    Fail(Utf8ToUtf16(e.what()));
    return false;
  }
  FDirty = false;
  return true;
}

void TStorage::Changed() {
  FDirty = true;
  Save();
}

u16 TStorage::ReadString(u16v key, u16v def) const {
  if (!FAssigned) return u16(def);
  return FIni.ReadString(kMain, key, def);
}

int32_t TStorage::ReadInteger(u16v key, int32_t def) const {
  if (!ValueStored(key)) return def;
  int32_t v = 0;
  return TryStrToInt(FIni.ReadString(kMain, key, u""), v) ? v : def;
}

bool TStorage::ReadBoolean(u16v key, bool def) const { return ReadInteger(key, def ? 1 : 0) != 0; }

double TStorage::ReadFloat(u16v key, double def) const {
  if (!ValueStored(key)) return def;
  u16 s = FIni.ReadString(kMain, key, u"");
  double v = 0;
  // Our own files use "."; a file written under the user's locale may use its separator.
  if (TryStrToFloat(s, v, TFormatSettings::Invariant()) || TryStrToFloat(s, v, FormatSettings()))
    return v;
  return def;
}

TDateTime TStorage::ReadDate(u16v key, TDateTime def) const {
  if (!ValueStored(key)) return def;
  TDateTime v = 0;
  return TryParseIsoDate(FIni.ReadString(kMain, key, u""), v) ? v : def;
}

void TStorage::WriteString(u16v key, u16v value) {
  if (!FAssigned) return;
  FIni.WriteString(kMain, key, value);
  Changed();
}

void TStorage::WriteInteger(u16v key, int32_t value) { WriteString(key, IntToStr(value)); }

void TStorage::WriteBoolean(u16v key, bool value) { WriteString(key, value ? u"1" : u"0"); }

void TStorage::WriteFloat(u16v key, double value) {
  if (!std::isfinite(value)) throw std::invalid_argument("WriteFloat: the value is not finite");
  WriteString(key, FloatToStr(value, TFormatSettings::Invariant()));
}

void TStorage::WriteDate(u16v key, TDateTime value) {
  TDateTime first = 0, last = 0;
  TryEncodeDate(1, 1, 1, first);
  TryEncodeDate(9999, 12, 31, last);
  if (!std::isfinite(value) || value < first || value >= last + 1)
    throw std::invalid_argument("WriteDate: the date is outside years 1 to 9999");
  int y = 0, m = 0, d = 0;
  DecodeDate(value, y, m, d);
  u16 text;
  AppendPadded(text, y, 4);
  text += u"-";
  AppendPadded(text, m, 2);
  text += u"-";
  AppendPadded(text, d, 2);
  WriteString(key, text);
}

void TStorage::ReadStringList(u16v key, TStringList& list) const {
  if (!FAssigned) return;
  list.Clear();
  int32_t count = ReadInteger(key, 0);
  if (count <= 0) return;
  // Walk the keys that are there rather than count them up to the stored count: a damaged
  // count could be two billion.
  const u16 section = ListSection(key);
  std::vector<std::pair<int32_t, u16>> items;
  for (const u16& k : FIni.Keys(section)) {
    int32_t index = 0;
    if (TryListIndex(k, index) && index < count) {
      u16 value = FIni.ReadString(section, k, u"");
      if (!value.empty()) items.emplace_back(index, std::move(value));
    }
  }
  std::sort(items.begin(), items.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& item : items) list.Add(std::move(item.second));
}

void TStorage::WriteStringList(u16v key, const TStringList& list) {
  if (!FAssigned) return;
  const u16 section = ListSection(key);
  if (list.Empty()) {
    FIni.DeleteKey(kMain, key);
    FIni.EraseSection(section);  // items nobody can reach any more
    Changed();
    return;
  }
  FIni.WriteString(kMain, key, IntToStr(list.Count()));
  FIni.EraseSection(section);
  for (int i = 0; i < list.Count(); ++i) FIni.WriteString(section, IntToStr(i), list[i]);
  Changed();
}

void TStorage::DeleteValue(u16v key) {
  if (!FAssigned) return;
  FIni.DeleteKey(kMain, key);
  Changed();
}

bool TStorage::ValueStored(u16v key) const { return FAssigned && FIni.ValueExists(kMain, key); }

void TStorage::Flush() {
  if (FAssigned) Save();
}

void TStorage::Reload() {
  if (!FAssigned) return;
  if (FDirty && !Save()) return;  // keep the changes we could not write
  TIniFile fresh;
  try {
    fresh.LoadFromFile(FIniFileName);
  } catch (const std::runtime_error& e) {
    FReadable = false;
    Fail(Utf8ToUtf16(e.what()));
    return;
  }
  FIni = std::move(fresh);
  FReadable = true;
}

fs::path TStorage::StorageFolder() const {
  if (FIniFileName.empty()) return fs::path();
  return FIniFileName.parent_path() / "";
}

TStorage& Storage() {
  static TStorage store;
  return store;
}

TStorage& ZentrovarStorage() {
  static TStorage store;
  return store;
}

fs::path UserConfigFolder() {
  // A relative XDG_CONFIG_HOME is invalid by the XDG rules and is ignored.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && *xdg != '\0' && fs::path(xdg).is_absolute()) return fs::path(xdg) / "";
  return HomeFolder() / ".config" / "";
}

void InitStorage(u16v productName) {
  const fs::path base = UserConfigFolder();
  // A file that already stands directly in the configuration folder is used there;
  // otherwise it goes into the maker's folder.
  auto place = [&base](const std::string& fileName, u16& failure) {
    std::error_code ec;
    if (fs::exists(base / fileName, ec)) return base / fileName;
    const fs::path folder = base / "Zentrovar";
    ec.clear();
    fs::create_directories(folder, ec);
    if (ec)
      failure = Utf8ToUtf16("Cannot create the folder " + folder.string() + ": " + ec.message());
    return folder / fileName;
  };
  u16 productFailure, makerFailure;
  const fs::path productFile = place(Utf16ToUtf8(productName) + ".ini", productFailure);
  const fs::path makerFile = place("zentrovar.ini", makerFailure);
  Storage().Assign(productFile, productFailure);
  ZentrovarStorage().Assign(makerFile, makerFailure);
}

}  // namespace moravex
