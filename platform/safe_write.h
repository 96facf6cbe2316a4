#pragma once
// Replacing a file without ever losing the old one: the new content goes to a temporary file in
// the same folder, which is renamed over the target only once it is complete.

#include <string>
#include <string_view>

namespace platform {

// Writes `bytes` to `path` through a temporary file and a rename. On failure the old file (if
// any) is untouched, the temporary file is removed and false is returned. The folder is not
// created.
bool WriteFileReplacing(const std::string& path, std::string_view bytes);

// For writers that stream their output: open() creates the temporary file, commit() renames it
// over the target, and a writer destroyed without commit() removes it.
class SafeFileWriter {
 public:
  explicit SafeFileWriter(std::string path);
  ~SafeFileWriter();
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  bool open();
  bool write(std::string_view bytes);
  bool commit();
  void discard();
  bool failed() const { return failed_; }

 private:
  std::string path_;
  std::string tempPath_;
  int fd_ = -1;
  bool failed_ = false;
};

}  // namespace platform
