#pragma once
// The detector adaptor as the spectrometer panels reach it (spectro::AdaptorLink): the settings
// of the window kind that is active when a panel calls, which its opener tells, and the
// voltmeter of that kind refreshed after a change.

#include <cstdint>
#include <functional>
#include <utility>

#include "daq/mode_instruments.h"
#include "spectro/adaptor_link.h"

namespace acq {

class PanelAdaptor final : public spectro::AdaptorLink {
 public:
  // Through the instruments' adaptor (the one in use when a panel calls).
  PanelAdaptor(daq::ModeInstruments& instruments, std::function<std::int16_t()> activeKind)
      : instruments_(instruments), activeKind_(std::move(activeKind)) {}

  void applySettings(std::int16_t configure, std::int16_t writeHV) override;
  void writeConfig(std::int16_t mode, std::int16_t gain, std::int16_t filter,
                   std::int16_t offset10V) override;
  void writeOutput(std::int16_t channel, std::int16_t value) override;
  void refreshVoltmeter() override;

 private:
  daq::ModeInstruments& instruments_;
  std::function<std::int16_t()> activeKind_;
};

}  // namespace acq
