#include "platform/file_identity.h"

namespace platform {

namespace {

std::int64_t nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

FileIdentity IdentityOfStat(const struct stat& st) {
  FileIdentity id;
  id.Device = static_cast<std::uint64_t>(st.st_dev);
  id.Inode = static_cast<std::uint64_t>(st.st_ino);
  id.Size = st.st_size;
  id.ModifiedNs = nanoseconds(st.st_mtim);
  id.ChangedNs = nanoseconds(st.st_ctim);
  id.Mode = static_cast<std::uint32_t>(st.st_mode);
  id.Links = static_cast<std::uint64_t>(st.st_nlink);
  id.Owner = static_cast<std::uint32_t>(st.st_uid);
  id.Group = static_cast<std::uint32_t>(st.st_gid);
  return id;
}

bool OnlyAttributesChanged(const FileIdentity& then, const FileIdentity& now) {
  return then.known() && now.known() && then.Device == now.Device && then.Inode == now.Inode &&
         then.Size == now.Size && then.ModifiedNs == now.ModifiedNs &&
         (then.Mode != now.Mode || then.Links != now.Links || then.Owner != now.Owner ||
          then.Group != now.Group);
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

}  // namespace platform
