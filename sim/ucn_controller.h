#pragma once
// The simulated syringe controller: the controller end of its serial byte protocol (hello,
// version and motor list, identity, microstep mode, jog, reset, selection, positions, travel
// limits, motor mask, hard stop, temperature, data-table download in both transfer methods with
// its 16-bit sum, arming, firing, stopping, automatic mode and shots left), and a fired
// sequence played in time that moves the pistons and raises synchro line 1.
//
// UcnControllerModel is the byte engine: feed() takes the host's bytes and gives the replies,
// advance() moves its clock (manual clock; no real time passes inside the model).
// UcnControllerSim runs a model on a pseudo-terminal of its own, on a thread of its own, with
// the real clock or a manual one.
//
// Faults that can be injected: silence, garbage, a wrong sum, a two-byte hello, a motor list
// without end mark, a low firmware, too few motors, one baud rate only (read from the line
// speed the program set on the pseudo-terminal), a stalled line, short and late replies.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace sim {

// One step-generator block as the host sent it.
struct UcnBlock {
  std::uint16_t period = 0;
  std::uint16_t count = 0;
  std::uint8_t flags = 0;
  std::uint16_t repeat = 0;
};

struct UcnFaults {
  bool silent = false;            // no reply at all
  bool garbage = false;           // every reply byte replaced by a wrong one
  bool wrongSum = false;          // the sum check answers a sum one off
  bool doubleHello = false;       // the hello is answered twice
  bool noEndMark = false;         // the motor list never ends with 100
  bool shortTemperature = false;  // one byte in place of two
  int lateMs = 0;                 // every reply comes this late
  std::int32_t onlyBaud = 0;      // only this line speed is understood (0: any)
  bool stalled = false;           // the controller stops reading the line
  int silenceAtCommand = -1;      // falls silent when this command arrives
};

class UcnControllerModel {
 public:
  UcnControllerModel();

  // --- Identity and hardware ------------------------------------------------------------------
  std::int16_t firmware = 14;
  int motors = 5;
  std::string identity = "UCN-60 SIM";
  std::array<std::int32_t, 6> dividers{0, 10, 10, 10, 10, 10};  // ticks per µs of each motor
  double temperature = 21.5;                                    // °C

  // The replies to the given host bytes.
  std::string feed(std::string_view bytes);
  // Moves the model's clock on: a fired sequence runs and ends.
  void advance(double ms);
  double now() const { return nowMs_; }

  // --- State the tests and the bench look at ---------------------------------------------------
  std::int64_t position(int motor) const { return positions_[motor]; }
  void setPosition(int motor, std::int64_t microsteps) { positions_[motor] = microsteps; }
  bool referenced(int motor) const { return positions_[motor] >= 0; }
  std::int32_t travel(int motor) const { return travels_[motor]; }
  int selectedMotor() const { return selected_; }
  bool autoMode() const { return auto_; }
  bool running() const { return running_; }
  bool busy = false;  // answers 1 to the status query
  std::int32_t shotsLeft() const;
  bool hardStopClosed() const { return hardStop_; }
  int microstepMode() const { return microstepMode_; }
  int motorMask() const { return mask_; }
  std::int32_t jogPeriod() const { return jogPeriod_; }
  std::int32_t jogSteps() const { return jogSteps_; }
  // Blocks and events of the last download that passed its sum check (motors 1..5).
  const std::vector<UcnBlock>& blocks(int motor) const { return blocks_[motor]; }
  const std::vector<std::uint8_t>& events() const { return events_; }
  bool sequenceLoaded() const { return loaded_; }
  // What was wrong with the last download ("" when nothing).
  const std::string& downloadProblem() const { return problem_; }
  // Commands received, in order (the first byte of each exchange).
  const std::vector<int>& commands() const { return commands_; }
  void clearCommands() { commands_.clear(); }
  // Called on each rising edge of synchro line 1 while a sequence runs.
  std::function<void()> onSynchro1;
  // Length of the loaded sequence, ms.
  double sequenceMs() const;

  UcnFaults faults;

 private:
  using Handler = std::function<void(std::uint8_t)>;
  void command(std::uint8_t c);
  void reply(std::uint8_t b);
  void expect(Handler h) { next_.push_back(std::move(h)); }
  void echoThen(std::uint8_t c, Handler h);
  void motorList(int listed);
  void jogSpeedByte(int index, std::uint8_t b);
  void travelByte(int index, std::uint32_t value, std::uint8_t b);
  void download(std::uint8_t motorBits);
  void blockByte(std::uint8_t b);
  void afterBlocks();
  void expectEvents();
  void eventByte(std::uint8_t b);
  void sumCheck(std::uint8_t b);
  void sendPosition(int motor, int byte);
  void sendIdentity(std::size_t index);
  void finishDownload(int motor);
  void startSequence();
  void endSequence();

  struct Download {
    int motor = 0;
    bool packets = false;
    int blockBytes = 0;
    int got = 0;
    int events = 0;  // event bytes to come
    int eventsGot = 0;
  };

  std::string out_;
  std::deque<Handler> next_;
  Download dl_;
  std::vector<std::uint8_t> work_;
  std::array<std::int64_t, 6> positions_{};
  std::array<std::int32_t, 6> travels_{};
  std::array<std::vector<UcnBlock>, 6> blocks_;
  std::array<std::vector<UcnBlock>, 6> incoming_;
  std::vector<std::uint8_t> events_;
  std::vector<std::uint8_t> incomingEvents_;
  std::vector<int> commands_;
  std::string problem_;
  int selected_ = 1;
  int microstepMode_ = -1;
  int mask_ = 0;
  int received_ = 0;
  int justMoved_ = 0;  // motors reset or jogged since the last moving-motors query  // motors whose
                       // blocks arrived in the current download
  std::int32_t jogPeriod_ = 0;
  std::int32_t jogSteps_ = 0;
  bool jogging_ = false;
  bool auto_ = false;
  bool running_ = false;
  bool loaded_ = false;
  bool hardStop_ = false;
  bool synchroRaised_ = false;
  std::uint32_t sum_ = 0;
  double nowMs_ = 0;
  double runStart_ = 0;
  std::int32_t shotsLeftAtArm_ = 0;
};

// A model on a pseudo-terminal. The program opens device() as its serial port.
class UcnControllerSim {
 public:
  // manualClock: time passes only through advance(); otherwise with the real clock.
  explicit UcnControllerSim(bool manualClock = true);
  ~UcnControllerSim();
  UcnControllerSim(const UcnControllerSim&) = delete;
  UcnControllerSim& operator=(const UcnControllerSim&) = delete;

  bool ok() const { return master_ >= 0; }
  const std::string& device() const { return device_; }
  void advance(double ms);
  // Bytes written to the program and read from it (counted once their replies are written):
  // a byte on its way is one that one side counts and the other has not yet received.
  std::uint64_t bytesWritten() const { return written_; }
  std::uint64_t bytesRead() const { return read_; }
  // Runs f on the model under its lock.
  template <class F>
  auto with(F&& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    return f(model_);
  }

 private:
  void run();
  std::int32_t lineSpeed() const;

  UcnControllerModel model_;
  std::mutex mutex_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> written_{0};
  std::atomic<std::uint64_t> read_{0};
  bool manual_ = true;
  int master_ = -1;
  int slave_ = -1;
  std::string device_;
};

}  // namespace sim
