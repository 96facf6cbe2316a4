/*
 * Puts one object in place of the spectrometer services, the diode array services and the control
 * panel factories for as long as it lives, and writes the calls it overrides into a single list,
 * in the order they arrive. Some overrides stop at the record, some also update the state a driver
 * would leave behind, and others pass the call on to the base class. The destructor puts back what
 * was installed before, so nested objects must end in the reverse order of their making.
 */
#pragma once
// Instrument services that record what the windows send, on top of the default behaviour (no
// instrument answers unless a test says it connects).

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/instrument_bench.h"
#include "board_services.h"
#include "core/vb_text.h"
#include "daq/detector_adaptor.h"
#include "diodearray/diode_array_services.h"
#include "diodearray/diodearray_state.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"

namespace fxtest {

// BoardServices has to stay the first base: bases are built in this order, and the adaptor is
// constructed with the board that BoardServices supplies.
class RecordingDevices : public fxtest::BoardServices,
                         public daq::DetectorAdaptor,
                         public diodearray::DiodeArrayServices {
 public:
  // The adaptor is over the drivers' board, whose high voltages it sends; it records in place of
  // sending.
  RecordingDevices() : daq::DetectorAdaptor(fxtest::BoardServices::board()) {
    previousSpectro_ = app::SetSpectrometers(this);
    // Each setter returns what it replaces, which is kept for the destructor.
    previousDiodeArray_ = diodearray::SetDiodeArray(this);
    // The control panels open through their factories: recorded in place of shown.
    previousPanels_ = std::exchange(spectro::gSpectrometerPanels, {});
    // The panels were emptied just above, so a factory not set here stays empty until the
    // destructor.
    auto& panels = spectro::gSpectrometerPanels;
    panels.ctrlZel250 = [this] { calls.push_back("CtrlZEL250"); };
    panels.ctrlJ810 = [this] { calls.push_back("CtrlJ810"); };
    panels.ctrlZel450 = [this] { calls.push_back("CtrlZEL450"); };
    // The flag is read when the panel is opened, not when this is installed, so the entry tells an
    // automatic initialisation from a manual one.
    panels.configZel450 = [this] {
      calls.push_back(spectro::gZel450AutoInit ? "ConfigZEL450 auto" : "ConfigZEL450");
    };
    panels.testDevice = [this] { calls.push_back("TestDevice"); };
  }
  // The panel lambdas hold `this`, so they must not stay installed after the object is gone.
  ~RecordingDevices() override {
    app::SetSpectrometers(previousSpectro_);
    diodearray::SetDiodeArray(previousDiodeArray_);
    spectro::gSpectrometerPanels = previousPanels_;
  }
  // A copy would restore the previous services a second time, while the installed pointers and
  // lambdas still led to the original.
  RecordingDevices(const RecordingDevices&) = delete;
  RecordingDevices& operator=(const RecordingDevices&) = delete;

  std::vector<std::string> calls;
  // Whether the next initialisation finds its instrument.
  bool instrumentsAnswer = false;

  // Empties the list only; `instrumentsAnswer` and recorded wavelengths keep their values.
  void clear() { calls.clear(); }
  // The high voltages of the drivers' board (the adaptor's too).
  using fxtest::BoardServices::highVoltage;

  // --- Spectrometers
  void ReadZel250Modes() override { calls.push_back("ReadZel250Modes"); }
  void ReadJ810Settings(bool) override { calls.push_back("ReadJ810Settings"); }
  // With no answer the connected flag is left as it was, not cleared, so a test that needs it at
  // zero must start from there.
  void InitZel250() override {
    calls.push_back("InitZel250");
    if (instrumentsAnswer) spectro::gZel250Connected = -1;
  }
  void InitJ810() override {
    calls.push_back("InitJ810");
    if (instrumentsAnswer) findings().j810Connected() = -1;
  }
  // This and InitZel200 only record; `instrumentsAnswer` has no effect on them.
  void InitZel450() override { calls.push_back("InitZel450"); }
  void InitZel200() override { calls.push_back("InitZel200"); }
  void ConfigureZel250ExcitationSlit() override {
    calls.push_back("ConfigureZel250ExcitationSlit");
  }
  void ConfigureZel250EmissionSlit() override { calls.push_back("ConfigureZel250EmissionSlit"); }
  // A move taken records where the monochromator stands, as the drivers' moves do.
  bool SetZel250ExcitationWavelength(std::int16_t& nm) override {
    // Excitation is kept in element 0 and emission in element 1: a move to 280 adds
    // "SetZel250ExcitationWavelength 280" and stores 280 in element 0.
    calls.push_back("SetZel250ExcitationWavelength " + std::to_string(nm));
    position().wavelengths()[0] = nm;
    return true;
  }
  bool SetZel250EmissionWavelength(std::int16_t& nm) override {
    calls.push_back("SetZel250EmissionWavelength " + std::to_string(nm));
    position().wavelengths()[1] = nm;
    return true;
  }
  spectro::J810Move SetJ810Wavelength(float& nm) override {
    calls.push_back("SetJ810Wavelength " + core::VbSingleTextDot(nm));
    position().wavelengths()[0] = nm;
    return spectro::J810Move::Taken;
  }
  bool MoveMonochromator(std::int16_t index, float nm, const spectro::MotionClaim* by) override {
    calls.push_back("MoveMonochromator " + std::to_string(index) + " " + core::VbSingleTextDot(nm));
    // The base move runs after the record, so whatever it calls on this object is listed below
    // this entry.
    return SpectrometerServices::MoveMonochromator(index, nm, by);
  }
  // Reports success whatever the voltage, which is recorded but not stored here.
  bool SetJ810HighVoltage(double& volts) override {
    calls.push_back("SetJ810HighVoltage " + core::VbDoubleTextDot(volts));
    return true;
  }
  void SetHighVoltageSet1(double& volts) override {
    calls.push_back("SetHighVoltageSet1 " + core::VbDoubleTextDot(volts));
  }
  void SetHighVoltageSet2(double& volts) override {
    calls.push_back("SetHighVoltageSet2 " + core::VbDoubleTextDot(volts));
  }
  void ApplyDetectorSettings(std::int16_t kind, std::int16_t& a, std::int16_t& b, std::int16_t& c,
                             std::int16_t& d, std::int16_t& e, std::int16_t& f,
                             std::int16_t& g) override {
    // The flags are turned into text before the base call, which gets them by reference and could
    // change them. With only `a` and `c` set the entry ends in 1010000.
    calls.push_back("ApplyDetectorSettings " + flags({a, b, c, d, e, f, g}));
    SpectrometerServices::ApplyDetectorSettings(kind, a, b, c, d, e, f, g);
  }
  void OpenZel450Shutter(std::int16_t& wait) override {
    calls.push_back("OpenZel450Shutter");
    SpectrometerServices::OpenZel450Shutter(wait);
  }
  void CloseZel450Shutter() override {
    calls.push_back("CloseZel450Shutter");
    SpectrometerServices::CloseZel450Shutter();
  }

  // --- ZEL-250 adaptor
  void ApplyAdaptorSettings(std::int16_t, std::int16_t& configure, std::int16_t&,
                            std::int16_t& writeHV, std::int16_t&) override {
    // Only `configure` and `writeHV` are recorded of the arguments, then the first high voltage as
    // it stands at the call. Configure without writing gives "10" before "HV".
    calls.push_back("ApplyAdaptorSettings " + flags({configure, writeHV}) + " HV " +
                    core::VbDoubleTextDot(highVoltage().volts[0]));
  }
  void SetAdaptorAutoHV(std::int16_t& on, const core::Installation& installed) override {
    // Recorded before the adaptor gets `on` by reference, so the entry shows what the caller asked
    // for.
    calls.push_back(std::string("SetAdaptorAutoHV ") + (on ? "on" : "off"));
    daq::DetectorAdaptor::SetAdaptorAutoHV(on, installed);
  }

  // --- Diode array
  void InitDiodeArray() override {
    calls.push_back("InitDiodeArray");
    if (instrumentsAnswer) diodearray::gOrvexConnected = -1;
  }
  void StartDiodeArray() override { calls.push_back("StartDiodeArray"); }
  void ShowCtrlDAD() override { calls.push_back("ctrlDAD"); }
  void ShowConfigDAD() override { calls.push_back("ConfigDAD"); }

 private:
  // One digit per value in argument order; any non-zero value counts as set, so -1 and 1 both give
  // '1'.
  static std::string flags(std::initializer_list<std::int16_t> values) {
    std::string s;
    for (std::int16_t v : values) s += v ? '1' : '0';
    return s;
  }

  // Borrowed pointers, handed back by the destructor and not deleted.
  spectro::SpectrometerServices* previousSpectro_;
  spectro::SpectrometerPanels previousPanels_;
  diodearray::DiodeArrayServices* previousDiodeArray_;
};

}  // namespace fxtest
