// Settings of the titrator in fxucn.ini and the caption they give the Mixing Sequence button.

#include "titrator/titrator_startup.h"

#include "core/app_state.h"
#include "core/settings_access.h"
#include "titrator/titrator_state.h"
#include "ucn/catalogues.h"
#include "ucn/ucn_settings.h"

namespace titrator {

void ReadTitratorSettings() {
  const std::string& p = core::gUcnSettingsPath;
  gTitratorMode = ucn::ReadUcnFlag("Titrator", "UseTitrator", 0, p);
  gPushFlowRate = ucn::ReadUcnSingle("Titrator", "PushFlowRate", 100, p);
  gPullFlowRate = ucn::ReadUcnSingle("Titrator", "PullFlowRate", 100, p);
  if (!ucn::TitratorAllowed()) gTitratorMode = core::kFalse;
}

void SaveTitratorSettings() {
  const std::string& p = core::gUcnSettingsPath;
  core::WriteIniValue("Titrator", "UseTitrator", gTitratorMode, p);
  core::WriteIniValue("Titrator", "PushFlowRate", gPushFlowRate, p);
  core::WriteIniValue("Titrator", "PullFlowRate", gPullFlowRate, p);
}

std::string SequenceButtonCaption() {
  return gTitratorMode ? "Titrator" : "Mixing Sequence";
}

}  // namespace titrator
