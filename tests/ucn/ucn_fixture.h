#pragma once
// A settings folder of its own, the syringe-controller state reset, a controller of its own,
// message boxes answered, and the main window's start-up order of the controller's catalogues and
// settings.

#include <gtest/gtest.h>

#include <string>

#include "core/app_state.h"
#include "installed_shots.h"
#include "msgbox_answerer.h"
#include "test_paths.h"
#include "ucn/ucn_link.h"
#include "ucn/ucn_state.h"

namespace fxtest {

// The main window's load, as far as the controller goes: catalogues, then the settings file
// named by gUcnSettingsPath.
inline void StartUcnAsTheMainWindowDoes() {
  ucn::ResetUcnLink();
  ucn::InitMixerCatalogue();
  ucn::InitSyringeCatalogue();
  ucn::InitCuvetteCatalogue();
  ucn::InitDelayLineCatalogue();
  ucn::InitMixerVolumes();
  ucn::InitRatioProgram();
  ucn::ReadUcnSettings();
  ucn::ApplySyringeTypes();
}

class UcnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::gDecimalSeparator = ".";
    core::gUcnSettingsPath = dir.file("fxucn.ini");
  }
  void TearDown() override { core::gDecimalSeparator = "."; }
  void writeIni(std::string_view text) { WriteBytes(core::gUcnSettingsPath, text); }
  std::string ini() const { return ReadBytes(core::gUcnSettingsPath); }
  static void startUp() { StartUcnAsTheMainWindowDoes(); }

  TempDir dir;
  MsgBoxAnswerer boxes;
  InstalledShots shots;
};

}  // namespace fxtest
