/*
 * Loads the diode-array driver library at run time and forwards the program's calls to it. Each
 * forwarding method takes the one mutex, calls bind(), and then either goes through the resolved
 * function pointer or returns a fixed failure value. bind() takes no lock itself, because the
 * forwarding methods call it with the non-recursive mutex already held. After a failed bind() the
 * reason stays in error_, which bindError() and ErrorText() hand out.
 */
#include "diodearray/orvex_driver.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <mutex>

#include "platform/path_bytes.h"

namespace diodearray {

// The pointer types come from the declarations in orvex.h through decltype, so a changed signature
// there shows up at compile time in the forwarding calls. While bound is false some pointers may
// be set and others null, so callers test bind() and not a pointer.
struct LibraryOrvexDriver::Exports {
  QLibrary lib;
  decltype(&::SPC_GetOrvexDLLVersion) version = nullptr;
  decltype(&::OpenInterface) open = nullptr;
  decltype(&::SPC_InitSpecPipe) initPipe = nullptr;
  decltype(&::SPC_GetHardwareInfo) hardware = nullptr;
  decltype(&::SPC_SetTriggerPara) trigger = nullptr;
  decltype(&::SPC_SetSpecPara) spec = nullptr;
  decltype(&::SPC_Shutter) shutter = nullptr;
  decltype(&::T8_StartFastScan) startScan = nullptr;
  decltype(&::T8_SetRecPara) recPara = nullptr;
  decltype(&::T8_HandleFastScan) handleScan = nullptr;
  decltype(&::T8_GetRecInfo) recInfo = nullptr;
  decltype(&::T8_GetRecSpec) recSpec = nullptr;
  decltype(&::SPC_GetErrorCode) errorCode = nullptr;
  decltype(&::SPC_GetErrorString) errorString = nullptr;
  // Kept apart from lib.isLoaded(): a library can be loaded and still lack symbols.
  bool bound = false;
  // The library serves one call at a time: the boot runs beside the event loop, and a call from
  // the window meanwhile waits for it.
  std::mutex calls;
};

// Loads nothing; the name is only kept until the first bind(), so a missing library does not
// disturb construction.
LibraryOrvexDriver::LibraryOrvexDriver(std::string name)
    : name_(std::move(name)), fn_(std::make_unique<Exports>()) {}

// The library stays loaded for the life of the process (QLibrary does not unload it here).
LibraryOrvexDriver::~LibraryOrvexDriver() = default;

// With the name "orvex" and a program in /opt/app this gives /opt/app/liborvex.so.
std::string LibraryOrvexDriver::libraryPath() const {
  QString dir;
  if (QCoreApplication::instance()) {
    dir = QCoreApplication::applicationDirPath();
  } else {
    // applicationDirPath() needs an application object. Without one, the running program is found
    // through the Linux link /proc/self/exe, which must be resolved first: its own directory would
    // be /proc/self.
    dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    dir = QFileInfo(dir).absolutePath();
  }
  return (dir + "/lib" + QString::fromStdString(name_) + ".so").toStdString();
}

// Only success is remembered. After a failure the next call tries again from the path on, so each
// later call repeats the attempt and renews error_.
bool LibraryOrvexDriver::bind() {
  Exports& f = *fn_;
  if (f.bound) return true;
  const std::string path = libraryPath();
  f.lib.setFileName(platform::PathText(path));
  // A library that loaded earlier but lacked symbols is still loaded here; only its symbols are
  // looked up again.
  if (!f.lib.isLoaded() && !f.lib.load()) {
    error_ = "The diode-array driver " + path +
             " cannot be loaded: " + f.lib.errorString().toStdString();
    return false;
  }
  // Collects all absent names rather than stopping at the first, giving for example "lacks
  // T8_SetRecPara, T8_GetRecSpec."
  std::string missing;
  auto get = [&](auto& slot, const char* symbol) {
    // slot is a reference, so the reference is stripped to get the pointer type to cast to. The
    // compiler cannot compare the symbol's name with the slot: each pair passed to get must name
    // the same function.
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(f.lib.resolve(symbol));
    if (!slot) missing += (missing.empty() ? "" : ", ") + std::string(symbol);
  };
  get(f.version, "SPC_GetOrvexDLLVersion");
  get(f.open, "OpenInterface");
  get(f.initPipe, "SPC_InitSpecPipe");
  get(f.hardware, "SPC_GetHardwareInfo");
  get(f.trigger, "SPC_SetTriggerPara");
  get(f.spec, "SPC_SetSpecPara");
  get(f.shutter, "SPC_Shutter");
  get(f.startScan, "T8_StartFastScan");
  get(f.recPara, "T8_SetRecPara");
  get(f.handleScan, "T8_HandleFastScan");
  get(f.recInfo, "T8_GetRecInfo");
  get(f.recSpec, "T8_GetRecSpec");
  get(f.errorCode, "SPC_GetErrorCode");
  get(f.errorString, "SPC_GetErrorString");
  if (!missing.empty()) {
    // Half a driver is no driver: nothing of it is called (every call binds first).
    error_ = "The diode-array driver " + path + " lacks " + missing + ".";
    return false;
  }
  // Set last, once every pointer is known to be non-null; from then on bind() returns at once.
  f.bound = true;
  error_.clear();
  return true;
}

// Empty before the first attempt and again after a successful one.
std::string LibraryOrvexDriver::bindError() const {
  return error_;
}

float LibraryOrvexDriver::GetOrvexDLLVersion() {
  // Taken before bind(), so two threads making the first call cannot fill the pointers at the same
  // time.
  const std::lock_guard<std::mutex> hold(fn_->calls);
  return bind() ? fn_->version() : 0.0f;
}

std::int32_t LibraryOrvexDriver::OpenInterface(const char* linkName) {
  const std::lock_guard<std::mutex> hold(fn_->calls);
  return bind() ? fn_->open(linkName) : -1;
}

std::int16_t LibraryOrvexDriver::InitSpecPipe(std::int32_t handle, std::int16_t doIt,
                                              std::int32_t repeatLast, std::int16_t resetCount,
                                              std::int16_t fileCount, std::int16_t nameWidth,
                                              const char* names) {
  const std::lock_guard<std::mutex> hold(fn_->calls);
  return bind() ? fn_->initPipe(handle, doIt, repeatLast, resetCount, fileCount, nameWidth, names)
                : 0;
}

// The 0 returned when unbound is not the 1 that SpectraRun::linkOk() takes as success. Neither
// *info nor *status is written then, so a status word keeps its earlier bits and cannot alone show
// this failure.
std::int16_t LibraryOrvexDriver::GetHardwareInfo(std::int32_t handle, std::int32_t unit,
                                                 OrvexHardwareInfo* info, OrvexStatus* status) {
  const std::lock_guard<std::mutex> hold(fn_->calls);
  return bind() ? fn_->hardware(handle, unit, info, status) : 0;
}

std::int16_t LibraryOrvexDriver::SetTriggerPara(std::int32_t handle, std::int32_t unit,
                                                const OrvexTriggerPara* para, OrvexStatus* status) {
  const std::lock_guard<std::mutex> hold(fn_->calls);
  return bind() ? fn_->trigger(handle, unit, para, status) : 0;
}

std::int16_t LibraryOrvexDriver::SetSpecPara(std::int32_t handle, std::int32_t unit,
                                             const OrvexSpecPara* para, OrvexStatus* status) {
  const std::lock_guard<std::mutex> hold(fn_->calls);
  return bind() ? fn_->spec(handle, unit, para, status) : 0;
}

std::int16_t LibraryOrvexDriver::Shutter(std::int32_t handle, std::int32_t unit, std::int16_t state,
                                         std::int16_t line, OrvexStatus* status) {
  const std::lock_guard<std::mutex> hold(fn_->calls);
  return bind() ? fn_->shutter(handle, unit, state, line, status) : 0;
}

// When unbound, *total and the time base table keep what the caller put there.
std::int16_t LibraryOrvexDriver::StartFastScan(std::int32_t handle, std::int32_t unit,
                                               const std::int32_t* startWords,
                                               std::int32_t* timeBaseTable, std::int32_t n,
                                               std::int32_t* total, OrvexStatus* status) {
  const std::lock_guard<std::mutex> hold(fn_->calls);
  return bind() ? fn_->startScan(handle, unit, startWords, timeBaseTable, n, total, status) : 0;
}

std::int16_t LibraryOrvexDriver::SetRecPara(std::int32_t handle, std::int32_t unit,
                                            const OrvexRecPara* para, OrvexStatus* status) {
  const std::lock_guard<std::mutex> hold(fn_->calls);
  return bind() ? fn_->recPara(handle, unit, para, status) : 0;
}

// One exchange with the driver, not a wait. SpectraRun repeats it, and the mutex is free between
// two polls, so a call from another thread can get in.
std::int16_t LibraryOrvexDriver::HandleFastScan(std::int32_t handle, std::int16_t mode,
                                                std::int16_t* flag, std::int32_t* spectraTaken,
                                                OrvexStatus* status) {
  const std::lock_guard<std::mutex> hold(fn_->calls);
  return bind() ? fn_->handleScan(handle, mode, flag, spectraTaken, status) : 0;
}

std::int16_t LibraryOrvexDriver::GetRecInfo(std::int32_t handle, std::int32_t unit,
                                            OrvexRecInfo* info, OrvexStatus* status) {
  const std::lock_guard<std::mutex> hold(fn_->calls);
  return bind() ? fn_->recInfo(handle, unit, info, status) : 0;
}

// The buffers are passed on without their sizes, which the caller must therefore match to the
// request. readSpectrum() zeroes its values first, so an unbound call leaves zeros there.
std::int16_t LibraryOrvexDriver::GetRecSpec(std::int32_t handle, std::int32_t unit,
                                            std::int32_t index, const OrvexRecSpecRequest* request,
                                            std::int16_t* valid, void* values, std::int16_t* word,
                                            OrvexSpectrumInfo* info, void* extra,
                                            OrvexStatus* status) {
  const std::lock_guard<std::mutex> hold(fn_->calls);
  return bind()
             ? fn_->recSpec(handle, unit, index, request, valid, values, word, info, extra, status)
             : 0;
}

std::string LibraryOrvexDriver::ErrorText(OrvexStatus status) {
  // Held over the whole loop: errorString() takes no argument, so the line it returns depends on
  // the driver's own state after errorCode(), which another call in between could change.
  const std::lock_guard<std::mutex> hold(fn_->calls);
  // Gives the bind failure as the text, so a message built after a failed call still says why.
  if (!bind()) return error_;
  std::string text;
  const int count = fn_->errorCode(status);
  for (int i = 0; i < count; ++i) {
    const char* line = fn_->errorString();
    // A null or empty line still uses up one of the count: three lines with the second empty give
    // two lines of text, with no blank between them.
    if (!line || !*line) continue;
    if (!text.empty()) text += "\n";
    text += line;
  }
  return text;
}

}  // namespace diodearray
