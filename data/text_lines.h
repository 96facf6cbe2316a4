#pragma once
// Line-by-line reading of a text data file through a buffer of our own: lines end with CR LF or
// LF alone, the last line may lack its end, and every read stops at the end of the file.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace data {

class TextLineReader {
 public:
  static constexpr std::size_t kDefaultChunk = 64 * 1024;
  // A longer line is cut at this length; the rest of it up to its end is skipped.
  static constexpr std::size_t kMaxLineLength = 1024 * 1024;

  explicit TextLineReader(std::size_t chunkSize = kDefaultChunk);
  ~TextLineReader();
  TextLineReader(const TextLineReader&) = delete;
  TextLineReader& operator=(const TextLineReader&) = delete;
  TextLineReader(TextLineReader&& other) noexcept;
  TextLineReader& operator=(TextLineReader&& other) noexcept;

  // Opens a regular file for reading; false when it is missing, not a regular file or unreadable.
  bool open(const std::string& path);
  void close();
  bool isOpen() const { return fd_ >= 0; }
  // Length of the file when it was opened.
  std::int64_t size() const { return size_; }

  // The next line without its end (CR LF or LF). False at the end of the file or on a read
  // error; the view stays valid until the next call.
  bool next(std::string_view& line) {
    // Most lines lie whole in the buffer.
    if (begin_ < end_) {
      const char* base = buffer_.data() + begin_;
      const void* lf = std::memchr(base, '\n', end_ - begin_);
      const std::size_t len =
          lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - base) : kMaxLineLength + 1;
      if (len <= kMaxLineLength) {
        begin_ += len + 1;
        line = std::string_view(base, len > 0 && base[len - 1] == '\r' ? len - 1 : len);
        return true;
      }
    }
    return nextSlow(line);
  }
  // Skips up to n lines; returns how many were there.
  std::int64_t skip(std::int64_t n);
  // True when no byte is left to read.
  bool atEnd();
  bool failed() const { return failed_; }

  // Offset of the next line, and a return to such an offset.
  std::int64_t tell() const { return bufferOffset_ + static_cast<std::int64_t>(begin_); }
  bool seek(std::int64_t offset);

 private:
  bool nextSlow(std::string_view& line);
  // Reads more bytes behind those not yet consumed; false when none came.
  bool fill();

  int fd_ = -1;
  std::int64_t size_ = 0;
  std::size_t chunk_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;          // first unconsumed byte
  std::size_t end_ = 0;            // one past the last byte read
  std::int64_t bufferOffset_ = 0;  // file offset of buffer_[0]
  bool eof_ = false;
  bool failed_ = false;
  std::string longLine_;  // holds a line cut at kMaxLineLength
};

}  // namespace data
