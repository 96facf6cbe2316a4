#pragma once
// The spectrometers' keys of the system settings file fxsys.ini that their panels change.

namespace spectro {

// Spectrometer DeltaSteps0, DeltaSteps1; ZEL-250 COM Number.
void WriteSpectrometerOffsets();
// Spectrometer UseEmissionMonochromator, Speedmotor, WavelengthByStep.
void WriteMotorSettings();

}  // namespace spectro
