#include "sim/zel250_sim.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/clock.h"
#include "sim/sim_board.h"

namespace sim {
namespace {

// Pulses per minute of the eight speeds (nominally 8000 .. 60 nm/min).
constexpr double kPulsesPerMinute[8] = {9600, 4800, 2400, 1200, 512, 256, 128, 60};

// The grating's position in pulses at a wavelength, and back.
constexpr double kGratingNm = 1591.0;
constexpr double kRadiansPerPulse = 0.0006275;
double pulsesAt(double nm) {
  return std::asin(std::clamp(nm / kGratingNm, -1.0, 1.0)) / kRadiansPerPulse;
}
double nmAtPulses(double pulses) {
  return kGratingNm * std::sin(pulses * kRadiansPerPulse);
}

// How many whole nanometres the light on the detector differs from the grating's reading, by the
// whole start wavelength of the sweep.
int startLagNm(int start) {
  struct Band {
    int from, to, lag;
  };
  static constexpr Band bands[] = {
      {0, 0, 0},      {200, 260, -3}, {290, 290, -3}, {270, 270, -2}, {280, 280, -2},
      {310, 410, -2}, {430, 430, -2}, {510, 510, -2}, {570, 570, 0},  {620, 690, 0},
      {710, 730, 0},  {750, 1010, 0}, {740, 740, 1},
  };
  for (const Band& b : bands) {
    if (start >= b.from && start <= b.to) return b.lag;
  }
  return -1;
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// "n name set": the number in front (digits and a sign, a blank or not) and the name.
bool splitSetting(const std::string& body, int& value, std::string& name) {
  std::size_t i = 0;
  while (i < body.size() && body[i] == ' ') ++i;
  const std::size_t numberStart = i;
  if (i < body.size() && body[i] == '-') ++i;
  while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i;
  if (i == numberStart) return false;
  value = std::atoi(body.substr(numberStart, i - numberStart).c_str());
  while (i < body.size() && body[i] == ' ') ++i;
  name = body.substr(i);
  return !name.empty();
}

std::string line(int value) {
  char text[32];
  std::snprintf(text, sizeof text, "%d", value);
  return text;
}

}  // namespace

Zel250Sim::Zel250Sim(QObject* parent) : SerialSim('\r', parent) {}

Zel250Sweep::Zel250Sweep(int startNm, int endNm, int speed)
    : rate_(pulseRate(speed)), lagNm_(startLagNm(startNm)) {
  // Phase 0 is the first rising edge, 1.5 pulses below the whole pulse of the start: the
  // instrument's counting puts each point in the middle of the two pulse intervals before the
  // pulse that ends it.
  origin_ = std::floor(pulsesAt(startNm)) - 1.5;
  stopPhase_ = std::max(0.0, pulsesAt(std::min(endNm + 10.0, kGratingNm)) - origin_);
}

double Zel250Sweep::pulseRate(int speed) {
  return kPulsesPerMinute[std::clamp(speed, 0, 7)] / 60.0;
}

double Zel250Sweep::phaseAt(double seconds) const {
  // The grating waits a quarter of a pulse below the first edge.
  return std::min(stopPhase_, -0.25 + rate_ * std::max(0.0, seconds));
}

double Zel250Sweep::pulseLevelAt(double seconds) const {
  const double phase = phaseAt(seconds);
  return phase - std::floor(phase) < 0.5 ? 5.0 : 0.0;
}

double Zel250Sweep::wavelengthAt(double seconds) const {
  return gratingNmAt(seconds) + lagNm_;
}

double Zel250Sweep::gratingNmAt(double seconds) const {
  return nmAtPulses(origin_ + phaseAt(seconds));
}

double Zel250Sim::spectrumAt(double nm) {
  // A fluorescence band at 450 nm and two weak ones at 250 and 750 nm on a small background.
  const auto band = [nm](double peak, double width) {
    return std::exp(-std::pow((nm - peak) / width, 2));
  };
  return 0.2 + 3.0 * band(450, 40) + 0.8 * band(250, 30) + 0.6 * band(750, 30);
}

void Zel250Sim::move(int m) {
  const int from = position_[m];
  const int to = target_[m];
  reply(line((from + to) / 2) + " b\r\n", moveMs_ / 2);
  if (moveStalls_) return;
  position_[m] = to;
  reply(line(to) + " r\r\n", moveMs_);
}

Zel250Sweep Zel250Sim::sweepOf(int m) const {
  return Zel250Sweep(static_cast<int>(std::lround(start_[m] / 10.0)),
                     static_cast<int>(std::lround(end_[m] / 10.0)), speed_);
}

Zel250Sim::Rest Zel250Sim::restOf(int m) const {
  return {sweepOf(m), start_[m] / 10.0, end_[m] / 10.0};
}

int Zel250Sim::Rest::tenthsAfter(double seconds) const {
  const double reached = sweep.gratingNmAt(seconds);
  return static_cast<int>(
      std::lround(10 * std::clamp(reached, std::min(startNm, endNm), std::max(startNm, endNm))));
}

void Zel250Sim::driveBoard() {
  if (!board_) return;
  SimBoard* board = board_;
  const Zel250Sweep sweep = sweepOf(scanningMono_);
  const std::shared_ptr<double> began = sweepBegan_;
  const std::shared_ptr<std::optional<HeldInputs>> held = held_;
  QMetaObject::invokeMethod(board, [board, sweep, began, held] {
    // What the inputs carried before the sweep comes back when it ends; a second "meas " keeps
    // the first one's.
    if (!held->has_value())
      *held = HeldInputs{board->signal(0), board->signal(1), board->signal(2)};
    // The sweep starts now, whenever the board's acquisition started.
    *began = board->sinceShot();
    const double t0 = *began;
    board->setSignal(
        0,
        SimSignal::Custom([sweep, t0](double t) { return spectrumAt(sweep.wavelengthAt(t - t0)); },
                          kSignalNoise));
    board->setSignal(1, SimSignal::Constant(kReferenceVolts));
    board->setSignal(
        2, SimSignal::Custom([sweep, t0](double t) { return sweep.pulseLevelAt(t - t0); }));
  });
}

void Zel250Sim::stopSweep() {
  const int m = scanningMono_;
  const Rest rest = restOf(m);
  if (!board_) {
    position_[m] = rest.tenthsAfter(static_cast<double>(clock().nowMs() - sweepStartMs_) / 1000.0);
    return;
  }
  // The sweep ran on the board's time: the grating comes to rest where that time brought it.
  // The board's inputs go back to what drove them before the sweep (the other instruments on
  // the board), so that the ZEL-250 holds them no longer than its scan.
  SimBoard* board = board_;
  const std::shared_ptr<double> began = sweepBegan_;
  const std::shared_ptr<std::optional<HeldInputs>> held = held_;
  const QPointer<Zel250Sim> self(this);
  QMetaObject::invokeMethod(board, [board, began, held, self, m, rest] {
    const int tenths = rest.tenthsAfter(board->sinceShot() - *began);
    if (held->has_value()) {
      for (int i = 0; i < static_cast<int>((*held)->size()); ++i) {
        board->setSignal(i, (**held)[static_cast<std::size_t>(i)]);
      }
      held->reset();
    }
    QMetaObject::invokeMethod(self, [self, m, tenths] {
      if (self) self->position_[m] = tenths;
    });
  });
}

void Zel250Sim::handle(const std::string& command) {
  if (command == "prod load p") return reply(identity_ + "\r\n");
  if (command == "init load p") return reply(initState_ + "\r\n");
  if (command == "crex load p") return reply(line(position_[0]) + "\r\n");
  if (command == "crem load p") return reply(line(position_[1]) + "\r\n");
  if (command == "shex load p") return reply(line(shutter_[0]) + "\r\n");
  if (command == "shem load p") return reply(line(shutter_[1]) + "\r\n");
  if (command == "bwex load p") return reply(line(bandwidth_[0]) + "\r\n");
  if (command == "bwem load p") return reply(line(bandwidth_[1]) + "\r\n");
  if (command == "goex") return move(0);
  if (command == "goem") return move(1);
  if (command == "meas ") {
    scanning_ = true;
    sweepStartMs_ = clock().nowMs();
    sweepBegan_ = std::make_shared<double>(0.0);
    driveBoard();
    return ack();
  }
  if (command == "stop ") {
    const bool was = scanning_;
    scanning_ = false;
    if (was) stopSweep();
    // The sweep comes to rest first when it runs.
    return reply("halt\r\n", was ? 300 : 10);
  }
  int value = 0;
  std::string name;
  if (!endsWith(command, " set") ||
      !splitSetting(command.substr(0, command.size() - 4), value, name)) {
    return reply("e\r\n");
  }
  if (name == "init") {
    initState_ = "0";
    return reply("r\r\n", 200);
  }
  if (name == "resp" || name == "cyno" || name == "cytime" || name == "nosamp") return ack();
  if ((name == "shex" || name == "shem") && (value == 0 || value == 1)) {
    shutter_[name == "shem"] = value;
    return ack();
  }
  if ((name == "bwex" || name == "bwem") && value >= 0 && value <= 2) {
    bandwidth_[name == "bwem"] = value;
    return ack();
  }
  if ((name == "wlsx" || name == "wlsm") && value >= 0 && value <= 10100) {
    target_[name == "wlsm"] = value;
    return ack();
  }
  if (name == "wlscan" && value >= 0 && value <= 7) {
    speed_ = value;
    return ack();
  }
  if (name == "mode" && (value == 1 || value == 2)) {
    scanningMono_ = value == 2 ? 1 : 0;
    return ack();
  }
  const struct {
    const char* name;
    std::array<int, 2>* field;
    int m;
  } fields[] = {{"wlex", &fixed_, 0}, {"wlem", &fixed_, 1}, {"exst", &start_, 0},
                {"emst", &start_, 1}, {"exed", &end_, 0},   {"emed", &end_, 1}};
  for (const auto& f : fields) {
    if (name == f.name && value >= 0 && value <= 10100) {
      (*f.field)[static_cast<std::size_t>(f.m)] = value;
      return ack();
    }
  }
  reply("e\r\n");
}

}  // namespace sim
