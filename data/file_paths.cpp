/*
 * Tests, splits, joins and shortens path names, and turns system errors into file error numbers
 * and their texts. CanOpenForInput is the test before reading: it refuses a name that is no full
 * path or holds "*" or "?" before it touches the disk, and leaves its reason in error.
 * FileErrorFromErrno supplies that number for a failed system call, and FileErrorText gives the
 * words for it.
 */
#include "data/file_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/user_folders.h"

namespace data {

namespace {

char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

// A path that the system would read differently from what we hold (an embedded NUL cuts it).
bool hasNul(std::string_view path) {
  return path.find('\0') != std::string_view::npos;
}

bool isFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A byte that continues a character of UTF-8: a cut there would show half a character.
bool continuesCharacter(const std::string& text, std::size_t at) {
  // The mask keeps the top two bits, which are 10 in a continuing byte. Position 0 and the end
  // answer false, which stops both loops of shortenedName.
  return at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

// A name longer than the room: its end and extension take two thirds of what is kept, its start
// the rest, "..." between them; at the least "..." and its last character.
std::string shortenedName(const std::string& name, double room, const TextMeasure& measure) {
  if (name.size() <= 1) return name;
  std::string shown;
  // Drops one byte at a time until the text fits. With "abcdefghij.fxw" and room for 10, keep = 7
  // gives head 2 and tail 14 - 5 = 9, shown as "ab...j.fxw". If nothing fits, the shortest form is
  // returned although it is too wide.
  for (std::size_t keep = name.size() - 1; keep >= 1; --keep) {
    std::size_t head = keep / 3;
    std::size_t tail = name.size() - (keep - head);
    while (continuesCharacter(name, head)) --head;
    while (continuesCharacter(name, tail)) ++tail;
    shown = name.substr(0, head) + "..." + name.substr(tail);
    if (measure(shown) <= room) break;
  }
  return shown;
}

}  // namespace

std::string FileErrorText(std::int16_t error) {
  switch (error) {
    case kFileOk:
      return std::string();
    case kErrBadFileName:
      return "Bad file name";
    case kErrFileNotFound:
      return "File not found";
    case kErrDeviceIo:
      return "Device I/O error";
    case kErrNotFullPath:
      return "Bad file name: a full path starting with / is needed";
    case kErrTooManyFiles:
      return "Too many files";
    case kErrDeviceUnavailable:
      return "Device unavailable";
    case kErrPermissionDenied:
      return "Permission denied";
    case kErrPathFileAccess:
      return "Path/File access error";
    case kErrPathNotFound:
      return "Path not found";
    default:
      return "File error " + std::to_string(error);
  }
}

std::int16_t FileErrorFromErrno(int err, const std::string& path) {
  switch (err) {
    case 0:
      return kFileOk;
    case ENOENT: {
      // A missing folder on the way is "path not found", a missing last name "file not found".
      std::string folder, name;
      // For "/a/b/c.fxw" this looks at "/a/b". A path without "/" has no folder to test and counts
      // as a missing file.
      if (SplitPath(path, folder, name) && !isFolder(folder)) return kErrPathNotFound;
      return kErrFileNotFound;
    }
    case ENOTDIR:
      return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrPermissionDenied;
    case EISDIR:
      return kErrPathFileAccess;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return kErrBadFileName;
    case EMFILE:
    case ENFILE:
      return kErrTooManyFiles;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kErrDeviceUnavailable;
    case EIO:
      return kErrDeviceIo;
    default:
      return kErrPathFileAccess;
  }
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

bool SplitPath(std::string_view path, std::string& folder, std::string& name) {
  const std::size_t slash = path.rfind('/');
  if (path.empty() || slash == std::string_view::npos) {
    folder.clear();
    name.clear();
    return false;
  }
  // name is overwritten before the folder is cut out, so path must not view into it.
  name = std::string(path.substr(slash + 1));
  // "/x" gives the folder "/" rather than an empty one, and "/a/" gives "/a" with an empty name.
  folder = std::string(path.substr(0, slash == 0 ? 1 : slash));
  return true;
}

std::string ShortenPath(std::string_view path, int width) {
  return ShortenPathToFit(path, width < 0 ? 0 : width,
                          [](std::string_view text) { return double(text.size()); });
}

std::string ShortenPathToFit(std::string_view path, double room, const TextMeasure& measure) {
  if (measure(path) <= room) return std::string(path);
  // A folder written with its closing "/" is named by its last folder, the "/" kept.
  const std::size_t last = path.find_last_not_of('/');
  if (last == std::string_view::npos) return std::string(path);
  // The search starts at last, so in "/a/data/" the closing slash is passed over and the name is
  // "data/".
  const std::size_t lastSlash = path.rfind('/', last);
  const std::string name(lastSlash == std::string_view::npos ? path : path.substr(lastSlash + 1));
  if (measure(name) > room) return shortenedName(name, room, measure);
  // The first folder (up to and including the first "/") leads where there is room for it.
  const std::size_t firstSlash = path.find('/');
  const std::string_view first =
      firstSlash == std::string_view::npos ? std::string_view() : path.substr(0, firstSlash + 1);
  // For "data/sub/run1.fxw", counted in bytes, the two tests need 4 + 8 + 3 = 15 and 5 + 4 + 8 =
  // 17: room 14 gives "run1.fxw", room 16 ".../run1.fxw". In a full path first is just "/", so
  // from room 15 on the result is "/.../run1.fxw".
  if (room < measure(".../" + name + "...")) return name;
  if (room < measure(std::string(first) + ".../" + name)) return ".../" + name;
  return std::string(first) + ".../" + name;
}

bool IsAbsolutePath(std::string_view path) {
  return !path.empty() && path.front() == '/';
}

std::string FileExtension(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  // A final "." gives an empty extension, as no "." does; a dot in a folder's name does not count.
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

bool HasExtension(std::string_view path, std::string_view ext) {
  if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Without room for the "." and ext, the subtraction below would wrap around.
  if (name.size() < ext.size() + 1) return false;
  return name[name.size() - ext.size() - 1] == '.' &&
         equalNoCase(name.substr(name.size() - ext.size()), ext);
}

bool FileExists(const std::string& path) {
  if (hasNul(path)) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return true;
  // After another error, such as a folder we may not search, something may still be there, so the
  // name counts as existing.
  return errno != ENOENT && errno != ENOTDIR;
}

bool CanOpenForInput(const std::string& path, std::int16_t& error) {
  error = kFileOk;
  if (!IsAbsolutePath(path)) {
    error = kErrNotFullPath;
    return false;
  }
  // The system allows these signs in names, but ResolveTypedFileName relies on this error number
  // to go on to a pattern.
  if (hasNul(path) || path.find_first_of("*?") != std::string::npos) {
    error = kErrBadFileName;
    return false;
  }
  // Non-blocking, so that a FIFO or a device never holds the program at the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = FileErrorFromErrno(errno, path);
    return false;
  }
  struct stat st;
  // Asks the open file, not the path, which could lead elsewhere by now.
  const bool statOk = ::fstat(fd, &st) == 0;
  // Saved before close, which may change errno.
  const int statErr = errno;
  ::close(fd);
  if (!statOk) {
    error = FileErrorFromErrno(statErr, path);
    return false;
  }
  // Only a regular file is a data file: a folder or a device would fail or hang its reader.
  if (!S_ISREG(st.st_mode)) {
    error = kErrPathFileAccess;
    return false;
  }
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  if (hasNul(a) || hasNul(b)) return false;
  // The text comparison comes first because equivalent reports an error when neither file exists,
  // and an error counts as different. For existing files equivalent also sees through links.
  if (a == b || fs::path(a).lexically_normal() == fs::path(b).lexically_normal()) return true;
  std::error_code ec;
  const bool same = fs::equivalent(a, b, ec);
  return !ec && same;
}

std::string HomeFolder() {
  return platform::HomeFolder();
}

// Gives 0 for a short name such as "run1.fxw" (1 to 8 characters, then at most one dot and 3
// more), 1 for a name with "*", "?" or ";", and 2 for the rest. The lengths are not checked once a
// wildcard was seen.
std::int16_t ClassifyFileName(std::string_view name) {
  if (name.empty()) return 2;
  std::int16_t cls = 0;
  bool seenDot = false;
  for (const char c : name) {
    const bool plain =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (plain) continue;
    if (c == '.' && !seenDot) {
      seenDot = true;
      continue;
    }
    if (c == '*' || c == '?' || c == ';') {
      cls = 1;
      continue;
    }
    return 2;
  }
  if (cls != 0) return cls;
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return 2;
  return 0;
}

bool SplitPatternPath(std::string& text, std::string& folder) {
  folder.clear();
  const std::size_t wild = text.find_last_of("*?;");
  if (wild == std::string::npos) return false;
  const std::size_t slash = text.rfind('/', wild);
  if (slash == std::string::npos) return true;  // the whole text is the pattern
  folder = slash == 0 ? std::string("/") : text.substr(0, slash);
  text.erase(0, slash + 1);
  return true;
}

}  // namespace data
