#pragma once
// A window that steps out of sight while the program works for it (a set-up hidden while it
// records a reference) comes back where and as large as the user left it: shown again on its
// own, a dialog would be sized anew from its content and centred again over its parent, so that
// a second click at the same spot would hit another control.

#include <functional>

class QWidget;

namespace platform {

// Hides `window`, runs `work`, and shows the window again at its place and size. The window
// may be gone when `work` returns (the events it ran closed it): it is then left alone.
void HiddenWhile(QWidget* window, const std::function<void()>& work);

}  // namespace platform
