#include "platform/file_identity.h"
#include "platform/process_reset.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {

namespace {

std::atomic<std::int64_t> fileTimeResolution{1};
std::atomic<std::int64_t> fileClockAhead{0};

// A test that cut the file times to whole seconds or moved the clock on leaves the next one the
// system's.
const bool kResolutionResetRegistered =
    RegisterResettable("file time resolution and clock", kResetPlatform, [] {
      fileTimeResolution.store(1);
      fileClockAhead.store(0);
    });

std::int64_t nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::int64_t fileTime(const timespec& t) {
  const std::int64_t ns = nanoseconds(t);
  const std::int64_t r = fileTimeResolution.load(std::memory_order_relaxed);
  if (r <= 1) return ns;
  const std::int64_t rest = ns % r;
  return ns - (rest < 0 ? rest + r : rest);
}

// The clock the system stamps files with (its coarse tick), read before the file's times so that
// any write after it is stamped at this moment or later.
std::int64_t fileClockNow() {
  const std::int64_t ahead = fileClockAhead.load(std::memory_order_relaxed);
  timespec t{};
#ifdef CLOCK_REALTIME_COARSE
  if (::clock_gettime(CLOCK_REALTIME_COARSE, &t) == 0) return nanoseconds(t) + ahead;
#endif
  ::clock_gettime(CLOCK_REALTIME, &t);
  return nanoseconds(t) + ahead;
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

// mix() of the lanes with the words of `stripes` stripes of 8 bytes per lane at p, four lanes to
// a vector: on a processor with 64-bit vector products (AVX-512) the digest of a large file costs
// a fraction of the scalar products' time. Integer arithmetic, so every copy gives the same digest.
// Not under clang: clang (14) emits copies its own file never calls as the first copy alone, with
// no choice at load time, which would run AVX-512 code on any processor.
#if defined(__x86_64__) && defined(__has_attribute) && !defined(__clang__)
#if __has_attribute(target_clones)
__attribute__((target_clones("arch=x86-64-v4", "default")))
#endif
#endif
void mixStripes(std::uint64_t* lanes, const unsigned char* p, std::size_t stripes) {
  constexpr std::size_t kLanes = 16;
  if constexpr (std::endian::native != std::endian::little) {
    for (std::size_t s = 0; s < stripes; ++s, p += 8 * kLanes)
      for (std::size_t lane = 0; lane < kLanes; ++lane)
        lanes[lane] = mix(lanes[lane], word(p + 8 * lane));
    return;
  }
  using Lanes = std::uint64_t __attribute__((vector_size(32)));
  Lanes acc[kLanes / 4];
  std::memcpy(acc, lanes, sizeof(acc));
  for (std::size_t s = 0; s < stripes; ++s, p += 8 * kLanes) {
    for (std::size_t v = 0; v < kLanes / 4; ++v) {
      Lanes w;
      std::memcpy(&w, p + 32 * v, sizeof(w));  // little-endian words, as word() reads them
      Lanes a = acc[v] + w * kPrime2;
      acc[v] = ((a << 31) | (a >> 33)) * kPrime1;
    }
  }
  std::memcpy(lanes, acc, sizeof(acc));
}

// Feeds `d` with the open file's bytes from `at` to its end, which must be `id`'s length, and
// the file `id` before and after the read (anything written meanwhile leaves no digest).
bool feedRest(int fd, const FileIdentity& id, std::int64_t at, ContentsDigest& d) {
  if (!id.known() || at > id.Size) return false;
  std::vector<unsigned char> block(static_cast<std::size_t>(
      std::clamp<std::int64_t>(id.Size - at + 1, 1, std::int64_t{1} << 20)));
  for (;;) {
    const ssize_t got = ::pread(fd, block.data(), block.size(), at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    d.feed(block.data(), static_cast<std::size_t>(got));
    at += got;
    if (at > id.Size) return false;
  }
  return at == id.Size && IdentityOfOpenFile(fd) == id;
}

bool digestOf(int fd, const FileIdentity& id, std::uint64_t& digest) {
  ContentsDigest d;
  if (!feedRest(fd, id, 0, d)) return false;
  digest = d.value();
  return true;
}

// Opened to be read without waiting, whatever the file is.
int openToRead(const std::string& path) {
  if (path.find('\0') != std::string::npos) return -1;
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

}  // namespace

void ContentsDigest::feed(const void* bytes, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  total_ += n;
  while (n > 0) {
    if (held_ == 0) {
      // Whole stripes straight from the caller's bytes.
      const std::size_t stripes = n / sizeof(stripe_);
      mixStripes(lanes_, p, stripes);
      p += stripes * sizeof(stripe_);
      n -= stripes * sizeof(stripe_);
      if (n == 0) break;
    }
    const std::size_t take = std::min(n, sizeof(stripe_) - held_);
    std::memcpy(stripe_ + held_, p, take);
    held_ += take;
    p += take;
    n -= take;
    if (held_ == sizeof(stripe_)) {
      mixStripes(lanes_, stripe_, 1);
      held_ = 0;
    }
  }
}

std::uint64_t ContentsDigest::value() const {
  // The lanes folded into four, then as four lanes always were.
  std::uint64_t four[4] = {lanes_[0], lanes_[1], lanes_[2], lanes_[3]};
  for (std::size_t lane = 4; lane < kLanes; ++lane) four[lane % 4] = mix(four[lane % 4], lanes_[lane]);
  std::uint64_t h = rotl(four[0], 1) + rotl(four[1], 7) + rotl(four[2], 12) + rotl(four[3], 18) + total_;
  for (std::size_t i = 0; i < held_; ++i) h = rotl(h ^ (stripe_[i] * kPrime3), 11) * kPrime1;
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  return h ^ (h >> 32);
}

FileIdentity IdentityOfStat(const struct stat& st) {
  FileIdentity id;
  id.Device = static_cast<std::uint64_t>(st.st_dev);
  id.Inode = static_cast<std::uint64_t>(st.st_ino);
  id.Size = st.st_size;
  id.ModifiedNs = fileTime(st.st_mtim);
  id.ChangedNs = fileTime(st.st_ctim);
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
  ReadIdentity read;
  read.start(fd);
  return read.kept(fd);
}

FileIdentity KeptIdentityOfFile(const std::string& path) {
  const int fd = openToRead(path);
  // A file this user may not read is still known by what the system says of it.
  if (fd < 0) return IdentityOfFile(path);
  const FileIdentity id = KeptIdentityOfOpenFile(fd);
  ::close(fd);
  return id;
}

FileIdentity KeptIdentityOfWritten(int fd, const ContentsDigest& written) {
  const std::int64_t now = fileClockNow();
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {};
  FileIdentity id = IdentityOfStat(st);
  if (!S_ISREG(st.st_mode)) return id;
  id.KeptAtNs = now;
  if (id.Size == written.length()) {
    id.Contents = written.value();
    id.ContentsKnown = true;
  }
  return id;
}

void ReadIdentity::start(int fd) {
  *this = ReadIdentity{};
  startedNs_ = fileClockNow();
  struct stat st {};
  if (::fstat(fd, &st) != 0) return;
  opened_ = IdentityOfStat(st);
  regular_ = S_ISREG(st.st_mode);
}

void ReadIdentity::saw(std::int64_t offset, const void* bytes, std::size_t n) {
  const std::int64_t at = digest_.length();
  if (!regular_ || offset > at || offset + static_cast<std::int64_t>(n) <= at) return;
  const auto skip = static_cast<std::size_t>(at - offset);
  digest_.feed(static_cast<const unsigned char*>(bytes) + skip, n - skip);
}

bool ReadIdentity::racy() const {
  FileIdentity id = opened_;
  id.KeptAtNs = startedNs_;
  return id.known() && id.racy();
}

FileIdentity ReadIdentity::kept(int fd) const {
  if (!opened_.known() || !regular_) return opened_;
  FileIdentity id = opened_;
  id.KeptAtNs = startedNs_;
  ContentsDigest d = digest_;
  // The digest covers what was read from the moment the file was opened: a write during the
  // read shows in the file's times, or leaves the identity racy. A racy identity is worth
  // nothing without it, so that one file is read to its end whatever its length.
  if (!changed_ && (id.racy() || opened_.Size - d.length() <= kContentsDigestLimit) &&
      feedRest(fd, opened_, d.length(), d)) {
    id.Contents = d.value();
    id.ContentsKnown = true;
  }
  return id;
}

WholeFile ReadWholeFile(const std::string& path, std::int64_t most) {
  WholeFile whole;
  const int fd = openToRead(path);
  if (fd < 0) {
    whole.error = errno;
    return whole;
  }
  ReadIdentity read;
  read.start(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    whole.error = errno;
  } else if (S_ISDIR(st.st_mode)) {
    whole.error = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    whole.error = EINVAL;
  } else if (st.st_size > most) {
    whole.error = EFBIG;
  } else {
    // One byte more than the file's length, so that a file grown since is seen to go on.
    std::string& bytes = whole.bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t at = 0;
    for (;;) {
      if (at == bytes.size()) {
        if (static_cast<std::int64_t>(at) > most) {
          whole.error = EFBIG;
          break;
        }
        bytes.resize(std::min<std::size_t>(2 * at, static_cast<std::size_t>(most) + 1));
      }
      const ssize_t got = ::read(fd, bytes.data() + at, bytes.size() - at);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        whole.error = errno;
        break;
      }
      if (got == 0) break;
      read.saw(static_cast<std::int64_t>(at), bytes.data() + at, static_cast<std::size_t>(got));
      at += static_cast<std::size_t>(got);
    }
    bytes.resize(whole.error == 0 ? at : 0);
    if (whole.error == 0) whole.kept = read.kept(fd);
  }
  ::close(fd);
  return whole;
}

namespace {

// The clock tick the system stamps files with.
std::int64_t fileClockTick() {
  static const std::int64_t tick = [] {
    timespec res{};
#ifdef CLOCK_REALTIME_COARSE
    if (::clock_getres(CLOCK_REALTIME_COARSE, &res) == 0)
      return std::max<std::int64_t>(nanoseconds(res), 1000000);
#endif
    return std::int64_t{10000000};
  }();
  return tick;
}

// How long after a change a write may still be stamped with the same times: whole seconds (or
// FAT's two) when the file's times say nothing finer, the clock's tick otherwise.
std::int64_t sameTimesWindow(const FileIdentity& id) {
  constexpr std::int64_t second = 1000000000;
  return id.ModifiedNs % second == 0 && id.ChangedNs % second == 0 ? kRacyWindowNs
                                                                   : 2 * fileClockTick();
}

// The file's last change of any kind. A rewrite whose modification time was put back is stamped
// with the change time of that moment, which a change of permissions made in the same tick
// shares: only this time, never the modification time alone, dates the last write.
std::int64_t lastChange(const FileIdentity& id) {
  return std::max(id.ModifiedNs, id.ChangedNs);
}

}  // namespace

bool FileIdentity::racy() const {
  return KeptAtNs != 0 && lastChange(*this) > KeptAtNs - sameTimesWindow(*this);
}

bool StillAsKnown(FileIdentity& known, int fd) {
  if (!known.known()) return false;
  const std::int64_t clock = fileClockNow();
  const FileIdentity now = IdentityOfOpenFile(fd);
  const bool sameTimes = now == known;
  if (sameTimes && !known.racy()) return true;
  // Written (its length or its modification time tell), or another file: no need to read it.
  // Without a digest only the times speak, and they say nothing of a racy identity.
  if (!known.ContentsKnown || now.Device != known.Device || now.Inode != known.Inode ||
      now.Size != known.Size || now.ModifiedNs != known.ModifiedNs)
    return false;
  // Only the change time moved, or the times are too recent to tell a rewrite made in the same
  // tick: only the contents can say.
  std::uint64_t digest = 0;
  if (!digestOf(fd, now, digest) || digest != known.Contents) return false;
  known.ChangedNs = now.ChangedNs;
  // Confirmed this long after the last change, the contents are settled: any later write is
  // stamped with another change time.
  if (clock >= lastChange(known) + sameTimesWindow(known)) known.KeptAtNs = clock;
  return true;
}

bool StillAsKnownFromRead(FileIdentity& known, const FileIdentity& read) {
  if (!known.known() || !read.known()) return false;
  if (read == known && !known.racy()) return true;
  if (!known.ContentsKnown || !read.ContentsKnown || read.Device != known.Device ||
      read.Inode != known.Inode || read.Size != known.Size || read.ModifiedNs != known.ModifiedNs ||
      read.Contents != known.Contents)
    return false;
  known.ChangedNs = read.ChangedNs;
  // The read began at read.KeptAtNs: a write since then shows in the times.
  if (read.KeptAtNs >= lastChange(known) + sameTimesWindow(known)) known.KeptAtNs = read.KeptAtNs;
  return true;
}

std::int64_t FileClockNow() {
  return fileClockNow();
}

std::int64_t SettledAt(const FileIdentity& id) {
  return lastChange(id) + sameTimesWindow(id);
}

bool StillAsKnown(FileIdentity& known, const std::string& path) {
  if (!known.known()) return false;
  const int fd = openToRead(path);
  if (fd < 0) return !known.racy() && IdentityOfFile(path) == known;
  const bool still = StillAsKnown(known, fd);
  ::close(fd);
  return still;
}

bool StillAsKnownOrSeeAsNow(FileIdentity& seen, const std::string& path) {
  if (StillAsKnown(seen, path)) return true;
  seen = KeptIdentityOfFile(path);
  return false;
}

std::int64_t SetFileTimeResolution(std::int64_t ns) {
  return fileTimeResolution.exchange(std::max<std::int64_t>(ns, 1));
}

void AdvanceFileClock(std::int64_t ns) { fileClockAhead.fetch_add(ns); }

}  // namespace platform
