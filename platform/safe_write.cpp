#include "platform/safe_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/msgbox.h"
#include "platform/process_reset.h"

namespace platform {

namespace {

constexpr std::string_view kLeftoverMark = ".~fx";
constexpr std::size_t kRandomLength = 6;  // mkstemp's XXXXXX
constexpr int kMaxLinkDepth = 40;
constexpr int kCreateAttempts = 8;
constexpr long kDefaultNameMax = 255;

testing::FlushFunction gFlush = ::fsync;
testing::StepFunction gStep = nullptr;

const bool gHooksRegistered = RegisterResettable(
    "platform::safe_write test hooks", kResetPlatform,
    [] {
      gFlush = ::fsync;
      gStep = nullptr;
    },
    [] {
      std::vector<std::string> left;
      if (gFlush != ::fsync) left.push_back("flush function");
      if (gStep != nullptr) left.push_back("step function");
      return left;
    });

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
// that does not exist yet). False for a loop of links or a chain longer than the system follows:
// no file is at the end of it.
bool followLinks(std::string& path) {
  for (int depth = 0; depth <= kMaxLinkDepth; ++depth) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    if (depth == kMaxLinkDepth) break;
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return true;
    std::string to(buf.data(), static_cast<std::size_t>(n));
    path = to.front() == '/' ? to : folderOf(path) + "/" + to;
  }
  return false;
}

// What refuses the replacement of the file `target` (its links followed), which is `st`, before a
// byte is written; 0 when nothing does.
int refusalOfExisting(const std::string& target, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return EISDIR;
  // A rename would put a plain file where the device or the pipe was.
  if (!S_ISREG(st.st_mode)) return kErrNotAFile;
  // A replace needs no write permission on the file itself: refuse what the owner protected.
  if ((st.st_mode & 0222) == 0) return kErrWriteProtected;
  // The rename over another user's file in a sticky folder (/tmp, a shared drop folder) would
  // be refused once the whole file is written: said now, with the rule that refuses it.
  struct stat folder {};
  const uid_t me = ::geteuid();
  if (me != 0 && me != st.st_uid && ::stat(folderOf(target).c_str(), &folder) == 0 &&
      (folder.st_mode & S_ISVTX) != 0 && me != folder.st_uid)
    return kErrStickyFolder;
  if (::access(target.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS)) return errno;
  return 0;
}

// What refuses a save to `path` before a byte is written, 0 when nothing does: `path` becomes
// the file its links lead to, `st` and `exists` what is there.
int refusalOfTarget(std::string& path, struct stat& st, bool& exists) {
  // A link that leads nowhere would be replaced itself, and the file it was meant to reach kept.
  if (!followLinks(path)) return ELOOP;
  exists = ::stat(path.c_str(), &st) == 0;
  // No right to look is a folder's refusal: a folder on the way that this user may not enter.
  if (!exists) return errno != ENOENT ? FolderCreateError(errno) : 0;
  return refusalOfExisting(path, st);
}

bool isAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::size_t nameMax(const std::string& folder) {
  const long max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return static_cast<std::size_t>(max > 0 ? max : kDefaultNameMax);
}

// The part of a target's name that its temporary names begin with: the whole name, or as much
// of it as leaves room for the mark and the random letters (never half of a UTF-8 character).
std::string leftoverStem(const std::string& name, std::size_t max) {
  const std::size_t tail = kLeftoverMark.size() + kRandomLength;
  const std::size_t room = max > tail ? max - tail : 0;
  if (name.size() <= room) return name;
  std::size_t cut = room;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

// A lock on the whole file that belongs to this open file (not to the process), so that a
// cleaner in this process sees a writer of this process as it sees any other.
bool lockWhole(int fd, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

constexpr std::string_view kSignatureLetters =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The six letters that end the name of a temporary file of ours: drawn from the file's own
// number on its disk (and the attempt, should that name be taken), so that a file of the same
// form made by anyone else, a copy of ours included, has them only by a chance of one in 62^6.
// They are this writer's mark: a file of that form without them is never taken for a leftover.
std::string signatureOf(ino_t inode, int attempt) {
  std::uint64_t x = static_cast<std::uint64_t>(inode) ^
                    (static_cast<std::uint64_t>(attempt) << 58) ^ 0x2545F4914F6CDD1Dull;
  // splitmix64's finaliser: every bit of the number moves every letter.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  std::string letters(kRandomLength, '0');
  for (char& c : letters) {
    c = kSignatureLetters[x % kSignatureLetters.size()];
    x /= kSignatureLetters.size();
  }
  return letters;
}

bool carriesOurMark(std::string_view name, ino_t inode) {
  const std::string_view letters = name.substr(name.size() - kRandomLength);
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt)
    if (letters == signatureOf(inode, attempt)) return true;
  return false;
}

// Gives the temporary file `path`, open as `fd`, the name that carries our mark. Where no such
// name can be had the file keeps the one it has: it is then never removed as a leftover.
void signTemp(int fd, std::string& path) {
  struct stat own {};
  if (::fstat(fd, &own) != 0) return;
  const std::string base = path.substr(0, path.size() - kRandomLength);
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    const std::string signedPath = base + signatureOf(own.st_ino, attempt);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, signedPath.c_str(), RENAME_NOREPLACE) == 0) {
      path = signedPath;
      return;
    }
    if (errno == EINVAL || errno == ENOSYS) {
      // A file system without that rename: a second name, then the first one goes.
      if (::link(path.c_str(), signedPath.c_str()) == 0) {
        ::unlink(path.c_str());
        path = signedPath;
        return;
      }
    }
    if (errno != EEXIST) return;
  }
}

