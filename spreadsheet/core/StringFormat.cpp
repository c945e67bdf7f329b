// Composite formatting of messages and the resource-text lock.
#include <charconv>
#include <cmath>
#include <mutex>

#include "platform/Errors.h"
#include "platform/NumberText.h"
#include "spreadsheet/core/StringHelpers.h"
#include "spreadsheet/core/VadMath.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"

namespace moravex {

namespace {

// Pictures beyond this length are refused rather than formatted.
constexpr size_t kMaxPicture = 224;

bool IsZeroPicture(u16v f) { return !f.empty() && f.find_first_not_of(u'0') == u16v::npos; }

// Decimal digits of |v| padded with zeros to `width`, "-" before them for a negative v.
u16 PaddedDecimal(int64_t v, size_t width) {
  // The magnitude as unsigned, so that the smallest 64-bit value has one too.
  uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  u16 digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + m % 10));
    m /= 10;
  } while (m != 0);
  if (digits.size() < width) digits.insert(0, width - digits.size(), u'0');
  return v < 0 ? u"-" + digits : digits;
}

u16 HexText(uint32_t v, u16v format) {
  int width = 1;
  if (format.size() > 1) {
    std::string d;
    for (char16_t c : format.substr(1)) d.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    int w = 0;
    auto r = std::from_chars(d.data(), d.data() + d.size(), w);
    if (r.ec == std::errc() && r.ptr == d.data() + d.size() && w >= 1 && w <= 32) width = w;
  }
  const char16_t* digits = format[0] == u'x' ? u"0123456789abcdef" : u"0123456789ABCDEF";
  u16 out;
  do {
    out.insert(out.begin(), digits[v & 0xF]);
    v >>= 4;
  } while (v != 0);
  if (out.size() < static_cast<size_t>(width)) out.insert(0, static_cast<size_t>(width) - out.size(), u'0');
  return out;
}

// A float as a whole number with at least as many digits as the picture has zeros (the
// number-format engine writes elapsed hours this way).
u16 ZeroPictureFloat(double d, size_t width) {
  if (std::isnan(d)) return u"NAN";
  if (std::isinf(d)) return d > 0 ? u"INF" : u"-INF";
  double r = std::round(d);  // half away from zero, as pictures round
  if (r == 0) r = 0;         // no "-0"
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(r), std::chars_format::fixed, 0);
  u16 digits(buf, res.ptr);
  if (digits.size() < width) digits.insert(0, width - digits.size(), u'0');
  return r < 0 ? u"-" + digits : digits;
}

u16 FloatText(double d, u16v format, const TFormatSettings& settings) {
  if (format.size() > kMaxPicture) throw EConvertError(u"The number picture is too long: " + u16(format.substr(0, 40)));
  if (format.empty()) return VadMath::FloatToStrGeneral(15, 0, settings, d);
  if (IsZeroPicture(format)) return ZeroPictureFloat(d, format.size());
  if (!std::isfinite(d)) return VadMath::FloatToStrGeneral(15, 0, settings, d);
  return FormatFloat(format, d, settings);
}

u16 ArgText(const TFormatArg& arg, u16v format, const TFormatSettings& settings) {
  switch (arg.Kind()) {
    case TFormatArg::TKind::Int32:
      if (!format.empty() && (format[0] == u'X' || format[0] == u'x'))
        return HexText(static_cast<uint32_t>(arg.AsInt()), format);
      [[fallthrough]];
    case TFormatArg::TKind::Int64:
      return PaddedDecimal(arg.AsInt(), IsZeroPicture(format) ? format.size() : 0);
    case TFormatArg::TKind::Double:
      return FloatText(arg.AsDouble(), format, settings);
    case TFormatArg::TKind::Bool:
      return VadBoolToStr(arg.AsInt() != 0);
    case TFormatArg::TKind::Text:
      return arg.AsText();
  }
  return {};
}

u16 Format(u16v p, std::span<const TFormatArg> args, const TFormatSettings& settings) {
  u16 out;
  out.reserve(p.size() + 16 * args.size());
  const size_t n = p.size();
  size_t i = 0;
  while (i < n) {
    if (p[i] != u'{') {
      out.push_back(p[i++]);
      continue;
    }
    // Read "{index[:format]}"; any departure abandons the placeholder, which drops only
    // the "{" so that the rest is copied as text.
    size_t j = i + 1;
    size_t index = 0;
    bool ok = true;
    while (j + 1 < n && IsDigit(p[j])) {
      if (index > 100) {
        ok = false;
        break;
      }
      index = index * 10 + (p[j] - u'0');
      ++j;
    }
    ok = ok && index < args.size();
    u16v format;
    if (ok && j < n && p[j] == u':') {
      size_t k = j + 1;
      while (k + 1 < n && p[k] != u'}') ++k;
      format = p.substr(j + 1, k > j + 1 ? k - j - 1 : 0);
      j = k;
    }
    if (!ok || j >= n || p[j] != u'}') {
      ++i;
      continue;
    }
    out += ArgText(args[index], format, settings);
    i = j + 1;
  }
  return out;
}

}  // namespace

u16 StringFormat(u16v pattern, std::span<const TFormatArg> args) {
  return Format(pattern, args, TVevoZedFormatSettings::Current().ActiveRecord());
}

u16 StringFormatInvariant(u16v pattern, std::span<const TFormatArg> args) {
  return Format(pattern, args, TVevoZedFormatSettings::Invariant().ActiveRecord());
}

u16 LoadResStringTS(const TResStringRec* res) {
  // The texts are compiled in, but callers on other threads rely on the loading being
  // serialised; one lock keeps that promise.
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  return res ? u16(res->Text) : u16();
}

}  // namespace moravex
