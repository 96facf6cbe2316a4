#pragma once
// The library's process state, its cross-process guards (a lock file for the mutex, a POSIX
// shared memory block for the counts), the busy guards of the exports and the result codes.

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>

namespace ptx2 {

enum Code : int32_t {
  kOk = 0,
  kNotConnected = -1,
  kChannelUnavailable = -3,
  kBadArgument = -4,
  kUnexpected = -6,
  kNoChannelLeft = -7,
  kExchangeFailed = -10,
  kConnectFailed = -11,
  kAckMissing = -12,
  kBadAddress = -13,
  kAllocFailed = -14,
  kTransferFailed = -15,
  kControllerRefused = -16,
  kControllerTypeHigh = -17,
  kNoFile = -20,
  kFileUnreadable = -21,
  kWrongFileKind = -22,
  kKernelNotRunning = -23,
  kNoTextFile = -24,
  kTextUnreadable = -25,
  kTextInvalid = -26,
  kTextNotConfirmed = -27,
  kNoTechnique = -30,
  kVersionMismatch = -31,
  kBadTechniqueLine = -32,
  kTechniqueRefused = -33,
  kConversionFailed = -34,
  kTooManyWords = -35,
  kNotInitialised = -40,
  kBusy = -41,
};

// A failure the library detects, carrying the code the export returns.
struct EMyException : std::exception {
  explicit EMyException(int32_t c) : code(c) {}
  int32_t code;
};

enum LinkKindValue : uint8_t { kLinkTcp = 1, kLinkSerial = 2 };

struct TLocalInfo {
  int32_t threadCount = 0;
  bool initialised = false;
  std::string libraryFolder;  // with a trailing "/"
  uint8_t LinkKind = kLinkTcp;
  std::string kernelPath;
  std::string textPath;
  uint16_t techniqueCount[17] = {};  // index 1..16
  int32_t loadedWords[17] = {};      // index 1..16
};

inline TLocalInfo gLocalInfo;

inline constexpr const char* kVersionText = "1.33.0.13";
inline constexpr const char* kMutexName =
    "ptx2lib - GlobalMutex - 54564AD5dfdfpmoklmhj354FGHDHJ654";
inline constexpr const char* kMapName = "ptx2lib - GlobalMap - jfghmO545456GDSFG879SYvbcvgssgf";

// Load and unload. `folder` is the library's own folder; the constructor of the module passes
// the folder of its file. Tests call these directly.
void libAttach(const std::string& folder);
void libDetach();

// The shared block: process count at 0, thread count at 4, reserved at 8. Nullptr while the
// library is not initialised.
int32_t* sharedCounts();
// Name of the lock file and of the shared memory object for the current settings (tests read
// the counts through it). The lock folder is $PTX2LIB_LOCK_DIR, else $XDG_RUNTIME_DIR, else /tmp.
std::string lockFilePath();
std::string sharedMapName();

// Busy guards. A guard object releases its flag on every way out.
class ExportGuard {
 public:
  explicit ExportGuard(std::atomic_flag& flag);
  ~ExportGuard();
  ExportGuard(const ExportGuard&) = delete;
  ExportGuard& operator=(const ExportGuard&) = delete;
  // 0 when entered, else -40 or -41.
  int32_t code() const { return code_; }

 private:
  std::atomic_flag& flag_;
  int32_t code_ = 0;
};

inline std::atomic_flag gExportBusy;
inline std::atomic_flag gMessageBusy;

// Takes a text passed in as pointer and length: exactly `length` characters, a NUL before the
// end ends the copy and the rest is NUL padding.
std::string takeText(const char* text, uint8_t length);

void resetFirmwarePaths();

}  // namespace ptx2
