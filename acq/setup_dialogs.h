#pragma once
// The modal set-up dialogs that the kinetics window's bSetup shows: the acquisition set-up
// SetUp3 (its OK calls InitDMA on gCallerForm) and the conductimetry dialog condspectrum. Each
// dialog's code installs the routine that shows it; while none is installed nothing is shown.

#include <functional>

namespace acq {

struct SetupDialogs {
  std::function<void()> showSetUp3;
  std::function<void()> showCondSpectrum;
};

inline SetupDialogs gSetupDialogs;

}  // namespace acq
