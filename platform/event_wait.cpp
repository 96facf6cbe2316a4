#include "platform/event_wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace platform {

WaitResult ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs, bool userInput) {
  QDeadlineTimer deadline(std::max(timeoutMs, 0));
  // Wakes the wait at least this often, so that the deadline is seen even when nothing else
  // happens.
  constexpr int kWakeMs = 50;
  const bool eventLoop = QCoreApplication::instance() != nullptr;
  QTimer wake;
  if (eventLoop) {
    wake.setInterval(kWakeMs);
    wake.start();
  }
  while (true) {
    if (done()) return WaitResult::Done;
    if (deadline.hasExpired()) return WaitResult::TimedOut;
    if (eventLoop) {
      QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents;
      if (!userInput) flags |= QEventLoop::ExcludeUserInputEvents;
      QCoreApplication::processEvents(flags);
    } else {
      QThread::msleep(
          static_cast<unsigned long>(std::clamp<qint64>(deadline.remainingTime(), 0, kWakeMs)));
    }
  }
}

bool RunsApplicationEvents() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

EventWaker::EventWaker() {
  if (RunsApplicationEvents()) target_ = std::make_unique<QObject>();
}

// A QObject's destruction removes the events still posted to it.
EventWaker::~EventWaker() = default;

void EventWaker::wake() {
  // An event posted to an object of the waiting thread wakes its wait for more events.
  if (target_) QMetaObject::invokeMethod(target_.get(), [] {}, Qt::QueuedConnection);
}

}  // namespace platform
