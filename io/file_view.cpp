/*
 * Fetches single values from a regular file by offset, without loading the file or keeping a read
 * position. open sets the descriptor and the size, which is taken once and bounds later reads. The
 * typed getters go through read and drop its result, so they give zeros for missing bytes without
 * saying so; contains tells beforehand whether a range lies inside.
 */
#include "io/file_view.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "data/le_bytes.h"
#include "data/trace_data.h"

namespace io {

FileView::~FileView() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileView::open(const std::string& path, std::string& error) {
  // An object can be opened again. The size is cleared at once, so after a failed open reads give
  // zeros, not data of the former file.
  if (fd_ >= 0) ::close(fd_);
  size_ = 0;
  // Without waiting: a pipe under the name is refused, not waited on. What stops the open is said
  // as the file layer's readers say it (WholeFileError's errors: EISDIR for a folder, EINVAL for
  // what is no regular file).
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) {
    error = data::TraceFileErrorReason(data::WholeFileError(errno));
    return false;
  }
  struct stat st {};
  int err = 0;
  if (::fstat(fd_, &st) != 0)
    err = errno;
  else if (!S_ISREG(st.st_mode))
    err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  if (err != 0) {
    error = data::TraceFileErrorReason(data::WholeFileError(err));
    ::close(fd_);
    // Without this the destructor would close the same number again, which may by then belong to
    // another file.
    fd_ = -1;
    return false;
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool FileView::read(std::uint64_t offset, void* out, std::size_t length) const {
  auto* bytes = static_cast<unsigned char*>(out);
  std::memset(bytes, 0, length);
  // The test on offset also keeps size_ - offset below from wrapping. A read of no bytes succeeds
  // even with no file open.
  if (fd_ < 0 || offset >= size_) return length == 0;
  // In a file of 10 bytes, 4 bytes from offset 8 give 2 inside; the other 2 stay zero and the
  // result is false.
  const std::size_t inside =
      static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - offset));
  std::size_t done = 0;
  while (done < inside) {
    const ssize_t n = ::pread(fd_, bytes + done, inside - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 means the file has become shorter since it was opened. What was already read
    // is wiped, so no partial data is left.
    if (n <= 0) {
      std::memset(bytes, 0, length);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return inside == length;
}

std::int16_t FileView::i16(std::uint64_t offset) const {
  unsigned char b[2];
  read(offset, b, 2);
  return data::LoadI16(b);
}

std::int32_t FileView::i32(std::uint64_t offset) const {
  unsigned char b[4];
  read(offset, b, 4);
  return static_cast<std::int32_t>(data::LoadU32(b));
}

float FileView::f32(std::uint64_t offset) const {
  unsigned char b[4];
  read(offset, b, 4);
  return data::LoadF32(b);
}

double FileView::f64(std::uint64_t offset) const {
  unsigned char b[8];
  read(offset, b, 8);
  return data::LoadF64(b);
}

std::uint8_t FileView::byte(std::uint64_t offset) const {
  unsigned char b = 0;
  read(offset, &b, 1);
  return b;
}

std::string FileView::text(std::uint64_t offset, std::size_t width) const {
  std::string s(width, '\0');
  read(offset, s.data(), width);
  return s;
}

}  // namespace io
