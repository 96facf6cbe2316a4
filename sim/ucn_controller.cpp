/*
 * Answers a serial protocol byte by byte and plays the fired sequence on a model clock. feed()
 * gives each byte to the oldest waiting handler, or to command() when none waits; a handler queues
 * its successor, so a longer exchange is a chain of small lambdas. A download gathers its blocks
 * in a staging list that replaces the table in use once the sum exchange and the checks are done,
 * and advance() times the synchro line and the piston moves from that table. UcnControllerSim
 * carries bytes between a pseudo-terminal and the model on a worker thread, with one mutex around
 * the model.
 */
#include "sim/ucn_controller.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace sim {

namespace {

constexpr std::uint8_t kNext = 100;  // asks for the next reply byte; end mark; acknowledgement
constexpr std::uint32_t kUnreferenced = 0xFFFFFFFFu;
// A packet holds whole blocks: 700 bytes are 100 blocks of 7.
constexpr int kPacketBytes = 700;

// Turns a one-bit motor byte into its number: 4 gives 3. Zero, several bits or a bit above 16 give
// 0, meaning no motor.
int motorOf(std::uint8_t bits) {
  for (int k = 1; k <= 5; ++k) {
    if (bits == (1 << (k - 1))) return k;
  }
  return 0;
}

bool moving(const UcnBlock& b) {
  return (b.flags & 0x10) == 0;
}

// The period is in ticks: period 1000 at 10 ticks per µs with count 20 lasts 100 * 20 = 2000 µs. A
// repeat of 0 counts as one pass.
double blockMicroseconds(const UcnBlock& b, std::int32_t divider) {
  return static_cast<double>(b.period) / std::max(1, divider) * b.count *
         std::max<int>(1, b.repeat);
}

}  // namespace

UcnControllerModel::UcnControllerModel() {
  // Slot 0 belongs to no motor, so motor numbers index the arrays directly. A position of -1 means
  // not referenced.
  for (int k = 1; k <= 5; ++k) {
    positions_[k] = -1;
    travels_[k] = 200000;
  }
}

void UcnControllerModel::reply(std::uint8_t b) {
  out_.push_back(static_cast<char>(b));
}

void UcnControllerModel::echoThen(std::uint8_t c, Handler h) {
  reply(c);
  if (h) expect(std::move(h));
}

std::string UcnControllerModel::feed(std::string_view bytes) {
  out_.clear();
  if (faults.silent) return {};
  for (char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (!next_.empty()) {
      // Taken off the queue before it runs, since the handler may queue its successor.
      Handler h = std::move(next_.front());
      next_.pop_front();
      h(b);
    } else {
      command(b);
    }
  }
  if (faults.garbage) {
    // XOR with a non-zero constant changes every byte, so no reply byte comes out right by chance.
    for (char& c : out_) c = static_cast<char>(static_cast<std::uint8_t>(c) ^ 0xA5);
  }
  return out_;
}

