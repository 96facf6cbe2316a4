#include "sim/j810_sim.h"

#include "platform/clock.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace sim {
namespace {

// The parameter as a number; a comma or anything else unreadable is refused.
bool number(const std::string& text, double& v) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && end == text.data() + text.size();
}

std::string decimal(double v) {
  char text[32];
  // "%g" of the C library would follow the process locale.
  const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 6).ptr;
  return std::string(text, end);
}

}  // namespace

J810Sim::J810Sim(QObject* parent)
    : SerialSim('\r', parent), stream_(new platform::ClockTimer(this)) {
  connect(stream_, &platform::ClockTimer::timeout, this, &J810Sim::nextPoint);
}

void J810Sim::setClock(platform::Clock* clock) {
  SerialSim::setClock(clock);
  stream_->setClock(clock);
}

void J810Sim::setCheckReply(const std::string& command, std::string reply) {
  if (command == "CA") caReply_ = std::move(reply);
  if (command == "CB") cbReply_ = std::move(reply);
  if (command == "CH") chReply_ = std::move(reply);
  if (command == "AE") aeReply_ = std::move(reply);
  if (command == "CJ") lampFails_ = reply != "1";
}

void J810Sim::nextPoint() {
  if (pointsLeft_ <= 0) {
    stream_->stop();
    return;
  }
  // A kinetics record: the 0-based point number, then CD, DC and HT around the instrument's
  // offset of 32768, and the divisor (0: the values are not accumulated).
  const int cd = 32768 + static_cast<int>(2000 * std::sin(pointIndex_ * 0.1));
  char record[64];
  std::snprintf(record, sizeof record, "W%04X,%04X,%04X,%04X,%04X\r", pointIndex_ & 0xFFFF,
                cd & 0xFFFF, 40000, 33000, 0);
  reply(record, 0);
  ++pointIndex_;
  // The next point one period after this one was due: a point sent late does not put the
  // instrument's clock back.
  if (--pointsLeft_ > 0) {
    const std::int64_t due = firstPointAt_ + std::int64_t{pointIndex_} * pointEveryMs_;
    stream_->start(static_cast<int>(std::max<std::int64_t>(0, due - clock().nowMs())));
  }
  if (pointsLeft_ == 0) {
    stream_->stop();
    status();
  }
}

void J810Sim::startStream() {
  const int every = std::max(20, static_cast<int>(period_ * 1000));
  // The first point a period after the measurement's start, 30 ms from now.
  pointEveryMs_ = every;
  firstPointAt_ = clock().nowMs() + 30 + every;
  clock().callAfter(30, stream_, [this] {
    if (pointsLeft_ > 0)
      stream_->start(static_cast<int>(std::max<std::int64_t>(0, firstPointAt_ - clock().nowMs())));
  });
}

void J810Sim::trigger() {
  if (!armed_) return;
  armed_ = false;
  // The trigger record comes before the first point.
  reply("Y\r", 10);
  startStream();
}

void J810Sim::handle(const std::string& command) {
  if (command == "AZ") return status(connectStatus_);
  if (command == "AE") return reply("Z" + aeReply_ + "\r");
  if (command == "CA") return status(caReply_);
  if (command == "CB") return status(cbReply_);
  if (command == "CH") return status(chReply_);
  if (command == "CJ") return reply(lampFails_ || !lamp_ ? "X0\r" : "X1\r");
  if (command == "PMTscan" || command == "PR1") return status();
  if (command == "BW") return reply("X" + decimal(wavelength_) + "\r");
  if (command == "AH") return reply("X" + decimal(hv_) + "\r");
  if (command == "AB") return reply("X" + decimal(bandwidth_) + "\r");
  if (command == "AF") return reply("X" + std::to_string(shutter_) + "\r");
  if (command == "JR") return reply("W" + meters_ + "\r");
  if (command == "PNnone" || command == "PNext") {
    externalTrigger_ = command == "PNext";
    return status();
  }
  if (command == "JS") {
    pointsLeft_ = points_;
    pointIndex_ = 0;
    // Armed for the external trigger, the instrument says nothing until the edge comes.
    armed_ = externalTrigger_;
    if (!armed_) startStream();
    return;
  }
  if (command == "JB") {
    pointsLeft_ = 0;
    armed_ = false;
    stream_->stop();
    return status();
  }
  if (command.size() < 2) return status("99");
  const std::string name = command.substr(0, 2);
  const std::string parameter = command.substr(2);
  if (name == "PD") return status();  // the data channels, a text
  double v = 0;
  if (!number(parameter, v)) return status("20");
  if (name == "SJ") {
    lamp_ = v != 0 ? 1 : 0;
    return status();
  }
  if (name == "PH") {
    hv_ = v;
    return status();
  }
  if (name == "PB") {
    bandwidth_ = static_cast<float>(v);
    return status();
  }
  if (name == "PF") {
    shutter_ = static_cast<int>(v);
    return status();
  }
  if (name == "PW" || name == "PS" || name == "PG") return status();
  if (name == "PY") {
    period_ = v;
    return status();
  }
  if (name == "PT") return status(v >= 0.0005 && v <= 32.768 ? "00" : "20");
  if (name == "PO") {
    points_ = static_cast<int>(v);
    return status();
  }
  if (name == "JW") {
    // The grating moves: a short progress record first, the status when it is there.
    reply("*\r", moveMs_ / 2);
    wavelength_ = static_cast<float>(v);
    reply("Z00\r", moveMs_);
    return;
  }
  status("99");
}

}  // namespace sim
