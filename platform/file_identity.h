#pragma once
// What the file system says of a file's contents without reading them: which file on which disk,
// its length, when it was last written and when it last changed. The change time is set by the
// system on every write, rename or change of mode and no program can put it back, so a rewrite of
// the same length with its modification time put back still shows. The same identity later
// means the same file, unchanged.
//
// A change time that moved alone says only that something happened to the file: a change of
// permissions, a new name (hard link), an owner, or a rewrite whose times were put back. An
// identity kept for later checks (KeptIdentityOf...) therefore also holds a digest of the whole
// contents, taken from the bytes its reader or writer passed (ContentsDigest), and StillAsKnown
// reads the file again only in that one case, to tell the first kind from the last; once the
// digest says the contents are as known, the identity kept takes the new change time, so the
// next check is as cheap as before.
//
// A file system that keeps whole seconds (or FAT's two) gives a rewrite made within the second of
// the file's last change the very same times, change time included, and a rewrite whose
// modification time was put back then shows in nothing at all. An identity kept (or confirmed)
// while the file's last change of any kind was that recent is "racy": StillAsKnown compares its
// digest even when every time matches, until a check made kRacyWindowNs or more after that change
// finds the contents as known and marks the identity settled. A racy identity is kept with its
// digest whatever the file's length, and one that still has none is never taken as unchanged. A
// file changed well before its identity was kept is never read again for it.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// At most this many bytes are read for the digest alone, beyond those a reader read anyway: a
// file whose reader left more of it unread is the file known only while its change time has not
// moved. An identity racy when kept takes its digest whatever the length.
constexpr std::int64_t kContentsDigestLimit = std::int64_t{64} << 20;

// The coarsest time a file system in use keeps (FAT's two seconds): on a file whose times are
// whole seconds, a change this recent when an identity is kept makes it racy. A file system that
// keeps finer times stamps a change with the system's clock tick, and only a change within the
// tick of keeping makes it racy there.
constexpr std::int64_t kRacyWindowNs = std::int64_t{2} * 1000000000;

// A 64-bit digest of a byte stream fed in pieces of any length, fast enough to follow a file read
// or written at the speed of the disk.
class ContentsDigest {
 public:
  void feed(const void* bytes, std::size_t n);
  std::uint64_t value() const;
  // Bytes fed so far.
  std::int64_t length() const { return static_cast<std::int64_t>(total_); }

 private:
  // Sixteen lanes, each taking every sixteenth word of 8 bytes: each lane's products wait for
  // the one before, and sixteen chains side by side keep pace with a read from the cache.
  static constexpr std::size_t kLanes = 16;
  std::uint64_t lanes_[kLanes] = {
      0x9E3779B185EBCA87ull + 0xC2B2AE3D27D4EB4Full, 0xC2B2AE3D27D4EB4Full, 0,
      0 - 0x9E3779B185EBCA87ull, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  unsigned char stripe_[8 * kLanes] = {};
  std::size_t held_ = 0;
  std::uint64_t total_ = 0;
};

// Size -1: no file (not read from a file, or the system could not say).
struct FileIdentity {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::int64_t Size = -1;
  std::int64_t ModifiedNs = 0;
  std::int64_t ChangedNs = 0;
  // The digest of the contents as they were when the identity was kept (ContentsKnown), not part
  // of the identity (==).
  std::uint64_t Contents = 0;
  bool ContentsKnown = false;
  // When the identity was kept or last settled (the clock that stamps files); 0 for the bare
  // times of a file (IdentityOf...), which only they speak for.
  std::int64_t KeptAtNs = 0;

