#pragma once
// How a run lives through the calls that let events run. A run (a scan, a recording, a
// titration) waits in many places where events run: a question in a message box, a wait on its
// clock, an instrument exchange that pumps events, a signal whose handler shows a box. The window
// that owns the run may close meanwhile and delete it. Every such call of a run goes through the
// run's `RunLife`, which answers whether the run is still there after it: a run never touches
// itself after one of these calls without that answer, and a wait on the clock ends as soon as
// the run goes, without asking the run's own condition again.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/clock.h"

namespace platform {

// How a run's wait on its clock ended.
enum class RunWait { Done, TimedOut, Gone };

class RunLife {
 public:
  RunLife() = default;
  ~RunLife() { *alive_ = false; }
  RunLife(const RunLife&) = delete;
  RunLife& operator=(const RunLife&) = delete;

  // What the run's code keeps on its stack across several calls: true while the run exists.
  class Alive {
   public:
    explicit operator bool() const { return *alive_; }

   private:
    friend class RunLife;
    explicit Alive(std::shared_ptr<const bool> alive) : alive_(std::move(alive)) {}
    std::shared_ptr<const bool> alive_;
  };
  Alive alive() const { return Alive(alive_); }

  // A condition handed to a helper whose waits the run may not outlive (a download the run asked
  // the controller for): asks `still` while the run is there, and answers false, without asking
  // it, once the run has gone.
  [[nodiscard]] std::function<bool()> whileHere(std::function<bool()> still) const {
    return [alive = alive(), still = std::move(still)] {
      return static_cast<bool>(alive) && still();
    };
  }

  // Calls fn, which may let events run. Without a result: true when the run outlived the call.
  // With one: the result, or nothing when the run went during the call.
  template <typename Fn>
  [[nodiscard]] auto call(Fn&& fn) {
    const Alive alive(alive_);
    using Result = std::invoke_result_t<Fn>;
    if constexpr (std::is_void_v<Result>) {
      std::forward<Fn>(fn)();
      return static_cast<bool>(alive);
    } else {
      std::optional<Result> result(std::forward<Fn>(fn)());
      if (!alive) return std::optional<Result>();
      return result;
    }
  }

  // Lets events run on clock until done() or ms have passed (Clock::waitUntil); Gone at once
  // when the run goes, and done() is never asked again after that.
  [[nodiscard]] RunWait waitUntil(Clock& clock, const std::function<bool()>& done, int ms,
                                  bool userInput = true);

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Which of a run's turns a caller works for. The run counts each start and each end (a Stop, a
// failure, the end of a series); a caller back from a call that let events run goes on only
// while the run is still in the turn it began under: a Stop, or a Stop and another start,
// meanwhile is another turn, whatever the run's flags read by then.
class RunTurns {
 public:
  using Turn = std::uint64_t;
  // A start or an end: whatever began before goes no further. The new turn.
  Turn next() { return ++turn_; }
  Turn current() const { return turn_; }
  bool still(Turn turn) const { return turn == turn_; }

 private:
  Turn turn_ = 0;
};

}  // namespace platform
