// The detector set-up of the kinetics window: the advanced gain and offset dialog and the
// detector configuration applied when the window becomes active.

#include "acq/daq_names.h"
#include "acq/ui/kinetics_window.h"
#include "daq/detector_adaptor.h"
#include "daq/ui/special_setup.h"
#include "spectro/spectrometer_services.h"

namespace acq {

void Graph3::ShowSpecialSetup() {
  ShowSpecial(this, instruments_.installation());
}

void Graph3::ApplyAdaptorForKinetics() {
  // The configuration and the high voltage of the kinetics mode.
  std::int16_t one1 = 1, one2 = 1, one3 = 1, one4 = 1;
  instruments_.detectorAdaptor().ApplyAdaptorSettings(windowMode(), one1, one2, one3, one4);
}

void Graph3::ApplyDetectorSetsForKinetics() {
  // The gains and the high voltages of both detector sets.
  std::int16_t derive = -1, setAuto1 = 0, auto1 = 0, applyHV1 = -1, setAuto2 = 0, auto2 = 0,
               applyHV2 = -1;
  instruments_.spectrometers().ApplyDetectorSettings(windowMode(), derive, setAuto1, auto1,
                                                     applyHV1, setAuto2, auto2, applyHV2);
}

}  // namespace acq
