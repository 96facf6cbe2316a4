#include "data/text_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {
// Line ends in [p, e), sixteen bytes at a time where the processor allows.
std::int64_t countLineEnds(const char* p, const char* e) {
  std::int64_t count = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  while (e - p >= 16) {
    // Each byte lane counts up to 255 matches before the lanes are summed.
    __m128i lanes = _mm_setzero_si128();
    for (int i = 0; i < 255 && e - p >= 16; ++i, p += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(v, lf));
    }
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    count += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
  }
#endif
  for (; p < e; ++p) count += *p == '\n';
  return count;
}
}  // namespace

std::int64_t TextLineReader::skip(std::int64_t n) {
  // Counts line ends a few hundred bytes at a time rather than splitting lines: skipping is
  // what a zoom into a large text file mostly does.
  constexpr std::ptrdiff_t kWindow = 128;
  std::int64_t done = 0;
  bool inLine = false;  // bytes of a line whose end is still to come were passed over
  while (done < n) {
    if (begin_ == end_ && !fill()) break;
    const char* p = buffer_.data() + begin_;
    const char* const e = buffer_.data() + end_;
    while (p < e && done < n) {
      const char* w = e - p > kWindow ? p + kWindow : e;
      const std::int64_t ends = countLineEnds(p, w);
      if (done + ends < n) {
        done += ends;
        p = w;
      } else {
        while (done < n) {
          if (*p++ == '\n') ++done;
        }
      }
      inLine = p[-1] != '\n';
    }
    begin_ = static_cast<std::size_t>(p - buffer_.data());
  }
  // A last line without its end counts as a line, as next() gives it.
  if (done < n && inLine && !failed_) ++done;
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
