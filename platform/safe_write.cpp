#include "platform/safe_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

namespace {

constexpr std::string_view kLeftoverMark = ".~fx";
constexpr std::size_t kRandomLength = 6;  // mkstemp's XXXXXX
constexpr int kMaxLinkDepth = 40;

testing::FlushFunction gFlush = ::fsync;
testing::StepFunction gStep = nullptr;

void step(SafeWriteStep s) {
  if (gStep) gStep(s);
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with its symbolic links followed, as far as they lead (the last one may name a file
// that does not exist yet). A loop of links is left to open() to report.
std::string followLinks(std::string path) {
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return path;
    std::string to(buf.data(), static_cast<std::size_t>(n));
    path = to.front() == '/' ? to : folderOf(path) + "/" + to;
  }
  return path;
}

bool isAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Removes the leftovers in `folder` whose names begin with `prefix` ("" for all of them).
int removeLeftovers(const std::string& folder, std::string_view prefix) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  const int dfd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (!IsSafeWriteLeftover(name)) continue;
    if (!prefix.empty() &&
        (name.size() != prefix.size() + kLeftoverMark.size() + kRandomLength ||
         name.substr(0, prefix.size()) != prefix))
      continue;
    struct stat st {};
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
      continue;
    if (::unlinkat(dfd, e->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

void flushFolder(const std::string& folder) {
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  gFlush(dfd);
  ::close(dfd);
}

}  // namespace

std::string WriteErrorReason(int error) {
  switch (error) {
    case 0:
      return {};
    case kErrWriteProtected:
      return "The file is write-protected.";
    case ENOSPC:
    case EDQUOT:
      return "No space left on the disk.";
    case EROFS:
      return "The disk is read-only.";
    case EACCES:
    case EPERM:
      return "Permission denied.";
    case EISDIR:
      return "A folder of that name is there.";
    case ENOENT:
      return "The folder does not exist.";
    case ENOTDIR:
      return "A part of the path is not a folder.";
    case ENAMETOOLONG:
      return "The name is too long.";
    case EIO:
      return "The disk reported a write error.";
    case ELOOP:
      return "Too many symbolic links.";
    default:
      break;
  }
  std::string text = std::strerror(error);
  return text + ".";
}

std::string WriteFailureDetail(const std::string& path, int error) {
  std::string text = "File: " + path;
  const std::string reason = WriteErrorReason(error);
  if (!reason.empty()) text += "\r" + reason;
  return text;
}

SafeFileWriter::SafeFileWriter(std::string path) : path_(std::move(path)) {}

SafeFileWriter::~SafeFileWriter() {
  discard();
}

bool SafeFileWriter::fail(int err) {
  if (!failed_) error_ = err != 0 ? err : EIO;
  failed_ = true;
  return false;
}

bool SafeFileWriter::open() {
  discard();
  failed_ = false;
  error_ = 0;
  target_ = followLinks(path_);

  struct stat st {};
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists) {
    if (S_ISDIR(st.st_mode)) return fail(EISDIR);
    // A replace needs no write permission on the file itself: refuse what the owner protected.
    if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) return fail(kErrWriteProtected);
    if (S_ISREG(st.st_mode) && ::access(target_.c_str(), W_OK) != 0 &&
        (errno == EACCES || errno == EROFS))
      return fail(errno);
  }
  // What an interrupted save of this file left beside it.
  removeLeftovers(folderOf(target_), nameOf(target_));

  std::string templ = target_ + std::string(kLeftoverMark) + std::string(kRandomLength, 'X');
  fd_ = ::mkostemp(templ.data(), O_CLOEXEC);
  if (fd_ < 0) return fail(errno);
  tempPath_ = templ;
  // Keep the permissions and, where allowed, the owner the old file had; a new file gets the
  // usual 0666 & ~umask.
  if (exists) {
    ::fchmod(fd_, st.st_mode & 07777);
    if (::fchown(fd_, st.st_uid, st.st_gid) != 0) {
      // Not ours to give away: the new file stays the writer's.
    }
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
  }
  return true;
}

bool SafeFileWriter::write(std::string_view bytes) {
  if (fd_ < 0 || failed_) return false;
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool SafeFileWriter::commit() {
  if (fd_ < 0 || failed_) {
    discard();
    if (!failed_) fail(EBADF);
    return false;
  }
  step(SafeWriteStep::BeforeFlush);
  // The data must be on the disk before the name points at it: otherwise a power cut soon after
  // the rename can leave an empty file where both the old and the new content were.
  int err = gFlush(fd_) == 0 ? 0 : errno;
  if (::close(fd_) != 0 && err == 0) err = errno;
  fd_ = -1;
  if (err == 0) {
    step(SafeWriteStep::BeforeRename);
    if (::rename(tempPath_.c_str(), target_.c_str()) != 0) err = errno;
  }
  if (err != 0) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
    return fail(err);
  }
  tempPath_.clear();
  step(SafeWriteStep::AfterRename);
  // The rename itself is on the disk only once the folder is. The new file is in place by now
  // whatever this flush says, so the save has succeeded.
  flushFolder(folderOf(target_));
  return true;
}

void SafeFileWriter::discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes, int* error) {
  SafeFileWriter w(path);
  const bool ok = w.open() && w.write(bytes) && w.commit();
  if (error) *error = ok ? 0 : w.error();
  return ok;
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string& detail) {
  int error = 0;
  const bool ok = WriteFileReplacing(path, bytes, &error);
  detail = ok ? std::string() : WriteFailureDetail(path, error);
  return ok;
}

int OtherNameCount(const std::string& path) {
  struct stat st {};
  if (::stat(followLinks(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return st.st_nlink > 1 ? static_cast<int>(st.st_nlink - 1) : 0;
}

bool IsSafeWriteLeftover(std::string_view name) {
  if (name.size() <= kLeftoverMark.size() + kRandomLength) return false;
  const std::size_t at = name.size() - kRandomLength - kLeftoverMark.size();
  if (name.substr(at, kLeftoverMark.size()) != kLeftoverMark) return false;
  for (char c : name.substr(at + kLeftoverMark.size()))
    if (!isAlnum(c)) return false;
  return true;
}

int RemoveSafeWriteLeftovers(const std::string& folder) {
  return removeLeftovers(folder, {});
}

namespace testing {
FlushFunction SetFlushFunction(FlushFunction f) {
  FlushFunction old = gFlush;
  gFlush = f ? f : ::fsync;
  return old;
}
StepFunction SetStepFunction(StepFunction f) {
  StepFunction old = gStep;
  gStep = f;
  return old;
}
}  // namespace testing

}  // namespace platform
