#pragma once
// The platform's beep, reachable from logic. The program installs a handler that sounds the real
// bell; tests install one that counts.

#include <functional>

namespace platform {

void Beep();
// Installs a handler and returns the previous one. Without a handler a beep does nothing.
std::function<void()> SetBeepHandler(std::function<void()> handler);

}  // namespace platform
