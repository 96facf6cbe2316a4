/*
 * Binds the potentiostat library at run time and passes each exported call through a wrapper that
 * answers an error value when the binding fails. A wrapper asks for its function by name, which
 * loads the library on the first request and is served from a cache afterwards. Beside that, a
 * nesting counter and two pending flags decide when a channel stop or a disconnect may go out, so
 * that neither is sent while a call made through CallPtx2 still waits. Both states are
 * process-wide and carry no lock, so the calls belong on one thread.
 */
#include "cond/ptx2lib_link.h"

#include <QCoreApplication>
#include <QLibrary>
#include <memory>
#include <unordered_map>
#include <utility>

#include "platform/path_bytes.h"

namespace cond {
namespace {

struct Binding {
  std::string path;  // empty: beside the program
  std::unique_ptr<QLibrary> library;
  // Once set, it stays set until UnloadPtx2Library clears it.
  bool loadFailed = false;
  std::unordered_map<std::string, QFunctionPointer> exports;
  std::string error;
};

Binding& binding() {
  static Binding b;
  return b;
}

std::string defaultPath() {
  if (QCoreApplication::instance())
    return (QCoreApplication::applicationDirPath() + QStringLiteral("/libptx2lib.so"))
        .toStdString();
  return "libptx2lib.so";
}

// The export `name`, bound at its first use; null when the library or the export is missing.
QFunctionPointer bind(const char* name) {
  Binding& b = binding();
  // A missing export is cached as null too, so it is not looked up again; the cache must therefore
  // be emptied whenever the library or its path changes.
  if (auto it = b.exports.find(name); it != b.exports.end()) return it->second;
  // After one failed load, later calls answer at once instead of trying the file again each time.
  if (b.loadFailed) return nullptr;
  if (!b.library) {
    const std::string path = b.path.empty() ? defaultPath() : b.path;
    b.library = std::make_unique<QLibrary>(platform::PathText(path));
    if (!b.library->load()) {
      b.error = b.library->errorString().toStdString();
      b.loadFailed = true;
      return nullptr;
    }
  }
  QFunctionPointer f = b.library->resolve(name);
  if (!f) b.error = std::string("missing export ") + name;
  b.exports.emplace(name, f);
  return f;
}

template <typename Fn>
Fn fn(const char* name) {
  return reinterpret_cast<Fn>(bind(name));
}

}  // namespace

void SetPtx2LibraryPath(const std::string& path) {
  // Unloading comes first: the cached pointers lead into the old library, and a recorded load
  // failure would keep the new path from being tried.
  UnloadPtx2Library();
  binding().path = path;
}

std::string Ptx2LibraryPath() {
  return binding().path.empty() ? defaultPath() : binding().path;
}

std::string Ptx2LinkError() {
  return binding().error;
}

void UnloadPtx2Library() {
  Binding& b = binding();
  b.exports.clear();
  if (b.library && b.library->isLoaded()) b.library->unload();
  b.library.reset();
  b.loadFailed = false;
  b.error.clear();
}

namespace {

// `depth` counts the calls now waiting, one inside the other; the two flags hold what must go once
// it is back at 0.
struct LibraryCall {
  static inline int depth = 0;
  static inline bool stopDue = false;
  static inline std::uint8_t stopChannel = 0;
  static inline bool disconnectDue = false;
};

// What was asked for while a call waited, in its order: the channel's stop, then the disconnect.
void sendDue() {
  SendDueChannelStop();
  // The exchange clears the flag before the call, so a sendDue that runs during the disconnect
  // finds nothing due and does not send it twice.
  if (LibraryCall::depth > 0 || !std::exchange(LibraryCall::disconnectDue, false)) return;
  Ptx2_Disconnect();
}

}  // namespace

void SendDueChannelStop() {
  if (LibraryCall::depth > 0 || !std::exchange(LibraryCall::stopDue, false)) return;
  // The stop's own call waits too: a call asked for meanwhile is refused as any other.
  ++LibraryCall::depth;
  Ptx2_StopChannel(LibraryCall::stopChannel);
  --LibraryCall::depth;
}

void CallPtx2(const std::function<void()>& call) {
  // Sent ahead of the new call, so that a stop left by an earlier run cannot end what this call
  // starts. The sendDue at the end sends what was asked for during the call; after a nested call
  // `depth` is still 1 or more, so it does nothing until the outermost call has returned.
  sendDue();
  ++LibraryCall::depth;
  call();
  --LibraryCall::depth;
  sendDue();
}

void DisconnectWhenFree() {
  LibraryCall::disconnectDue = true;
  sendDue();
}

bool Ptx2CallWaits() {
  return LibraryCall::depth > 0;
}

void MarkChannelStopDue(std::uint8_t channel) {
  LibraryCall::stopDue = true;
  LibraryCall::stopChannel = channel;
}

void StopChannelWhenFree(std::uint8_t channel) {
  MarkChannelStopDue(channel);
  SendDueChannelStop();
}

std::uint8_t GetLibVersion(char* text, std::uint8_t* capacity) {
  auto f = fn<std::uint8_t (*)(char*, std::uint8_t*)>("GetLibVersion");
  return f ? f(text, capacity) : 0;
}

std::int32_t Ptx2_Connect(const char* address, std::uint8_t length, std::uint8_t* kind) {
  auto f = fn<std::int32_t (*)(const char*, std::uint8_t, std::uint8_t*)>("Ptx2_Connect");
  return f ? f(address, length, kind) : kLinkUnavailable;
}

std::int32_t Ptx2_Disconnect() {
  auto f = fn<std::int32_t (*)()>("Ptx2_Disconnect");
  return f ? f() : kLinkUnavailable;
}

std::uint8_t Ptx2_ChannelPlugged(std::uint8_t channel) {
  auto f = fn<std::uint8_t (*)(std::uint8_t)>("Ptx2_ChannelPlugged");
  return f ? f(channel) : 0;
}

std::int32_t Ptx2_GetChannelInfos(std::uint8_t channel, PtxChannelInfo* info) {
  auto f = fn<std::int32_t (*)(std::uint8_t, PtxChannelInfo*)>("Ptx2_GetChannelInfos");
  return f ? f(channel, info) : kLinkUnavailable;
}

std::int32_t Ptx2_LoadFirmware(const std::uint8_t* selected, std::int32_t* results,
                               std::uint8_t count, std::uint8_t showGauge, std::uint8_t force) {
  auto f = fn<std::int32_t (*)(const std::uint8_t*, std::int32_t*, std::uint8_t, std::uint8_t,
                               std::uint8_t)>("Ptx2_LoadFirmware");
  return f ? f(selected, results, count, showGauge, force) : kLinkUnavailable;
}

std::int32_t Ptx2_LoadProtocol(std::uint8_t channel, const char* path, std::uint8_t length,
                               const ProtocolParam* params, std::uint16_t count, std::uint8_t reset,
                               std::uint8_t start) {
  auto f = fn<std::int32_t (*)(std::uint8_t, const char*, std::uint8_t, const ProtocolParam*,
                               std::uint16_t, std::uint8_t, std::uint8_t)>("Ptx2_LoadProtocol");
  return f ? f(channel, path, length, params, count, reset, start) : kLinkUnavailable;
}

std::int32_t Ptx2_StartChannel(std::uint8_t channel) {
  auto f = fn<std::int32_t (*)(std::uint8_t)>("Ptx2_StartChannel");
  return f ? f(channel) : kLinkUnavailable;
}

std::int32_t Ptx2_StopChannel(std::uint8_t channel) {
  auto f = fn<std::int32_t (*)(std::uint8_t)>("Ptx2_StopChannel");
  return f ? f(channel) : kLinkUnavailable;
}

std::int32_t Ptx2_GetData(std::uint8_t channel, float* values, std::uint32_t capacity,
                          PtxDataHeader* header) {
  auto f =
      fn<std::int32_t (*)(std::uint8_t, float*, std::uint32_t, PtxDataHeader*)>("Ptx2_GetData");
  return f ? f(channel, values, capacity, header) : kLinkUnavailable;
}

std::int32_t Ptx2_GetMessage(std::uint8_t channel, char* text, std::uint32_t* capacity) {
  auto f = fn<std::int32_t (*)(std::uint8_t, char*, std::uint32_t*)>("Ptx2_GetMessage");
  if (!f) {
    // Zeroed so that a caller that looks at the length and not at the answer, as
    // condspectrum::Command1_Click does, finds an empty message.
    if (capacity) *capacity = 0;
    return kLinkUnavailable;
  }
  return f(channel, text, capacity);
}

}  // namespace cond
