#include "sim/zel250_sim.h"

#include <QMetaObject>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "sim/sim_board.h"

namespace sim {
namespace {

constexpr double kSpeedNmPerMin[8] = {8000, 4000, 2000, 1000, 500, 250, 125, 60};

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

double Zel250Sim::spectrumAt(double nm) {
  // A fluorescence band at 450 nm on a small background.
  return 0.2 + 3.0 * std::exp(-std::pow((nm - 450) / 40, 2));
}

double Zel250Sim::pulseLevelAt(double nm) {
  // One pulse per step of the scan position asin(nm / 1591) / 0.0006275.
  const double y = std::asin(std::clamp(nm / 1591.0, -1.0, 1.0)) / 0.0006275;
  return y - std::floor(y) < 0.5 ? 5.0 : 0.0;
}

void Zel250Sim::move(int m) {
  const int from = position_[m];
  const int to = target_[m];
  reply(line((from + to) / 2) + " b\r\n", moveMs_ / 2);
  if (moveStalls_) return;
  position_[m] = to;
  reply(line(to) + " r\r\n", moveMs_);
}

void Zel250Sim::driveBoard(bool on) {
  if (!board_) return;
  SimBoard* board = board_;
  const double start = start_[scanningMono_] / 10.0;
  const double end = end_[scanningMono_] / 10.0;
  const double rate = kSpeedNmPerMin[std::clamp(speed_, 0, 7)] / 60.0;
  QMetaObject::invokeMethod(board, [board, on, start, end, rate] {
    if (!on) {
      board->setSignal(0, SimSignal::Constant(spectrumAt(start)));
      board->setSignal(1, SimSignal::Constant(2.0));
      board->setSignal(2, SimSignal::Constant(0.0));
      return;
    }
    const auto nmAt = [start, end, rate](double t) { return std::min(end, start + rate * t); };
    board->setSignal(0, SimSignal::Custom([nmAt](double t) { return spectrumAt(nmAt(t)); }));
    board->setSignal(1, SimSignal::Constant(2.0));
    board->setSignal(2, SimSignal::Custom([nmAt](double t) { return pulseLevelAt(nmAt(t)); }));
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
    driveBoard(true);
    return ack();
  }
  if (command == "stop ") {
    const bool was = scanning_;
    scanning_ = false;
    driveBoard(false);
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
