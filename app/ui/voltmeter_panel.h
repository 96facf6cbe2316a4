#pragma once
// The voltmeter panel model (acq/voltmeter.h) on the widgets of the main window's instrument
// strip: line labels, values, units and their colours, the temperature label, the HV boxes of
// the spectrometer frame and the "mV" box.

namespace app {

class InstrumentStrip;

void ShowVoltmeterPanel(InstrumentStrip& strip);

}  // namespace app
