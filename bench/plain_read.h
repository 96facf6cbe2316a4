#pragma once
// The yardstick of the file benches: a file read whole into a new buffer of its size.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <string>

inline std::string ReadAll(const std::string& path) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    for (ssize_t n;
         done < bytes.size() && (n = ::read(fd, bytes.data() + done, bytes.size() - done)) > 0;)
      done += static_cast<std::size_t>(n);
    bytes.resize(done);
  }
  ::close(fd);
  return bytes;
}
