#include "spectro/spectrometer_port.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/app_state.h"
#include "platform/event_wait.h"
#include "spectro/serial_spectrometers.h"
#include "spectro/spectro_state.h"

namespace spectro {
namespace {

// The wait also ends on its own after both time-outs and this much more, should no timer run.
constexpr int kExchangeSlackMs = 1000;

std::int64_t steadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

SpectrometerPort::SpectrometerPort(QObject* parent) : QObject(parent), clock_(steadyMs) {
  MSComm.setObjectName("MSComm");
  Timer_rs1.setObjectName("Timer_rs1");
  Timer_rs2.setObjectName("Timer_rs2");
  Timer_rs1.setInterval(kReplySilenceMs);
  Timer_rs1.setTimerType(Qt::PreciseTimer);
  Timer_rs2.setTimerType(Qt::PreciseTimer);
  connect(&MSComm, &platform::SerialPort::OnComm, this, &SpectrometerPort::MSComm_OnComm);
  connect(&Timer_rs1, &QTimer::timeout, this, &SpectrometerPort::Timer_rs1_Timer);
  connect(&Timer_rs2, &QTimer::timeout, this, &SpectrometerPort::Timer_rs2_Timer);
  parsers_[core::kSerialZel250] = spectro::ParseZel250Reply;
  parsers_[core::kSerialJ810] = spectro::ParseJ810Reply;
}

SpectrometerPort::~SpectrometerPort() {
  if (gCurrentSpectrometerPort == this) gCurrentSpectrometerPort = nullptr;
}

SpectrometerPort::Clock SpectrometerPort::setClock(Clock clock) {
  return std::exchange(clock_, clock ? std::move(clock) : Clock(steadyMs));
}

SpectrometerPort::Parser SpectrometerPort::setParser(std::int16_t device, Parser parser) {
  if (device < 1 || device >= static_cast<std::int16_t>(parsers_.size())) return {};
  return std::exchange(parsers_[device], std::move(parser));
}

void SpectrometerPort::parseReply() {
  if (core::gSerialDevice >= 1 &&
      core::gSerialDevice < static_cast<std::int16_t>(parsers_.size()) &&
      parsers_[core::gSerialDevice]) {
    parsers_[core::gSerialDevice]();
  }
}

void SpectrometerPort::SendSerialCommand(std::int32_t timeout, std::int16_t threshold) {
  timeout = std::max<std::int32_t>(timeout, 0);
  Timer_rs2.setInterval(timeout);
  Timer_rs2.start();
  MSComm.setInBufferCount(0);
  MSComm.setRThreshold(threshold);
  core::gSerialStatus = core::kSerialWaiting;
  if (!MSComm.Output(core::gSerialCommand)) {
    // Nothing can answer a command that was not sent.
    Timer_rs2.stop();
    core::gSerialStatus = core::kSerialTimeOut;
    return;
  }
  core::gSerialBusy = core::kTrue;
  exchange_ = true;
  receiving_ = false;
  const auto done = [&] {
    if (core::gSerialStatus != core::kSerialWaiting) return true;
    if (!receiving_ || clock_() - firstByteAt_ <= timeout) return false;
    // The reply keeps coming: the command has waited long enough.
    Timer_rs1.stop();
    core::gSerialStatus = core::kSerialTimeOut;
    return true;
  };
  const int limit = 2 * timeout + kReplySilenceMs + kExchangeSlackMs;
  if (platform::ProcessEventsUntil(done, limit) == platform::WaitResult::TimedOut &&
      core::gSerialStatus == core::kSerialWaiting) {
    core::gSerialStatus = core::kSerialTimeOut;
  }
  Timer_rs2.stop();
  exchange_ = false;
  receiving_ = false;
  core::gSerialBusy = core::kFalse;
}

void SpectrometerPort::MSComm_OnComm() {
  // Line-state changes and port errors are ignored: the parser judges what arrived.
  if (MSComm.CommEvent() != platform::kComEvReceive) return;
  if (exchange_ && !receiving_) {
    receiving_ = true;
    firstByteAt_ = clock_();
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

void SendSerialCommand(std::int32_t timeout, std::int16_t threshold) {
  if (SpectrometerPort* port = CurrentSpectrometerPort()) {
    port->SendSerialCommand(timeout, threshold);
  } else {
    core::gSerialStatus = core::kSerialTimeOut;
  }
}

}  // namespace spectro
