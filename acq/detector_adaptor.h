#pragma once
// What the main window's instrument panel calls of the ZEL-250 detector adaptor. The program
// uses one adaptor object; tests install their own to see what is written.

#include <cstdint>

namespace acq {

class DetectorAdaptor {
 public:
  virtual ~DetectorAdaptor() = default;
  // configure = 1 writes the adaptor's configuration for the active window kind; writeHV = 1
  // writes gHighVoltage(0) x 10 to its HV output. The other two are not used.
  virtual void ApplyAdaptorSettings(std::int16_t& configure, std::int16_t& unused1,
                                    std::int16_t& writeHV, std::int16_t& unused2);
  // Switches the automatic HV regulation of the photomultiplier on or off (gAdaptorAutoHV).
  virtual void SetAdaptorAutoHV(std::int16_t& on);
};

// The adaptor in use. Until the board layer drives a real adaptor, nothing is written to any
// output and only the regulation flag changes.
DetectorAdaptor& Adaptor();
// Installs an adaptor (null: the default) and returns the previous one (null for the default).
DetectorAdaptor* SetAdaptor(DetectorAdaptor* adaptor);

}  // namespace acq
