/*
 * Fills the global hardware tables and derives from them the values each syringe position works
 * with. InitMixerCatalogue must come first, because the controller type and microsteps per turn it
 * sets scale the syringe table. ApplySyringeTypes then copies the fitted type's figures to each
 * position, so it has to run again after a change of syringe, step volume or speed limit. The
 * remaining functions answer questions about a model, build texts for syringes and mixers, or
 * filter input. Models and syringe types are numbered from 0, positions from 1.
 */
#include "ucn/catalogues.h"

#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/settings_access.h"
#include "core/vb_text.h"
#include "platform/beep.h"
#include "platform/msgbox.h"
#include "ucn/ucn_settings.h"
#include "ucn/ucn_state.h"

namespace ucn {

namespace {

constexpr double kPi = 3.14159265359;

// Gives exactly width characters: longer names are cut, shorter ones filled with blanks.
std::string padded(std::string_view name, std::size_t width) {
  std::string s(name.substr(0, width));
  s.resize(width, ' ');
  return s;
}

}  // namespace

// Piston area times the advance per turn, divided by the microsteps of a turn; mm³ equal µl. For a
// 17 mm diameter, 4 mm pitch and 3200 microsteps: 226.98 x 4 / 3200, about 0.2837 µl. A count of 0
// or below gives 0 instead of a division by zero.
float StepVolumeOf(float diameter, float screwPitch, std::int16_t microstepsPerTurn) {
  if (microstepsPerTurn <= 0) return 0;
  return static_cast<float>(kPi * std::pow(static_cast<double>(diameter) / 2, 2) * screwPitch /
                            microstepsPerTurn);
}

void InitMixerCatalogue() {
  const std::string& path = core::gUcnSettingsPath;
  gUcnType = ReadUcnInt16("UcnDevice", "UCNType", 1, path);
  gUcnFirmwareVersion = ReadUcnInt16("UcnDevice", "UCNVersionCPU", 0, path);
  gMixerModel = ReadUcnInt16("UcnDevice", "Index", 1, path);
  // The model indexes the catalogue arrays, so a bad value from the settings is replaced here,
  // before anything uses it. The settings themselves are not rewritten.
  if (gMixerModel < 0 || gMixerModel >= kMixerModelCount) {
    platform::MsgBox("Invalid device index (set to default) !", platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation, "Error ! ");
    gMixerModel = 1;
  }
  gMicrostepsPerTurn = (gUcnType == 1 && gUcnFirmwareVersion > 10) ? 6400 : 3200;
  // With the old default at 0, ApplyMicrostepSpeedLimit sets the new default but leaves the limits
  // in gSpeedMax as they are.
  gSpeedMaxDefault = 0;
  ApplyMicrostepSpeedLimit();
  InitMixerModels();
}

// The row order defines the model numbers that other functions test literally, such as 5, 6, 8 and
// 13, so a row inserted in the middle would shift them. The compatible and default entries are
// indexes into the table of InitSyringeCatalogue, whose order is equally fixed.
void InitMixerModels() {
  struct Row {
    const char* name;
    std::int16_t count;
    const char* kind;
    const char* code;
    std::vector<std::uint8_t> compatible;
    std::array<std::int16_t, 5> defaults;
  };
  static const Row rows[kMixerModelCount] = {
      {"HVX-2 /S", 2, "S", "HV2", {0, 1, 2}, {1, 1, 1, 1, 1}},
      {"HVX-3 /S", 3, "S", "HV3", {0, 1, 2, 3, 4}, {1, 1, 1, 1, 1}},
      {"HVX-3 /Q", 3, "Q", "KR3", {0, 1, 2, 3, 4}, {1, 1, 1, 1, 1}},
      {"HVX-4 /S", 4, "S", "HV4", {0, 1, 2, 3, 4}, {1, 1, 1, 1, 1}},
      {"HVX-4 /Q", 4, "Q", "KR4", {0, 1, 2, 3, 4}, {1, 1, 1, 1, 1}},
      {"KRT-5  ", 5, "Q", "KR5", {13, 14}, {13, 13, 13, 13, 14}},
      {"HVX-5 /C", 5, "S", "HV5", {12, 13, 14, 15}, {14, 14, 15, 14, 12}},
      {"HVX-20 /S", 2, "S", "HV2", {8, 9, 10, 11}, {11, 11, 11, 11, 11}},
      {"HVX-20 /FQ", 2, "Q", "HV2", {8, 9, 10, 11}, {11, 11, 11, 11, 11}},
      {"HVX-300 /S", 3, "S", "HV3", {5, 16, 6, 7}, {7, 7, 7, 7, 7}},
      {"HVX-300 /Q", 3, "Q", "KR3", {5, 16, 6, 7}, {7, 7, 7, 7, 7}},
      {"HVX-400 /S", 4, "S", "HV4", {5, 16, 6, 7}, {7, 7, 7, 7, 7}},
      {"HVX-400 /Q", 4, "Q", "KR4", {5, 16, 6, 7}, {7, 7, 7, 7, 7}},
      {"KRT-20", 2, "Q", "KR2", {8, 9, 10, 11}, {9, 9, 9, 9, 9}},
      {"KRT-400", 4, "Q", "KR4", {5, 16, 6, 7}, {5, 5, 16, 5, 5}},
  };
  for (int m = 0; m < kMixerModelCount; ++m) {
    MixerModel& model = gMixerModels[m];
    model.name = padded(rows[m].name, 19);
    model.syringeCount = rows[m].count;
    model.kind = rows[m].kind;
    model.code = rows[m].code;
    // Cleared first, since the list may fill only part of the array; compatibleCount tells how
    // many entries count.
    model.compatibleSyringes = {};
    model.compatibleCount = static_cast<std::uint8_t>(rows[m].compatible.size());
    std::copy(rows[m].compatible.begin(), rows[m].compatible.end(),
              model.compatibleSyringes.begin());
    // Positions run from 1, the columns of the row from 0.
    for (int i = 1; i <= kMaxPositions; ++i)
      gDefaultSyringeAtPosition[m][i] = rows[m].defaults[i - 1];
  }
}

// Travel is a count of microsteps. At 3200 per turn the 17 mm row gives 70490 x 0.2837 µl, its
// nominal 20 ml. Needs gUcnType and gMicrostepsPerTurn already set.
void InitSyringeCatalogue() {
  struct Row {
    const char* description;
    float diameter;
    double travel;
    float pitch;
  };
  static const Row rows[kBuiltinSyringeCount] = {
      {"5 ml / 8 mm / 4 mm for HVX-2, 3 & 4", 8, 79577, 4},
      {"20 ml / 17 mm / 4 mm for HVX-2, 3 & 4 (std)", 17, 70490, 4},
      {"30 ml / 20 mm / 4 mm for HVX-2, 3 & 4", 20, 73847, 4},
      {"35 ml / 22 mm / 4 mm for HVX-x", 22, 73658, 4},
      {"80 ml / 34 mm / 4 mm for HVX-x", 34, 70490, 4},
      {"1.9 ml / 8 mm / 4 mm for HVX-300 & 400", 8, 31830, 4},
      {"6.8 ml / 17 mm / 4 mm for HVX-300 & 400", 17, 23614, 4},
      {"10 ml / 20 mm / 4 mm for HVX-300 & 400 (std)", 20, 25464, 4},
      {"1 ml / 4.6 mm / 4 mm for HVX-20", 4.6f, 48137 * 1.8, 4},
      {"2.5 ml / 7.3 mm / 4 mm for HVX-20", 7.3f, 47785 * 1.8, 4},
      {"5 ml / 10.3 mm / 4 mm for HVX-20", 10.3f, 48006 * 1.8, 4},
      {"10 ml / 14.6 mm / 4 mm for HVX-20 (std)", 14.6f, 47785 * 1.8, 4},
      {"3 ml / 8 mm / 0.8 mm for HVX-5/C", 8, 238732, 0.8f},
      {"4 ml / 10 mm / 8 mm for KRT-5 & HVX-5/C", 10, 20371, 8},
      {"8 ml / 14.14 mm / 8 mm for KRT-5 & HVX-5/C", 14.14f, 20377, 8},
      {"50 ml / 35 mm / 0.8 mm for HVX-5/C", 35, 207875, 0.8f},
      {"3.6 ml / 12 mm / 4 mm for HVX-300 & 400", 12, 25464, 4},
  };
  gBuiltinSyringeCount = kBuiltinSyringeCount;
  for (int t = 0; t < kBuiltinSyringeCount; ++t) {
    SyringeType& s = gSyringeTypes[t];
    s.description = rows[t].description;
    s.diameter = rows[t].diameter;
    // Some travels are products with a fraction: 48137 x 1.8 = 86646.6 is rounded to 86647.
    // Rounding comes before the doubling for controller type 1, which then gives 173294.
    s.travel = static_cast<std::int32_t>(std::nearbyint(rows[t].travel));
    if (gUcnType == 1) s.travel *= 2;
    s.screwPitch = rows[t].pitch;
    s.ulPerMicrostep = StepVolumeOf(s.diameter, s.screwPitch, gMicrostepsPerTurn);
    s.ulPerFullStep =
        static_cast<float>(kPi * std::pow(static_cast<double>(s.diameter) / 2, 2) * 4 / 200);
  }
}

void InitCuvetteCatalogue() {
  static const std::pair<const char*, float> rows[kCuvetteCount] = {
      {"VX-08", 15.6f},     {"VX-15", 36.6f},    {"VX-20", 59.3f},
      {"RZ-50/10", 22.4f},  {"RZ-50/15", 40.1f}, {"RZ-100/10", 30.2f},
      {"RZ-100/15", 46.8f}, {"GN-10", 134.8f},   {"uVX-08", 4.0f},
  };
  for (int c = 0; c < kCuvetteCount; ++c) gCuvettes[c] = Cuvette{rows[c].first, rows[c].second, 15};
}

// Volumes and captions are paired by index, so an entry added to one must be added to the other.
// The caption is a round figure, not the volume: 92.4 goes with "90".
void InitDelayLineCatalogue() {
  gDelayLines.list1 = DelayLineList{0,
                                    {0, 19.4f, 35.8f, 92.4f, 144.3f, 192.6f, 498.7f, 1003.4f},
                                    {"0", "17", "40", "90", "140", "190", "500", "1000"}};
  gDelayLines.list2 = DelayLineList{1, {7, 20, 50, 100, 200}, {"7", "20", "50", "100", "200"}};
  gDelayLines.ejection = {0, 19, 41.6f, 93.6f, 141.8f, 189.5f};
}

// The tables are written by model but stored by row, and rows start at 1. For model 3, own[1][3]
// becomes 23.7 and own[2][3] becomes 28. Only models 0 to 12 are filled.
void InitMixerVolumes() {
  static const float own[13][2] = {{0, 0},     {28, 0},  {24.3f, 0}, {23.7f, 28}, {23.6f, 24.28f},
                                   {12, 17},   {0, 0},   {0, 0},     {0, 0},      {28, 0},
                                   {24.3f, 0}, {20, 28}, {20, 24}};
  static const double added[13][2] = {{0, 0}, {0, 0},     {0, 0},     {1.8, 3.7}, {1.9, 3.32},
                                      {0, 0}, {0, 0},     {0, 0},     {0, 0},     {0, 0},
                                      {0, 0}, {1.8, 3.7}, {1.9, 3.32}};
  for (int m = 0; m < 13; ++m) {
    for (int row = 1; row <= 2; ++row) {
      gMixerVolumes.own[row][m] = own[m][row - 1];
      gMixerVolumes.added[row][m] = added[m][row - 1];
    }
  }
}

// Refreshes the positions in use, from 1 to the clamped syringe count; later positions keep their
// old values. Maximum flow is the step volume over the shortest microstep time in µs, times 1000
// for ml/s: 0.2837 µl at 30 µs gives about 9.46 ml/s.
void ApplySyringeTypes() {
  const int count = std::clamp<int>(gSyringeCount, 0, kMaxPositions);
  for (int i = 1; i <= count; ++i) {
    int t = gSyringeAtPosition[i];
    // An index outside the built-in and custom types falls back to type 0.
    if (t < 0 || t >= kBuiltinSyringeCount + gCustomSyringeCount) t = 0;
    const SyringeType& type = gSyringeTypes[t];
    gSyringeTravel[i] = type.travel;
    // Must follow the line above, because the limit is clamped against the position's new travel.
    ClampVolumeLimit(i, gVolumeLimits, gSyringeTravel);
    gPositionStepVolume[i] = type.ulPerMicrostep;
    gPositionFullStepVolume[i] = type.ulPerFullStep;
    // A hand-set limit of 0 or below would divide by zero: no maximum flow then.
    gPositionMaxFlow[i] = gSpeedMax[i] > 0 ? gPositionStepVolume[i] * 1000.0 / gSpeedMax[i] : 0.0;
  }
}

// A switch from 3200 to 6400 microsteps takes the default from 30 to 10 and overwrites limits set
// by hand as well. The first call after a reset to 0, or one with an unchanged default, leaves
// gSpeedMax alone.
void ApplyMicrostepSpeedLimit() {
  const std::int16_t old = gSpeedMaxDefault;
  gSpeedMaxDefault = gMicrostepsPerTurn == 3200 ? 30 : 10;
  if (old > 0 && old != gSpeedMaxDefault) {
    for (int i = 1; i <= kMaxPositions; ++i) gSpeedMax[i] = gSpeedMaxDefault;
  }
}

// Covers built-in and custom types, but only their volume per microstep. Travel and full-step
// volume stay, and the positions keep their copies until ApplySyringeTypes runs.
void RecomputeSyringeStepVolumes() {
  const int last =
      kBuiltinSyringeCount + std::clamp<int>(gCustomSyringeCount, 0, kMaxCustomSyringes);
  for (int t = 0; t < last; ++t) {
    SyringeType& s = gSyringeTypes[t];
    s.ulPerMicrostep = StepVolumeOf(s.diameter, s.screwPitch, gMicrostepsPerTurn);
  }
}

// Every position gets 10, except position 5 of model 6 (HVX-5 /C), which gets 1.
void InitMotorDividers(std::int16_t model) {
  for (int i = 1; i <= kMaxPositions; ++i) gMotorDividers[i] = 10;
  if (model == 6) gMotorDividers[5] = 1;
}

// Reads the catalogue directly, so it is current even before ApplySyringeTypes has run. A bad
// position or type gives 0, not the figures of type 0.
float SyringeStepVolume(std::int16_t position) {
  if (position < 1 || position > kMaxPositions) return 0;
  const int t = gSyringeAtPosition[position];
  if (t < 0 || t >= kSyringeSlots) return 0;
  return gSyringeTypes[t].ulPerMicrostep;
}

namespace {

std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

}  // namespace

// Keeps the text up to and including the first "l": "20 ml / 17 mm / 4 mm" becomes "20 ml".
// Without an "l" the whole text is returned.
std::string SyringeVolumeText(std::string_view description) {
  const auto l = description.find('l');
  if (l == std::string_view::npos) return std::string(description);
  return std::string(description.substr(0, l + 1));
}

// Splits the description at its slashes. "20 ml / 17 mm / 4 mm for HVX-x" has "mm" after the
// second slash and becomes "  20 ml   (Diam. : 17 mm)". If that part lacks "mm", the parts go on
// separate lines. A text with no slash, or starting with one, comes back unchanged.
std::string SyringeCaption(std::string_view d) {
  const auto s1 = d.find('/');
  if (s1 == std::string_view::npos || s1 == 0) return std::string(d);
  const std::string vol = trim(d.substr(0, s1));
  const auto s2 = d.find('/', s1 + 1);
  // Two adjacent slashes leave no diameter, so such a text is treated as having two parts, split
  // at the first slash.
  if (s2 != std::string_view::npos && s2 > s1 + 1) {
    const std::string diam = trim(d.substr(s1 + 1, s2 - s1 - 1));
    const std::string_view after = d.substr(s2 + 1);
    if (after.find("mm") != std::string_view::npos) {
      return "  " + vol + "   (Diam. : " + diam + ")";
    }
    const std::string rest = trim(after);
    return rest.empty() ? vol + "\r\n" + diam : vol + "\r\n" + diam + "\r\n" + rest;
  }
  const std::string rest = trim(d.substr(s1 + 1));
  return rest.empty() ? vol : vol + "\r\n" + rest;
}

// Compatible built-in types come first, then every custom type, whatever the model. Each item
// carries its catalogue index because the place in the list differs from it: for model 9 the first
// four items are types 5, 16, 6 and 7. An unknown model yields the custom types alone.
std::vector<SyringeListItem> FillSyringeList(std::int16_t model) {
  std::vector<SyringeListItem> items;
  if (model >= 0 && model < kMixerModelCount) {
    const MixerModel& m = gMixerModels[model];
    for (int j = 0; j < std::min<int>(m.compatibleCount, 6); ++j) {
      const int t = m.compatibleSyringes[j];
      if (t < kBuiltinSyringeCount)
        items.push_back({gSyringeTypes[t].description, std::int16_t(t)});
    }
  }
  const int custom = std::clamp<int>(gCustomSyringeCount, 0, kMaxCustomSyringes);
  for (int k = 0; k < custom; ++k) {
    const int t = kBuiltinSyringeCount + k;
    items.push_back({gSyringeTypes[t].description + " (Custom " + std::to_string(k + 1) + "/" +
                         std::to_string(custom) + ")",
                     std::int16_t(t)});
  }
  return items;
}

// The models are HVX-20 /FQ, HVX-300 /Q and HVX-400 /Q.
std::int16_t HasEjectionDelayLine(std::int16_t model) {
  return (model == 8 || model == 10 || model == 12) ? core::kTrue : core::kFalse;
}

// Model 6 is refused although its catalogue kind is "S"; the range test also protects the array
// access.
std::int16_t AdvancedModeAllowed(std::int16_t model) {
  if (model < 0 || model >= kMixerModelCount || model == 6) return core::kFalse;
  return gMixerModels[model].kind == "S" ? core::kTrue : core::kFalse;
}

// No count of 1 or 2 is left: 1 drops to 0 and 2 rises to 3. Other values pass unchanged.
void AdjustShortStepCount(std::int32_t& count) {
  if (count == 1) {
    count = 0;
  } else if (count == 2) {
    count = 3;
  }
}

// Code 8 is backspace. A decimal mark that is not allowed falls through to the beep like any other
// refused key.
void FilterDecimalKey(std::int16_t& keyCode, std::int16_t decimalPointAllowed) {
  if ((keyCode >= '0' && keyCode <= '9') || keyCode == 8) return;
  if (core::IsDecimalMark(keyCode) && decimalPointAllowed != 0) return;
  keyCode = 0;
  platform::Beep();
}

// The name keeps its padding to 19 characters; a model outside the catalogue gives an empty text.
std::string MixerTitle() {
  if (gMixerModel < 0 || gMixerModel >= kMixerModelCount) return {};
  return gMixerModels[gMixerModel].name;
}

std::string MixerName() {
  std::string name = MixerTitle();
  const auto first = name.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

// The refused models are the KRT-5, KRT-20 and KRT-400. There is no range check, so a number
// outside the catalogue counts as allowed.
std::int16_t ModelAllowsTitrator(std::int16_t model) {
  return (model == 5 || model == 13 || model == 14) ? core::kFalse : core::kTrue;
}

std::int16_t TitratorAllowed() {
  return ModelAllowsTitrator(gMixerModel);
}

}  // namespace ucn
