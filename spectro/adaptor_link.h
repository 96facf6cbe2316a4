#pragma once
// The ZEL-250 detector adaptor as the control panels reach it. The adaptor belongs to the
// acquisition, above the drivers: whoever opens a panel passes it.

#include <cstdint>

namespace spectro {

class AdaptorLink {
 public:
  virtual ~AdaptorLink() = default;
  // The settings of the window kind that is active: its configuration word (configure = 1) and
  // its HV (writeHV = 1).
  virtual void applySettings(std::int16_t configure, std::int16_t writeHV) = 0;
  virtual void writeConfig(std::int16_t mode, std::int16_t gain, std::int16_t filter,
                           std::int16_t offset10V) = 0;
  virtual void writeOutput(std::int16_t channel, std::int16_t value) = 0;
  virtual void refreshVoltmeter() = 0;
};

}  // namespace spectro
