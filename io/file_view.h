#pragma once
// Read-only access to a binary file at computed offsets, for readers of untrusted files: every
// read is checked against the file's length, and bytes past the end read as zeros.

#include <cstddef>
#include <cstdint>
#include <string>

namespace io {

class FileView {
 public:
  FileView() = default;
  ~FileView();
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;

  // False with the system's error text when the file cannot be opened for reading.
  bool open(const std::string& path, std::string& error);
  std::uint64_t size() const { return size_; }
  // True when [offset, offset + length) lies inside the file.
  bool contains(std::uint64_t offset, std::uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }
  // Copies length bytes from offset into out; bytes past the end are zeros. False when some byte
  // lay past the end or the read failed.
  bool read(std::uint64_t offset, void* out, std::size_t length) const;

  std::int16_t i16(std::uint64_t offset) const;
  std::int32_t i32(std::uint64_t offset) const;
  float f32(std::uint64_t offset) const;
  double f64(std::uint64_t offset) const;
  std::uint8_t byte(std::uint64_t offset) const;
  // A fixed-width text field, NULs included.
  std::string text(std::uint64_t offset, std::size_t width) const;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace io
