#include "platform/CultureSettings.h"

#include <unicode/locid.h>
#include <unicode/ures.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace moravex {

namespace {

// Culture names come from number formats, so the set is small in practice; the bound only
// keeps a stream of odd names from growing the cache without end.
constexpr size_t kMaxCachedCultures = 512;

// Whether ICU holds data for the locale itself or for a parent other than the root
// ("en_029" falls back to "en", which is fine; "quc_GT" falls back to the root, which is not).
bool IcuHasDataFor(const icu::Locale& loc) {
  UErrorCode st = U_ZERO_ERROR;
  UResourceBundle* rb = ures_open(nullptr, loc.getName(), &st);
  const bool ok = U_SUCCESS(st) && st != U_USING_DEFAULT_WARNING;
  if (rb != nullptr) ures_close(rb);
  return ok;
}

std::optional<TFormatSettings> LookUp(const std::string& tag) {
  UErrorCode st = U_ZERO_ERROR;
  icu::Locale loc = icu::Locale::forLanguageTag(tag, st);
  if (U_FAILURE(st) || loc.isBogus() || *loc.getLanguage() == 0) return std::nullopt;
  if (!IcuHasDataFor(loc)) return std::nullopt;
  return TFormatSettings::FromLocale(loc.getName());
}

}  // namespace

bool TryGetCultureSettings(u16v cultureName, TFormatSettings& out) {
  if (cultureName.empty() || !IsAsciiText(cultureName)) return false;
  std::string tag;
  tag.reserve(cultureName.size());
  for (char16_t c : cultureName) tag.push_back(static_cast<char>(c));

  static std::mutex mutex;
  static std::map<std::string, std::optional<TFormatSettings>> cache;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.find(tag);
  if (it == cache.end()) {
    std::optional<TFormatSettings> found = LookUp(tag);
    if (cache.size() >= kMaxCachedCultures) {
      if (!found) return false;
      out = *found;
      return true;
    }
    it = cache.emplace(tag, std::move(found)).first;
  }
  if (!it->second) return false;
  out = *it->second;
  return true;
}

}  // namespace moravex
