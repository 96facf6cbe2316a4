#include "scripted_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <thread>

namespace fxtest {
namespace {

// Bytes on their way through a pseudo-terminal arrive within a few milliseconds; a byte that is
// still missing after this long was dropped (a flushed buffer), and time moves on without it.
constexpr int kSettleLimitMs = 2000;

}  // namespace

void ScriptedClock::callAfter(int ms, QObject* context, std::function<void()> fn) {
  calls_.push_back({now_ + std::max(ms, 0), order_++, context, std::move(fn)});
}

void ScriptedClock::moveTo(std::int64_t to) {
  while (true) {
    auto next = std::min_element(calls_.begin(), calls_.end(), [](const Call& a, const Call& b) {
      return a.at != b.at ? a.at < b.at : a.order < b.order;
    });
    if (next == calls_.end() || next->at > to) break;
    Call call = std::move(*next);
    calls_.erase(next);
    now_ = std::max(now_, call.at);
    if (call.context) call.fn();
  }
  now_ = std::max(now_, to);
}

bool ScriptedClock::moveOn(std::int64_t deadline, QElapsedTimer& unsettled,
                           const std::function<void()>& waitForPeer) {
  if (settled_ && !settled_()) {
    if (!unsettled.isValid()) unsettled.start();
    if (unsettled.elapsed() < kSettleLimitMs) {
      waitForPeer();
      return true;
    }
  }
  unsettled.invalidate();
  if (now_ >= deadline) return false;
  std::int64_t next = deadline;
  for (const Call& c : calls_) next = std::min(next, c.at);
  moveTo(std::max(next, now_));
  return true;
}

platform::WaitResult ScriptedClock::waitUntil(const std::function<bool()>& done, int ms,
                                              bool userInput) {
  const std::int64_t deadline = now_ + std::max(ms, 0);
  QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents;
  if (!userInput) flags |= QEventLoop::ExcludeUserInputEvents;
  QElapsedTimer unsettled;
  QTimer wake;  // a byte that never comes must not hold the real wait
  wake.setInterval(5);
  const auto waitForBytes = [&] {
    wake.start();
    QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
  };
  while (true) {
    QCoreApplication::processEvents(flags);
    if (done()) return platform::WaitResult::Done;
    if (!moveOn(deadline, unsettled, waitForBytes)) return platform::WaitResult::TimedOut;
  }
}

platform::WaitResult ScriptedClock::blockUntil(const std::function<bool()>& ready, int ms) {
  const std::int64_t deadline = now_ + std::max(ms, 0);
  QElapsedTimer unsettled;
  // A peer on a thread of its own is answering: it is given the processor.
  const auto yield = [] { std::this_thread::yield(); };
  while (true) {
    if (ready()) return platform::WaitResult::Done;
    if (!moveOn(deadline, unsettled, yield)) return platform::WaitResult::TimedOut;
  }
}

void ScriptedClock::runFor(int ms) {
  waitUntil([] { return false; }, ms);
}

bool ScriptedClock::runUntil(const std::function<bool()>& done, int ms) {
  return waitUntil(done, ms) == platform::WaitResult::Done;
}

}  // namespace fxtest
