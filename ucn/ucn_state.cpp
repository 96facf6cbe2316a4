/*
 * Gives tests a known starting point. ResetUcnState assigns the module's globals their initial
 * values again, and a static initialiser registers it with the platform's reset list together with
 * the clock hook, the installed shot controller and the mixing windows. The values repeat the
 * initialisers of ucn_state.h, so a global added or changed there needs the same change here.
 */
#include "ucn/ucn_state.h"

#include "platform/process_reset.h"
#include "ucn/controller_in_use.h"
#include "ucn/mixing_program.h"
#include "ucn/poll_wait.h"
#include "ucn/shot_controller.h"

namespace ucn {

void ResetUcnState() {
  gMixingProgram = MixingProgram{};
  // The catalogues are left empty, not refilled. They have to be built again before
  // ReadUcnSettings, which would otherwise take a syringe count of 0 from the blank model.
  gMixerModels = {};
  gDefaultSyringeAtPosition = {};
  gSyringeTypes = {};
  gBuiltinSyringeCount = kBuiltinSyringeCount;
  gCustomSyringeCount = 0;
  gCuvettes = {};
  gDelayLines = {};
  gMixerVolumes = {};
  gSyringeCount = 5;
  gSyringeTravel = {};
  gPositionStepVolume = {};
  gPositionFullStepVolume = {};
  gPositionMaxFlow = {};
  gMotorDividers = {};
  gMicrostepsPerTurn = 3200;
  gSpeedMaxDefault = 0;
  gProgramLoadFolder = {};
  gProgramSaveFolder = {};
  gPrintSequence = 0;
  gUcnPortNumber = 2;
  gUcnReceiveTimeout = 30;
  gUcnSendTimeout = 30;
  gUcnBaudRate1 = 19200;
  gUcnBaudRate2 = 57600;
  gUcnType = 1;
  gUcnFirmwareVersion = 0;
  gMixerModel = 1;
  gFreezeQuench = 0;
  gHardStop = 0;
  gManualHardStop = 0;
  gKeepHSclosed = 0;
  gUseSynchroOut = 0;
  gSequenceMode = 1;
  gManualSpeed = 4;
  gSelectedCuvette = 0;
  gUseQLXMixer = 0;
  gSyringeAtPosition = {};
  gVolumeLimits = {};
  gSpeedMin = {};
  gSpeedMax = {};
  gOverheatingProtection = -1;
  gAutoAcceleration = -1;
  gHardStopLead = 0;
  gTimeOpenHardStop = 1000;
  gMaxPhaseTime = 60000;
  gDelayLine1 = 0;
  gDelayLine2 = 0;
  gEjectionDelayLine = 1;
  gPulseDelayVolume = 4;
  gMaxFlowPulse = 250;
  gPulseDuration = 1000;
  gPulseVolMax = 500;
  gAutoPulse = -1;
  gAccSpeedLimit = 47;
  gAccSpeed = 56;
  gAccTime = 5000;
  gAlimOffEnabled = -1;
  gTacc5x = 1560;
  gTacc60 = 1667;
  gTdec5x = 1560;
  gTdec60 = 0;
  gAccLim = 1000;
  gUcn5xAsUcn60 = 0;
  // Cleared row by row in place: the table is 3999 by 10 32-bit values, about 160 KB, which an
  // assignment from {} might first build on the stack.
  for (auto& row : UcnDataTable) row.fill(0);
  gUcnTableRowCount = 0;
  gMotorBlocks = {};
  gShotDuration = 1;
  gUcnTemperature = {};
  gJogWindowOpen = 0;
  gJogSyringe = 0;
  gShotMixerText = {};
  gShotProgramText = {};
  gShotOptionsText = {};
}

}  // namespace ucn

// The state and the installed hooks of this library, brought back to their start before every
// test (the test programs link this object by its name).
extern "C" const bool fluxora_resets_ucn = [] {
  // This lambda runs during static initialisation, so linking the object is enough to register
  // everything; the returned value merely initialises the constant.
  platform::RegisterResettable("ucn state", platform::kResetDrivers, &ucn::ResetUcnState);
  platform::RegisterHooks<ucn::gUcnClock>("ucn::gUcnClock", platform::kResetDrivers);
  // A test's controller takes itself out when it goes; the program's lives as long as it runs.
  platform::RegisterResettable("ucn::Shots", platform::kResetDrivers,
                               [] { ucn::InstallShotController(nullptr); });
  // The second callable returns one blank entry while mixing windows are installed and an empty
  // list otherwise. The round brackets matter: they give the vector a size, not an element.
  platform::RegisterResettable(
      "ucn::MixingWindows", platform::kResetDrivers, [] { ucn::SetMixingWindows(nullptr); },
      [] { return std::vector<std::string>(ucn::InstalledMixingWindows() ? 1 : 0); });
  return true;
}();
