#pragma once
// Every test starts on the process as it started: module state, hooks, factories, services, the
// simulated board and the message-box answer back at their start. A test that leaves something
// installed fails, naming what it left. The test mains install it; nothing else needs to.

#include <functional>
#include <string>
#include <vector>

#include <QtCore/qglobal.h>

QT_BEGIN_NAMESPACE
class QObject;
QT_END_NAMESPACE

namespace fxtest {

// Installs the guard on the tests about to run. `settle` runs before every check (the window
// tests let pending deletions happen there); `leftovers` names what else a test left behind
// (the window tests: the windows left behind), one entry per item, and takes it away.
void InstallProcessGuard(std::function<void()> settle = {},
                         std::function<std::vector<std::string>()> leftovers = {});

// The guard marks the start of every test: the objects then alive are the process's, and so is
// an object in static storage (a library's cache made on first use); any other object made
// after is the test's.
void MarkTestStart();
bool MadeByTest(const QObject* object);
// The timers of the test's own objects still running or pending after it (a QTimer, a
// QTimer::singleShot whose context lives or that has none, an object's own timer), one entry
// each, all taken away without running. The guard fails a test that leaves any.
std::vector<std::string> TimersLeftRunning();

}  // namespace fxtest
