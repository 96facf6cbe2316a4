#pragma once
// A kinetics source the test drives: it records what the run asks of it and delivers the blocks
// the test gives it; and instruments that hand it to the windows.

#include <string>
#include <vector>

#include "acq/kinetics_source.h"
#include "daq/detector_adaptor.h"
#include "spectro/spectrometer_services.h"
#include "tests/support/fake_instruments.h"

namespace fxtest {

class ScriptedSource : public acq::KineticsSource {
 public:
  Kind kind() const override { return Kind::Board; }
  bool prepare(acq::KineticsAcquisition& k) override {
    calls.push_back("prepare");
    // One event holds the whole shot.
    k.ScansPerEvent = static_cast<std::int32_t>(k.TotalScans);
    k.EventCount = 1;
    heard_ = prepareSucceeds;
    if (!prepareSucceeds) emit failed("refused", Failure::BoardCall);
    return prepareSucceeds;
  }
  ArmResult arm() override {
    calls.push_back("arm");
    return ArmResult::Armed;
  }
  void hold() override { calls.push_back("hold"); }
  bool resume() override {
    calls.push_back("resume");
    return true;
  }
  void stop() override { calls.push_back("stop"); }
  void release() override {
    calls.push_back("release");
    heard_ = false;
  }
  bool heard() const override { return heard_; }
  // Input 0 at `volts` for each of `scans` scans.
  void deliver(std::int64_t scans, double volts) {
    platform::VoltBlock block(2, static_cast<int>(scans));
    for (int j = 0; j < block.scanCount(); ++j) block(0, j) = volts;
    emit blockArrived(block);
  }

  bool prepareSucceeds = true;
  std::vector<std::string> calls;

 private:
  bool heard_ = false;
};

// Instruments that hand the runs a source of the test's (the scripted one unless it hands
// another), the rest as FakeInstruments.
class ScriptedInstruments : public FakeInstrumentsOf<acq::KineticsInstruments> {
 public:
  ScriptedInstruments() = default;
  explicit ScriptedInstruments(acq::KineticsSource& handed) : handedSource(&handed) {}
  acq::KineticsSource& kineticsSource() override {
    ++sourcesHanded;
    return handedSource ? *handedSource : source;
  }
  void prepareKineticsDetectors(double samplePeriod) override {
    detectorPeriods.push_back(samplePeriod);
  }
  ScriptedSource source;
  acq::KineticsSource* handedSource = nullptr;
  int sourcesHanded = 0;
  std::vector<double> detectorPeriods;
};

}  // namespace fxtest
