#include "platform/Encoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <system_error>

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

std::string PathText(const std::filesystem::path& path) { return path.string(); }

[[noreturn]] void ThrowFileError(const char* action, const std::filesystem::path& path, int error) {
  throw EFileError(std::string("Cannot ") + action + " file \"" + PathText(path) +
                   "\": " + std::generic_category().message(error));
}

[[noreturn]] void ThrowFileError(const char* action, const std::filesystem::path& path,
                                 const std::string& reason) {
  throw EFileError(std::string("Cannot ") + action + " file \"" + PathText(path) + "\": " + reason);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

constexpr int kTempNameAttempts = 100;

// Creates a new file next to the target with a random suffix. Mode 0666 lets the umask
// decide the permissions, as for any other new file (mkstemp would force 0600).
int CreateTempFile(const std::filesystem::path& target, std::filesystem::path& tempPath) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device device;
  std::uniform_int_distribution<size_t> pick(0, sizeof(kChars) - 2);
  int lastError = EEXIST;
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    std::string suffix = ".tmp-";
    for (int i = 0; i < 6; ++i) suffix += kChars[pick(device)];
    tempPath = target;
    tempPath += suffix;
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    lastError = errno;
    if (lastError != EEXIST && lastError != EINTR) break;
  }
  ThrowFileError("write", target, lastError);
}

void WriteAll(int fd, std::string_view bytes, const std::filesystem::path& target) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, std::min(left, size_t(1) << 30));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowFileError("write", target, errno);
    }
    if (n == 0) ThrowFileError("write", target, EIO);  // no progress: do not spin
    p += n;
    left -= static_cast<size_t>(n);
  }
}

// Makes the rename itself durable. A failure here does not undo the replacement that
// already happened, so it is not reported.
void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool IsCodePageSupported(int codePage) { return OpenConverter(codePage) != nullptr; }