// Makes the temporary file without a name, locks it and gives it its marked name in one step:
// a writer killed before that leaves nothing behind. -1 where the file system cannot (no such
// files, no /proc to name them through), the caller then taking the road with a first name.
int createUnnamedLockedTemp(const std::string& folder, const std::string& stem,
                            std::string& tempPath) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // Nobody else can reach the file yet: only a file system without locks refuses this.
  lockWhole(fd, F_WRLCK);
  step(SafeWriteStep::Created);
  struct stat own {};
  if (::fstat(fd, &own) == 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const std::string base = folder + "/" + stem + std::string(kLeftoverMark);
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
      std::string named = base + signatureOf(own.st_ino, attempt);
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        tempPath = std::move(named);
        return fd;
      }
      if (errno != EEXIST) break;
    }
  }
  ::close(fd);
  return -1;
}

// The folder as the temporary file's path names it. A target whose path nearly fills what the
// system takes leaves no room for the longer temporary name beside it: the folder is then
// reached through a descriptor of it (`folderFd`, to be closed once the temporary name is gone),
// so that any file the system can name can be saved.
std::string tempFolder(const std::string& folder, std::size_t nameLength, int& folderFd) {
  folderFd = -1;
  if (folder.size() + 1 + nameLength < PATH_MAX) return folder;
  folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return folderFd < 0 ? folder : "/proc/self/fd/" + std::to_string(folderFd);
}

// Creates a temporary file beside `target`, locks it for its writer's life and gives it its
// marked name. The lock is taken before anything is written and before the file takes the name
// a cleaner looks for. -1 with errno on failure; `folderFd` as tempFolder() gives it.
int createLockedTemp(const std::string& target, std::string& tempPath, int& folderFd) {
  const std::string stem = leftoverStem(nameOf(target), nameMax(folderOf(target)));
  const std::string folder = tempFolder(
      folderOf(target), stem.size() + kLeftoverMark.size() + kRandomLength, folderFd);
  if (const int fd = createUnnamedLockedTemp(folder, stem, tempPath); fd >= 0) return fd;
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string templ =
        folder + "/" + stem + std::string(kLeftoverMark) + std::string(kRandomLength, 'X');
    const int fd = ::mkostemp(templ.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // Where the file system has no locks at all the write goes on without.
    if (!lockWhole(fd, F_WRLCK) && (errno == EAGAIN || errno == EACCES)) {
      ::close(fd);
      ::unlink(templ.c_str());
      continue;
    }
    step(SafeWriteStep::Created);
    signTemp(fd, templ);
    struct stat own {};
    struct stat named {};
    if (::fstat(fd, &own) == 0 && own.st_nlink > 0 && ::lstat(templ.c_str(), &named) == 0 &&
        sameFile(own, named)) {
      tempPath = std::move(templ);
      return fd;
    }
    ::close(fd);
  }
  errno = EAGAIN;
  return -1;
}

// Removes the leftovers in `folder` whose writers are gone: files of a leftover's name that
// carry our mark and that no writer holds locked. A file that only has such a name is the
// user's, and stays.
int removeLeftovers(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  const int dfd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (!IsSafeWriteLeftover(name)) continue;
    const int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat own {};
    struct stat named {};
    // A writer that still lives holds its file locked; one that cannot be tested is kept too.
    if (::fstat(fd, &own) == 0 && S_ISREG(own.st_mode) && carriesOurMark(name, own.st_ino) &&
        lockWhole(fd, F_RDLCK) && ::fstatat(dfd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(own, named) && ::unlinkat(dfd, e->d_name, 0) == 0)
      ++removed;
    ::close(fd);
  }
  ::closedir(dir);
  return removed;
}