void UcnControllerModel::command(std::uint8_t c) {
  // Argument bytes go to handlers, so only the first byte of an exchange is recorded here.
  commands_.push_back(c);
  if (c == faults.silenceAtCommand) {
    faults.silent = true;
    return;
  }
  switch (c) {
    case 53:
      reply(53);
      if (faults.doubleHello) reply(53);
      break;
    case 57:
      echoThen(57, [this](std::uint8_t) {
        reply(static_cast<std::uint8_t>(firmware));
        expect([this](std::uint8_t) { motorList(1); });
      });
      break;
    case 21:
      sendIdentity(0);
      break;
    case 25:
      echoThen(25, [this](std::uint8_t mode) {
        microstepMode_ = mode;
        reply(kNext);
      });
      break;
    case 12:
      // Sized before the handler is queued, because jogSpeedByte() writes by index.
      work_.assign(4, 0);
      echoThen(12, [this](std::uint8_t b) { jogSpeedByte(0, b); });
      break;
    case 15:
      if (motors > 0 || faults.noEndMark) {
        echoThen(15, [this](std::uint8_t b) { travelByte(0, 0, b); });
      } else {
        // With no motors no travel bytes follow; a handler left waiting would swallow the next
        // command.
        reply(15);
      }
      break;
    case 56:
      echoThen(56, [this](std::uint8_t m) { mask_ = m; });
      break;
    case 10:
      expect([this](std::uint8_t bits) { sendPosition(motorOf(bits), 0); });
      break;
    case 17:
      reply(busy ? 1 : 0);
      break;
    case 18:
      reply(18);
      break;
    case 19:
      reply(static_cast<std::uint8_t>(1 << (selected_ - 1)));
      break;
    case 20: {
      // A motor that was reset or jogged reports itself moving once, so its position is read.
      std::uint8_t bits = static_cast<std::uint8_t>(justMoved_);
      justMoved_ = 0;
      if (running_) {
        for (int k = 1; k <= 5; ++k) {
          // A motor with at least one moving block is reported for the whole run, whichever block
          // is current.
          for (const UcnBlock& b : blocks_[k]) {
            if (moving(b)) bits |= static_cast<std::uint8_t>(1 << (k - 1));
          }
        }
      }
      reply(bits);
      break;
    }
    case 55:
      echoThen(55, [this](std::uint8_t bits) {
        // A byte that names no fitted motor is still echoed but leaves the selection as it was.
        if (int m = motorOf(bits); m >= 1 && m <= motors) selected_ = m;
        reply(bits);
      });
      break;
    case 1:
      jogging_ = true;
      reply(1);
      break;
    case 2:
    case 3: {
      reply(c);
      std::int64_t& p = positions_[selected_];
      // A jog cannot reference a motor: -1 stays -1. A known position is held between 0 and the
      // travel limit.
      if (p >= 0)
        p = std::clamp<std::int64_t>(p + (c == 2 ? -jogSteps_ : jogSteps_), 0,
                                     travels_[selected_]);  // 2 up, 3 down
      justMoved_ |= 1 << (selected_ - 1);
      break;
    }
    case 4:
      jogging_ = false;
      reply(4);
      break;
    case 8:
      echoThen(8, [this](std::uint8_t bits) {
        if (int m = motorOf(bits); m >= 1) {
          positions_[m] = 0;
          justMoved_ |= 1 << (m - 1);
        }
        reply(bits);
      });
      break;
    case 5:
      reply(5);
      // The echo comes either way; the shot starts only when armed, loaded, idle and with enough
      // travel left.
      if (auto_ && loaded_ && !running_ && shotsLeft() > 0) startSequence();
      break;
    case 9:
      reply(9);
      // Stopping does not go through endSequence(), so positions keep their values from before the
      // shot. Automatic mode stays on, unlike with 51.
      running_ = false;
      break;
    case 50:
      reply(50);
      if (loaded_) auto_ = true;
      break;
    case 51:
      reply(51);
      auto_ = false;
      running_ = false;
      break;
    case 52:
      reply(running_ ? 1 : 0);
      break;
    case 54:
      reply(auto_ ? 1 : 0);
      break;
    case 60:
      echoThen(60, [this](std::uint8_t) {
        // Capped to fit two bytes and captured once, so both halves belong to the same count: 300
        // goes out as 1, then 44.
        const std::int32_t shots = std::min<std::int32_t>(shotsLeft(), 65535);
        reply(static_cast<std::uint8_t>(shots >> 8));
        expect([this, shots](std::uint8_t) {
          reply(static_cast<std::uint8_t>(shots & 255));
          expect([this](std::uint8_t) { reply(kNext); });
        });
      });
      break;
    case 61:
      echoThen(61, [this](std::uint8_t v) {
        hardStop_ = v != 0;
        reply(v);
      });
      break;
    case 26:
      expect([this](std::uint8_t) {
        // The controller's probe: T = 150 / 5448 * (mV - 1362) - 40, as 16 bits of 10 V.
        const double mv = (temperature + 40) * 5448 / 150 + 1362;
        // At 21.5 °C the probe gives 3595.68 mV, which becomes 11782 and is sent as 46, then 6.
        const auto v = static_cast<std::int32_t>(std::lround(mv / 1000 * 32767 / 10));
        const auto u = static_cast<std::uint16_t>(v);
        reply(static_cast<std::uint8_t>(u >> 8));
        if (!faults.shortTemperature) reply(static_cast<std::uint8_t>(u & 255));
      });
      break;
    case 6:
      echoThen(6, [this](std::uint8_t bits) {
        reply(bits);
        download(bits);
      });
      break;
    default:
      break;  // unknown commands are ignored
  }
}

