#include "platform/file_identity.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {

namespace {

std::int64_t nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull;

std::uint64_t rotl(std::uint64_t v, int r) {
  return (v << r) | (v >> (64 - r));
}

std::uint64_t mix(std::uint64_t acc, std::uint64_t word) {
  return rotl(acc + word * kPrime2, 31) * kPrime1;
}

std::uint64_t word(const unsigned char* p) {
  std::uint64_t w = 0;
  for (int i = 7; i >= 0; --i) w = (w << 8) | p[i];
  return w;
}

}  // namespace

void ContentsDigest::feed(const unsigned char* p, std::size_t n) {
  total_ += n;
  while (n > 0) {
    if (held_ == 0) {
      // Whole stripes straight from the bytes.
      for (; n >= sizeof(stripe_); p += sizeof(stripe_), n -= sizeof(stripe_))
        for (int lane = 0; lane < 4; ++lane) lanes_[lane] = mix(lanes_[lane], word(p + 8 * lane));
      if (n == 0) break;
    }
    const std::size_t take = std::min(n, sizeof(stripe_) - held_);
    std::memcpy(stripe_ + held_, p, take);
    held_ += take;
    p += take;
    n -= take;
    if (held_ == sizeof(stripe_)) {
      for (int lane = 0; lane < 4; ++lane)
        lanes_[lane] = mix(lanes_[lane], word(stripe_ + 8 * lane));
      held_ = 0;
    }
  }
}

std::uint64_t ContentsDigest::value() const {
  std::uint64_t h = rotl(lanes_[0], 1) + rotl(lanes_[1], 7) + rotl(lanes_[2], 12) +
                    rotl(lanes_[3], 18) + total_;
  for (std::size_t i = 0; i < held_; ++i) h = rotl(h ^ (stripe_[i] * kPrime3), 11) * kPrime1;
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  return h ^ (h >> 32);
}

namespace {

// The digest of the open file's whole contents, which must be `id` before and after the read
// (anything written meanwhile leaves no digest).
bool digestOf(int fd, const FileIdentity& id, std::uint64_t& digest) {
  if (!id.known() || id.Size > kContentsDigestLimit) return false;
  ContentsDigest d;
  std::vector<unsigned char> block(1 << 20);
  std::int64_t at = 0;
  for (;;) {
    const ssize_t got = ::pread(fd, block.data(), block.size(), at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    d.feed(block.data(), static_cast<std::size_t>(got));
    at += got;
    if (at > id.Size) return false;
  }
  if (at != id.Size || !(IdentityOfOpenFile(fd) == id)) return false;
  digest = d.value();
  return true;
}

// Opened to be read without waiting, whatever the file is.
int openToRead(const std::string& path) {
  if (path.find('\0') != std::string::npos) return -1;
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

}  // namespace

FileIdentity IdentityOfStat(const struct stat& st) {
  FileIdentity id;
  id.Device = static_cast<std::uint64_t>(st.st_dev);
  id.Inode = static_cast<std::uint64_t>(st.st_ino);
  id.Size = st.st_size;
  id.ModifiedNs = nanoseconds(st.st_mtim);
  id.ChangedNs = nanoseconds(st.st_ctim);
  return id;
}

FileIdentity IdentityOfOpenFile(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? IdentityOfStat(st) : FileIdentity{};
}

FileIdentity IdentityOfFile(const std::string& path) {
  struct stat st {};
  return path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0
             ? IdentityOfStat(st)
             : FileIdentity{};
}

FileIdentity KeptIdentityOfOpenFile(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {};
  FileIdentity id = IdentityOfStat(st);
  if (S_ISREG(st.st_mode)) id.ContentsKnown = digestOf(fd, id, id.Contents);
  return id;
}

FileIdentity KeptIdentityOfFile(const std::string& path) {
  const int fd = openToRead(path);
  // A file this user may not read is still known by what the system says of it.
  if (fd < 0) return IdentityOfFile(path);
  const FileIdentity id = KeptIdentityOfOpenFile(fd);
  ::close(fd);
  return id;
}

bool StillAsKnown(const FileIdentity& known, int fd) {
  if (!known.known()) return false;
  const FileIdentity now = IdentityOfOpenFile(fd);
  if (now == known) return true;
  // Written (its length or its modification time tell), or another file: no need to read it.
  if (!known.ContentsKnown || now.Device != known.Device || now.Inode != known.Inode ||
      now.Size != known.Size || now.ModifiedNs != known.ModifiedNs)
    return false;
  std::uint64_t digest = 0;
  return digestOf(fd, now, digest) && digest == known.Contents;
}

bool StillAsKnown(const FileIdentity& known, const std::string& path) {
  if (!known.known()) return false;
  const int fd = openToRead(path);
  if (fd < 0) return IdentityOfFile(path) == known;
  const bool still = StillAsKnown(known, fd);
  ::close(fd);
  return still;
}

ReadDigest::ReadDigest(int fd) : fd_(fd), id_(IdentityOfOpenFile(fd)) {
  digesting_ = id_.known() && id_.Size <= kContentsDigestLimit;
}

void ReadDigest::feed(const void* bytes, std::size_t n) {
  if (!digesting_) return;
  digest_.feed(static_cast<const unsigned char*>(bytes), n);
  fed_ += static_cast<std::int64_t>(n);
}

FileIdentity ReadDigest::identity() {
  FileIdentity id = id_;
  if (!id.known() || !digesting_ || fed_ > id.Size) return id;
  // The bytes after the last the reader fed.
  std::vector<unsigned char> block(std::min<std::int64_t>(id.Size - fed_, 1 << 20));
  while (fed_ < id.Size) {
    const ssize_t got = ::pread(fd_, block.data(), block.size(), fed_);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return id;
    feed(block.data(), static_cast<std::size_t>(got));
  }
  if (fed_ != id.Size || !(IdentityOfOpenFile(fd_) == id)) return id;
  id.Contents = digest_.value();
  id.ContentsKnown = true;
  return id;
}

}  // namespace platform
