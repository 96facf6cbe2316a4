#pragma once
// A clock whose time moves only while code waits on it and nothing else can happen: when no
// event is pending and no byte is on its way between a link and its simulator, time jumps to
// the next call that is due (a reply's delay, a framing timer, a time-out) or to the wait's
// deadline. Time-outs of seconds pass in microseconds of real time, in the same order as on the
// real clock.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_port.h"

namespace fxtest {

class ScriptedClock final : public platform::Clock {
 public:
  std::int64_t nowMs() override { return now_; }
  void callAfter(int ms, QObject* context, std::function<void()> fn) override;
  platform::WaitResult waitUntil(const std::function<bool()>& done, int ms,
                                 bool userInput = true) override;
  platform::WaitResult blockUntil(const std::function<bool()>& ready, int ms) override;

  // Moves time on by ms while events run, as a wait that nothing ends.
  void runFor(int ms);
  // Lets events run, time moving on, until done() or ms have passed; true when done() held.
  bool runUntil(const std::function<bool()>& done, int ms);

  // What must hold before time may move on (bytes in flight have arrived); always, unless set.
  void setSettled(std::function<bool()> settled) { settled_ = std::move(settled); }
  // Settled while every byte the simulator wrote from now on has arrived at the port and every
  // byte the port sent has reached the simulator.
  template <typename Sim>
  void settleOn(const platform::SerialPort& port, const Sim& sim) {
    settled_ = [&port, &sim, arrived = port.bytesArrived(), sent = port.bytesSent(),
                written = sim.bytesWritten(), read = sim.bytesRead()] {
      return port.bytesArrived() - arrived >= sim.bytesWritten() - written &&
             sim.bytesRead() - read >= port.bytesSent() - sent;
    };
  }

 private:
  struct Call {
    std::int64_t at;
    std::uint64_t order;
    QPointer<QObject> context;
    std::function<void()> fn;
  };
  // Runs the calls due at or before `to` in time order, then sets the time to `to`.
  void moveTo(std::int64_t to);
  // One pass of a wait whose condition does not hold: waits for bytes on their way (through
  // waitForPeer), or moves time on to the next call or the deadline. False once the deadline
  // has passed.
  bool moveOn(std::int64_t deadline, QElapsedTimer& unsettled,
              const std::function<void()>& waitForPeer);

  std::int64_t now_ = 0;
  std::uint64_t order_ = 0;
  std::vector<Call> calls_;
  std::function<bool()> settled_;
};

}  // namespace fxtest
