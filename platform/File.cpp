#include "platform/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>  // renameat2

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>
#include <utility>

namespace moravex {

namespace {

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
  int release() { return std::exchange(fd_, -1); }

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

// Renames temp to target unless target exists, in one step so that a file another program
// made meanwhile is never replaced. File systems without the no-replace rename get a hard
// link, which fails as well when the name is taken.
void MoveIntoPlaceIfAbsent(const std::filesystem::path& temp, const std::filesystem::path& target,
                           const std::filesystem::path& named) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno != EINVAL && errno != ENOSYS) ThrowFileError("write", named, errno);
  if (::link(temp.c_str(), target.c_str()) != 0) ThrowFileError("write", named, errno);
  ::unlink(temp.c_str());
}

}  // namespace

std::string ReadFileBytes(const std::filesystem::path& path) { return std::string(ReadFileBlock(path).View()); }

TFileBytes ReadFileBlock(const std::filesystem::path& path) { return TFileReader(path).ReadAll(); }

TFileReader::TFileReader(const std::filesystem::path& path) : FPath(path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) ThrowFileError("read", path, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) ThrowFileError("read", path, errno);
  if (S_ISDIR(st.st_mode)) ThrowFileError("read", path, "it is a folder");
  // Devices and pipes can deliver bytes without end (/dev/zero); only files have an end.
  if (!S_ISREG(st.st_mode)) ThrowFileError("read", path, "it is not a regular file");
  FStatedSize = static_cast<size_t>(st.st_size);
  FFd = fd.release();
}

TFileReader::~TFileReader() {
  if (FFd >= 0) ::close(FFd);
}

size_t TFileReader::Read(std::byte* into, size_t room) {
  size_t size = 0;
  while (size < room) {
    const ssize_t n = ::read(FFd, into + size, room - size);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowFileError("read", FPath, errno);
    }
    if (n == 0) break;
    size += static_cast<size_t>(n);
  }
  return size;
}

TFileBytes TFileReader::ReadAll() {
  constexpr size_t kChunk = size_t(1) << 16;  // small enough that a small file costs little
  // Room for the last, empty read too, so that reaching the end does not move the bytes.
  TBulkBlock room(FStatedSize + kChunk);
  size_t size = 0;
  // Read to the end rather than trusting the stated size: some files (/proc) state 0.
  for (;;) {
    if (room.Size() - size < kChunk) {
      TBulkBlock larger(room.Size() * 2);
      std::memcpy(larger.Data(), room.Data(), size);
      room = std::move(larger);
    }
    const size_t asked = room.Size() - size;
    const size_t n = Read(room.Data() + size, asked);
    size += n;
    if (n < asked) break;
  }
  return TFileBytes(std::move(room), size);
}

void TFileReader::Rewind() {
  if (::lseek(FFd, 0, SEEK_SET) != 0) ThrowFileError("read", FPath, errno);
}

void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes) {
  TAtomicFileWriter writer(path);
  writer.Write(bytes);
  writer.Commit();
}

TAtomicFileWriter::TAtomicFileWriter(const std::filesystem::path& path, bool replaceExisting)
    : FPath(path), FTarget(path), FReplace(replaceExisting) {
  namespace fs = std::filesystem;
  std::error_code ec;
  struct stat entry {};
  if (!FReplace && ::lstat(path.c_str(), &entry) == 0) ThrowFileError("write", path, EEXIST);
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
  // protected it so that it is not overwritten. access() answers for the user, but grants
  // everything to root, so a file with no write bit at all is refused as well: protected
  // is protected, whoever runs the program.
  if (FExists && ::access(FTarget.c_str(), W_OK) != 0) ThrowFileError("write", path, errno);
  if (FExists && S_ISREG(existing.st_mode) && (existing.st_mode & 0222) == 0)
    ThrowFileError("write", path, EACCES);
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

  if (FReplace) {
    std::error_code ec;
    fs::rename(FTempPath, FTarget, ec);
    if (ec) ThrowFileError("write", FPath, ec.message());
  } else {
    MoveIntoPlaceIfAbsent(FTempPath, FTarget, FPath);
  }
  FDone = true;
  fs::path folder = FTarget.parent_path();
  SyncFolder(folder.empty() ? fs::path(".") : folder);
}

}  // namespace moravex
