#pragma once
// How a run lives through the calls that let events run. A run (a scan, a recording, a
// titration) waits in many places where events run: a question in a message box, a wait on its
// clock, an instrument exchange that pumps events, a signal whose handler shows a box. Meanwhile
// the window that owns the run may close and delete it, or Stop (and Run again) may end the turn
// the caller works for. Every such call of a run goes through the run's `RunLife`, which gives one
// answer after it: whether the caller still has its turn (the run is there, and no start or end
// came since). A run never goes on after one of these calls without that answer, and a wait on
// the clock ends as soon as the turn is over, without asking the run's own condition again.
//
// Every signal a run sends takes a last `const RunLife<Run>::Emit&`, which only the run's own
// `RunLife<Run>` makes, for the length of the function `call` runs: such a signal is sent inside
// `call` or not at all, and `call` says whether the sender's turn outlived it. Only `Run` makes a
// `RunLife<Run>`, so no other object can make an Emit of that run; an Emit cannot be copied, nor
// its address taken. A reference to it captured in a lambda handed to Clock::callAfter, or bound
// in a member or a struct, still compiles and would send after its call: send only from the
// function `call` runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/clock.h"

namespace platform {

// How a run's wait on its clock ended: Gone when the run went or its turn ended.
enum class RunWait { Done, TimedOut, Gone };

namespace run_life_detail {
struct State {
  bool alive = true;
  std::uint64_t turn = 1;
};
}  // namespace run_life_detail

// What a caller keeps across the calls that let events run: true while the run is there and
// still in the turn it was taken in. A RunTurn made by default is no turn: false.
class RunTurn {
 public:
  RunTurn() = default;
  explicit operator bool() const { return state_ && state_->alive && state_->turn == turn_; }

 private:
  friend class RunLifeBase;
  RunTurn(std::shared_ptr<const run_life_detail::State> state, std::uint64_t turn)
      : state_(std::move(state)), turn_(turn) {}
  std::shared_ptr<const run_life_detail::State> state_;
  std::uint64_t turn_ = 0;
};

// A flag of the run's that says one of its calls is under way (a tick, a reading), so that
// another does not begin inside it: set now, and cleared when the call returns, however it
// ends, unless the run has gone meanwhile.
class RunBusy {
 public:
  ~RunBusy() {
    if (state_->alive) *flag_ = false;
  }
  RunBusy(const RunBusy&) = delete;
  RunBusy& operator=(const RunBusy&) = delete;

 private:
  friend class RunLifeBase;
  RunBusy(std::shared_ptr<const run_life_detail::State> state, bool& flag)
      : state_(std::move(state)), flag_(&flag) {
    *flag_ = true;
  }
  std::shared_ptr<const run_life_detail::State> state_;
  bool* flag_;
};

// What a run hands back to its owner, whose own call may have deleted it (the window that
// closed while its tick read): true while the run exists. Never what tells the run whether it
// goes on; its turn does.
class RunAlive {
 public:
  explicit operator bool() const { return state_->alive; }

 private:
  friend class RunLifeBase;
  explicit RunAlive(std::shared_ptr<const run_life_detail::State> state)
      : state_(std::move(state)) {}
  std::shared_ptr<const run_life_detail::State> state_;
};

// The turns of a run, apart from its signals (RunLife<Run> below).
class RunLifeBase {
 public:
  RunLifeBase(const RunLifeBase&) = delete;
  RunLifeBase& operator=(const RunLifeBase&) = delete;

  [[nodiscard]] RunBusy busy(bool& flag) const { return RunBusy(state_, flag); }
  RunAlive alive() const { return RunAlive(state_); }

  // A start or an end (a Stop, a failure, the end of a series): whatever began before goes no
  // further. The new turn.
  RunTurn next() {
    ++state_->turn;
    return turn();
  }
  // The turn now.
  RunTurn turn() const { return RunTurn(state_, state_->turn); }

  // A condition handed to a helper whose waits the run may not outlive (a download the run asked
  // the controller for): asks `still` while the turn it was made in holds, and answers false,
  // without asking it, once that turn is over.
  [[nodiscard]] std::function<bool()> whileHere(std::function<bool()> still = {}) const {
    return [mine = turn(), still = std::move(still)] {
      return static_cast<bool>(mine) && (!still || still());
    };
  }

  // Lets events run on clock until done() or ms have passed (Clock::waitUntil); Gone at once
  // when the run goes or its turn ends, and done() is never asked again after that.
  [[nodiscard]] RunWait waitUntil(Clock& clock, const std::function<bool()>& done, int ms,
                                  bool userInput = true);

 protected:
  RunLifeBase() = default;
  ~RunLifeBase() { state_->alive = false; }

 private:
  std::shared_ptr<run_life_detail::State> state_ = std::make_shared<run_life_detail::State>();
};

// The life of one kind of run, `Run`, which alone makes it (its member): the Emit its signals
// take is made here and nowhere else.
template <typename Run>
class RunLife final : public RunLifeBase {
 public:
  using Turn = RunTurn;
  using Busy = RunBusy;
  using Alive = RunAlive;

  // The last parameter of every signal of `Run`: made only by `call`, for the function it runs.
  class Emit {
   public:
    Emit(const Emit&) = delete;
    Emit& operator=(const Emit&) = delete;
    // Its address would keep it past its call.
    void operator&() const = delete;

   private:
    friend class RunLife;
    Emit() = default;
  };

  // Calls fn, which may let events run; fn may take an Emit to send the run's signals. Without
  // a result: true when the caller's turn outlived the call. With one: the result, or nothing
  // when the run went or its turn ended during the call.
  template <typename Fn>
  [[nodiscard]] auto call(Fn&& fn) {
    const RunTurn mine = turn();
    using Result = decltype(invoke(std::forward<Fn>(fn)));
    if constexpr (std::is_void_v<Result>) {
      invoke(std::forward<Fn>(fn));
      return static_cast<bool>(mine);
    } else {
      std::optional<Result> result(invoke(std::forward<Fn>(fn)));
      if (!mine) return std::optional<Result>();
      return result;
    }
  }

 private:
  friend Run;
  RunLife() = default;

  template <typename Fn>
  static decltype(auto) invoke(Fn&& fn) {
    if constexpr (std::is_invocable_v<Fn, const Emit&>)
      return std::forward<Fn>(fn)(Emit());
    else
      return std::forward<Fn>(fn)();
  }
};

}  // namespace platform
