#pragma once
// A call through a seam that nobody installed (a window factory, the records the acquisition
// lends to the drivers): a fault in the program's wiring, never a user's. The program logs it
// and the call does nothing; the tests install a handler that fails the test that made it.

#include <functional>
#include <string>

namespace platform {

using MissingSeamHandler = std::function<void(const std::string& seam)>;

// Reports the call to the handler, or logs it while there is none.
void ReportMissingSeam(const std::string& seam);
// Installs a handler (empty: log only) and returns the previous one.
MissingSeamHandler SetMissingSeamHandler(MissingSeamHandler handler);

}  // namespace platform
