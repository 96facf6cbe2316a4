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

}  // namespace platform