void UcnControllerModel::sendIdentity(std::size_t index) {
  // Each byte from the host fetches one more character; a 3 closes the text.
  if (index < identity.size()) {
    reply(static_cast<std::uint8_t>(identity[index]));
    expect([this, index](std::uint8_t) { sendIdentity(index + 1); });
  } else {
    reply(3);
  }
}

void UcnControllerModel::sendPosition(int motor, int byte) {
  const std::uint32_t p = (motor >= 1 && positions_[motor] >= 0)
                              ? static_cast<std::uint32_t>(positions_[motor])
                              : kUnreferenced;
  // High byte first, one per host byte: 70000 goes out as 0, 1, 17, 112, followed by a fifth byte
  // of 0. An unreferenced motor sends four bytes of 255.
  if (byte < 4) {
    reply(static_cast<std::uint8_t>(p >> (8 * (3 - byte))));
  } else {
    reply(0);
    expect([](std::uint8_t) {});  // the host returns the fifth byte too
    return;
  }
  expect([this, motor, byte](std::uint8_t) { sendPosition(motor, byte + 1); });
}

void UcnControllerModel::motorList(int listed) {
  // Two motors give 1, 2, 100. Without the end mark they give 1, 2, then zeros, and the exchange
  // still ends after a sixth reply.
  if (listed <= motors && listed <= 5) {
    reply(static_cast<std::uint8_t>(1 << (listed - 1)));
    expect([this, listed](std::uint8_t) { motorList(listed + 1); });
  } else if (faults.noEndMark && listed <= 5) {
    reply(0);
    expect([this, listed](std::uint8_t) { motorList(listed + 1); });
  } else {
    reply(faults.noEndMark ? 0 : kNext);
  }
}

void UcnControllerModel::jogSpeedByte(int index, std::uint8_t b) {
  reply(b);
  work_[index] = b;
  if (index < 3) {
    expect([this, index](std::uint8_t next) { jogSpeedByte(index + 1, next); });
  } else {
    // Low byte first: 44, 1, 200, 0 set a period of 300 and 200 steps.
    jogPeriod_ = work_[0] + 256 * work_[1];
    jogSteps_ = work_[2] + 256 * work_[3];
  }
}

void UcnControllerModel::travelByte(int index, std::uint32_t value, std::uint8_t b) {
  reply(b);
  value = (value << 8) | b;
  ++index;
  // Four bytes, high byte first, make one limit, and index / 4 is then the motor number: 0, 3, 13,
  // 64 as the first four set motor 1 to 200000. The partial value travels in the lambda, not in a
  // member.
  if (index % 4 == 0) {
    if (index / 4 <= 5) travels_[index / 4] = static_cast<std::int32_t>(value);
    value = 0;
  }
  // Without its end mark the motor list made the host count five motors.
  const int reported = faults.noEndMark ? 5 : motors;
  if (index < 4 * reported) {
    expect([this, index, value](std::uint8_t next) { travelByte(index, value, next); });
  }
}

void UcnControllerModel::download(std::uint8_t bits) {
  dl_ = Download{};
  dl_.motor = motorOf(bits);
  dl_.packets = firmware >= 12;
  // Motor 1 opens a new table, so the old one is unloaded and disarmed at once and cannot be fired
  // while it is being replaced. Downloads for the other motors add to the table.
  if (dl_.motor == 1) {
    loaded_ = false;
    auto_ = false;
    incomingEvents_.clear();
  }
  // The sum starts after the motor byte, and the two block-count bytes that follow are not added
  // either.
  sum_ = 0;
  problem_.clear();
  expect([this](std::uint8_t lo) {
    reply(lo);
    expect([this, lo](std::uint8_t hi) {
      reply(hi);
      dl_.blockBytes = 7 * (lo + 256 * hi);
      incoming_[dl_.motor].assign(static_cast<std::size_t>(lo + 256 * hi), UcnBlock{});
      if (dl_.blockBytes > 0) {
        expect([this](std::uint8_t b) { blockByte(b); });
      } else {
        // With no blocks there is no block byte to wait for, so the next stage is set up directly.
        afterBlocks();
      }
    });
  });
}

