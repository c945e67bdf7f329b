#include "platform/Encoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>
#include <unicode/uniset.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace moravex {

namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Code pages whose ICU name cannot be derived from the number. The UTF-16 entries matter
// most: ICU reads "cp1200"/"ibm-1200" as IBM's CCSID 1200, which is big-endian, while the
// Windows code page 1200 is little-endian.
const char* FixedConverterName(int codePage) {
  switch (codePage) {
    case CP_UTF8: return "UTF-8";
    case CP_UTF16LE: return "UTF-16LE";
    case CP_UTF16BE: return "UTF-16BE";
    case 12000: return "UTF-32LE";
    case 12001: return "UTF-32BE";
    case 65000: return "UTF-7";
    case 20127: return "US-ASCII";
    case 28591: return "ISO-8859-1";
    default: return nullptr;
  }
}

ConverterPtr TryOpen(const std::string& name) {
  UErrorCode err = U_ZERO_ERROR;
  ConverterPtr cnv(ucnv_open(name.c_str(), &err));
  if (U_FAILURE(err)) return nullptr;
  return cnv;
}

// Opens the converter of a Windows code page, or returns null when ICU has none. The
// "windows-" alias comes first because it names Microsoft's variant where IBM's differs
// (windows-932 is ibm-943_P15A-2003, the Microsoft Shift-JIS with the NEC and IBM
// extensions; ibm-932 is an older IBM table).
ConverterPtr OpenConverter(int codePage) {
  if (codePage <= 0) return nullptr;
  if (const char* fixed = FixedConverterName(codePage)) return TryOpen(fixed);
  const std::string number = std::to_string(codePage);
  for (const char* prefix : {"windows-", "ibm-"}) {
    if (ConverterPtr cnv = TryOpen(prefix + number)) return cnv;
  }
  return nullptr;
}

ConverterPtr OpenConverterOrThrow(int codePage) {
  ConverterPtr cnv = OpenConverter(codePage);
  if (!cnv) {
    throw std::invalid_argument("Unsupported code page " + std::to_string(codePage));
  }
  return cnv;
}

[[noreturn]] void ThrowConversionFailure(UErrorCode err) {
  throw std::runtime_error(std::string("Text conversion failed: ") + u_errorName(err));
}

void CheckIcu(UErrorCode err) {
  if (U_FAILURE(err)) ThrowConversionFailure(err);
}

// ICU's own substitution gives U+001A for a bad single byte in some converters (the
// Shift-JIS one among them); callers expect U+FFFD for every byte that does not decode.
void ToUnicodeReplacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                          UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close or clone: nothing to substitute
  static const UChar kReplacement[] = {0xFFFD};
  *err = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, kReplacement, 1, 0, err);
}

// Substitutes "?" (set on the converter) and records that text was lost. ICU calls this
// once per code point, so a supplementary character becomes one "?", not two.
void FromUnicodeSubstitute(const void* context, UConverterFromUnicodeArgs* args,
                           const UChar* codeUnits, int32_t length, UChar32 codePoint,
                           UConverterCallbackReason reason, UErrorCode* err) {
  if (reason <= UCNV_IRREGULAR) *static_cast<bool*>(const_cast<void*>(context)) = true;
  UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, codeUnits, length, codePoint, reason, err);
}

// ICU rejects source and target ranges beyond 2^30 units in one call, so large texts are
// fed in windows of this size; the per-call overhead is negligible at this size.
constexpr size_t kWindow = size_t(1) << 22;
// Room that must be free in the output before a call, enough for any single character.
constexpr size_t kMinSpare = 64;

template <typename S>
void EnsureSpare(S& out, size_t used) {
  if (out.size() - used < kMinSpare) out.resize(out.size() + std::max(out.size() / 2, kMinSpare));
}

}  // namespace

bool IsCodePageSupported(int codePage) { return OpenConverter(codePage) != nullptr; }

