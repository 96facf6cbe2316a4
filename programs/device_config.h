#pragma once
// The stopped-flow configuration as the configuration dialog edits it: custom syringe types on
// the catalogue's custom slots, the working copy of the syringe per position, and the commit of
// a chosen configuration.

#include <array>
#include <cstdint>
#include <string>

#include "ucn/ucn_state.h"

namespace programs {

// A custom type from its three typed values (ml, mm, mm).
struct CustomSyringeValues {
  double maxVolumeMl = 0, diameterMm = 0, screwPitchMm = 0;
};
// "1.5 ml / 10.00 mm / 0.50 mm" ("." whatever the locale).
std::string CustomDescription(const CustomSyringeValues& v);

// The custom editor's three boxes: as it shows custom slot k (0-based), the volume in ml to the
// microlitre ("0.0##"), the diameter and the pitch whole.
struct CustomSyringeTexts {
  std::string maxVolumeMl, diameterMm, screwPitchMm;
};
CustomSyringeTexts CustomSyringeTextsOf(int k);
// The values of the boxes: a box that still holds the text shown for custom slot k gives the
// slot's own value, which its text may show rounded (the volume read back from "4.383" would
// give the type another travel); any other text is the number typed. k = -1: none shown.
CustomSyringeValues CustomSyringeValuesOf(const CustomSyringeTexts& boxes, int k);
ucn::SyringeType CustomSyringeType(const CustomSyringeValues& v);

enum class CustomEdit { Done, BadValue, TooMany, NoSuchType };
CustomEdit AddCustomSyringe(const CustomSyringeValues& v);
// Slot k (0-based custom index) receives the values; the count is unchanged.
CustomEdit ModifyCustomSyringe(int k, const CustomSyringeValues& v);
// Removes custom slot k; later slots move down; positions that held it get type 0 and later
// types follow their slot, in the working copy and in the committed positions alike.
CustomEdit SuppressCustomSyringe(int k);

// The syringe catalogue and the committed syringe per position as they stood when the
// configuration dialog opened. The custom editor changes both at once; a cancelled dialog puts
// them back, so that no type of a cancelled dialog reaches the settings file.
struct SyringeCatalogueState {
  std::array<ucn::SyringeType, ucn::kSyringeSlots> types;
  std::int16_t customCount = 0;
  ucn::PerPosition<std::int16_t> positions{};
};
SyringeCatalogueState SaveSyringeCatalogue();
void RestoreSyringeCatalogue(const SyringeCatalogueState& state);

// The choices of the configuration dialog that OK commits.
struct DeviceChoice {
  std::int16_t model = 1;
  ucn::PerPosition<std::int16_t> syringes{};  // per position (working copy)
  bool titrator = false;
  bool freezeQuench = false;
  bool advanced = false;
};
struct DeviceCommitOutcome {
  bool modelChanged = false;
  bool titratorSwitchedOn = false;
};
// Commits the choice to the controller settings (without the file and the windows).
DeviceCommitOutcome CommitDeviceChoice(const DeviceChoice& choice, bool titratorWasOn,
                                       bool titratorAllowedForModel);

}  // namespace programs
