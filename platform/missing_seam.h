#pragma once
// A call through a seam that nobody installed (a window factory, the records the acquisition
// lends to the drivers): a fault in the program's wiring, never a user's. The program logs it
// and the call does nothing; the tests install a handler that fails the test that made it.
//
// Two kinds of hook answer without a report, on purpose: the main window's hooks while there is
// no main window (graph::CallMainWindow: a window shown on its own), and the editors' file
// dialogs (programs::gProgramFileDialogs), a test's hook in front of Qt's own dialogs.

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace platform {

using MissingSeamHandler = std::function<void(const std::string& seam)>;

// Reports the call to the handler, or logs it while there is none.
void ReportMissingSeam(const std::string& seam);
// Installs a handler (empty: log only) and returns the previous one.
MissingSeamHandler SetMissingSeamHandler(MissingSeamHandler handler);

// Calls a seam kept as a std::function (a dialog, a file chooser, a print sink), or reports it
// by name when nothing is installed and answers a default-constructed result.
template <class R, class... P, class... A>
R CallSeam(const char* name, const std::function<R(P...)>& seam, A&&... args) {
  if (seam) return seam(std::forward<A>(args)...);
  ReportMissingSeam(name);
  if constexpr (!std::is_void_v<R>) return R();
}

}  // namespace platform
