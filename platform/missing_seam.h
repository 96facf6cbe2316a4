#pragma once
// The seams chosen once at start-up (a dialog, a file chooser, a print sink) are called through
// CallSeam. One that nobody installed is a wiring fault: the program logs it and carries on as
// if the seam had done nothing; the tests install a handler that fails the test.

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace platform {

using MissingSeamHandler = std::function<void(const std::string& name)>;

// Installs a handler and returns the previous one. Without a handler the name is written to
// standard error.
MissingSeamHandler SetMissingSeamHandler(MissingSeamHandler handler);

// Tells the handler that the seam `name` was called while not installed.
void ReportMissingSeam(const std::string& name);

// Calls the seam, or reports it missing and returns a default-constructed result.
template <class R, class... P, class... A>
R CallSeam(const char* name, const std::function<R(P...)>& seam, A&&... args) {
  if (seam) return seam(std::forward<A>(args)...);
  ReportMissingSeam(name);
  if constexpr (!std::is_void_v<R>) return R();
}

}  // namespace platform
