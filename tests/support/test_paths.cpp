#include "test_paths.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fxtest {

namespace {

// True when a user who owns none of its folders may pass through every folder of the path.
bool OthersCanReach(const std::filesystem::path& folder) {
  for (std::filesystem::path p = folder;; p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) return false;
    if (p == p.parent_path()) return true;
  }
}

// The temporary folder, unless a test run as root would act as the plain user there and that
// user cannot reach it: then a shared temporary folder of the system that the user can reach.
std::filesystem::path TempBase(TempFor use) {
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  if (use == TempFor::Test || ::geteuid() != 0 || OthersCanReach(temp)) return temp;
  for (const char* shared : {"/tmp", "/var/tmp", "/dev/shm"}) {
    if (OthersCanReach(shared)) return shared;
  }
  return temp;
}

}  // namespace

TempDir::TempDir(TempFor use) {
  std::string templ = (TempBase(use) / "fxtest-XXXXXX").string();
  char* made = ::mkdtemp(templ.data());
  if (!made) throw std::runtime_error("mkdtemp failed");
  // In the form the program shows a path in: a "." in the temporary folder's path is dropped.
  // Absolute, so that a temporary folder given relative to the working folder (TMPDIR=.) names
  // the same folder after a test moves elsewhere, and a link to a file in it leads there.
  path_ = std::filesystem::absolute(made).lexically_normal();
  if (use == TempFor::PlainUser) {
    std::filesystem::permissions(path_, std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool WriteOverKeepingTimes(const std::string& path, std::string_view bytes) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  WriteBytes(path, bytes);
  const timespec times[2] = {st.st_atim, st.st_mtim};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

int BindSocketAt(const std::string& path) {
  const std::filesystem::path p(path);
  const int folder = ::open(p.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return -1;
  // The folder named by its descriptor: a short name that leads there.
  const std::string name = "/proc/self/fd/" + std::to_string(folder) + "/" + p.filename().string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  int fd = -1;
  if (name.size() < sizeof address.sun_path) {
    name.copy(address.sun_path, name.size());
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::close(folder);
  return fd;
}

namespace {
std::int64_t readCharsOf(const char* io) {
  std::ifstream in(io);
  std::string key;
  std::int64_t value = 0;
  while (in >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}
}  // namespace

std::int64_t BytesReadSoFar() {
  return readCharsOf("/proc/self/io");
}

std::int64_t BytesReadOnThisThread() {
  return readCharsOf("/proc/thread-self/io");
}

std::string FixturePath(std::string_view name) {
  return (std::filesystem::path(FLUXORA_FIXTURES) / name).string();
}

std::string BinPath(std::string_view name) {
  return (std::filesystem::path(FLUXORA_BIN_DIR) / name).string();
}

// The handling is saved and put back whole by sigaction(): signal() would put back a handler
// without its flags and mask, and one that takes the signal's details as one that does not.
FileSizeLimit::FileSizeLimit(std::int64_t bytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (::sigaction(SIGXFSZ, &ignore, &previousHandling_) != 0) return;
  handled_ = true;
  if (::getrlimit(RLIMIT_FSIZE, &previous_) != 0) return;
  rlimit limit = previous_;
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  if (set_) ::setrlimit(RLIMIT_FSIZE, &previous_);
  if (handled_) ::sigaction(SIGXFSZ, &previousHandling_, nullptr);
}

}  // namespace fxtest
