#include "data/text_lines.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "data/line_scan.h"

namespace data {
namespace {

// One buffer of 2 MB, aligned so that the system may back it with a single huge page, lent to
// one reader of large chunks at a time and kept for the next. After every read from a file the
// address translations of the buffer's pages are lost; a huge page makes both the copy into
// the buffer and the scan of its lines cheaper. A reader that finds it lent, or needs more,
// uses a buffer of its own.
class SharedReadBuffer {
 public:
  static constexpr std::size_t kSize = 2 * 1024 * 1024;

  // The buffer when it is free, else nullptr.
  char* take() {
    if (taken_.exchange(true, std::memory_order_acquire)) return nullptr;
    if (!memory_) {
      memory_ = static_cast<char*>(std::aligned_alloc(kSize, kSize));
      if (!memory_) {
        taken_.store(false, std::memory_order_release);
        return nullptr;
      }
#if defined(MADV_HUGEPAGE)
      ::madvise(memory_, kSize, MADV_HUGEPAGE);
#endif
    }
    return memory_;
  }
  // True when p was this buffer (which is then free again).
  bool give(char* p) {
    if (p == nullptr || p != memory_) return false;
    taken_.store(false, std::memory_order_release);
    return true;
  }

 private:
  std::atomic<bool> taken_{false};
  char* memory_ = nullptr;  // kept until the end of the program
};

SharedReadBuffer& sharedReadBuffer() {
  static SharedReadBuffer buffer;
  return buffer;
}

// Readers of chunks at least this large use the shared buffer.
constexpr std::size_t kSharedFrom = 128 * 1024;

}  // namespace

void TextLineReader::BufferRelease::operator()(char* p) const {
  if (!sharedReadBuffer().give(p)) delete[] p;
}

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
    mark_ = other.mark_;
    stamp_ = other.stamp_;
    read_ = other.read_;
    chunk_ = other.chunk_;
    buf_ = std::move(other.buf_);
    capacity_ = std::exchange(other.capacity_, 0);
    begin_ = other.begin_;
    end_ = other.end_;
    bufferOffset_ = other.bufferOffset_;
    readLimit_ = other.readLimit_;
    eof_ = other.eof_;
    failed_ = other.failed_;
    longLine_ = std::move(other.longLine_);
  }
  return *this;
}

bool TextLineReader::open(const std::string& path) {
  close();
  // Non-blocking: opening a named pipe would otherwise wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  read_.start(fd);
  stamp_ = read_.opened();
  begin_ = end_ = 0;
  bufferOffset_ = 0;
  readLimit_ = 0;
  eof_ = failed_ = false;
  // The first line begins after a UTF-8 mark; offsets stay those of the file.
  char head[3];
  const std::int64_t got = readAt(0, head, sizeof head);
  std::size_t markLength = 0;
  mark_ = got > 0 ? platform::TextMarkOf(std::string_view(head, static_cast<std::size_t>(got)),
                                         markLength)
                  : platform::TextMark::None;
  if (mark_ == platform::TextMark::Utf8) {
    read_.saw(0, head, markLength);
    bufferOffset_ = static_cast<std::int64_t>(markLength);
  }
  return true;
}

void TextLineReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  mark_ = platform::TextMark::None;
  buf_.reset();
  capacity_ = 0;
  begin_ = end_ = 0;
  bufferOffset_ = 0;
  readLimit_ = 0;
  eof_ = false;
}

bool TextLineReader::fill() {
  if (fd_ < 0 || failed_) return false;
  char* buf = buf_.get();
  // Keep the unconsumed bytes at the front, and make room for a chunk behind them.
  if (begin_ > 0) {
    std::memmove(buf, buf + begin_, end_ - begin_);
    bufferOffset_ += static_cast<std::int64_t>(begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  const std::int64_t filePos = bufferOffset_ + static_cast<std::int64_t>(end_);
  // A small file needs no full chunk: one byte beyond its known end tells whether it grew.
  std::size_t want = chunk_;
  if (filePos <= stamp_.Size)
    want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(chunk_), stamp_.Size - filePos + 1));
  const bool limited = readLimit_ > filePos;
  if (limited)
    want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(want), readLimit_ - filePos));
  if (capacity_ - end_ < want) {
    // Not zero-filled: every byte used is read first.
    const std::size_t grown = std::max(end_ + want, capacity_ + capacity_ / 2);
    char* shared = capacity_ == 0 && chunk_ >= kSharedFrom && grown <= SharedReadBuffer::kSize
                       ? sharedReadBuffer().take()
                       : nullptr;
    std::unique_ptr<char[], BufferRelease> bigger(shared ? shared : new char[grown]);
    if (end_ > 0) std::memcpy(bigger.get(), buf, end_);
    buf_ = std::move(bigger);
    capacity_ = shared ? SharedReadBuffer::kSize : grown;
    buf = buf_.get();
  }
  const std::size_t room = want;
  for (;;) {
    ssize_t n = ::pread(fd_, buf + end_, room, filePos);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failed_ = true;
      return false;
    }
    if (n == 0) {
      eof_ = true;
      return false;
    }
    read_.saw(filePos, buf + end_, static_cast<std::size_t>(n));
    end_ += static_cast<std::size_t>(n);
    return true;
  }
}