namespace {

// Decodes through ICU into out.
void SetUpDecoder(UConverter* cnv) {
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setToUCallBack(cnv, ToUnicodeReplacement, nullptr, nullptr, nullptr, &err);
  CheckIcu(err);
}

void DecodeWithConverter(UConverter* cnv, std::string_view bytes, u16& out) {
  SetUpDecoder(cnv);
  UErrorCode err = U_ZERO_ERROR;

  // Nearly every code page gives at most one UTF-16 unit per byte; the rare exception
  // grows the buffer below.
  out.resize(bytes.size() + kMinSpare);
  size_t used = 0;
  const char* src = bytes.data();
  const char* const end = src + bytes.size();
  for (;;) {
    EnsureSpare(out, used);
    const char* const chunkEnd = src + std::min(static_cast<size_t>(end - src), kWindow);
    const bool flush = chunkEnd == end;
    UChar* target = out.data() + used;
    UChar* const targetEnd = target + std::min(out.size() - used, kWindow);
    err = U_ZERO_ERROR;
    ucnv_toUnicode(cnv, &target, targetEnd, &src, chunkEnd, nullptr, flush, &err);
    used = static_cast<size_t>(target - out.data());
    if (err == U_BUFFER_OVERFLOW_ERROR) continue;
    CheckIcu(err);
    if (flush) break;
  }
  out.resize(used);
}

// Encodes through ICU into out.
// A character the page lacks becomes "?", and *lost tells that it happened.
void SetUpEncoder(UConverter* cnv, bool& lost) {
  UErrorCode err = U_ZERO_ERROR;
  static const UChar kQuestionMark[] = {u'?'};
  // A Unicode substitution string is converted per code page, so UTF-16 targets get
  // "?" as two bytes.
  ucnv_setSubstString(cnv, kQuestionMark, 1, &err);
  CheckIcu(err);
  ucnv_setFromUCallBack(cnv, FromUnicodeSubstitute, &lost, nullptr, nullptr, &err);
  CheckIcu(err);
}

void EncodeWithConverter(UConverter* cnv, u16v text, std::string& out, bool& lost) {
  SetUpEncoder(cnv, lost);
  UErrorCode err = U_ZERO_ERROR;

  const size_t perUnit = std::min<size_t>(static_cast<size_t>(ucnv_getMaxCharSize(cnv)), 2);
  out.resize(text.size() * perUnit + kMinSpare);
  size_t used = 0;
  const UChar* src = text.data();
  const UChar* const end = src + text.size();
  for (;;) {
    EnsureSpare(out, used);
    const UChar* const chunkEnd = src + std::min(static_cast<size_t>(end - src), kWindow);
    const bool flush = chunkEnd == end;
    char* target = out.data() + used;
    char* const targetEnd = target + std::min(out.size() - used, kWindow);
    err = U_ZERO_ERROR;
    ucnv_fromUnicode(cnv, &target, targetEnd, &src, chunkEnd, nullptr, flush, &err);
    used = static_cast<size_t>(target - out.data());
    if (err == U_BUFFER_OVERFLOW_ERROR) continue;
    CheckIcu(err);
    if (flush) break;
  }
  out.resize(used);
}

// Whether the code page writes every ASCII character as the one byte of the same value, and
// reads every such byte back as that character, as the single-byte Windows pages and UTF-8
// do: ASCII text in such a page is its own encoding, and the statements read and the files
// written are nearly all ASCII. Found out once per code page by converting the 128
// characters both ways; a page ICU lacks throws as the conversions do.
struct TAsciiTransparency {
  bool Encode = false;
  bool Decode = false;
  // Every unit below U+0080 and from U+00A0 to U+00FF is written as the one byte of its value
  // (windows-1252 does): a text of only those units, nearly every text of a statement from
  // Western Europe or America, is then its own encoding too.
  bool EncodeLatin1 = false;
};

TAsciiTransparency AsciiTransparency(int codePage) {
  static std::mutex mutex;
  static std::map<int, TAsciiTransparency> known;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = known.find(codePage); it != known.end()) return it->second;
  }
  ConverterPtr cnv = OpenConverterOrThrow(codePage);
  u16 ascii(128, u'\0');
  std::string bytes(128, '\0');
  for (int c = 0; c < 128; ++c) {
    ascii[static_cast<size_t>(c)] = static_cast<char16_t>(c);
    bytes[static_cast<size_t>(c)] = static_cast<char>(c);
  }
  TAsciiTransparency t;
  std::string encoded;
  bool lost = false;
  EncodeWithConverter(cnv.get(), ascii, encoded, lost);
  t.Encode = !lost && encoded == bytes;
  if (t.Encode) {
    u16 latin1 = ascii;
    std::string latin1Bytes = bytes;
    for (unsigned c = 0xA0; c < 0x100; ++c) {
      latin1.push_back(static_cast<char16_t>(c));
      latin1Bytes.push_back(static_cast<char>(c));
    }
    EncodeWithConverter(cnv.get(), latin1, encoded, lost);
    t.EncodeLatin1 = !lost && encoded == latin1Bytes;
  }
  ConverterPtr decoder = OpenConverterOrThrow(codePage);
  u16 decoded;
  DecodeWithConverter(decoder.get(), bytes, decoded);
  t.Decode = decoded == ascii;
  std::lock_guard<std::mutex> lock(mutex);
  known.emplace(codePage, t);
  return t;
}