void UcnControllerModel::blockByte(std::uint8_t b) {
  if (!dl_.packets) reply(b);
  sum_ += b;
  work_.resize(7);
  work_[dl_.got % 7] = b;
  ++dl_.got;
  if (dl_.got % 7 == 0) {
    const auto& x = work_;
    // Period and count arrive low byte first, repeat high byte first: 232, 3, 20, 0, 32, 0, 1
    // gives period 1000, count 20, flags 0x20, repeat 1.
    incoming_[dl_.motor][dl_.got / 7 - 1] =
        UcnBlock{static_cast<std::uint16_t>(x[0] + 256 * x[1]),
                 static_cast<std::uint16_t>(x[2] + 256 * x[3]), static_cast<std::uint8_t>(x[4]),
                 static_cast<std::uint16_t>(x[5] * 256 + x[6])};
  }
  // The last packet gets no acknowledgement, even a full one: 1400 bytes are acknowledged once, at
  // 700.
  if (dl_.packets && dl_.got % kPacketBytes == 0 && dl_.got < dl_.blockBytes) reply(kNext);
  if (dl_.got < dl_.blockBytes) {
    expect([this](std::uint8_t next) { blockByte(next); });
  } else {
    afterBlocks();
  }
}

void UcnControllerModel::afterBlocks() {
  // Only motor 1 carries events; the others go straight to the sum.
  if (dl_.motor != 1) {
    expect([this](std::uint8_t b) { sumCheck(b); });
  } else if (!dl_.packets) {
    expect([this](std::uint8_t n) {
      reply(n);
      sum_ += n;
      dl_.events = n - 1;  // the 0 byte is counted too
      expect([this](std::uint8_t zero) {
        reply(zero);
        if (zero != 0) problem_ = "no 0 before the events";
        expectEvents();
      });
    });
  } else {
    expect([this](std::uint8_t hi) {
      reply(hi);
      sum_ += hi;
      expect([this, hi](std::uint8_t lo) {
        reply(lo);
        sum_ += lo;
        // High byte first: 1, 45 is 301, so 300 event bytes follow.
        dl_.events = hi * 256 + lo - 1;  // the count includes one more than the bytes sent
        expectEvents();
      });
    });
  }
}

void UcnControllerModel::expectEvents() {
  // A count of zero or below waits for no event and goes on to the sum.
  if (dl_.eventsGot < dl_.events) {
    expect([this](std::uint8_t b) { eventByte(b); });
  } else {
    expect([this](std::uint8_t b) { sumCheck(b); });
  }
}

void UcnControllerModel::eventByte(std::uint8_t b) {
  if (!dl_.packets) reply(b);
  sum_ += b;
  incomingEvents_.push_back(b);
  ++dl_.eventsGot;
  // Unlike with blocks, a full last packet is acknowledged too, so 700 events give one
  // acknowledgement before the sum.
  if (dl_.packets && dl_.eventsGot % kPacketBytes == 0) reply(kNext);
  expectEvents();
}

void UcnControllerModel::sumCheck(std::uint8_t b) {
  if (b != kNext) problem_ = "no sum request";
  // Only the low 16 bits are sent, high byte first: a sum of 70000 goes out as 17, 112. The model
  // does not compare it; the host's third byte leads to the final checks.
  const std::uint32_t s = (sum_ + (faults.wrongSum ? 1 : 0)) & 0xFFFF;
  reply(static_cast<std::uint8_t>(s >> 8));
  expect([this, s](std::uint8_t) {
    reply(static_cast<std::uint8_t>(s & 255));
    expect([this](std::uint8_t) { finishDownload(dl_.motor); });
  });
}