// Copies the extended attributes of the file `from` (an access list among them) to the open
// file `to`. The names of those that could not be copied go to `lost`, with the first reason.
void copyAttributes(const std::string& from, int to, std::vector<std::string>& lost, int& error) {
  auto loss = [&](const std::string& name, int err) {
    lost.push_back(name);
    if (error == 0) error = err;
  };
  std::vector<char> names;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
    if (size <= 0) {
      // A file system without attributes has none to lose.
      if (size < 0 && errno != ENOTSUP && errno != ENODATA)
        loss("(their list cannot be read)", errno);
      return;
    }
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) {
      loss("(their list cannot be read)", errno);
      return;
    }
    names.clear();
  }
  std::vector<char> value, present;
  for (std::size_t at = 0; at < names.size();) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    if (name.empty()) continue;
    ssize_t size = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
    if (size >= 0) {
      value.resize(static_cast<std::size_t>(size));
      size = ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
    }
    if (size < 0) {
      loss(name, errno);
      continue;
    }
    value.resize(static_cast<std::size_t>(size));
    // One the new file already has (a security label given by its folder) needs no copy.
    present.resize(value.size() + 1);
    if (::fgetxattr(to, name.c_str(), present.data(), present.size()) == size &&
        std::equal(value.begin(), value.end(), present.begin()))
      continue;
    if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) loss(name, errno);
  }
}

std::string userName(uid_t uid) {
  const passwd* pw = ::getpwuid(uid);
  return pw && pw->pw_name ? std::string(pw->pw_name) : std::to_string(uid);
}

std::string groupName(gid_t gid) {
  const group* gr = ::getgrgid(gid);
  return gr && gr->gr_name ? std::string(gr->gr_name) : std::to_string(gid);
}

// What became of the owner and group of the old file `was` in the new one `is`, as the end of a
// sentence; empty when both were kept.
std::string ownerChange(const struct stat& was, const struct stat& is) {
  const bool owner = was.st_uid != is.st_uid, group = was.st_gid != is.st_gid;
  if (!owner && !group) return {};
  const char* what = owner && group ? "its owner and group" : owner ? "its owner" : "its group";
  auto of = [](const struct stat& st) {
    return "user " + userName(st.st_uid) + ", group " + groupName(st.st_gid);
  };
  return std::string(what) + " could not be kept: it belonged to " + of(was) +
         " and now belongs to " + of(is) + ".";
}

// Gives the complete temporary file `temp` the name `path` only where nothing has that name: 0,
// or the errno (EEXIST for a name taken).
int publishWithoutReplacing(const std::string& temp, const std::string& path) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without that rename: a second name, then the first one goes.
  if (::link(temp.c_str(), path.c_str()) != 0) return errno;
  ::unlink(temp.c_str());
  return 0;
}

void flushFolder(const std::string& folder) {
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  gFlush(dfd);
  ::close(dfd);
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes, std::size_t* written) {
  std::size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (n == 0) {
      errno = ENOSPC;
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (written) *written = done;
  return ok;
}

namespace {

// The reason of a missing folder below a line that names `shown` (or a file in it), for the folder
// `folder` that is missing: the first folder missing on its way is named, and where the way goes
// through a link (or a chain of them) that leads nowhere, the folder it leads to.
std::string missingFolderReason(const std::string& shown, const std::string& folder) {
  std::string missing = folder;
  for (std::string at = folder;;) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) == 0) {
      if (S_ISLNK(st.st_mode) && ::stat(at.c_str(), &st) != 0) {
        missing = at;
        if (!followLinks(missing)) return "The folder does not exist.";
      }
      break;
    }
    missing = at;
    const std::string up = folderOf(at);
    if (up == at) break;
    at = up;
  }
  if (missing == shown) return "The folder does not exist.";
  return "The folder " + missing + " does not exist.";
}

}  // namespace

std::string MissingFolderReason(const std::string& folder) {
  return missingFolderReason(folder, folder);
}