bool TextLineReader::nextSlow(std::string_view& line) {
  if (fd_ < 0 || failed_) return false;
  std::size_t scanned = 0;  // bytes after begin_ already known to hold no line feed
  for (;;) {
    const char* base = buf_.get() + begin_;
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
        const char* b = buf_.get() + begin_;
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
      const char* b = buf_.get() + begin_;
      std::size_t len = end_ - begin_;
      begin_ = end_;
      if (b[len - 1] == '\r') --len;
      line = std::string_view(b, len);
      return true;
    }
  }
}

bool TextLineReader::peekLines(const char*& from, const char*& to) {
  if (fd_ < 0 || failed_) return false;
  for (;;) {
    const char* p = buf_.get() + begin_;
    // No more than a line next() gives whole, so that every line here is one.
    const std::size_t held = std::min(end_ - begin_, kMaxLineLength);
    if (const void* last = held > 0 ? ::memrchr(p, '\n', held) : nullptr) {
      from = p;
      to = static_cast<const char*>(last) + 1;
      return true;
    }
    if (end_ - begin_ >= kMaxLineLength || !fill()) return false;
  }
}

std::int64_t TextLineReader::skip(std::int64_t n) {
  // Finds line ends many bytes at a time rather than splitting lines: skipping is what a zoom
  // into a large text file mostly does.
  std::int64_t done = 0;
  bool inLine = false;  // bytes of a line whose end is still to come were passed over
  while (done < n) {
    if (begin_ == end_ && !fill()) break;
    const char* p = buf_.get() + begin_;
    const char* e = buf_.get() + end_;
    std::int64_t seen = 0;
    if (const char* lf = linescan::FindLineEnd(p, e, n - done, seen)) {
      begin_ = static_cast<std::size_t>(lf + 1 - buf_.get());
      return n;
    }
    done += seen;
    inLine = e[-1] != '\n';
    begin_ = end_;
  }
  // A last line without its end counts as a line, as next() gives it.
  if (done < n && inLine && !failed_) ++done;
  return done;
}

int TextLineReader::dataEndsHere(linescan::DataFields fields) {
  if (begin_ == end_ && !fill()) return failed_ ? -1 : 1;
  // More of the line is read while its bytes do not tell: up to its end, or as much of it as
  // next() gives of a longer one.
  for (;;) {
    const char* at = buf_.get() + begin_;
    const std::size_t held = std::min(end_ - begin_, kMaxLineLength);
    switch (linescan::DataLineAt(at, at + held, held == kMaxLineLength, fields)) {
      case linescan::LineStart::Data:
        return 0;
      case linescan::LineStart::NoData:
        return 1;
      case linescan::LineStart::Unknown:
        break;
    }
    if (!fill()) {
      if (failed_) return -1;
      // The file ends inside the line: the line is what there is of it.
      const char* last = buf_.get() + begin_;
      return linescan::DataLineAt(last, buf_.get() + end_, true, fields) ==
                     linescan::LineStart::Data
                 ? 0
                 : 1;
    }
  }
}

