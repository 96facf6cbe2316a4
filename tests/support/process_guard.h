#pragma once
// Every test starts on the process as it started: module state, hooks, factories, services, the
// simulated board and the message-box answer back at their start. A test that leaves something
// installed fails, naming what it left. The test mains install it; nothing else needs to.

#include <functional>
#include <string>
#include <vector>

namespace fxtest {

// Installs the guard on the tests about to run. `settle` runs before every check (the window
// tests let pending deletions happen there); `leftovers` names what else a test left behind
// (the window tests: windows left open), one entry per item, and takes it away.
void InstallProcessGuard(std::function<void()> settle = {},
                         std::function<std::vector<std::string>()> leftovers = {});

}  // namespace fxtest