std::string WriteErrorReason(int error, const std::string& path) {
  if (error == ENOENT) {
    // A symbolic link is followed to the file it names, relative to its own folder: the folder
    // missing is that file's.
    std::string target = path;
    followLinks(target);
    return missingFolderReason(folderOf(path), folderOf(target));
  }
  switch (error) {
    case 0:
      return {};
    case kErrWriteProtected:
      return "The file is write-protected.";
    case kErrNotAFile:
      return "A device or a pipe of that name is there, not a file.";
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
    case ENOTDIR:
      return "A part of the path is not a folder.";
    case ENAMETOOLONG:
      return "The name is too long.";
    case EIO:
      return "The disk reported a write error.";
    case ELOOP:
      return "Too many symbolic links.";
    case kErrFolderDenied:
      return "Permission denied: the folder does not allow this user to make files in it.";
    case kErrTargetChanged:
      return "The file changed since it was read, or another program is writing it.";
    case kErrNameTaken:
      return "A file of that name is there already: it was left as it is.";
    case kErrStickyFolder:
      return "Permission denied: the file belongs to another user, and the folder's sticky bit "
             "lets only its owner replace it.";
    default:
      break;
  }
  std::string text = std::strerror(error);
  return text + ".";
}

int SaveRefusal(const std::string& path) {
  if (path.empty()) return EINVAL;
  std::string target = path;
  struct stat st {};
  bool exists = false;
  if (const int refused = refusalOfTarget(target, st, exists); refused != 0) return refused;
  // The new file is made in the target's folder, and renamed there: a read-only disk, a missing
  // folder or one closed to this user refuses it.
  if (::faccessat(AT_FDCWD, folderOf(target).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return FolderCreateError(errno);
  return 0;
}

std::string WriteFailureDetail(const std::string& path, int error) {
  std::string text = "File: " + path;
  const std::string reason = WriteErrorReason(error, path);
  if (!reason.empty()) text += "\r" + reason;
  return text;
}

SafeFileWriter::SafeFileWriter(std::string path, Durability durability)
    : path_(std::move(path)), durability_(durability) {}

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
  lostAttributes_.clear();
  attributeError_ = 0;
  lostOwner_.clear();
  otherNames_ = 0;
  target_ = path_;
  if (newOnly_) {
    // Whatever has the name already, a link included, is not this writer's to replace.
    struct stat taken {};
    if (::lstat(target_.c_str(), &taken) == 0) return fail(kErrNameTaken);
    if (errno != ENOENT) return fail(FolderCreateError(errno));
  }

  struct stat st {};
  bool exists = false;
  if (const int refused = refusalOfTarget(target_, st, exists); refused != 0) return fail(refused);
  if (exists) otherNames_ = st.st_nlink > 1 ? static_cast<int>(st.st_nlink - 1) : 0;
  if (expected_.known()) {
    // One rewrite of a file at a time: the second finds the lock held and is refused, and one
    // that comes after finds the file the first put in its place.
    targetLock_ = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (targetLock_ < 0 || ::flock(targetLock_, LOCK_EX | LOCK_NB) != 0 ||
        !StillAsKnown(expected_, targetLock_))
      return fail(kErrTargetChanged);
  }
  // What interrupted saves left in this folder, this file's or another's.
  removeLeftovers(folderOf(target_));

  fd_ = createLockedTemp(target_, tempPath_, folderFd_);
  if (fd_ < 0) return fail(FolderCreateError(errno));
  // Keep the owner, the group and the permissions the old file had, as far as this user may
  // give them; a new file gets the usual 0666 & ~umask.
  if (exists) {
    if (::fchown(fd_, st.st_uid, st.st_gid) != 0) {
      // The owner is not ours to give away; a member of the file's group still keeps it the
      // group's, so that the other members can go on saving it.
      if (::fchown(fd_, static_cast<uid_t>(-1), st.st_gid) != 0) {
        // Nor is the group: the new file is the writer's own.
      }
      struct stat now {};
      if (::fstat(fd_, &now) == 0) lostOwner_ = ownerChange(st, now);
    }
    // After the owner, whose change takes the set-id bits away; before the attributes: an
    // access list sets the mode's group bits from its own.
    ::fchmod(fd_, st.st_mode & 07777);
    copyAttributes(target_, fd_, lostAttributes_, attributeError_);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
  }
  return true;
}

bool SafeFileWriter::write(std::string_view bytes) {
  if (fd_ < 0 || failed_) return false;
  if (!WriteAll(fd_, bytes)) return fail(errno);
  digest_.feed(bytes.data(), bytes.size());
  return true;
}

bool SafeFileWriter::commit() {
  if (fd_ < 0 || failed_) {
    discard();
    if (!failed_) fail(EBADF);
    return false;
  }
  const bool flushed = durability_ == Durability::Flushed;
  step(SafeWriteStep::BeforeFlush);
  // The data must be on the disk before the name points at it: otherwise a power cut soon after
  // the rename can leave an empty file where both the old and the new content were.
  int err = flushed && gFlush(fd_) != 0 ? errno : 0;
  // A second descriptor keeps the lock (it belongs to the open file) until the temporary name
  // is gone, while closing this one reports what a file system tells only at the close.
  const int keep = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (::close(fd_) != 0 && err == 0) err = errno;
  fd_ = keep;
  if (err == 0) {
    step(SafeWriteStep::BeforeRename);
    // Another program that wrote over the file, or put another in its place, without the lock.
    if (expected_.known() && !StillAsKnown(expected_, target_)) err = kErrTargetChanged;
  }
  if (err == 0) {
    if (!newOnly_) {
      if (::rename(tempPath_.c_str(), target_.c_str()) != 0) err = errno;
    } else if (const int taken = publishWithoutReplacing(tempPath_, target_); taken != 0) {
      err = taken == EEXIST ? kErrNameTaken : taken;
    }
  }
  if (err != 0) {
    discard();
    return fail(err);
  }
  tempPath_.clear();
  // The times as the rename left them; a write by another program since shows against the digest.
  written_ = KeptIdentityOfWritten(fd_, digest_);
  discard();
  if (!lostAttributes_.empty()) {
    // Said here, once the file is saved: a failed save keeps the old file with all it had.
    std::string names;
    for (const std::string& n : lostAttributes_) names += (names.empty() ? "" : ", ") + n;
    MsgBox("The file " + path_ + " is saved without some of its extended attributes: " + names +
               ".\r" + WriteErrorReason(attributeError_, path_),
           MsgButtons::Ok, MsgIcon::Exclamation);
  }
  if (!lostOwner_.empty())
    MsgBox("The file " + path_ + " is saved, but " + lostOwner_, MsgButtons::Ok,
           MsgIcon::Exclamation);
  // The other names still lead to the old file, which nothing else would tell.
  if (otherNames_ > 0)
    MsgBox(HardLinksSplitText(path_, otherNames_), MsgButtons::Ok, MsgIcon::Information);
  step(SafeWriteStep::AfterRename);
  // The rename itself is on the disk only once the folder is. The new file is in place by now
  // whatever this flush says, so the save has succeeded.
  if (flushed) flushFolder(folderOf(target_));
  return true;
}

void SafeFileWriter::discard() {
  // The name goes before the lock: a cleaner never finds the file unlocked under it.
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (targetLock_ >= 0) {
    ::close(targetLock_);
    targetLock_ = -1;
  }
  if (folderFd_ >= 0) {
    ::close(folderFd_);
    folderFd_ = -1;
  }
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes, int* error,
                        Durability durability) {
  SafeFileWriter w(path, durability);
  const bool ok = w.open() && w.write(bytes) && w.commit();
  if (error) *error = ok ? 0 : w.error();
  return ok;
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string& detail,
                        Durability durability) {
  int error = 0;
  const bool ok = WriteFileReplacing(path, bytes, &error, durability);
  detail = ok ? std::string() : WriteFailureDetail(path, error);
  return ok;
}

int CreateFileHolding(const std::string& path, std::string_view bytes, mode_t mode, int& error) {
  error = 0;
  std::string temp;
  int folderFd = -1;
  int fd = createLockedTemp(path, temp, folderFd);
  // The folder's descriptor serves the temporary name only, which is gone on return.
  struct FolderFd {
    int fd;
    ~FolderFd() {
      if (fd >= 0) ::close(fd);
    }
  } folder{folderFd};
  if (fd < 0) {
    error = errno;
    return -1;
  }
  ::fchmod(fd, mode);
  bool ok = WriteAll(fd, bytes);
  if (ok) {
    step(SafeWriteStep::BeforeRename);
    // Published under its name only if no file has that name by now.
    if (const int published = publishWithoutReplacing(temp, path); published != 0) {
      errno = published;
      ok = false;
    }
  }
  if (!ok) {
    error = errno;
    ::unlink(temp.c_str());
    ::close(fd);
    return -1;
  }
  return fd;
}

bool FollowSaveLinks(std::string& path) {
  return followLinks(path);
}

std::string HardLinksSplitText(const std::string& path, int otherNames) {
  return "The file " + path + " was saved, but it had " + std::to_string(otherNames) +
         (otherNames == 1 ? " other name (hard link), which keeps"
                          : " other names (hard links), which keep") +
         " the old content.";
}

int OtherNameCount(const std::string& path) {
  struct stat st {};
  std::string target = path;
  if (!followLinks(target) || ::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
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
  return removeLeftovers(folder);
}

int RemoveSafeWriteLeftoversBeside(const std::string& path) {
  return removeLeftovers(folderOf(path));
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