std::int64_t TextLineReader::skipDataLines(std::int64_t n, bool& ended,
                                           linescan::DataFields fields) {
  ended = false;
  std::int64_t done = 0;
  bool atStart = true;  // on a line start not looked at yet
  while (done < n) {
    if (atStart) {
      if (dataEndsHere(fields) != 0) {
        ended = true;
        return done;
      }
      atStart = false;
    }
    if (begin_ == end_ && !fill()) {
      // The last line has no end; it holds text, as its start showed.
      if (!failed_) ++done;
      ended = true;
      return done;
    }
    const char* buf = buf_.get();
    const linescan::DataPass r =
        linescan::PassDataLines(buf + begin_, buf + end_, n - done, fields);
    done += r.passed;
    begin_ = static_cast<std::size_t>(r.at - buf);
    switch (r.stop) {
      case linescan::DataPass::Reached:
        return done;
      case linescan::DataPass::EmptyLine:
        ended = true;
        return done;
      case linescan::DataPass::NeedMoreAtStart:
        atStart = true;
        break;
      case linescan::DataPass::NeedMoreInLine:
        break;
    }
  }
  return done;
}

std::int64_t TextLineReader::readDataLines(std::int64_t line, const std::int64_t* wanted,
                                           std::size_t count, LineVisitor& visitor, bool& ended,
                                           linescan::DataFields fields, bool linesHoldText) {
  ended = false;
  constexpr std::size_t kBatch = 64;
  std::int64_t ends[kBatch];
  const char* starts[kBatch];
  const char* lineEnds[kBatch];
  std::size_t next = 0;  // first wanted line not handed over yet
  bool atStart = true;   // on a line start not looked at yet
  while (next < count && wanted[next] < line) ++next;
  while (next < count) {
    if (atStart) {
      if (dataEndsHere(fields) != 0) {
        ended = true;
        return line;
      }
      atStart = false;
      if (wanted[next] == line) {
        const std::int64_t offset = tell();
        std::string_view text;
        if (!this->next(text)) {
          ended = true;
          return line;
        }
        visitor.visit(line, offset, text);
        ++line;
        ++next;
        atStart = true;
        continue;
      }
    }
    if (begin_ == end_ && !fill()) {
      // The last line has no end; it holds text, as its start showed.
      if (!failed_) ++line;
      ended = true;
      return line;
    }
    const std::size_t batch = std::min(kBatch, count - next);
    for (std::size_t i = 0; i < batch; ++i) ends[i] = wanted[next + i] - line;
    char* const buf = buf_.get();
    std::size_t noted = 0;
    const linescan::DataPass r = linescan::PassDataLinesNoting(
        buf + begin_, buf + end_, ends, batch, starts, lineEnds, noted, fields, linesHoldText);
    // The wanted lines passed: each but maybe the last ends within the buffer.
    for (std::size_t i = 0; i < noted; ++i) {
      const char* s = starts[i];
      const std::int64_t number = wanted[next + i];
      const void* lf = lineEnds[i] ? lineEnds[i]
                                   : std::memchr(s, '\n', static_cast<std::size_t>(buf + end_ - s));
      if (!lf) {
        // It goes on beyond the buffer: read it whole from its start.
        begin_ = static_cast<std::size_t>(s - buf);
        next += i;
        line = number;
        atStart = true;
        break;
      }
      std::size_t len = static_cast<std::size_t>(static_cast<const char*>(lf) - s);
      if (len > 0 && s[len - 1] == '\r') --len;
      len = std::min(len, kMaxLineLength);  // as next() cuts it
      if (!linesHoldText && !linescan::IsDataLine(s, s + len, fields)) {
        // An empty line, or one that is no data: the data block ends there.
        begin_ = static_cast<std::size_t>(s - buf);
        ended = true;
        return number;
      }
      visitor.visit(number, bufferOffset_ + (s - buf), std::string_view(s, len));
      if (i + 1 == noted) {
        next += noted;
        if (r.stop == linescan::DataPass::Reached) {
          // The pass stopped at the start of the last one: go on after it.
          begin_ = static_cast<std::size_t>(static_cast<const char*>(lf) + 1 - buf);
          line = number + 1;
          atStart = true;
        }
      }
    }
    if (atStart) continue;
    begin_ = static_cast<std::size_t>(r.at - buf);
    line += r.passed;
    switch (r.stop) {
      case linescan::DataPass::Reached:
        break;
      case linescan::DataPass::EmptyLine:
        ended = true;
        return line;
      case linescan::DataPass::NeedMoreAtStart:
        atStart = true;
        break;
      case linescan::DataPass::NeedMoreInLine:
        break;
    }
  }
  return line;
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

std::int64_t TextLineReader::readAt(std::int64_t offset, char* to, std::size_t n) const {
  if (fd_ < 0 || offset < 0) return -1;
  for (;;) {
    const ssize_t got = ::pread(fd_, to, n, offset);
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

}  // namespace data
