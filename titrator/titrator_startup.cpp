// Settings of the titrator in fxucn.ini and the caption they give the Mixing Sequence button.

#include "titrator/titrator_startup.h"

#include "core/app_state.h"
#include "core/settings_access.h"
#include "titrator/titrator_state.h"
#include "ucn/catalogues.h"
#include "ucn/ucn_settings.h"

namespace titrator {

// Carries the titrator mode and the two flow rates between the settings file and the globals, and
// decides when the syringes and default steps are set anew. The rates are read before
// SetTitratorSyringes because the default steps take their flows from them. The mixer's data must
// be in place by then, since it decides whether the mode is allowed and which syringe is B.
void ReadTitratorSettings() {
  gTitratorFormLoaded = core::kFalse;
  gTitratorRunOpen = core::kFalse;
  const std::string& p = core::gUcnSettingsPath;
  gTitratorMode = ucn::ReadUcnFlag("Titrator", "UseTitrator", 0, p);
  gPushFlowRate = ucn::ReadUcnSingle("Titrator", "PushFlowRate", 100, p);
  gPullFlowRate = ucn::ReadUcnSingle("Titrator", "PullFlowRate", 100, p);
  if (!ucn::TitratorAllowed()) gTitratorMode = core::kFalse;
  if (gTitratorMode) SetTitratorSyringes();
}

void SaveTitratorSettings() {
  const std::string& p = core::gUcnSettingsPath;
  core::WriteIniValue("Titrator", "UseTitrator", gTitratorMode, p);
  core::WriteIniValue("Titrator", "PushFlowRate", gPushFlowRate, p);
  core::WriteIniValue("Titrator", "PullFlowRate", gPullFlowRate, p);
}

void ApplyConfiguredTitratorMode(bool checked, bool mixerChanged) {
  // Taken before the mode is overwritten: confirming with the mode already on and the same mixer
  // keeps the user's steps.
  const bool wasOn = gTitratorMode != 0;
  gTitratorMode = checked && ucn::TitratorAllowed() ? core::kTrue : core::kFalse;
  if (gTitratorMode && (!wasOn || mixerChanged)) SetTitratorSyringes();
  // Stores the mode in effect, so a ticked box on a mixer without titrator is saved as off.
  SaveTitratorSettings();
}

std::string SequenceButtonCaption() {
  return gTitratorMode ? "Titrator" : "Mixing Sequence";
}

}  // namespace titrator
