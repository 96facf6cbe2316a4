// The shared module's load and unload. This object is linked after the library's other
// objects: its initialiser runs after theirs and its destructor before theirs.
#include <dlfcn.h>

#include <string>

#include "libs/ptx2lib/library.h"

namespace {

std::string ownFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ownFolder), &info) && info.dli_fname) {
    std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
  }
  return "./";
}

struct PtxLibAttach {
  PtxLibAttach() { ptx2::libraryLoad(ownFolder()); }
  ~PtxLibAttach() { ptx2::libraryUnload(); }
} gAttach;

}  // namespace
