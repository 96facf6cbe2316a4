/*
 * Converts between the three dimensions of a custom syringe and its catalogue entry, edits the
 * custom part of the catalogue, and commits a chosen configuration to the global controller
 * settings. Custom types are packed directly after the built-in ones and syringe positions name a
 * type by its slot number, so removing a type means renumbering positions as well as moving
 * entries. The edits act on the globals at once; SaveSyringeCatalogue before them and
 * RestoreSyringeCatalogue after them undo them.
 */
#include "programs/device_config.h"

#include <algorithm>
#include <cmath>

#include "core/numeric.h"
#include "core/vb_text.h"
#include "programs/programs_state.h"
#include "ucn/catalogues.h"

namespace programs {

std::string CustomDescription(const CustomSyringeValues& v) {
  return core::FormatWithDot(v.maxVolumeMl, "0.0") + " ml / " +
         core::FormatWithDot(v.diameterMm, "0.00") + " mm / " +
         core::FormatWithDot(v.screwPitchMm, "0.00") + " mm";
}

namespace {

// The count is clamped before it is trusted as a bound, so a count above the maximum cannot lead
// past the custom slots.
bool customSlot(int k) {
  return k >= 0 && k < std::clamp<int>(ucn::gCustomSyringeCount, 0, ucn::kMaxCustomSyringes);
}

// The values a custom slot was made of: its volume from the travel it was given.
CustomSyringeValues slotValues(int k) {
  // Microlitres per microstep times microsteps of travel gives microlitres, and 0.001 turns them
  // into ml. The travel is a whole number of steps, so the volume can differ slightly from the one
  // first typed.
  const ucn::SyringeType& t = ucn::gSyringeTypes[ucn::kBuiltinSyringeCount + k];
  return {static_cast<double>(t.ulPerMicrostep) * t.travel * 0.001, t.diameter, t.screwPitch};
}

}  // namespace

CustomSyringeTexts CustomSyringeTextsOf(int k) {
  if (!customSlot(k)) return {};
  const ucn::SyringeType& t = ucn::gSyringeTypes[ucn::kBuiltinSyringeCount + k];
  return {core::ShownNumber(slotValues(k).maxVolumeMl, "0.0##"), core::ShownNumber(t.diameter),
          core::ShownNumber(t.screwPitch)};
}

CustomSyringeValues CustomSyringeValuesOf(const CustomSyringeTexts& boxes, int k) {
  const CustomSyringeTexts shown = CustomSyringeTextsOf(k);
  // For k outside the custom slots the shown texts are empty and the kept values zero, which
  // valid() refuses.
  const CustomSyringeValues kept = customSlot(k) ? slotValues(k) : CustomSyringeValues{};
  return {core::TypedOrKept(boxes.maxVolumeMl, shown.maxVolumeMl, kept.maxVolumeMl),
          core::TypedOrKept(boxes.diameterMm, shown.diameterMm, kept.diameterMm),
          core::TypedOrKept(boxes.screwPitchMm, shown.screwPitchMm, kept.screwPitchMm)};
}

ucn::SyringeType CustomSyringeType(const CustomSyringeValues& v) {
  ucn::SyringeType t;
  const double r = v.diameterMm / 2;
  // Cross-section times pitch is the volume of one turn, and 1 mm³ is 1 µl: 10 mm and 0.5 mm give
  // 39.27 µl, or about 0.00614 µl per microstep at 6400 microsteps a turn. The lower bound of 1
  // prevents a division by zero.
  t.ulPerMicrostep = static_cast<float>(r * r * 3.14159265359 * v.screwPitchMm /
                                        std::max<int>(ucn::gMicrostepsPerTurn, 1));
  const double travel =
      t.ulPerMicrostep > 0 ? core::RoundHalfEven(v.maxVolumeMl * 1000 / t.ulPerMicrostep) : 0;
  // Clamped while still a double, because converting a value outside the 32-bit range to an
  // integer is undefined.
  t.travel = static_cast<std::int32_t>(std::clamp(travel, 0.0, 2147483647.0));
  t.diameter = static_cast<float>(v.diameterMm);
  t.screwPitch = static_cast<float>(v.screwPitchMm);
  t.ulPerFullStep = 0;
  t.description = CustomDescription(v);
  return t;
}

namespace {

// A NaN already fails the comparisons with zero; the isfinite tests are there for infinity.
bool valid(const CustomSyringeValues& v) {
  // The diameter and the pitch are kept in single precision (what the dialog refuses as typed).
  return v.maxVolumeMl > 0 && v.diameterMm > 0 && v.screwPitchMm > 0 &&
         std::isfinite(v.maxVolumeMl) && std::isfinite(v.diameterMm) &&
         std::isfinite(v.screwPitchMm) && !core::SingleLoses(v.diameterMm) &&
         !core::SingleLoses(v.screwPitchMm);
}

// With slot 12 removed, a position holding 12 falls back to type 0, one holding 14 becomes 13 to
// follow its type, and one holding 5 stays.
void remap(ucn::PerPosition<std::int16_t>& positions, int removed) {
  for (int j = 1; j <= ucn::kMaxPositions; ++j) {
    if (positions[j] == removed) {
      positions[j] = 0;
    } else if (positions[j] > removed) {
      --positions[j];
    }
  }
}

}  // namespace

CustomEdit AddCustomSyringe(const CustomSyringeValues& v) {
  if (!valid(v)) return CustomEdit::BadValue;
  if (ucn::gCustomSyringeCount >= ucn::kMaxCustomSyringes) return CustomEdit::TooMany;
  const int slot = ucn::kBuiltinSyringeCount + std::max<int>(ucn::gCustomSyringeCount, 0);
  ucn::gSyringeTypes[slot] = CustomSyringeType(v);
  ++ucn::gCustomSyringeCount;
  return CustomEdit::Done;
}

CustomEdit ModifyCustomSyringe(int k, const CustomSyringeValues& v) {
  if (!valid(v)) return CustomEdit::BadValue;
  if (k < 0 || k >= ucn::gCustomSyringeCount) return CustomEdit::NoSuchType;
  // Positions refer to the slot number, so those holding this type need no change.
  ucn::gSyringeTypes[ucn::kBuiltinSyringeCount + k] = CustomSyringeType(v);
  return CustomEdit::Done;
}

CustomEdit SuppressCustomSyringe(int k) {
  const int count = std::clamp<int>(ucn::gCustomSyringeCount, 0, ucn::kMaxCustomSyringes);
  if (k < 0 || k >= count) return CustomEdit::NoSuchType;
  const int removed = ucn::kBuiltinSyringeCount + k;
  remap(gPendingSyringeAtPosition, removed);
  remap(ucn::gSyringeAtPosition, removed);
  for (int s = removed; s < ucn::kBuiltinSyringeCount + count - 1; ++s)
    ucn::gSyringeTypes[s] = ucn::gSyringeTypes[s + 1];
  // The last used slot was copied down, or was itself the one removed, so it is emptied before the
  // count drops.
  ucn::gSyringeTypes[ucn::kBuiltinSyringeCount + count - 1] = ucn::SyringeType{};
  ucn::gCustomSyringeCount = static_cast<std::int16_t>(count - 1);
  return CustomEdit::Done;
}

SyringeCatalogueState SaveSyringeCatalogue() {
  return {ucn::gSyringeTypes, ucn::gCustomSyringeCount, ucn::gSyringeAtPosition};
}

void RestoreSyringeCatalogue(const SyringeCatalogueState& state) {
  ucn::gSyringeTypes = state.types;
  ucn::gCustomSyringeCount = state.customCount;
  ucn::gSyringeAtPosition = state.positions;
}

DeviceCommitOutcome CommitDeviceChoice(const DeviceChoice& c, bool titratorWasOn,
                                       bool titratorAllowedForModel) {
  DeviceCommitOutcome out;
  const std::int16_t m = std::clamp<std::int16_t>(c.model, 0, ucn::kMixerModelCount - 1);
  // Compared before gMixerModel is overwritten below; afterwards the change could no longer be
  // seen.
  out.modelChanged = m != ucn::gMixerModel;
  out.titratorSwitchedOn = c.titrator && !titratorWasOn;
  ucn::gMixerModel = m;
  ucn::gSyringeCount = ucn::gMixerModels[m].syringeCount;
  if (ucn::HasEjectionDelayLine(m) != 0) {
    ucn::gFreezeQuench = c.freezeQuench ? -1 : 0;
  } else {
    ucn::gFreezeQuench = 0;
  }
  ucn::gSequenceMode = c.advanced ? 2 : 1;
  // The highest slot in use, counting the custom types present now; a choice beyond it is pulled
  // back to an existing type.
  const int last = ucn::kBuiltinSyringeCount + ucn::gCustomSyringeCount - 1;
  for (int k = 1; k <= ucn::gSyringeCount; ++k)
    ucn::gSyringeAtPosition[k] = static_cast<std::int16_t>(std::clamp<int>(c.syringes[k], 0, last));
  ucn::ApplySyringeTypes();
  // Only a new model resets the volume limits to the full travel; with the same model the limits
  // already set stay.
  if (out.modelChanged) {
    for (int k = 1; k <= ucn::gSyringeCount; ++k)
      ucn::gVolumeLimits[k] =
          static_cast<std::int32_t>(core::RoundHalfEven(ucn::gSyringeTravel[k]));
  }
  ucn::InitMotorDividers(m);
  if (m == 13 || m == 14) {
    ucn::gAutoPulse = -1;
    ucn::gAutoAcceleration = -1;
  } else {
    ucn::gAutoPulse = 0;
  }
  // Flags are stored as -1 for set and 0 for clear. Kind "S" sets this one, model 6 excepted.
  ucn::gHardStop = (ucn::gMixerModels[m].kind == "S" && m != 6) ? -1 : 0;
  ucn::gManualHardStop = 0;
  return out;
}

}  // namespace programs