  bool known() const { return Size >= 0; }
  // Kept within the tick of the file's last change of any kind, its change time included
  // (kRacyWindowNs on a file system that keeps whole seconds): a rewrite in the same tick could
  // have left every time as it was.
  bool racy() const;
  bool operator==(const FileIdentity& o) const {
    return Device == o.Device && Inode == o.Inode && Size == o.Size &&
           ModifiedNs == o.ModifiedNs && ChangedNs == o.ChangedNs;
  }
};

FileIdentity IdentityOfStat(const struct stat& st);
// The open file's identity (unknown when the system cannot say).
FileIdentity IdentityOfOpenFile(int fd);
// The identity of the file at path, following links (unknown when missing).
FileIdentity IdentityOfFile(const std::string& path);
// The identity to keep of a file read (by nothing but this call), for StillAsKnown later: with
// the digest of its contents when it holds at most kContentsDigestLimit bytes or is racy, and
// they did not change while read.
FileIdentity KeptIdentityOfOpenFile(int fd);
FileIdentity KeptIdentityOfFile(const std::string& path);
// The identity to keep of the open file just written whole with `written` (fed every byte in
// order): its times now, and that digest when the file holds as many bytes.
FileIdentity KeptIdentityOfWritten(int fd, const ContentsDigest& written);

// Follows a reader through an open file and keeps its identity from the bytes it reads: start()
// when the file is opened, saw() with every piece read (at its offset, in any order; the pieces
// that continue the bytes seen from the start feed the digest), kept() when the reader is done.
// kept() reads what the reader left unread beyond the last piece that continued them, up to
// kContentsDigestLimit bytes (all of it for a racy identity), and gives no digest when the file
// changed meanwhile.
class ReadIdentity {
 public:
  void start(int fd);
  void saw(std::int64_t offset, const void* bytes, std::size_t n);
  FileIdentity kept(int fd) const;
  // How many bytes from the file's start the digest has taken: the next piece to continue them
  // starts there.
  std::int64_t seen() const { return digest_.length(); }
  // The file as it was opened.
  const FileIdentity& opened() const { return opened_; }
  // What the reader took is not all of one moment of the file (a piece read twice differed):
  // kept() gives no digest.
  void changed() { changed_ = true; }
  // The file had last changed within the tick of the read's start: a write during the read may
  // leave its times as they were, and only the digest tells it (any other write moves them, and
  // kept() then gives no digest). A piece read twice needs comparing only then.
  bool racy() const;

 private:
  FileIdentity opened_;
  std::int64_t startedNs_ = 0;
  ContentsDigest digest_;
  bool regular_ = false;
  bool changed_ = false;
};

// A whole file read by the bytes of its name, with the identity to keep of it taken from those
// very bytes: one read, and the identity is that of the file as it was opened (without a digest
// when it changed while read).
struct WholeFile {
  std::string bytes;
  FileIdentity kept;
  // 0, or why nothing was read: the errno of the open or of the read, EISDIR for a folder,
  // EINVAL for what is no regular file (a pipe, a device), EFBIG for a file of more bytes than
  // asked for at most.
  int error = 0;
};
WholeFile ReadWholeFile(const std::string& path, std::int64_t most);

// Whether the open file (or the file at path, following links) is still the file `known` with
// the contents it had: the same identity (a racy one with its digest still matching), or only its
// change time moved (permissions, names, owner) and its contents still have the digest kept.
// What the digest confirms is kept in `known` (the new change time; a racy identity checked long
// enough after its last modification is settled), so the next check does not read the file
// again. False for an unknown `known`.
bool StillAsKnown(FileIdentity& known, int fd);
bool StillAsKnown(FileIdentity& known, const std::string& path);

// StillAsKnown of a file just read whole by a ReadIdentity, `read` being what its kept() gave: the
// digest taken from the read's own bytes, in place of a read of the file of its own. A read begun
// at SettledAt(known as the file then was) or later settles what it confirms.
bool StillAsKnownFromRead(FileIdentity& known, const FileIdentity& read);

// The clock the identities are kept by (the file system's, put forward by AdvanceFileClock).
std::int64_t FileClockNow();
// From when a check of the file `id` confirms its contents for good: any write after that moment
// shows in its times.
std::int64_t SettledAt(const FileIdentity& id);

// Before a file is replaced: StillAsKnown, and when it is not, `seen` becomes the file as it is
// now, with its digest, so that a write made after this check (during a question to the user)
// is still told at the writer's last check.
bool StillAsKnownOrSeeAsNow(FileIdentity& seen, const std::string& path);

// The file times as this process sees them are cut to `ns` (1: as the system gives them), as a
// file system that keeps whole seconds would keep them. Returns the resolution before.
std::int64_t SetFileTimeResolution(std::int64_t ns);

// The clock the identities are kept by runs `ns` further on in this process, as if that time had
// passed (put back before every test).
void AdvanceFileClock(std::int64_t ns);

}  // namespace platform
