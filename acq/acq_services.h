#pragma once
// Services of the program that the acquisition windows call: settings writers of the settings
// catalogue and the main window's tool timer. The program installs them at start-up; an empty
// entry does nothing.

#include <functional>

namespace acq {

struct AcquisitionServices {
  // Profile section Scope: the acquisition set-up of the kinetics window.
  std::function<void()> writeScopeSettings;
  // fxsys.ini: the values of the gain and offset advanced set-up.
  std::function<void()> writeGainOffsetCalibration;
  // The J-810 measurement command again after the delay (the main window's tool timer).
  std::function<void(int delayMs)> restartJ810Measurement;
};
inline AcquisitionServices gAcquisitionServices;

}  // namespace acq
