// Arbitrary syringe-controller replies to the link's exchanges. The input is a stream: a byte
// chooses the next exchange, and every read of the link takes the next bytes of the stream as
// the controller's answer, put on a pseudo-terminal at the moment the link reads, as the
// controller answers each byte it is sent. When the stream runs out, the controller is silent:
// the link asks whether to retry, is told Cancel and goes off line. No crash, no hang; what the
// link keeps of the replies stays within its bounds.

#include <QCoreApplication>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <thread>

#include "core/app_state.h"
#include "fuzz_input.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/serial_port.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_link.h"
#include "ucn/ucn_state.h"

namespace {

struct Stream {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  bool empty() const { return pos >= size; }
  std::uint8_t next() { return data[pos++]; }
};
Stream gStream;
int gMaster = -1;

// The link's reads wait on this clock: each wait puts the controller's next byte on the line
// until the read has what it asks for; with the stream spent it ends at once, timed out.
class ControllerClock final : public platform::Clock {
 public:
  std::int64_t nowMs() override { return now_; }
  void callAfter(int, QObject*, std::function<void()>) override {}
  platform::WaitResult waitUntil(const std::function<bool()>& done, int, bool) override {
    return done() ? platform::WaitResult::Done : platform::WaitResult::TimedOut;
  }
  platform::WaitResult blockUntil(const std::function<bool()>& ready, int ms) override {
    while (!ready()) {
      if (gStream.empty()) {
        now_ += ms;
        return platform::WaitResult::TimedOut;
      }
      const std::uint8_t b = gStream.next();
      if (::write(gMaster, &b, 1) != 1) {
        // The line takes no more (its queue is full of bytes the link has not read, on a busy
        // machine): the wait ends as a silent controller's would, not the fuzzer.
        now_ += ms;
        return platform::WaitResult::TimedOut;
      }
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
      while (!ready() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::microseconds(10));
      }
    }
    return platform::WaitResult::Done;
  }

 private:
  std::int64_t now_ = 0;
};

// What the link sent: read and dropped, so that the line never fills.
void DrainSent() {
  std::uint8_t sink[4096];
  while (::read(gMaster, sink, sizeof sink) > 0) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  static ControllerClock clock;
  static ucn::ShotController* shots = [] {
    auto* s = new ucn::ShotController;
    ucn::InstallShotController(s);
    platform::SetMsgHandler([](const platform::MsgRequest&) { return platform::MsgResult::Cancel; });
    return s;
  }();
  static platform::SerialPort* port = [] {
    gMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (gMaster < 0 || ::grantpt(gMaster) != 0 || ::unlockpt(gMaster) != 0) std::abort();
    termios raw{};
    ::tcgetattr(gMaster, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(gMaster, TCSANOW, &raw);
    auto* p = new platform::SerialPort;
    p->setDevice(::ptsname(gMaster));
    if (!p->open()) std::abort();
    p->setClock(&clock);
    return p;
  }();
  (void)app;
  ucn::UcnLinkState& link = ucn::LinkOf(*shots);

  // Nothing of the last input is left on the line either way.
  ::tcflush(gMaster, TCIOFLUSH);
  ucn::ResetUcnLink();
  ucn::gUcnFirmwareVersion = 14;
  port->setInBufferCount(0);
  DrainSent();
  link.UcnComm = port;
  link.UcnPortOpen = core::kTrue;
  link.UcnConnected = core::kTrue;
  gStream = Stream{bytes, size, 0};

  using Exchange = void (*)();
  static const Exchange exchanges[] = {
      ucn::QueryStatus,         ucn::QuerySelectedMotor, ucn::QueryMovingMotors,
      ucn::QueryIdentity,       ucn::QueryTemperature,   ucn::QueryRunning,
      ucn::SendHello,           ucn::QueryAutoMode,      ucn::QueryVersionAndMotors,
      ucn::QueryShotsLeft,      ucn::SelectMotor,        ucn::SendMotorMask,
      ucn::SendHardStop,        ucn::BeginJog,           ucn::EnterAutoMode,
      [] { ucn::QueryMotorPosition(1); },                [] { ucn::QueryMotorPosition(5); },
  };
  constexpr std::size_t kExchanges = sizeof exchanges / sizeof exchanges[0];
  while (!gStream.empty() && link.UcnConnected) {
    exchanges[gStream.next() % kExchanges]();
    DrainSent();
    fuzz::Check(link.UcnIdentity.size() <= 81);
    fuzz::Check(link.UcnMotorsDetected >= 0 && link.UcnMotorsDetected <= 5);
    for (float p : link.SyringePositions) fuzz::Check(std::isfinite(p) && p >= 0);
    fuzz::Check(link.UcnShotsLeft >= 0 && link.UcnShotsLeft <= 65535);
  }
  link.UcnConnected = core::kFalse;
  QCoreApplication::removePostedEvents(port);
  return 0;
}
