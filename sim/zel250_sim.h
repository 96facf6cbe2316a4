#pragma once
// The ZEL-250 spectrofluorometer as its serial protocol describes it: text commands ending in a
// carriage return, replies ending in CR LF, "r" acknowledging a setting. Two monochromators
// (excitation, emission) with a shutter and a slit of three bandwidths each, gratings that take
// time to move (a progress line, then the final "r" line), and a scan that, between "meas " and
// "stop ", drives three inputs of the simulated board when one is given: the spectrum on input
// 0, the reference diode on input 1, and the scan-position pulses (one per step) on input 2.
// "stop " gives those inputs back to what drove them before "meas " (the board's other
// instruments, such as the ZEL-450 optics of the bench).
// "stop " leaves the scanning grating where the sweep had brought it, at its end wavelength once
// the sweep is complete.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sim/serial_sim.h"
#include "sim/sim_signal.h"

namespace sim {

class SimBoard;

// One sweep of the scanning monochromator, in seconds since "meas ".
class Zel250Sweep {
 public:
  // Whole nanometres and the speed index 0..7 (8000 .. 60 nm/min).
  Zel250Sweep(int startNm, int endNm, int speed);
  // Pulses per second of a speed.
  static double pulseRate(int speed);
  // Grating position in pulses counted from the sweep's first rising edge (at 0): the pulse line
  // is high for the first half of every pulse.
  double phaseAt(double seconds) const;
  double pulseLevelAt(double seconds) const;
  // Wavelength of the light on the detector.
  double wavelengthAt(double seconds) const;
  // Wavelength the grating stands at.
  double gratingNmAt(double seconds) const;

 private:
  double rate_;
  double origin_;     // grating position, in pulses from 0 nm, of phase 0
  double stopPhase_;  // the run-out ends here
  int lagNm_;
};

class Zel250Sim : public SerialSim {
  Q_OBJECT
 public:
  explicit Zel250Sim(QObject* parent = nullptr);

  // --- Instrument state -----------------------------------------------------------------------
  // What "prod load p" answers (the identity begins with "FP").
  void setIdentity(std::string text) { identity_ = std::move(text); }
  // What "init load p" answers: "0" ready, "-1" asks for initialisation, another text an
  // internal error code.
  void setInitState(std::string text) { initState_ = std::move(text); }
  // Grating position in tenths of a nanometre, m = 0 excitation, 1 emission.
  void setPosition(int m, int tenths) { position_[m] = tenths; }
  int position(int m) const { return position_[m]; }
  void setShutterClosed(int m, bool closed) { shutter_[m] = closed ? 1 : 0; }
  bool shutterClosed(int m) const { return shutter_[m] != 0; }
  // Bandwidth code 0..2 (5, 10, 20 nm).
  void setBandwidth(int m, int code) { bandwidth_[m] = code; }
  int bandwidth(int m) const { return bandwidth_[m]; }
  // Time a grating move takes; the progress line comes half-way.
  void setMoveMs(int ms) { moveMs_ = ms; }
  // A move that sends its progress line and then nothing more.
  void setMoveStalls(bool on) { moveStalls_ = on; }
  bool scanning() const { return scanning_; }
  void setBoard(SimBoard* board) { board_ = board; }

  // The spectrum (V) at a wavelength.
  static double spectrumAt(double nm);
  static constexpr double kReferenceVolts = 2.0;
  static constexpr double kSignalNoise = 0.002;  // V

 protected:
  void handle(const std::string& command) override;

 private:
  // Where the scanning grating of a sweep comes to rest after some seconds of it, in tenths of
  // a nanometre: at its end wavelength once the sweep is complete.
  struct Rest {
    Zel250Sweep sweep;
    double startNm, endNm;
    int tenthsAfter(double seconds) const;
  };

  void ack() { reply("r\r\n"); }
  void move(int m);
  // The board's inputs 0..2 as they were before a sweep took them.
  using HeldInputs = std::array<SimSignal, 3>;
  void driveBoard();
  Zel250Sweep sweepOf(int m) const;
  Rest restOf(int m) const;
  // "stop " during a sweep: the grating at rest where the sweep brought it.
  void stopSweep();

  std::string identity_ = "FP2501 ZEL-250";
  std::string initState_ = "0";
  std::array<int, 2> position_{5000, 5000};
  std::array<int, 2> target_{5000, 5000};
  std::array<int, 2> shutter_{0, 0};
  std::array<int, 2> bandwidth_{1, 1};
  std::array<int, 2> start_{2000, 2000};
  std::array<int, 2> end_{8000, 8000};
  std::array<int, 2> fixed_{3000, 3000};
  int speed_ = 1;
  int scanningMono_ = 0;  // by the mode: 2 scans the emission monochromator, 1 the excitation
  int moveMs_ = 400;
  bool moveStalls_ = false;
  bool scanning_ = false;
  std::int64_t sweepStartMs_ = 0;       // on the replies' clock
  std::shared_ptr<double> sweepBegan_;  // the board's time of the sweep's start, set by the board
  SimBoard* board_ = nullptr;
  // Touched on the board's thread only.
  std::shared_ptr<std::optional<HeldInputs>> held_ = std::make_shared<std::optional<HeldInputs>>();
};

}  // namespace sim