void UcnControllerModel::finishDownload(int motor) {
  // The controller's own checks of what arrived.
  const auto& list = incoming_[motor];
  if (motor < 1) problem_ = "unknown motor";
  if (list.size() < 3) problem_ = "fewer than 3 blocks";
  // front() and back() need a non-empty list, which the size check has ensured by now. When
  // several checks fail, the last message stays.
  if (problem_.empty()) {
    if (list.front().flags != 0x93) problem_ = "start block flags";
    if (list.back().flags != 0x19) problem_ = "terminator flags";
    for (std::size_t i = 1; i + 1 < list.size(); ++i) {
      if (list[i].period == 0) problem_ = "block " + std::to_string(i + 1) + " without period";
    }
  }
  if (problem_.empty() && motor == 1 && incomingEvents_.empty()) problem_ = "no events";
  if (problem_.empty()) {
    blocks_[motor] = list;
    if (motor == 1) {
      events_.assign(incomingEvents_.rbegin(), incomingEvents_.rend());  // sent last row first
      // An accepted motor 1 table drops the blocks of the others, so motor 1 has to be sent first.
      for (int k = 2; k <= 5; ++k) blocks_[k].clear();
      received_ = 0;
    }
    received_ |= 1 << (motor - 1);
    // Loaded once every motor of the mask has its blocks.
    const int wanted = mask_ != 0 ? mask_ : 1;
    loaded_ = (received_ & wanted) == wanted;
  }
  reply(problem_.empty() ? kNext : 0);
}

double UcnControllerModel::sequenceMs() const {
  if (!loaded_) return 0;
  const auto& list = blocks_[1];
  double us = 0;
  // Motor 1 sets the time base. The start block and the last two blocks are left out, so a list of
  // 5 counts blocks 1 and 2 from zero.
  for (std::size_t i = 1; i + 2 < list.size(); ++i) us += blockMicroseconds(list[i], dividers[1]);
  return us / 1000;
}

std::int32_t UcnControllerModel::shotsLeft() const {
  if (!loaded_) return 0;
  std::int64_t best = 65535;
  for (int k = 1; k <= 5; ++k) {
    std::int64_t net = 0;
    const auto& list = blocks_[k];
    for (std::size_t i = 1; i + 2 < list.size(); ++i) {
      if (!moving(list[i])) continue;
      const std::int64_t n =
          static_cast<std::int64_t>(list[i].count) * std::max<int>(1, list[i].repeat);
      // Bit 0x20 marks travel that uses up the position; other moves give it back.
      net += (list[i].flags & 0x20) ? n : -n;
    }
    // The motor that runs out first decides: position 10000 with a net 3000 per shot allows 3. An
    // unreferenced motor that needs travel allows none.
    if (net > 0) best = std::min<std::int64_t>(best, positions_[k] < 0 ? 0 : positions_[k] / net);
  }
  return static_cast<std::int32_t>(best);
}

void UcnControllerModel::startSequence() {
  running_ = true;
  runStart_ = nowMs_;
  synchroRaised_ = false;
  // A zero step lets a synchro that is on in the first row rise at once, without waiting for the
  // clock.
  advance(0);
}

void UcnControllerModel::endSequence() {
  for (int k = 1; k <= 5; ++k) {
    const auto& list = blocks_[k];
    for (std::size_t i = 1; i + 2 < list.size(); ++i) {
      if (!moving(list[i]) || positions_[k] < 0) continue;
      const std::int64_t n =
          static_cast<std::int64_t>(list[i].count) * std::max<int>(1, list[i].repeat);
      // The whole shot is applied in one go at its end; positions do not change while it runs.
      positions_[k] += (list[i].flags & 0x20) ? -n : n;
    }
    // A negative position would read as unreferenced, so it is set to 0.
    if (positions_[k] < 0 && !blocks_[k].empty()) positions_[k] = 0;
  }
  running_ = false;
}

