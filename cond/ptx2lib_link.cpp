#include "cond/ptx2lib_link.h"

#include <QLibrary>

namespace cond {
namespace {

// The library beside the program (found through its run path).
QLibrary& library() {
  static QLibrary lib("ptx2lib");
  return lib;
}

template <typename F>
F resolve(const char* name) {
  QLibrary& lib = library();
  if (!lib.isLoaded() && !lib.load()) return nullptr;
  return reinterpret_cast<F>(lib.resolve(name));
}

constexpr std::int32_t kLibraryUnavailable = -1;

}  // namespace

std::int32_t Ptx2_Disconnect() {
  using Fn = std::int32_t (*)();
  static Fn fn = resolve<Fn>("Ptx2_Disconnect");
  return fn ? fn() : kLibraryUnavailable;
}

}  // namespace cond
