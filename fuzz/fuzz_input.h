#pragma once
// Each fuzz input is put in a file of a private temporary folder, since the readers read files.

#include <fcntl.h>
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

// A private folder for the process under TMPDIR, removed at a normal exit (libFuzzer often ends
// without one: scripts/fuzz gives the targets a TMPDIR of their own and removes it).
inline const std::filesystem::path& WorkFolder() {
  static const std::filesystem::path folder = [] {
    std::string templ = (std::filesystem::temp_directory_path() / "fxfuzz-XXXXXX").string();
    if (!::mkdtemp(templ.data())) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(WorkFolder(), ec);
    });
    return std::filesystem::path(templ);
  }();
  return folder;
}

inline std::string WorkFile(const char* name) {
  return (WorkFolder() / name).string();
}

inline void WriteInput(const std::string& path, const std::uint8_t* data, std::size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n <= 0) std::abort();
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  ::close(fd);
}

// A broken promise of a reader: stop with a crash the fuzzer records.
inline void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace fuzz
