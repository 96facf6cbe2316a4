#pragma once
// The detector adaptor that the panels are opened with, as the program passes it: the writes go
// to the acquisition's adaptor, with the settings of the active window kind. The voltmeter is
// not refreshed (no voltmeter runs in these tests).

#include "acq/detector_adaptor.h"
#include "core/app_state.h"
#include "spectro/adaptor_link.h"

namespace fxtest {

class AcquisitionAdaptor final : public spectro::AdaptorLink {
 public:
  void applySettings(std::int16_t configure, std::int16_t writeHV) override {
    acq::ApplyAdaptorSettings(core::gActiveWindowMode, configure, writeHV);
  }
  void writeConfig(std::int16_t mode, std::int16_t gain, std::int16_t filter,
                   std::int16_t offset10V) override {
    acq::WriteAdaptorConfig(mode, gain, filter, offset10V);
  }
  void writeOutput(std::int16_t channel, std::int16_t value) override {
    acq::WriteAdaptorDac(channel, value);
  }
  void refreshVoltmeter() override {}
};

}  // namespace fxtest