bool IsAsciiBytes(std::string_view bytes) {
  unsigned char any = 0;
  for (char c : bytes) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

}  // namespace

bool DecodesAsciiAsItself(int codePage) { return AsciiTransparency(codePage).Decode; }

u16 DecodeBytes(std::string_view bytes, int codePage) {
  if (AsciiTransparency(codePage).Decode && IsAsciiBytes(bytes))
    return u16(bytes.begin(), bytes.end());
  ConverterPtr cnv = OpenConverterOrThrow(codePage);
  u16 out;
  if (bytes.empty()) return out;
  DecodeWithConverter(cnv.get(), bytes, out);
  return out;
}

// out := the units of text as bytes of the same values, when every unit is below limit and
// none in the gap [gapFrom, gapFrom + gapSize); false (out then undefined) otherwise. One pass
// without a branch: every line a file writes passes here.
bool CopyUnitsAsBytes(u16v text, unsigned limit, unsigned gapFrom, unsigned gapSize, std::string& out) {
  const size_t n = text.size();
  out.resize(n);
  // Over plain pointers: a store of a char may alias anything, strings' insides included.
  const char16_t* const from = text.data();
  char* const to = out.data();
  unsigned outside = 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned c = from[i];
    outside |= static_cast<unsigned>(c - gapFrom < gapSize) | static_cast<unsigned>(c >= limit);
    to[i] = static_cast<char>(c);
  }
  return outside == 0;
}

TUnitsAsBytes UnitsWrittenAsBytes(int codePage) {
  const TAsciiTransparency t = AsciiTransparency(codePage);  // throws for an unknown page
  if (t.EncodeLatin1) return {0x100, 0x80, 0x20};
  if (t.Encode) return {0x80, 0, 0};
  return {};
}

void EncodeTextInto(u16v text, int codePage, std::string& out, bool* lossy) {
  const TUnitsAsBytes asBytes = UnitsWrittenAsBytes(codePage);
  if (lossy) *lossy = false;
  if (asBytes.Limit != 0 && CopyUnitsAsBytes(text, asBytes.Limit, asBytes.GapFrom, asBytes.GapSize, out)) return;
  ConverterPtr cnv = OpenConverterOrThrow(codePage);
  out.clear();
  if (text.empty()) return;
  bool lost = false;
  EncodeWithConverter(cnv.get(), text, out, lost);
  if (lossy) *lossy = lost;
}

std::string EncodeText(u16v text, int codePage, bool* lossy) {
  std::string out;
  EncodeTextInto(text, codePage, out, lossy);
  return out;
}

