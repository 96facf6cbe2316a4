#pragma once
// The screen's mouse pointer as an hourglass while the program is busy. Logic sets it through
// this switch; the windows install the handler that changes the real pointer.

#include <functional>

namespace core {

// Hourglass on (true) or the normal pointer back (false). A state, not a stack: one call with
// false brings the normal pointer back whatever came before.
void SetWaitCursor(bool on);
bool WaitCursorShown();

// Installs the handler that shows the pointer and returns the previous one.
std::function<void(bool)> SetWaitCursorHandler(std::function<void(bool)> handler);

// Hourglass for the lifetime of the guard.
class WaitCursorGuard {
 public:
  WaitCursorGuard() { SetWaitCursor(true); }
  ~WaitCursorGuard() { SetWaitCursor(false); }
  WaitCursorGuard(const WaitCursorGuard&) = delete;
  WaitCursorGuard& operator=(const WaitCursorGuard&) = delete;
};

}  // namespace core
