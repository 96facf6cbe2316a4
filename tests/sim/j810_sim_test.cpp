// The simulated J-810's measurement keeps the instrument's own clock: each point is due one
// period after the one before it was due, so a point sent late (a busy machine) is followed by
// the next when that one is due, not a whole period later.

#include "sim/j810_sim.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "core_app.h"
#include "platform/clock.h"

namespace {

// A clock whose calls run only when the test moves it on, all of those due by then at once,
// late: as timers on a machine too busy to wake them when due.
class LateClock final : public platform::Clock {
 public:
  std::int64_t nowMs() override { return now_; }
  void callAfter(int ms, QObject* context, std::function<void()> fn) override {
    calls_.push_back({now_ + std::max(ms, 0), order_++, context, std::move(fn)});
  }
  platform::WaitResult waitUntil(const std::function<bool()>& done, int, bool) override {
    return done() ? platform::WaitResult::Done : platform::WaitResult::TimedOut;
  }
  platform::WaitResult blockUntil(const std::function<bool()>& ready, int) override {
    return ready() ? platform::WaitResult::Done : platform::WaitResult::TimedOut;
  }
  // Time jumps to `to`; then every call due by then runs, those they make included.
  void jumpTo(std::int64_t to) {
    now_ = to;
    while (true) {
      const auto due = std::min_element(calls_.begin(), calls_.end(), [](auto& a, auto& b) {
        return a.at != b.at ? a.at < b.at : a.order < b.order;
      });
      if (due == calls_.end() || due->at > now_) return;
      Call call = std::move(*due);
      calls_.erase(due);
      if (call.context) call.fn();
    }
  }

 private:
  struct Call {
    std::int64_t at;
    std::uint64_t order;
    QPointer<QObject> context;
    std::function<void()> fn;
  };
  std::int64_t now_ = 0;
  std::uint64_t order_ = 0;
  std::vector<Call> calls_;
};

class J810 : public sim::J810Sim {
 public:
  using sim::J810Sim::handle;
};

TEST(J810Sim, AMeasurementEndsOnTheInstrumentsClockHoweverLateItsPointsAreSent) {
  fxtest::ScopedCoreApp app;
  LateClock clock;
  J810 j810;
  j810.setClock(&clock);
  // 101 points every 20 ms: the last is due 30 + 100 x 20 ms after the start.
  j810.handle("PY0.02");
  j810.handle("PO101");
  j810.handle("JS");
  ASSERT_TRUE(j810.measuring());
  // Each look at the clock comes 50 ms after the one before: every point goes late.
  std::int64_t t = 0;
  while (t < 2030) clock.jumpTo(t += 50);
  EXPECT_FALSE(j810.measuring()) << "points still due at " << t << " ms";
}

}  // namespace
