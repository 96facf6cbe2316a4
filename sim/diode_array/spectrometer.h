#pragma once
// Simulated diode-array spectrometer: the instrument side of the driver protocol (boot with its
// handshake, probe program, hardware block, parameters, shutter, trigger, single spectra and the
// three-time-base recorder). Bytes come in per link write and replies queue up for link reads.
// Plain C++, no threads: time comes from a real or a manual clock.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace sim {

class DiodeArraySpectrometer {
 public:
  DiodeArraySpectrometer();

  // Link side.
  void receive(const uint8_t* data, size_t count);  // one link write
  void resetProcessor();
  void setProtocol();
  std::deque<uint8_t>& output() { return out_; }

  // Control.
  void setPixels(int pixels);
  int pixels() const { return pixels_; }
  void useManualClock(bool on);
  // The recorder takes the spectra the time passed covers, as it would while recording.
  void advanceUs(int64_t us) {
    manualUs_ += us;
    updateRecorder();
  }
  void trigger();
  void setDecayMs(double ms) { decayMs_ = ms > 0 ? ms : 1; }
  void setAutoTriggerMs(int ms) { autoTriggerMs_ = ms; }
  bool booted() const { return state_ == State::Ready; }
  int64_t lastBootBytes() const { return lastFileBytes_; }
  const std::vector<int>& commandLog() const { return log_; }
  void clearLog() { log_.clear(); }
  bool shutterOpen() const { return shutter_; }
  int recorded();

  // Protocol faults.
  int countExtra = 0;
  int extraBlock = 0;
  int hwLength = 256;
  int versionLength = 32;
  int repeat251 = 0;
  int spectraDelta = 0;
  int notReady = 0;

  // Calibration: wavelength = c0 + c1 * pixel.
  double c0() const { return 200.0; }
  double c1() const { return 600.0 / pixels_; }

 private:
  enum class State { Unbooted, Loading, LastFile, Ready };
  struct Spectrum {
    std::vector<float> values;
    int32_t ticks = 0;
    int32_t timeBase = 0;
    int32_t accumulations = 1;
  };

  int64_t nowUs() const;
  void parseCommands();
  bool runCommand();  // false: command incomplete
  int32_t status() const;
  void putShort(int16_t v);
  void putWord(int32_t v);
  // Pixels from..from + n - 1 of v, 0 beyond its end, in one append.
  void putFloats(const std::vector<float>& v, int32_t from, int32_t n);
  void putStatus() { putWord(status()); }
  void hardwareBlock(uint8_t* block260) const;
  void updateRecorder();
  // One spectrum of the full detector at time t (µs after the trigger; below 0: before it).
  std::vector<float> makeSpectrum(double tUs, int accumulations, uint32_t seed) const;
  void sendSpectrumTail(int16_t word, int32_t info1, int32_t info2, int32_t ticks, bool extra);

  State state_ = State::Unbooted;
  std::vector<uint8_t> in_;
  std::deque<uint8_t> out_;
  std::vector<uint8_t> scratch_;  // a reply's spectrum bytes before they join out_
  std::vector<int> log_;
  int pixels_ = 1024;
  bool manualClock_ = false;
  int64_t manualUs_ = 0;
  int64_t epochUs_ = 0;
  double decayMs_ = 50.0;
  int autoTriggerMs_ = -1;

  // Boot.
  int sizeWord_ = -1;
  int64_t lastFileBytes_ = 0;
  bool awaitZero_ = false;

  // Parameters.
  int32_t specPara_[6] = {10000, 1, 0, 0, 1024, 1};
  int32_t trigPara_[4] = {0, 0, 1, 0};
  int32_t refBuffer_[2] = {0, 0};
  int32_t dio_ = 0, dac_ = 0x08000800, mpc_ = 0;
  int32_t flash_[3] = {0, 0, 0};
  bool shutter_ = false, ad16_ = false, resetMode_ = false, refLoaded_ = false;
  uint32_t spectrumSerial_ = 0;

  // Recorder.
  enum class Rec { Cleared, Armed, Running, Ended };
  Rec rec_ = Rec::Cleared;
  std::vector<int32_t> perBase_, accum_;
  int64_t armedAtUs_ = 0, startUs_ = 0, t0Us_ = 0, triggerUs_ = -1;
  bool triggered_ = false;
  int total_ = 0;
  std::vector<Spectrum> stored_;
};

}  // namespace sim
