#include "spectro/spectrometer_port.h"

#include <algorithm>
#include <utility>

#include "core/app_state.h"
#include "spectro/j810_driver.h"
#include "spectro/spectro_state.h"
#include "spectro/zel250_driver.h"

namespace spectro {
namespace {

// The wait also ends on its own after both time-outs and this much more, should no timer run.
constexpr int kExchangeSlackMs = 1000;
// A wait without a limit looks again at least this often.
constexpr std::int64_t kUntimedStepMs = 3600000;

// The port went while a command waited in it: the command ends unanswered.
std::int16_t EndedWithThePortGone() {
  core::gSerialBusy = core::kFalse;
  core::gSerialStatus = core::kSerialTimeOut;
  return core::gSerialStatus;
}

}  // namespace

SpectrometerPort::SpectrometerPort(QObject* parent)
    : QObject(parent), clock_(&platform::SteadyClock()) {
  MSComm.setObjectName("MSComm");
  Timer_rs1.setObjectName("Timer_rs1");
  Timer_rs2.setObjectName("Timer_rs2");
  Timer_rs1.setInterval(kReplySilenceMs);
  connect(&MSComm, &platform::SerialPort::OnComm, this, &SpectrometerPort::MSComm_OnComm);
  connect(&Timer_rs1, &platform::ClockTimer::timeout, this, &SpectrometerPort::Timer_rs1_Timer);
  connect(&Timer_rs2, &platform::ClockTimer::timeout, this, &SpectrometerPort::Timer_rs2_Timer);
  parsers_[core::kSerialZel250] = spectro::ParseZel250Reply;
  parsers_[core::kSerialJ810] = spectro::ParseJ810Reply;
  replyEnds_[core::kSerialZel250] = spectro::Zel250ReplyEnds;
  replyEnds_[core::kSerialJ810] = spectro::J810ReplyEnds;
}

SpectrometerPort::~SpectrometerPort() {
  if (gCurrentSpectrometerPort == this) gCurrentSpectrometerPort = nullptr;
}

platform::Clock* SpectrometerPort::setClock(platform::Clock* clock) {
  if (!clock) clock = &platform::SteadyClock();
  Timer_rs1.setClock(clock);
  Timer_rs2.setClock(clock);
  return std::exchange(clock_, clock);
}

SpectrometerPort::Parser SpectrometerPort::setParser(std::int16_t device, Parser parser) {
  if (device < 1 || device >= static_cast<std::int16_t>(parsers_.size())) return {};
  return std::exchange(parsers_[device], std::move(parser));
}

void SpectrometerPort::parseReply() {
  // The quiet-time timer belongs to the chunk being parsed now; with nothing waiting (a backlog
  // already taken) there is nothing to judge.
  Timer_rs1.stop();
  if (MSComm.InBufferCount() <= 0) return;
  if (stale_ && !exchange_) {
    MSComm.setInBufferCount(0);  // the late reply of a command that timed out
    return;
  }
  if (core::gSerialDevice >= 1 &&
      core::gSerialDevice < static_cast<std::int16_t>(parsers_.size()) &&
      parsers_[core::gSerialDevice]) {
    parsers_[core::gSerialDevice]();
  }
}

std::int16_t SpectrometerPort::SendSerialCommand(std::int32_t timeout, std::int16_t threshold,
                                                 std::int32_t overallMs) {
  // One command at a time, from its wait for the port to drain on: nothing is sent, and the
  // exchange globals stay those of the command that waits.
  if (exchangeWaiting()) return core::kSerialPortBusy;
  std::int16_t status = core::kSerialTimeOut;
  if (life_.call([&] { status = sendCommand(timeout, threshold, overallMs); })) sendPosted();
  return status;
}

void SpectrometerPort::postCommand(const std::string& text, std::int32_t replyMs) {
  posted_.emplace_back(text, replyMs);
  if (!exchange_ && !draining_) sendPosted();
}

void SpectrometerPort::sendPosted() {
  for (auto& [text, replyMs] : std::exchange(posted_, {})) {
    if (!MSComm.Output(text)) continue;
    const std::int64_t now = clock_->nowMs();
    // A late reply still awaited and not whole mixes with this one's: which record belongs to
    // which cannot be told, so neither ends the wait before its window has passed.
    const bool mixed = stale_ && !lateReplyWhole() &&
                       now < (lateBytes_ || !lateReply_.empty() ? lateBegunUntil_ : lateUntil_);
    lateUntil_ = std::max(stale_ ? lateUntil_ : 0, now + replyMs);
    lateBegunUntil_ = std::max(stale_ ? lateBegunUntil_ : 0, lateUntil_);
    stale_ = true;
    lateDevice_ = mixed ? kMixedLateReplies : 0;
    if (!mixed) {
      lateBytes_ = false;
      lateReply_.clear();
    }
  }
}

std::int16_t SpectrometerPort::sendCommand(std::int32_t timeout, std::int16_t threshold,
                                           std::int32_t overallMs) {
  if (stale_) {
    core::gSerialBusy = core::kTrue;
    const Drain drained = drainLateReply();
    if (drained == Drain::Gone) return EndedWithThePortGone();
    core::gSerialBusy = core::kFalse;
    if (drained == Drain::Stopped) {
      core::gSerialStatus = core::kSerialTimeOut;  // stopped while draining: nothing is sent
      return core::gSerialStatus;
    }
  }
  const bool untimed = timeout == kNoFirstByteTimeOut && overallMs > 0;
  timeout = std::max<std::int32_t>(timeout, 0);
  timeout_ = timeout;
  untimed_ = untimed;
  overallMs_ = overallMs;
  Timer_rs1.stop();  // a chunk of an earlier reply is not this command's reply
  Timer_rs2.stop();
  if (!untimed) {
    Timer_rs2.setInterval(timeout);
    Timer_rs2.start();
  }
  MSComm.setInBufferCount(0);
  MSComm.setRThreshold(threshold);
  core::gSerialStatus = core::kSerialWaiting;
  sentAt_ = clock_->nowMs();
  // The longest its reply may take: the first byte within the time-out, the rest within the
  // time-out again, then the framing time (or the overall limit of a reply in chunks).
  longestReplyMs_ = 2 * std::int64_t{timeout} + kReplySilenceMs + kExchangeSlackMs;
  if (overallMs > 0) longestReplyMs_ = std::min<std::int64_t>(longestReplyMs_, overallMs);
  if (!MSComm.Output(core::gSerialCommand)) {
    // Nothing can answer a command that was not sent.
    Timer_rs2.stop();
    core::gSerialStatus = core::kSerialTimeOut;
    return core::gSerialStatus;
  }
  core::gSerialBusy = core::kTrue;
  exchange_ = true;
  receiving_ = false;
  aborted_ = false;
  const auto done = [&] {
    if (core::gSerialStatus != core::kSerialWaiting) return true;
    if (overallMs > 0 || !receiving_ || clock_->nowMs() - firstByteAt_ <= timeout) return false;
    // The reply keeps coming: the command has waited long enough.
    Timer_rs1.stop();
    core::gSerialStatus = core::kSerialTimeOut;
    return true;
  };
  const int limit = overallMs > 0 ? overallMs : 2 * timeout + kReplySilenceMs + kExchangeSlackMs;
  if (!untimed) {
    replyDeadline_ = sentAt_ + limit;
    const platform::RunWait r = life_.waitUntil(*clock_, done, limit);
    if (r == platform::RunWait::Gone) return EndedWithThePortGone();
    if (r == platform::RunWait::TimedOut && core::gSerialStatus == core::kSerialWaiting) {
      core::gSerialStatus = core::kSerialTimeOut;
    }
  } else {
    // Untimed, the limit is set by the first byte; until then the wait goes on in long steps.
    replyDeadline_ = -1;
    while (!done()) {
      const std::int64_t deadline = replyDeadline_;
      const std::int64_t now = clock_->nowMs();
      const std::int64_t step = deadline < 0 ? kUntimedStepMs : deadline - now;
      const platform::RunWait r =
          step <= 0 ? platform::RunWait::TimedOut
                    : life_.waitUntil(*clock_, [&] { return done() || replyDeadline_ != deadline; },
                                      static_cast<int>(std::min(step, kUntimedStepMs)));
      if (r == platform::RunWait::Gone) return EndedWithThePortGone();
      if (r == platform::RunWait::TimedOut && deadline >= 0 && replyDeadline_ == deadline &&
          core::gSerialStatus == core::kSerialWaiting) {
        core::gSerialStatus = core::kSerialTimeOut;
      }
    }
  }
  Timer_rs2.stop();
  exchange_ = false;
  receiving_ = false;
  if (core::gSerialStatus == core::kSerialTimeOut) timedOut();
  core::gSerialBusy = core::kFalse;
  return core::gSerialStatus;
}

void SpectrometerPort::timedOut() {
  stale_ = true;
  lateBytes_ = false;
  lateDevice_ = core::gSerialDevice;
  lateId_ = core::gSerialExpectedReply;
  // What came of the reply and was not yet parsed is its beginning.
  lateReply_ = MSComm.Input();
  // Its reply is waited for as long as it could take, counted from the sending; after Stop it
  // is not waited for: the port need only fall quiet.
  lateUntil_ = std::max(clock_->nowMs(), aborted_ ? 0 : sentAt_ + longestReplyMs_);
  // A reply in several records that has begun may take its command's whole overall limit (a
  // grating's long move answered after its go's time-out).
  lateBegunUntil_ = std::max(lateUntil_, aborted_ ? 0 : sentAt_ + overallMs_);
}

bool SpectrometerPort::lateReplyWhole() const {
  if (!lateBytes_ || lateDevice_ == kMixedLateReplies) return false;
  const bool known = lateDevice_ >= 1 && lateDevice_ < static_cast<std::int16_t>(replyEnds_.size());
  const ReplyEnds ends = known ? replyEnds_[lateDevice_] : nullptr;
  return !ends || ends(lateId_, lateReply_);
}

SpectrometerPort::Drain SpectrometerPort::drainLateReply() {
  const auto quiet = [this] { return clock_->nowMs() - lastByteAt_ >= kReplySilenceMs; };
  const auto begun = [this] { return lateBytes_ || !lateReply_.empty(); };
  const auto done = [&] {
    if (drainStopped_) return true;
    if (!quiet()) return false;
    if (lateReplyWhole()) return true;
    return clock_->nowMs() >= (begun() ? lateBegunUntil_ : lateUntil_);
  };
  draining_ = true;
  drainStopped_ = false;
  // A port that never falls quiet is given up on after the late reply's time and one framing.
  const std::int64_t left =
      std::max<std::int64_t>(std::max(lateUntil_, lateBegunUntil_) - clock_->nowMs(), 0);
  if (life_.waitUntil(*clock_, done, static_cast<int>(left) + 2 * kReplySilenceMs) ==
      platform::RunWait::Gone) {
    return Drain::Gone;
  }
  draining_ = false;
  Timer_rs1.stop();
  MSComm.setInBufferCount(0);
  // Stop ends the command that waited, not the earlier command's reply: the next one still
  // waits for what is left of it.
  if (std::exchange(drainStopped_, false)) return Drain::Stopped;
  stale_ = false;
  lateReply_.clear();
  return Drain::Drained;
}

void SpectrometerPort::restartReplyTimeout() {
  if (exchange_ && !untimed_) Timer_rs2.start(timeout_);
}

void SpectrometerPort::abortExchange() {
  if (draining_) drainStopped_ = true;
  if (exchange_ && core::gSerialStatus == core::kSerialWaiting) {
    core::gSerialStatus = core::kSerialTimeOut;
    aborted_ = true;
  }
}

void SpectrometerPort::MSComm_OnComm() {
  // Line-state changes and port errors are ignored: the parser judges what arrived.
  if (MSComm.CommEvent() != platform::kComEvReceive) return;
  lastByteAt_ = clock_->nowMs();
  if (stale_ && !exchange_) {
    // A late reply: thrown away, but kept until it is whole.
    lateBytes_ = true;
    lateReply_ += MSComm.Input();
  }
  if (exchange_ && !receiving_) {
    receiving_ = true;
    firstByteAt_ = clock_->nowMs();
    if (untimed_) {
      // The reply has begun: from now on it has its overall limit.
      replyDeadline_ = firstByteAt_ + overallMs_;
      longestReplyMs_ = firstByteAt_ - sentAt_ + overallMs_;
    }
  }
  Timer_rs1.start(kReplySilenceMs);
  Timer_rs2.stop();
  if (MSComm.InBufferCount() > kReplyBacklogBytes) parseReply();
}

void SpectrometerPort::Timer_rs1_Timer() {
  Timer_rs1.stop();
  parseReply();
}

void SpectrometerPort::Timer_rs2_Timer() {
  core::gSerialStatus = core::kSerialTimeOut;
  Timer_rs2.stop();
}

SpectrometerPort* CurrentSpectrometerPort() {
  return gCurrentSpectrometerPort;
}

SpectrometerPort* SetCurrentSpectrometerPort(SpectrometerPort* port) {
  return std::exchange(gCurrentSpectrometerPort, port);
}

std::int16_t SendSerialCommand(std::int32_t timeout, std::int16_t threshold,
                               std::int32_t overallMs) {
  if (SpectrometerPort* port = CurrentSpectrometerPort()) {
    return port->SendSerialCommand(timeout, threshold, overallMs);
  }
  core::gSerialStatus = core::kSerialTimeOut;
  return core::gSerialStatus;
}

void PostSerialCommand(const std::string& text, std::int32_t replyMs) {
  if (SpectrometerPort* port = CurrentSpectrometerPort()) port->postCommand(text, replyMs);
}

void RestartSerialReplyTimeout() {
  if (SpectrometerPort* port = CurrentSpectrometerPort()) port->restartReplyTimeout();
}

void AbortSerialCommand() {
  if (SpectrometerPort* port = CurrentSpectrometerPort()) port->abortExchange();
}

}  // namespace spectro
