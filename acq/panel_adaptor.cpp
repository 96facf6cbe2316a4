/*
 * Forwards each panel call to the shared adaptor functions and keeps no settings of its own. The
 * adaptor, board, installation and window kind are asked for during the call, so a change between
 * two calls takes effect.
 */
#include "acq/panel_adaptor.h"

#include "acq/daq_names.h"
#include "daq/detector_adaptor.h"
#include "daq/voltmeter.h"

namespace acq {

void PanelAdaptor::applySettings(std::int16_t configure, std::int16_t writeHV) {
  ApplyAdaptorSettings(instruments_.detectorAdaptor(), activeKind_(), configure, writeHV);
}

void PanelAdaptor::writeConfig(std::int16_t mode, std::int16_t gain, std::int16_t filter,
                               std::int16_t offset10V) {
  WriteAdaptorConfig(instruments_.board(), mode, gain, filter, offset10V);
}

void PanelAdaptor::writeOutput(std::int16_t channel, std::int16_t value) {
  WriteAdaptorDac(instruments_.board(), channel, value);
}

void PanelAdaptor::refreshVoltmeter() {
  active_VM(instruments_.installation(), activeKind_());
}

}  // namespace acq