namespace {

// Decodes through ICU into out.
void DecodeWithConverter(UConverter* cnv, std::string_view bytes, u16& out) {
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setToUCallBack(cnv, ToUnicodeReplacement, nullptr, nullptr, nullptr, &err);
  CheckIcu(err);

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
void EncodeWithConverter(UConverter* cnv, u16v text, std::string& out, bool& lost) {
  UErrorCode err = U_ZERO_ERROR;
  static const UChar kQuestionMark[] = {u'?'};
  // A Unicode substitution string is converted per code page, so UTF-16 targets get
  // "?" as two bytes.
  ucnv_setSubstString(cnv, kQuestionMark, 1, &err);
  CheckIcu(err);
  ucnv_setFromUCallBack(cnv, FromUnicodeSubstitute, &lost, nullptr, nullptr, &err);
  CheckIcu(err);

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

bool IsAscii(u16v text) {
  char16_t any = 0;
  for (char16_t c : text) any |= c;
  return any < 0x80;
}

// Whether the code page writes every ASCII character as the one byte of the same value, and
// reads every such byte back as that character, as the single-byte Windows pages and UTF-8
// do: ASCII text in such a page is its own encoding, and the statements read and the files
// written are nearly all ASCII. Found out once per code page by converting the 128
// characters both ways; a page ICU lacks throws as the conversions do.
struct TAsciiTransparency {
  bool Encode = false;
  bool Decode = false;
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

u16 DecodeBytes(std::string_view bytes, int codePage) {
  if (AsciiTransparency(codePage).Decode && IsAsciiBytes(bytes))
    return u16(bytes.begin(), bytes.end());
  ConverterPtr cnv = OpenConverterOrThrow(codePage);
  u16 out;
  if (bytes.empty()) return out;
  DecodeWithConverter(cnv.get(), bytes, out);
  return out;
}

void EncodeTextInto(u16v text, int codePage, std::string& out, bool* lossy) {
  const bool transparent = AsciiTransparency(codePage).Encode;  // throws for an unknown page
  if (lossy) *lossy = false;
  if (transparent && IsAscii(text)) {
    out.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(text[i]);
    return;
  }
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

u16 DecodeText(std::string_view bytes, int codePage) {
  size_t bomLength = 0;
  if (const int bomCodePage = DetectBom(bytes, bomLength)) {
    return DecodeBytes(bytes.substr(bomLength), bomCodePage);
  }
  return DecodeBytes(bytes, codePage);
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) ThrowFileError("read", path, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) ThrowFileError("read", path, errno);
  if (S_ISDIR(st.st_mode)) ThrowFileError("read", path, "it is a folder");
  // Devices and pipes can deliver bytes without end (/dev/zero); only files have an end.
  if (!S_ISREG(st.st_mode)) ThrowFileError("read", path, "it is not a regular file");

  std::string data;
  constexpr size_t kChunk = size_t(1) << 20;
  // Room for the last, empty read too, so that reaching the end does not reallocate.
  data.reserve(static_cast<size_t>(st.st_size) + kChunk);
  // Read to the end rather than trusting st_size: some files (/proc) report 0.
  for (;;) {
    const size_t old = data.size();
    data.resize(old + kChunk);
    const ssize_t n = ::read(fd.get(), data.data() + old, kChunk);
    if (n < 0) {
      const int error = errno;
      data.resize(old);
      if (error == EINTR) continue;
      ThrowFileError("read", path, error);
    }
    data.resize(old + static_cast<size_t>(n));
    if (n == 0) break;
  }
  return data;
}

void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes) {
  TAtomicFileWriter writer(path);
  writer.Write(bytes);
  writer.Commit();
}

TAtomicFileWriter::TAtomicFileWriter(const std::filesystem::path& path) : FPath(path), FTarget(path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Writing through a link replaces the file it points to and keeps the link.
  if (fs::is_symlink(fs::symlink_status(path, ec))) {
    fs::path resolved = fs::canonical(path, ec);
    if (!ec) FTarget = std::move(resolved);
  }

  if (FTarget.filename().empty()) ThrowFileError("write", path, "no file name");
  struct stat existing {};
  FExists = ::stat(FTarget.c_str(), &existing) == 0;
  if (FExists && S_ISDIR(existing.st_mode)) ThrowFileError("write", path, "it is a folder");
  // Renaming would replace a write-protected file as easily as any other; the user
  // protected it so that it is not overwritten.
  if (FExists && ::access(FTarget.c_str(), W_OK) != 0) ThrowFileError("write", path, errno);
  FRegular = FExists && S_ISREG(existing.st_mode);
  FMode = existing.st_mode;

  FFd = CreateTempFile(FTarget, FTempPath);
}

TAtomicFileWriter::~TAtomicFileWriter() {
  if (FFd >= 0) ::close(FFd);
  if (!FDone) ::unlink(FTempPath.c_str());
}

void TAtomicFileWriter::Write(std::string_view bytes) {
  if (FFd < 0 || FDone) ThrowFileError("write", FPath, EBADF);
  WriteAll(FFd, bytes, FPath);
}

void TAtomicFileWriter::Commit() {
  namespace fs = std::filesystem;
  if (FFd < 0 || FDone) ThrowFileError("write", FPath, EBADF);
  // A replaced file keeps its permissions (best effort: a file owned by another user
  // cannot be given them, and that is no reason to fail the save).
  if (FRegular) ::fchmod(FFd, FMode & 07777);
  if (::fsync(FFd) != 0) ThrowFileError("write", FPath, errno);
  // close() can be the first to report a failed delayed write (network file systems), so
  // its result counts.
  const int fd = FFd;
  FFd = -1;
  if (::close(fd) != 0) ThrowFileError("write", FPath, errno);

  std::error_code ec;
  fs::rename(FTempPath, FTarget, ec);
  if (ec) ThrowFileError("write", FPath, ec.message());
  FDone = true;
  fs::path folder = FTarget.parent_path();
  SyncFolder(folder.empty() ? fs::path(".") : folder);
}

}  // namespace moravex
