#pragma once
// A fresh temporary folder per test, removed afterwards.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fxtest {

// Who works in the folder: the test, or also the plain user of plain_user.h, who must be able
// to reach it: the folder is made where that user can pass (below the temporary folder, unless
// a folder only its owner may enter lies on the way) and lets others pass through it; what the
// test makes inside is open to that user as the test chooses.
enum class TempFor { Test, PlainUser };

class TempDir {
 public:
  explicit TempDir(TempFor use = TempFor::Test);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Whole file as bytes; empty when missing.
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, std::string_view bytes);
// What another program does that only the change time tells: writes `bytes` over the file in
// place (as `cat other > file`), then puts its access and modification times back. False when
// the file's times could not be read or set.
bool WriteOverKeepingTimes(const std::string& path, std::string_view bytes);
// Bytes this process has read from files so far (what the system counts for it), -1 when the
// system does not say.
std::int64_t BytesReadSoFar();
// The same for the calling thread alone.
std::int64_t BytesReadOnThisThread();
// A Unix socket bound at `path`: its descriptor, for the caller to close, or -1.
// A socket's name holds 107 bytes and a path under the temporary folder may be longer, so the
// socket is bound through its folder's descriptor, whatever the path's length.
int BindSocketAt(const std::string& path);
// A fixture file from tests/fixtures.
std::string FixturePath(std::string_view name);
// A file of the build's program folder (the program, the libraries, the test programs).
std::string BinPath(std::string_view name);

// While it lives, no file may grow beyond `bytes`: a write past it fails (EFBIG), as on a full
// disk, and the signal it raises is ignored, as the program ignores it. Both are put back after.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::int64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  // False when the limit could not be set.
  bool set() const { return set_; }

 private:
  rlimit previous_{};
  struct sigaction previousHandling_ {};
  bool handled_ = false;  // the signal ignored, its handling to be put back
  bool set_ = false;
};

}  // namespace fxtest
