#pragma once
// The Jasco J-810 as its serial protocol describes it: two-letter commands (a few longer words)
// with an optional parameter and a carriage return; replies are records beginning with "Z"
// (a two-character status, "00" success), "X" (a decimal value), "W" (comma-separated
// hexadecimal fields) or "Y" (the external trigger), ending in a carriage return. A measurement
// ("JS") streams one "W" record per period for the set number of points (point number, CD, DC,
// HT, divisor), then "Z00"; "JB" ends it early. With the external trigger ("PNext") it is silent
// until an edge on its trigger input (trigger()), then sends "Y" before the first point. A number
// written with a comma is refused with status "20".

#include <cstdint>
#include <string>

#include "sim/serial_sim.h"

namespace platform {
class ClockTimer;
}

namespace sim {

class J810Sim : public SerialSim {
  Q_OBJECT
 public:
  explicit J810Sim(QObject* parent = nullptr);
  // The measurement's period runs on the same clock as the replies.
  void setClock(platform::Clock* clock) override;

  void setConnectStatus(std::string status) { connectStatus_ = std::move(status); }
  // Replies of the self-checks by command ("CA", "CB", "CH": a status; "CJ": lamp 0 or 1; "AE": the
  // alarm bits in decimal). "CJ" "0" makes a lamp that does not light.
  void setCheckReply(const std::string& command, std::string reply);
  void setMeterRecord(std::string fields) { meters_ = std::move(fields); }
  void setMoveMs(int ms) { moveMs_ = ms; }
  float wavelength() const { return wavelength_; }
  double highVoltage() const { return hv_; }
  float bandwidth() const { return bandwidth_; }
  int shutter() const { return shutter_; }
  bool measuring() const { return pointsLeft_ > 0; }
  // Armed for the external trigger and waiting for it.
  bool waitsForTrigger() const { return armed_; }

  // An edge on the external trigger input (the syringe controller's synchro line): a measurement
  // armed for it starts; otherwise nothing happens.
  void trigger();

 protected:
  void handle(const std::string& command) override;

 private:
  void status(const std::string& code = "00") { reply("Z" + code + "\r"); }
  void nextPoint();
  void startStream();

  std::string connectStatus_ = "00";
  std::string caReply_ = "00", cbReply_ = "00", chReply_ = "00", aeReply_ = "0";
  std::string meters_ = "8000,FFFF,0010,0002";
  int lamp_ = 1;
  bool lampFails_ = false;  // the lamp does not light, whatever it is told
  int moveMs_ = 400;
  float wavelength_ = 500;
  double hv_ = 400;
  float bandwidth_ = 1;
  int shutter_ = 0;
  double period_ = 0.1;
  int points_ = 100;
  bool externalTrigger_ = false;
  bool armed_ = false;  // a measurement waits for its trigger
  int pointsLeft_ = 0;
  int pointIndex_ = 0;
  // When the measurement's first point was due, and the time between two, on the clock.
  std::int64_t firstPointAt_ = 0;
  int pointEveryMs_ = 20;
  platform::ClockTimer* stream_ = nullptr;
};

}  // namespace sim
