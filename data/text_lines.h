#pragma once
// Line-by-line reading of a text data file through a buffer of our own: lines end with CR LF or
// LF alone, the last line may lack its end, and every read stops at the end of the file. A UTF-8
// byte-order mark is passed over (its texts are UTF-8: mark() tells the readers); a file of
// UTF-16, whose lines are no single bytes, shows by its mark alone.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "data/line_scan.h"
#include "platform/file_identity.h"
#include "platform/text_mark.h"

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
  // The open file (-1 when none).
  int descriptor() const { return fd_; }
  // Length of the file when it was opened.
  std::int64_t size() const { return stamp_.Size; }
  // The byte-order mark the file begins with.
  platform::TextMark mark() const { return mark_; }
  // The file's identity when it was opened.
  const platform::FileIdentity& stamp() const { return stamp_; }
  // The identity to keep of the file, its digest taken from the bytes read (and the rest).
  platform::FileIdentity kept() const { return read_.kept(fd_); }

  // The next line without its end (CR LF or LF). False at the end of the file or on a read
  // error; the view stays valid until the next call.
  bool next(std::string_view& line) {
    // Most lines lie whole in the buffer.
    if (begin_ < end_) {
      const char* base = buf_.get() + begin_;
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
  // The whole lines next in the buffer (reading more when none is whole): [from, to), to just
  // after the last one's line feed, each no longer than next() gives whole. False when no whole
  // line can be had (the end of the file, a read error, a last line without its end, a longer
  // line: next() reads those). They are not read until consume() is told where the lines read
  // end.
  bool peekLines(const char*& from, const char*& to);
  void consume(const char* to) { begin_ = static_cast<std::size_t>(to - buf_.get()); }
  // Skips up to n lines; returns how many were there.
  std::int64_t skip(std::int64_t n);
  // From the start of a line: skips up to n lines of a data block, which ends before its first
  // line that is no data (linescan::IsDataLine with `fields`), or at the end of the file.
  // Returns how many were skipped; `ended` tells whether the block ended first (the reader is
  // then on the line that ended it, or at the end of the file).
  std::int64_t skipDataLines(std::int64_t n, bool& ended, linescan::DataFields fields);
  // Receives wanted lines from readDataLines().
  class LineVisitor {
   public:
    virtual void visit(std::int64_t line, std::int64_t offset, std::string_view text) = 0;

   protected:
    ~LineVisitor() = default;
  };
  // From the start of data line `line` of a data block: passes lines up to the wanted ones
  // (wanted[0..count), strictly increasing; any before `line` are left out), hands each to
  // `visitor` with its offset, and stops after the last. Returns the number of the line the
  // reader is on then; `ended` tells whether the block ended first (at that line). When the
  // caller knows the block to hold every wanted line (linesHoldText), the lines passed are not
  // looked at for its end.
  std::int64_t readDataLines(std::int64_t line, const std::int64_t* wanted, std::size_t count,
                             LineVisitor& visitor, bool& ended, linescan::DataFields fields,
                             bool linesHoldText = false);
  // True when no byte is left to read.
  bool atEnd();
  bool failed() const { return failed_; }

  // Offset of the next line, and a return to such an offset.
  std::int64_t tell() const { return bufferOffset_ + static_cast<std::int64_t>(begin_); }
  bool seek(std::int64_t offset);

  // Reads ahead need not go beyond this offset (0: no limit): a reader that wants a few lines
  // far into a file reads those and not a whole buffer. Reads go on past it when asked for more.
  void setReadLimit(std::int64_t offset) { readLimit_ = offset; }
  // Reads up to n bytes at an offset, leaving the reader where it is; the number read, or -1.
  std::int64_t readAt(std::int64_t offset, char* to, std::size_t n) const;

 private:
  bool nextSlow(std::string_view& line);
  // Reads more bytes behind those not yet consumed; false when none came.
  bool fill();
  // At the start of a line: 1 when the data block ends here (a line that is no data, or the end
  // of the file), 0 when the line is data, -1 on a read error. The line is read whole to tell,
  // as much of it as next() gives.
  int dataEndsHere(linescan::DataFields fields);

  // The buffer, ours or the shared large one (see text_lines.cpp).
  struct BufferRelease {
    void operator()(char* p) const;
  };

  int fd_ = -1;
  platform::TextMark mark_ = platform::TextMark::None;
  platform::FileIdentity stamp_;
  platform::ReadIdentity read_;
  std::size_t chunk_;
  std::unique_ptr<char[], BufferRelease> buf_;
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;          // first unconsumed byte
  std::size_t end_ = 0;            // one past the last byte read
  std::int64_t bufferOffset_ = 0;  // file offset of buf_[0]
  std::int64_t readLimit_ = 0;
  bool eof_ = false;
  bool failed_ = false;
  std::string longLine_;  // holds a line cut at kMaxLineLength
};

}  // namespace data
