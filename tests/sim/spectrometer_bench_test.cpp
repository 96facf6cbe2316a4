// The bench's J-810 on its own thread: its external trigger input is on the board's trigger line,
// the syringe controller's synchro, so a measurement armed for the trigger starts with the shot.

#include "sim/spectrometer_bench.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core_app.h"
#include "sim/sim_board.h"

namespace {

// The program's end of the bench's pseudo-terminal, raw.
class Terminal {
 public:
  explicit Terminal(const std::string& device)
      : fd_(::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    termios t{};
    if (fd_ >= 0 && ::tcgetattr(fd_, &t) == 0) {
      ::cfmakeraw(&t);
      ::tcsetattr(fd_, TCSANOW, &t);
    }
  }
  ~Terminal() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  void send(const std::string& command) {
    const std::string line = command + "\r";
    ASSERT_EQ(::write(fd_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }
  // Reads until `text` has arrived (true) or the deadline has passed.
  bool readUntil(const std::string& text, int deadlineMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    while (received.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[256];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  std::string received;

 private:
  int fd_;
};

TEST(SpectrometerBench, TheJ810ArmedForTheTriggerStartsOnTheBoardsTriggerLine) {
  fxtest::ScopedCoreApp app;
  sim::SimBoard board;
  sim::SpectrometerBench bench(sim::BenchSpectrometer::J810, &board);
  ASSERT_TRUE(bench.ok());
  Terminal j810(bench.device());
  ASSERT_TRUE(j810.ok());
  j810.send("PNext");
  ASSERT_TRUE(j810.readUntil("Z00\r"));
  j810.received.clear();
  j810.send("JS");
  // Armed, it answers other questions and says nothing of the measurement until the edge.
  j810.send("AF");
  ASSERT_TRUE(j810.readUntil("X0\r"));
  EXPECT_EQ(j810.received, "X0\r");
  board.trigger();  // the synchro line's edge
  EXPECT_TRUE(j810.readUntil("Y\r"));
  EXPECT_TRUE(j810.readUntil("\rW0000,"));
  j810.send("JB");
  EXPECT_TRUE(j810.readUntil("Z00\r"));
}

}  // namespace
