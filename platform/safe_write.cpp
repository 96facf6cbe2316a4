#include "platform/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace platform {

SafeFileWriter::SafeFileWriter(std::string path) : path_(std::move(path)) {}

SafeFileWriter::~SafeFileWriter() {
  discard();
}

bool SafeFileWriter::open() {
  discard();
  failed_ = false;
  std::string templ = path_ + ".XXXXXX";
  fd_ = ::mkstemp(templ.data());
  if (fd_ < 0) {
    failed_ = true;
    return false;
  }
  tempPath_ = templ;
  // Keep the permissions the old file had; a new file gets the usual 0666 & ~umask.
  struct stat st {};
  if (::stat(path_.c_str(), &st) == 0) {
    ::fchmod(fd_, st.st_mode & 07777);
  } else {
    mode_t mask = ::umask(0);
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
      failed_ = true;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool SafeFileWriter::commit() {
  if (fd_ < 0 || failed_) {
    discard();
    return false;
  }
  bool ok = ::close(fd_) == 0;
  fd_ = -1;
  if (ok) ok = ::rename(tempPath_.c_str(), path_.c_str()) == 0;
  if (!ok) {
    ::unlink(tempPath_.c_str());
    failed_ = true;
  }
  tempPath_.clear();
  return ok;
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

bool WriteFileReplacing(const std::string& path, std::string_view bytes) {
  SafeFileWriter w(path);
  return w.open() && w.write(bytes) && w.commit();
}

}  // namespace platform