void UcnControllerModel::advance(double ms) {
  nowMs_ += ms;
  if (!running_) return;
  const double elapsed = nowMs_ - runStart_;
  // Synchro 1 follows the events row by row, each row as long as motor 1's block of that row
  // (a row of more than 65535 units runs in two blocks; such rows end the walk early).
  const auto& list = blocks_[1];
  double start = 0;
  bool previous = false;
  for (std::size_t row = 0; row < events_.size() && row + 1 < list.size(); ++row) {
    // The line is active low: a clear bit 0 means on.
    const bool on = (events_[row] & 1) == 0;
    if (start > elapsed) break;
    // Only the first rise of a shot is reported; startSequence() re-enables it.
    if (on && !previous && !synchroRaised_) {
      synchroRaised_ = true;
      // Under UcnControllerSim this runs with the mutex held, so the callback must not call
      // advance() or with() on that simulator.
      if (onSynchro1) onSynchro1();
    }
    previous = on;
    // Block 0 is the start block, so row 0 lasts as long as block 1.
    start += blockMicroseconds(list[row + 1], dividers[1]) / 1000;
  }
  // Checked after the walk, so one long step past the end still raises the synchro before the shot
  // is closed.
  if (elapsed >= sequenceMs()) endSequence();
}

// --- On a pseudo-terminal -----------------------------------------------------------------------

UcnControllerSim::UcnControllerSim(bool manualClock) : manual_(manualClock) {
  char name[128] = {};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
    // Without a terminal no thread starts, ok() is false and the device path stays empty.
    master_ = slave_ = -1;
    return;
  }
  device_ = name;
  termios raw{};
  if (tcgetattr(slave_, &raw) == 0) {
    // Raw mode keeps the terminal from echoing, translating or interpreting protocol bytes such as
    // 3 or 13.
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
  }
  // Non-blocking, so the thread gets back to its stop_ check when no data is there.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  thread_ = std::thread([this] { run(); });
}

UcnControllerSim::~UcnControllerSim() {
  stop_ = true;
  // The thread uses both descriptors, so it has to end before they are closed.
  if (thread_.joinable()) thread_.join();
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

void UcnControllerSim::advance(double ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.advance(ms);
}

std::int32_t UcnControllerSim::lineSpeed() const {
  termios t{};
  // Both openings of the slave share one set of terminal settings, so this sees the speed the
  // program chose. An unlisted speed gives 0, which matches no required baud rate.
  if (tcgetattr(slave_, &t) != 0) return 0;
  switch (cfgetospeed(&t)) {
    case B9600:
      return 9600;
    case B19200:
      return 19200;
    case B38400:
      return 38400;
    case B57600:
      return 57600;
    case B115200:
      return 115200;
    default:
      return 0;
  }
}

void UcnControllerSim::run() {
  auto last = std::chrono::steady_clock::now();
  std::string pending;
  while (!stop_) {
    pollfd p{master_, POLLIN, 0};
    ::poll(&p, 1, 5);
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double, std::milli>(now - last).count();
    last = now;
    bool stalled = false;
    int late = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!manual_) model_.advance(elapsed);
      stalled = model_.faults.stalled;
      late = model_.faults.lateMs;
    }
    // The bytes stay unread in the terminal while the model's clock goes on.
    if (stalled) continue;
    char chunk[1024];
    const ssize_t n = ::read(master_, chunk, sizeof chunk);
    if (n <= 0) continue;
    std::string replies;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const std::int32_t only = model_.faults.onlyBaud;
      // At another speed nothing is understood.
      if (only == 0 || lineSpeed() == only)
        replies = model_.feed(std::string_view(chunk, static_cast<std::size_t>(n)));
    }
    if (replies.empty()) {
      read_ += static_cast<std::uint64_t>(n);
      continue;
    }
    // The delay and the writes happen outside the lock, so other threads can still reach the
    // model.
    if (late > 0) std::this_thread::sleep_for(std::chrono::milliseconds(late));
    std::string_view rest = replies;
    while (!rest.empty() && !stop_) {
      const ssize_t w = ::write(master_, rest.data(), rest.size());
      if (w > 0) {
        // A write may take only part of the reply; the remainder is tried again, after 1 ms when
        // the terminal is full.
        rest.remove_prefix(static_cast<std::size_t>(w));
        written_ += static_cast<std::uint64_t>(w);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    // Counted after the replies, so a request never shows as read before its answer is in
    // written_.
    read_ += static_cast<std::uint64_t>(n);
  }
}

}  // namespace sim
