#pragma once
// The voltmeter panel of the main window and the photomultiplier high-voltage protection.
//
// Once a second (VoltmeterTick, run by the main window's TimerMeters) the board's inputs are
// read and the four lines of the panel show either millivolts or the physical signal of the
// active acquisition window; a saturated detector (beyond +-9.99 V) has its high voltage cut to
// three quarters (not while the syringe controller is in shot mode; the value before the first
// cut is kept with the board's high voltages for the instrument panel to restore), and with the
// automatic regulation on the high voltage is steered towards a 5 V detector output. The tick also
// keeps the ZEL-450 diode level and the Peltier temperature current, asks the controller link for
// its temperature, and without a board shows the J-810's own meters.
//
// The panel is kept as a model (VoltmeterPanel) that the main window's strip shows; the logic
// never touches a widget.

#include <array>
#include <cstdint>

#include "core/installed_devices.h"
#include "daq/voltmeter_state.h"

namespace daq {

class ModeInstruments;

// The automatic regulation towards a 5 V detector output: no change within 4.9..5.1 V (false);
// an HV below 10 V starts at 50 V; below 0.1 V +50 V, above 9.9 V x 0.75, and on two steady
// readings (within 10 % of the previous one) the proportional step HV / (V / 5)^(1 / 6.5),
// rounded to whole volts; the HV is kept within 0..1000 V. True whenever it was asked to act.
bool AutoHVStep(double V, double& HV, double previousV);

// Loads the panel's channels, signal types and units from the set-up of a window kind (the
// active window's, which its caller names) and marks the panel active; nothing without a
// device of `installed` that feeds the voltmeter. The readings follow that kind until the next
// call.
void active_VM(const core::Installation& installed, std::int16_t windowKind);
// Empties the values and units and marks the panel inactive.
void inactive_VM();
// Colours the panel: in the plot colours of the meter's acquisition window (forced, or in
// physical units), else plain; then empties every value and unit and labels the lines "1".."4".
void update_VM_colors(bool forcecurdev, std::int16_t ChannelNb,
                      const std::array<std::int16_t, 5>& ChannelList);

// One tick of the voltmeter timer over the instruments installed now and their drivers. Every
// failure of the board ends the tick quietly.
void VoltmeterTick(ModeInstruments& instruments);

}  // namespace daq
