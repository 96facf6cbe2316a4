/*
 * Holds the library's process state and keeps process and thread counts in memory shared between
 * processes. libAttach opens the lock file, maps the shared block under that lock, marks the
 * library initialised and adds itself to both counts; libDetach undoes this. ExportGuard relies on
 * the same initialised mark to refuse calls, and uses a busy flag to admit one call at a time.
 */
#include "libs/ptx2lib/lib_state.h"

#include "libs/ptx2lib/firmware.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>

namespace ptx2 {
namespace {

constexpr int kSharedSize = 12;
constexpr int kMutexWaitMs = 5000;

int gLockFd = -1;
int32_t* gShared = nullptr;
std::mutex gCritical;

std::string lockFolder() {
  if (const char* d = std::getenv("PTX2LIB_LOCK_DIR"); d && *d) return d;
  if (const char* d = std::getenv("XDG_RUNTIME_DIR"); d && *d) return d;
  return "/tmp";
}

// The mutex: an exclusive flock on the lock file, polled for at most 5000 ms.
bool waitGuardMutex() {
  if (gLockFd < 0) return false;
  const auto start = std::chrono::steady_clock::now();
  // flock has no timeout of its own, so the lock is tried without blocking, with a 2 ms pause
  // between tries.
  while (flock(gLockFd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kMutexWaitMs))
      return false;
    ::poll(nullptr, 0, 2);
  }
  return true;
}

void releaseGuardMutex() {
  if (gLockFd >= 0) flock(gLockFd, LOCK_UN);
}

bool createGuards() {
  gExportBusy.clear();
  gMessageBusy.clear();
  // O_CLOEXEC keeps a program started by the host from inheriting the descriptor, and with it the
  // lock. O_NOFOLLOW makes the open fail if the path is a symbolic link.
  gLockFd = ::open(lockFilePath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  return gLockFd >= 0;
}

bool createSharedMap() {
  if (!waitGuardMutex()) return false;
  bool ok = false;
  const std::string name = sharedMapName();
  bool created = true;
  // O_EXCL tells the creator from those who join. Only the creator sizes and zeroes the block; a
  // joiner doing so would wipe live counts. The lock is held throughout, so a joiner does not meet
  // a half-made block.
  int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = shm_open(name.c_str(), O_RDWR, 0600);
  }
  if (fd >= 0) {
    struct stat st {};
    if ((!created || ftruncate(fd, kSharedSize) == 0) && fstat(fd, &st) == 0 &&
        st.st_size >= kSharedSize) {
      void* view = mmap(nullptr, kSharedSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (view != MAP_FAILED) {
        gShared = static_cast<int32_t*>(view);
        if (created) std::memset(gShared, 0, kSharedSize);
        ok = true;
      }
    }
    ::close(fd);
  }
  releaseGuardMutex();
  return ok;
}

// Returns the new count, or -1 with nothing changed when the library is not initialised or the
// lock cannot be had.
int32_t changeCounts(bool process, int delta) {
  if (!gLocalInfo.initialised || !gShared || !waitGuardMutex()) return -1;
  int32_t result;
  if (process) {
    result = (gShared[0] += delta);
  } else {
    // The flock belongs to the open file, so threads sharing gLockFd would both get it. This mutex
    // orders them.
    std::lock_guard lock(gCritical);
    gShared[1] += delta;
    result = (gLocalInfo.threadCount += delta);
  }
  releaseGuardMutex();
  return result;
}

// The counts go down first, while the block is mapped and the lock file open. The shared object
// itself is not removed.
void releaseGuards() {
  changeCounts(false, -1);
  changeCounts(true, -1);
  if (gShared) munmap(gShared, kSharedSize);
  gShared = nullptr;
  if (gLockFd >= 0) ::close(gLockFd);
  gLockFd = -1;
}

}  // namespace

std::string lockFilePath() {
  return lockFolder() + "/" + kMutexName + " " + std::to_string(getuid());
}

std::string sharedMapName() {
  // A lock folder of its own (tests) gets a block of its own.
  std::string name = std::string("/") + kMapName + " " + std::to_string(getuid());
  if (const char* d = std::getenv("PTX2LIB_LOCK_DIR"); d && *d)
    name += " " + std::to_string(std::hash<std::string>{}(d)&0xFFFFFFFF);
  return name;
}

int32_t* sharedCounts() {
  return gLocalInfo.initialised ? gShared : nullptr;
}

void resetFirmwarePaths() {
  gLocalInfo.kernelPath = gLocalInfo.libraryFolder + "kernel.bin";
  gLocalInfo.textPath = gLocalInfo.libraryFolder + "x100_01.txt";
  // Tests and the bench keep their synthetic firmware away from the library itself.
  if (const char* d = std::getenv("PTX2LIB_FIRMWARE_DIR"); d && *d) {
    gLocalInfo.kernelPath = std::string(d) + "/kernel.bin";
    gLocalInfo.textPath = std::string(d) + "/x100_01.txt";
  }
}

void libAttach(const std::string& folder) {
  gLocalInfo = TLocalInfo{};
  const bool guards = createGuards();
  if (guards && createSharedMap()) {
    // Has to precede changeCounts, which does nothing until this is set.
    gLocalInfo.initialised = true;
    changeCounts(true, 1);
    changeCounts(false, 1);
    gLocalInfo.libraryFolder = folder;
    // The firmware paths are built by plain joining, so "/opt/x" must become "/opt/x/" first.
    if (!gLocalInfo.libraryFolder.empty() && gLocalInfo.libraryFolder.back() != '/')
      gLocalInfo.libraryFolder += '/';
    gLocalInfo.LinkKind = kLinkTcp;
    resetFirmwarePaths();
    // Tests and the simulated bench skip the waits a real channel needs after an upload.
    if (const char* d = std::getenv("PTX2LIB_SETTLE_SCALE"); d && *d)
      gSettleScale = std::clamp<int>(std::atoi(d), 0, 1);
  }
}

void libDetach() {
  releaseGuards();
  // Cleared only after releaseGuards, whose count changes need it.
  gLocalInfo.initialised = false;
}

ExportGuard::ExportGuard(std::atomic_flag& flag) : flag_(flag) {
  if (!gLocalInfo.initialised)
    code_ = kNotInitialised;
  else if (flag_.test_and_set())
    code_ = kBusy;
}

ExportGuard::~ExportGuard() {
  // A refused guard must leave the flag alone, since it belongs to the call still running.
  if (code_ == 0) flag_.clear();
}

// The result always has length characters: "ab", a NUL and "cd" with length 5 give "ab" and three
// NULs.
std::string takeText(const char* text, uint8_t length) {
  std::string s(length, '\0');
  for (int i = 0; i < length && text[i] != '\0'; ++i) s[i] = text[i];
  return s;
}

}  // namespace ptx2