namespace {

// Whether the converter writes each character by itself: no shift state, no sequence of
// characters mapped as one (ICU lists such sequences as strings of the page's set), and no
// character past U+FFFF, whose pair would not be the sum of its units.
bool WritesUnitsByThemselves(UConverter* cnv) {
  switch (ucnv_getType(cnv)) {
    case UCNV_SBCS: case UCNV_DBCS: case UCNV_MBCS: case UCNV_LATIN_1: case UCNV_US_ASCII: break;
    default: return false;
  }
  UErrorCode err = U_ZERO_ERROR;
  icu::UnicodeSet written;
  ucnv_getUnicodeSet(cnv, written.toUSet(), UCNV_ROUNDTRIP_AND_FALLBACK_SET, &err);
  if (U_FAILURE(err) || written.hasStrings()) return false;
  return written.isEmpty() || written.getRangeEnd(written.getRangeCount() - 1) < 0x10000;
}

// Every unit of the plane, the surrogates last and from the top down so that no two pair.
u16 EveryUnitApart() {
  u16 units;
  units.reserve(0x10000);
  for (unsigned c = 0; c < 0x10000; ++c)
    if (c < 0xD800 || c > 0xDFFF) units.push_back(static_cast<char16_t>(c));
  for (unsigned c = 0xDFFF; c >= 0xD800; --c) units.push_back(static_cast<char16_t>(c));
  return units;
}

// Every unit written and read back, in one call each way through the converters EncodeText and
// DecodeBytes set up (a unit at a time would cost the first use a tenth of a second): ICU gives
// each byte written the index of the unit it came from, and each unit read the index of the
// byte it came from. Null when some unit's bytes read back as other than one unit.
std::unique_ptr<TPageUnits> MadePageUnits(int codePage) {
  ConverterPtr encoder = OpenConverter(codePage);
  ConverterPtr decoder = OpenConverter(codePage);
  if (!encoder || !decoder || !WritesUnitsByThemselves(encoder.get())) return nullptr;
  const u16 text = EveryUnitApart();
  bool lost = false;
  SetUpEncoder(encoder.get(), lost);
  const size_t room = text.size() * static_cast<size_t>(ucnv_getMaxCharSize(encoder.get())) + kMinSpare;
  std::string bytes(room, '\0');
  std::vector<int32_t> unitOfByte(room);
  char* target = bytes.data();
  const UChar* source = text.data();
  UErrorCode err = U_ZERO_ERROR;
  ucnv_fromUnicode(encoder.get(), &target, bytes.data() + room, &source, text.data() + text.size(),
                   unitOfByte.data(), true, &err);
  CheckIcu(err);
  bytes.resize(static_cast<size_t>(target - bytes.data()));

  std::vector<TPageUnits::TUnit> units(0x10000);
  std::vector<int32_t> unitStarting(bytes.size() + 1, -1);  // by byte: the unit whose bytes start there
  for (size_t b = 0; b < bytes.size(); ++b) {
    if (unitOfByte[b] < 0 || static_cast<size_t>(unitOfByte[b]) >= text.size()) return nullptr;
    const auto i = static_cast<size_t>(unitOfByte[b]);
    if (++units[text[i]].Bytes == 1) unitStarting[b] = static_cast<int32_t>(i);
  }
  SetUpDecoder(decoder.get());
  u16 shown(bytes.size(), u'\0');
  std::vector<int32_t> byteOfUnit(bytes.size());
  UChar* to = shown.data();
  const char* from = bytes.data();
  err = U_ZERO_ERROR;
  ucnv_toUnicode(decoder.get(), &to, shown.data() + shown.size(), &from, bytes.data() + bytes.size(),
                 byteOfUnit.data(), true, &err);
  CheckIcu(err);
  shown.resize(static_cast<size_t>(to - shown.data()));
  std::vector<bool> read(0x10000);
  for (size_t k = 0; k < shown.size(); ++k) {
    if (byteOfUnit[k] < 0 || static_cast<size_t>(byteOfUnit[k]) >= bytes.size()) return nullptr;
    // Read from the middle of a unit's bytes, or a second time from the same bytes: no unit.
    const int32_t i = unitStarting[static_cast<size_t>(byteOfUnit[k])];
    if (i < 0) return nullptr;
    const char16_t c = text[static_cast<size_t>(i)];
    if (read[c]) return nullptr;
    read[c] = true;
    units[c].Shown = shown[k];
  }
  for (unsigned c = 0; c < 0x10000; ++c)
    if ((units[c].Bytes != 0) != read[c]) return nullptr;
  return std::make_unique<TPageUnits>(std::move(units));
}

}  // namespace

const TPageUnits* PageUnits(int codePage) {
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<TPageUnits>> known;
  std::lock_guard<std::mutex> lock(mutex);
  if (auto it = known.find(codePage); it != known.end()) return it->second.get();
  return known.emplace(codePage, MadePageUnits(codePage)).first->second.get();
}

int DetectBom(std::string_view bytes, size_t& bomLength) {
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    bomLength = 3;
    return CP_UTF8;
  }
  if (bytes.starts_with("\xFF\xFE")) {
    bomLength = 2;
    return CP_UTF16LE;
  }
  if (bytes.starts_with("\xFE\xFF")) {
    bomLength = 2;
    return CP_UTF16BE;
  }
  bomLength = 0;
  return 0;
}

std::string BomOf(int codePage) {
  switch (codePage) {
    case CP_UTF8: return "\xEF\xBB\xBF";
    case CP_UTF16LE: return "\xFF\xFE";
    case CP_UTF16BE: return "\xFE\xFF";
    default: return std::string();
  }
}

bool IsSingleByteCodePage(int codePage) {
  const ConverterPtr cnv = OpenConverter(codePage);
  return cnv && ucnv_getMaxCharSize(cnv.get()) == 1;
}

bool LooksLikeUtf8(std::string_view bytes) {
  bool multiByte = false;
  char32_t cp = 0;
  for (size_t i = 0; i < bytes.size();) {
    const size_t start = i;
    if (!NextUtf8CodePoint(bytes, i, cp)) return false;
    multiByte |= i - start > 1;
  }
  return multiByte;
}

int ReadingCodePage(std::string_view bytes, int chosen) {
  return IsSingleByteCodePage(chosen) && LooksLikeUtf8(bytes) ? CP_UTF8 : chosen;
}

u16 DecodeText(std::string_view bytes, int codePage) {
  size_t bomLength = 0;
  if (const int bomCodePage = DetectBom(bytes, bomLength)) {
    return DecodeBytes(bytes.substr(bomLength), bomCodePage);
  }
  return DecodeBytes(bytes, codePage);
}

}  // namespace moravex
