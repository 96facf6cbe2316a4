#pragma once
// The spectrometers' keys of the system settings file fxsys.ini that their panels change.

#include "spectro/driver_record.h"

namespace spectro {

// Spectrometer DeltaSteps0, DeltaSteps1; ZEL-250 COM Number.
void WriteSpectrometerOffsets();
// Spectrometer UseEmissionMonochromator (as found holds it), Speedmotor (the speed factor of
// found's drive), WavelengthByStep.
void WriteMotorSettings(DriverRecord& found);

}  // namespace spectro
