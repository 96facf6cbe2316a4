// The signal-type and display keys of the kinetics (Scope) and chart-recorder (ChartRecorder)
// set-ups for the external device. ReadDeviceSettings reads the other keys of these sections;
// each subsystem writes its own.

#include "app/settings_catalogue.h"
#include "chart/chart_state.h"
#include "core/app_state.h"
#include "daq/acq_settings_file.h"
#include "daq/daq_state.h"
#include "spectro/spectro_state.h"

namespace app {

void ReadChannelModes() {
  spectro::gWavelengthStep = 1;
  daq::ReadChannelModes("Scope", daq::gScopeSettings, core::gProfilePath);
  daq::ReadChannelModes("ChartRecorder", chart::gChartSettings, core::gProfilePath);
}

}  // namespace app
