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
// contents, for files small enough to read again cheaply, and StillAsKnown reads the file again
// only in that one case, to tell the first kind from the last.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Files up to this length get a digest of their contents when their identity is kept; a longer
// file (a huge trace re-read at each zoom) is still the file known only while its change time
// has not moved.
constexpr std::int64_t kContentsDigestLimit = std::int64_t{64} << 20;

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

  bool known() const { return Size >= 0; }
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
// The identity to keep of a file read or written, for StillAsKnown later: with the digest of its
// contents when it holds at most kContentsDigestLimit bytes and they did not change while read.
FileIdentity KeptIdentityOfOpenFile(int fd);
FileIdentity KeptIdentityOfFile(const std::string& path);
// Whether the open file (or the file at path, following links) is still the file `known` with
// the contents it had: the same identity, or only its change time moved (permissions, names,
// owner) and its contents still have the digest kept. False for an unknown `known`.
bool StillAsKnown(const FileIdentity& known, int fd);
bool StillAsKnown(const FileIdentity& known, const std::string& path);

// A 64-bit digest of a byte stream fed in pieces of any length: four lanes over 32-byte
// stripes, fast enough to read a file at the speed the disk gives it.
class ContentsDigest {
 public:
  void feed(const unsigned char* p, std::size_t n);
  std::uint64_t value() const;

 private:
  std::uint64_t lanes_[4] = {0x9E3779B185EBCA87ull + 0xC2B2AE3D27D4EB4Full, 0xC2B2AE3D27D4EB4Full,
                             0, 0 - 0x9E3779B185EBCA87ull};
  unsigned char stripe_[32] = {};
  std::size_t held_ = 0;
  std::uint64_t total_ = 0;
};

// KeptIdentityOfOpenFile's identity of a file that a reader reads whole anyway, without reading
// it a second time: made before the read, fed the bytes the reader reads in the file's order
// from its start (as far as it goes), and asked for the identity after the read, which reads
// whatever lies beyond the last byte fed. The digest is known only when the file held the same
// identity throughout.
class ReadDigest {
 public:
  explicit ReadDigest(int fd);
  void feed(const void* bytes, std::size_t n);
  // The bytes from `fed()` on are the ones to feed next.
  std::int64_t fed() const { return fed_; }
  bool digesting() const { return digesting_; }
  FileIdentity identity();

 private:
  int fd_;
  FileIdentity id_;
  bool digesting_ = false;
  ContentsDigest digest_;
  std::int64_t fed_ = 0;
};

}  // namespace platform
