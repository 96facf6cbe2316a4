#pragma once
// What the file system says of a file's contents without reading them: which file on which disk,
// its length, when it was last written and when it last changed. The change time is set by the
// system on every write, rename or change of mode and no program can put it back, so a rewrite of
// the same length with its modification time put back still shows. The same identity later
// means the same file, unchanged.

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace platform {

// Size -1: no file (not read from a file, or the system could not say).
struct FileIdentity {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::int64_t Size = -1;
  std::int64_t ModifiedNs = 0;
  std::int64_t ChangedNs = 0;
  // What else moves the change time without touching the contents: the permissions, the number
  // of names (hard links), the owner and the group. Not part of the identity (==).
  std::uint32_t Mode = 0;
  std::uint64_t Links = 0;
  std::uint32_t Owner = 0;
  std::uint32_t Group = 0;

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
// Whether `now` differs from `then` only by a change of permissions, names, owner or group: the
// same file, length and modification time, with a change time that those explain.
bool OnlyAttributesChanged(const FileIdentity& then, const FileIdentity& now);

}  // namespace platform
