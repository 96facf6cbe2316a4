#pragma once
// Replacing a file without ever losing the old one: the new content goes to a temporary file in
// the same folder, which is flushed to the disk, renamed over the target, and the folder flushed
// in its turn, so that a crash or a power cut leaves the old file or the new one, never less.
//
// The temporary file is named <target>.~fx followed by six letters or digits; a name of that
// form is a leftover of an interrupted write, which RemoveSafeWriteLeftovers() and the next
// save of the same target remove.

#include <string>
#include <string_view>

namespace platform {

// Error code besides the errno values: the target exists and is write-protected (no write
// permission bit at all), which a replace would ignore.
inline constexpr int kErrWriteProtected = -1001;

// The reason of a failed write in words, for the second line of a message ("No space left on
// the disk.").
std::string WriteErrorReason(int error);
// "File: <path>" CR <reason>: what a failure message adds below its own first line.
std::string WriteFailureDetail(const std::string& path, int error);

// Writes `bytes` to `path` through a temporary file and a rename. On failure the old file (if
// any) is untouched, the temporary file is removed, `error` (when given) receives the reason and
// false is returned. The folder is not created.
bool WriteFileReplacing(const std::string& path, std::string_view bytes, int* error = nullptr);
// As above; on failure `detail` receives WriteFailureDetail() of the file and the reason.
bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string& detail);

// For writers that stream their output: open() creates the temporary file, commit() flushes it
// and renames it over the target, and a writer destroyed without commit() removes it.
//
// A target that is a symbolic link is followed: the file it names is replaced, beside itself,
// and the link stays. A write-protected target is refused. A target with several names (hard
// links) gets a new file under this name only: the other names keep the old content (a rewrite
// in place would keep them but could leave a half-written file); OtherNameCount() lets a caller
// tell the user beforehand.
class SafeFileWriter {
 public:
  SafeFileWriter() = default;
  explicit SafeFileWriter(std::string path);
  ~SafeFileWriter();
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  bool open();
  bool write(std::string_view bytes);
  bool commit();
  void discard();
  bool failed() const { return failed_; }
  // errno (or kErrWriteProtected) of the first failure; 0 when none.
  int error() const { return error_; }
  // The path as the caller gave it.
  const std::string& path() const { return path_; }
  // WriteFailureDetail() of this writer's failure.
  std::string failureDetail() const { return WriteFailureDetail(path_, error_); }

 private:
  bool fail(int err);

  std::string path_;
  std::string target_;  // the file really replaced: path_ with its symbolic links followed
  std::string tempPath_;
  int fd_ = -1;
  bool failed_ = false;
  int error_ = 0;
};

// How many other names (hard links) the file that a save to `path` replaces has: 0 for a file
// with one name, a missing file or one that cannot be looked at.
int OtherNameCount(const std::string& path);

// True for a file name made by SafeFileWriter for its temporary file.
bool IsSafeWriteLeftover(std::string_view fileName);
// Removes the leftovers of interrupted writes from `folder` (not below it). Returns how many.
int RemoveSafeWriteLeftovers(const std::string& folder);

// Steps of a commit, for tests that stop a writer between two of them.
enum class SafeWriteStep { BeforeFlush, BeforeRename, AfterRename };
namespace testing {
using FlushFunction = int (*)(int fd);
using StepFunction = void (*)(SafeWriteStep step);
// Replaces the flush of a file or folder to the disk (fsync); returns the previous function.
FlushFunction SetFlushFunction(FlushFunction f);
// Called at each step of every commit (nullptr: none); returns the previous function.
StepFunction SetStepFunction(StepFunction f);
}  // namespace testing

}  // namespace platform
