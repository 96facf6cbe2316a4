#pragma once
// An event loop for logic tests that need timers or serial notifications: a QCoreApplication
// for the lifetime of the object, unless the program already has an application.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <memory>

namespace fxtest {

class ScopedCoreApp {
 public:
  ScopedCoreApp() {
    if (!QCoreApplication::instance()) app_ = std::make_unique<QCoreApplication>(argc_, argv_);
  }

 private:
  int argc_ = 1;
  char name_[5] = "test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};

// Lets events run until done() or `ms` have passed; true when done() became true.
inline bool RunEventsUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Lets events run for `ms`.
inline void RunEventsFor(int ms) {
  RunEventsUntil([] { return false; }, ms);
}

}  // namespace fxtest
