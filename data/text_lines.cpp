#include "data/text_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace data {

TextLineReader::TextLineReader(std::size_t chunkSize) : chunk_(chunkSize > 0 ? chunkSize : 1) {}

TextLineReader::~TextLineReader() {
  close();
}

TextLineReader::TextLineReader(TextLineReader&& other) noexcept {
  *this = std::move(other);
}

TextLineReader& TextLineReader::operator=(TextLineReader&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    chunk_ = other.chunk_;
    buffer_ = std::move(other.buffer_);
    begin_ = other.begin_;
    end_ = other.end_;
    bufferOffset_ = other.bufferOffset_;
    eof_ = other.eof_;
    failed_ = other.failed_;
    longLine_ = std::move(other.longLine_);
  }
  return *this;
}

bool TextLineReader::open(const std::string& path) {
  close();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = st.st_size;
  buffer_.clear();
  begin_ = end_ = 0;
  bufferOffset_ = 0;
  eof_ = failed_ = false;
  return true;
}

void TextLineReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  begin_ = end_ = 0;
  bufferOffset_ = 0;
  eof_ = false;
}

bool TextLineReader::fill() {
  if (fd_ < 0 || failed_) return false;
  // Keep the unconsumed bytes at the front, and make room for a chunk behind them.
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    bufferOffset_ += static_cast<std::int64_t>(begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  const std::int64_t filePos = bufferOffset_ + static_cast<std::int64_t>(end_);
  // A small file needs no full chunk: one byte beyond its known end tells whether it grew.
  std::size_t want = chunk_;
  if (filePos <= size_)
    want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(chunk_), size_ - filePos + 1));
  if (buffer_.size() - end_ < want) buffer_.resize(end_ + want);
  for (;;) {
    ssize_t n = ::pread(fd_, buffer_.data() + end_, buffer_.size() - end_, filePos);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failed_ = true;
      return false;
    }
    if (n == 0) {
      eof_ = true;
      return false;
    }
    end_ += static_cast<std::size_t>(n);
    return true;
  }
}

bool TextLineReader::nextSlow(std::string_view& line) {
  if (fd_ < 0 || failed_) return false;
  std::size_t scanned = 0;  // bytes after begin_ already known to hold no line feed
  for (;;) {
    const char* base = buffer_.data() + begin_;
    const std::size_t avail = end_ - begin_;
    if (const void* lf =
            avail > scanned ? std::memchr(base + scanned, '\n', avail - scanned) : nullptr) {
      std::size_t len = static_cast<std::size_t>(static_cast<const char*>(lf) - base);
      begin_ += len + 1;
      if (len > 0 && base[len - 1] == '\r') --len;
      if (len > kMaxLineLength) {
        longLine_.assign(base, kMaxLineLength);
        line = longLine_;
      } else {
        line = std::string_view(base, len);
      }
      return true;
    }
    scanned = avail;
    if (avail >= kMaxLineLength) {
      // Keep the start of an overlong line and skip the rest of it.
      longLine_.assign(base, kMaxLineLength);
      begin_ = end_;
      for (;;) {
        if (!fill()) break;
        const char* b = buffer_.data() + begin_;
        if (const void* lf = std::memchr(b, '\n', end_ - begin_)) {
          begin_ += static_cast<std::size_t>(static_cast<const char*>(lf) - b) + 1;
          break;
        }
        begin_ = end_;
      }
      if (failed_) return false;
      line = longLine_;
      return true;
    }
    if (!fill()) {
      if (failed_ || begin_ == end_) return false;
      // The last line has no end.
      const char* b = buffer_.data() + begin_;
      std::size_t len = end_ - begin_;
      begin_ = end_;
      if (b[len - 1] == '\r') --len;
      line = std::string_view(b, len);
      return true;
    }
  }
}

std::int64_t TextLineReader::skip(std::int64_t n) {
  std::int64_t done = 0;
  std::string_view line;
  while (done < n && next(line)) ++done;
  return done;
}

bool TextLineReader::atEnd() {
  if (fd_ < 0 || failed_) return true;
  if (begin_ < end_) return false;
  return !fill();
}

bool TextLineReader::seek(std::int64_t offset) {
  if (fd_ < 0 || failed_ || offset < 0) return false;
  eof_ = false;
  if (offset >= bufferOffset_ && offset <= bufferOffset_ + static_cast<std::int64_t>(end_)) {
    begin_ = static_cast<std::size_t>(offset - bufferOffset_);
    return true;
  }
  bufferOffset_ = offset;
  begin_ = end_ = 0;
  return true;
}

}  // namespace data
