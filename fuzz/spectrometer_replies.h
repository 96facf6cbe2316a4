#pragma once
// Arbitrary replies played into a serial spectrometer driver's reply parser as the instrument
// would send them: the bytes go into a pseudo-terminal whose other end is the program's own
// spectrometer port, and the parser judges them for the reply that the input's first byte says
// is awaited. Whatever the bytes, the parser ends with the reply accepted, refused or still
// awaited, keeps no more text than came, and leaves nothing on the port.

#include <QCoreApplication>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "core/app_state.h"
#include "fuzz_input.h"
#include "spectro/spectrometer_port.h"

namespace fuzz {

// Longer replies are cut: the pseudo-terminal holds a few kilobytes.
inline constexpr std::size_t kMaxReplyBytes = 1024;

class SpectrometerLine {
 public:
  SpectrometerLine() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) std::abort();
    termios raw{};
    ::tcgetattr(master_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(master_, TCSANOW, &raw);
    port_.MSComm.setDevice(::ptsname(master_));
    if (!port_.MSComm.open()) std::abort();
    port_.MSComm.setRThreshold(0);
    spectro::SetCurrentSpectrometerPort(&port_);
  }

  // Plays the reply awaited as `expected` through `parse`, and checks what it left.
  template <typename Parse>
  void play(std::int16_t expected, const std::uint8_t* bytes, std::size_t size, Parse parse) {
    if (size > kMaxReplyBytes) size = kMaxReplyBytes;
    port_.MSComm.setInBufferCount(0);
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = ::write(master_, bytes + done, size - done);
      // The fuzzer's own timers interrupt a write now and then: that is no fault of the parser.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (static_cast<std::size_t>(port_.MSComm.InBufferCount()) < size) {
      if (std::chrono::steady_clock::now() > deadline) std::abort();
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    core::gSerialExpectedReply = expected;
    core::gSerialStatus = core::kSerialWaiting;
    core::gSerialReply.clear();
    parse();
    const std::int16_t status = core::gSerialStatus;
    Check(status == core::kSerialWaiting || status == core::kSerialAccepted ||
          status == core::kSerialBadReply);
    Check(core::gSerialReply.size() <= size);
    Check(port_.MSComm.InBufferCount() == 0);
    // The port's receive notices and a restarted reply time-out are not for any command.
    QCoreApplication::removePostedEvents(&port_.MSComm);
    QCoreApplication::removePostedEvents(&port_);
  }

 private:
  int master_ = -1;
  spectro::SpectrometerPort port_;
};

}  // namespace fuzz
