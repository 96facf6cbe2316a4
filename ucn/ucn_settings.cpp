/*
 * Moves the controller's settings between the ini file and the globals of ucn_state.h. Reads go
 * through typed helpers that fit each number to its target type, and the reader then replaces
 * values that would index outside a table. Its order matters: the mixer model gives the syringe
 * count and motor dividers, custom types come before the fitted syringes, and a syringe's type
 * gives its default volume limit. Saving goes through a scoped Writer whose destructor commits the
 * keys. The three save functions split the keys without overlap, so a complete save needs all of
 * them.
 */
#include "ucn/ucn_settings.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "core/app_state.h"
#include "core/settings_access.h"
#include "core/vb_text.h"
#include "platform/ini_file.h"
#include "platform/msgbox.h"
#include "platform/user_folders.h"
#include "ucn/catalogues.h"
#include "ucn/ucn_state.h"

namespace ucn {

namespace {

// Turns a double into a whole number of type T. C++ leaves the cast of a NaN or out-of-range
// double undefined, so NaN becomes 0 and the value is clamped before the cast. The limits are
// whole numbers, so rounding after the clamp cannot leave the range. For int16_t, 40000 gives
// 32767 and 2.5 gives 2, because halves go to the even neighbour.
template <class T>
T clampedWhole(double v) {
  if (std::isnan(v)) return 0;
  v = core::RoundHalfEven(
      std::clamp<double>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
  return static_cast<T>(v);
}

// The writers write the file once, with every key in place, and report a failure once, with the
// reason; inside a larger batch of writes (the exit's) that batch writes the file and tells.
class Writer {
 public:
  // Only a reference to the path is kept, so the string must outlive the Writer. The save
  // functions pass the global settings path.
  explicit Writer(const std::string& path) : path_(path) {}
  ~Writer() {
    // The commit runs when the caller's Writer leaves scope, and the failures are looked at only
    // after it so that those of the commit itself are included. The box shows the first detail
    // alone.
    batch_.commit();
    if (!batch_.failedDetails().empty()) {
      platform::MsgBox("The settings file could not be written.\r" + batch_.failedDetails()[0],
                       platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
    }
  }
  void operator()(std::string_view section, std::string_view key, const core::IniValue& v) {
    // A write that returns 0 has failed; from then on the remaining calls for this Writer do
    // nothing.
    if (failed_) return;
    if (core::WriteIniValue(section, key, v, path_) == 0) failed_ = true;
  }

 private:
  const std::string& path_;
  platform::IniWriteBatch batch_;
  bool failed_ = false;
};

core::IniValue i16(std::int16_t v) {
  return core::IniValue(v);
}
core::IniValue i32(std::int32_t v) {
  return core::IniValue(static_cast<int>(v));
}

}  // namespace

// The key is read as a double first, so a number too large for 16 bits, such as 70000, is still
// seen whole and clamped to 32767 instead of wrapping.
std::int16_t ReadUcnInt16(std::string_view s, std::string_view k, std::int16_t def,
                          const std::string& path) {
  return clampedWhole<std::int16_t>(core::ReadIniDouble(s, k, def, path));
}

std::int32_t ReadUcnInt32(std::string_view s, std::string_view k, std::int32_t def,
                          const std::string& path) {
  return clampedWhole<std::int32_t>(core::ReadIniDouble(s, k, def, path));
}

// Clamping to the float range comes before the cast because converting a larger double to float is
// undefined. An infinite value therefore becomes FLT_MAX with its sign, and NaN becomes 0.
float ReadUcnSingle(std::string_view s, std::string_view k, float def, const std::string& path) {
  const double v = core::ReadIniDouble(s, k, def, path);
  if (std::isnan(v)) return 0;
  return static_cast<float>(std::clamp<double>(v, -FLT_MAX, FLT_MAX));
}

// The default takes the same path as a value from the file, so a default of -1 comes back as
// kTrue. NaN compares unequal to 0 and needs its own test to count as false.
std::int16_t ReadUcnFlag(std::string_view s, std::string_view k, std::int16_t def,
                         const std::string& path) {
  const double v = core::ReadIniDouble(s, k, def, path);
  return (v != 0 && !std::isnan(v)) ? core::kTrue : core::kFalse;
}

std::string NumberedKey(std::string_view name, int n) {
  return std::string(name) + std::to_string(n);
}

// The degree sign is written as the single byte 0xB0. Typed as a UTF-8 character it would be two
// bytes and name a different key. Reading and saving both build the key here, so they cannot drift
// apart.
std::string SyringeKey(int position) {
  return "n\xB0" + std::to_string(position);
}

void ReadUcnSettings() {
  const std::string& p = core::gUcnSettingsPath;
  // A default of the drive root has no meaning here: the user's home folder instead.
  gProgramLoadFolder = core::ReadIniText("UcnFiles", "LoadPath", platform::HomeFolder(), p);
  gProgramSaveFolder = core::ReadIniText("UcnFiles", "SavePath", "", p);
  gPrintSequence = ReadUcnInt16("UcnFiles", "PrintSequence", 0, p);
  gUcnPortNumber = ReadUcnInt16("UcnPort", "Number", 2, p);
  gUcnReceiveTimeout = ReadUcnInt16("UcnPort", "TimeOutR", 30, p);
  gUcnSendTimeout = ReadUcnInt16("UcnPort", "TimeOutS", 30, p);
  gUcnBaudRate1 = ReadUcnInt32("UcnPort", "Baudrate1", 19200, p);
  gUcnBaudRate2 = ReadUcnInt32("UcnPort", "Baudrate2", 57600, p);

  // The model indexes gMixerModels and sets the dividers and syringe count used further down, so
  // an unknown model is replaced by 1 before anything depends on it. The catalogue must already be
  // filled, or the syringe count comes out as 0 and no position is read.
  if (gMixerModel < 0 || gMixerModel >= kMixerModelCount) gMixerModel = 1;
  InitMotorDividers(gMixerModel);
  gSyringeCount = gMixerModels[gMixerModel].syringeCount;

  gSelectedCuvette = ReadUcnInt16("UcnCuve", "Index", 0, p);
  if (gSelectedCuvette < 0 || gSelectedCuvette >= kCuvetteCount) gSelectedCuvette = 0;
  gUseQLXMixer = ReadUcnFlag("UcnCuve", "UseQLXMixer", 0, p);
  gFreezeQuench = ReadUcnFlag("UcnDevice", "FreezeQuench", 0, p);
  // Model 8 has this flag set whatever the file says.
  if (gMixerModel == 8) gFreezeQuench = core::kTrue;

  // Custom types before the fitted syringes, so that a position may hold one. The catalogue
  // has ten custom slots.
  gCustomSyringeCount = std::clamp<std::int16_t>(ReadUcnInt16("UcnCustomSyringe", "number", 0, p),
                                                 0, kMaxCustomSyringes);
  // Custom type k goes to the slot after the built-in ones, so k = 0 fills entry 17. The volume
  // per microstep is not stored in the file but worked out from diameter and screw pitch, which is
  // why gMicrostepsPerTurn must be set before this loop.
  for (int k = 0; k < gCustomSyringeCount; ++k) {
    SyringeType& s = gSyringeTypes[kBuiltinSyringeCount + k];
    s.description = core::ReadIniText("UcnCustomSyringe", NumberedKey("ID", k), "4 ml", p);
    s.diameter = ReadUcnSingle("UcnCustomSyringe", NumberedKey("Diameter", k), 10, p);
    s.travel = ReadUcnInt32("UcnCustomSyringe", NumberedKey("Volume", k), 22320, p);
    s.screwPitch = ReadUcnSingle("UcnCustomSyringe", NumberedKey("ScrewPitch", k), 8, p);
    s.ulPerMicrostep = StepVolumeOf(s.diameter, s.screwPitch, gMicrostepsPerTurn);
    s.ulPerFullStep = 0;
  }

  // Only types that were actually loaded are valid: with two custom syringes the count is 19 and
  // the file may name types 0 to 18. The index is checked before gSyringeTypes[t] supplies the
  // default volume limit.
  const int typeCount = kBuiltinSyringeCount + gCustomSyringeCount;
  for (int i = 1; i <= gSyringeCount; ++i) {
    std::int16_t t = ReadUcnInt16("UcnSyringes", SyringeKey(i), 0, p);
    if (t < 0 || t >= typeCount) {
      platform::MsgBox("Invalid syringe index (set to default) !");
      t = 0;
    }
    gSyringeAtPosition[i] = t;
    gVolumeLimits[i] =
        ReadUcnInt32("UcnLimits", NumberedKey("Volume", i), gSyringeTypes[t].travel, p);
  }

  // Runs over all five positions, not just the fitted ones, so each motor has usable speed limits.
  for (int i = 1; i <= kMaxPositions; ++i) {
    // The default minimum speed follows the motor divider: a divider of 10 gives 1 * 6553 = 6553,
    // and a divider of 4 gives 2.5, rounded to 2, hence 13106. InitMotorDividers must have run,
    // since the divider is the divisor here.
    const auto minDefault =
        static_cast<std::int32_t>(core::RoundHalfEven(10.0 / gMotorDividers[i]) * 6553);
    gSpeedMin[i] = ReadUcnInt32("UcnLimits", NumberedKey("SpeedMin", i), minDefault, p);
    // Zero or a negative speed in the file counts as unset and gets the default.
    if (gSpeedMin[i] <= 0) gSpeedMin[i] = minDefault;
    gSpeedMax[i] = ReadUcnInt32("UcnLimits", NumberedKey("SpeedMax", i), gSpeedMaxDefault, p);
    if (gSpeedMax[i] <= 0) gSpeedMax[i] = gSpeedMaxDefault;
  }

  gOverheatingProtection = ReadUcnFlag("UcnLimits", "OverheatingProtection", -1, p);
  gAutoAcceleration = ReadUcnFlag("UcnLimits", "AutoAcceleration", -1, p);
  gHardStop = ReadUcnFlag("UcnDevice", "HardStop", 0, p);
  gManualHardStop = ReadUcnFlag("UcnDevice", "ManualHardStop", 0, p);
  gKeepHSclosed = ReadUcnFlag("UcnDevice", "KeepHSclosed", 0, p);
  gUseSynchroOut = ReadUcnFlag("UcnDevice", "UseSynchroOut", 0, p);
  gHardStopLead = ReadUcnSingle("UcnLimits", "HardStopLead", 0, p);
  gTimeOpenHardStop = ReadUcnInt32("UcnLimits", "TimeOpenHardStop", 1000, p);
  gSequenceMode = ReadUcnInt16("UcnDevice", "SequenceMode", 1, p);

  // Mixer model 5 has no entry 0 in its second delay-line list, so its lines default to 1; for the
  // other models 0 stands for no line.
  const std::int16_t lineDefault = gMixerModel == 5 ? 1 : 0;
  gDelayLine1 = ReadUcnInt16("UcnDelaylines", "line1", lineDefault, p);
  gDelayLine2 = ReadUcnInt16("UcnDelaylines", "line2", lineDefault, p);
  gEjectionDelayLine = ReadUcnInt16("UcnDelaylines", "Ejection", 1, p);
  if (gEjectionDelayLine < 1 || gEjectionDelayLine > 5) gEjectionDelayLine = 1;

  // The pulse delay volume also serves as the own volume of models 13 and 14 at delay-line place
  // 1. The catalogue entries are overwritten here, so rebuilding the catalogue later would lose
  // the setting.
  gPulseDelayVolume = ReadUcnSingle("UcnPulse", "Voldelay", 4, p);
  gMixerVolumes.own[1][14] = gPulseDelayVolume;
  gMixerVolumes.own[1][13] = gPulseDelayVolume;

  gManualSpeed = ReadUcnInt16("UcnDevice", "ManualSpeed", 4, p);
  // A level outside 1..6 falls back to 4 and is not moved to the nearest end, so 9 gives 4.
  if (gManualSpeed < 1 || gManualSpeed > 6) gManualSpeed = 4;
  gMaxPhaseTime = ReadUcnInt32("UcnLimits", "MaxPhaseTime", 60000, p);
  gAccSpeedLimit = ReadUcnInt16("UcnAcceleration", "AccSpeedLimit", 47, p);
  gAccSpeed = ReadUcnInt16("UcnAcceleration", "AccSpeed", 56, p);
  gAccTime = ReadUcnInt16("UcnAcceleration", "AccTime", 5000, p);
  // Unlike the manual speed, these three are pulled to the nearest bound: a speed limit of 20
  // becomes 30 and a time of 12000 becomes 10000.
  gAccSpeedLimit = std::clamp<std::int16_t>(gAccSpeedLimit, 30, 100);
  gAccSpeed = std::clamp<std::int16_t>(gAccSpeed, 30, 100);
  gAccTime = std::clamp<std::int16_t>(gAccTime, 2000, 10000);

  gMaxFlowPulse = ReadUcnInt16("UcnPulse", "MaxFlowPulse", 250, p);
  gPulseDuration = ReadUcnInt32("UcnPulse", "PulseDuration", 1000, p);
  gPulseVolMax = ReadUcnInt32("UcnPulse", "PulseVolMax", 500, p);
  gAutoPulse = ReadUcnFlag("UcnPulse", "AutoPulse", -1, p);

  gAlimOffEnabled = ReadUcnFlag("UCNlimits", "AlimOffEnabled", -1, p);
  gTacc5x = ReadUcnInt16("UCNlimits", "Tacc5x", 1560, p);
  gTacc60 = ReadUcnInt16("UCNlimits", "Tacc60", 1667, p);
  gTdec5x = ReadUcnInt16("UCNlimits", "Tdec5x", 1560, p);
  gTdec60 = ReadUcnInt16("UCNlimits", "Tdec60", 0, p);
  gAccLim = ReadUcnInt16("UCNlimits", "AccLim", 1000, p);
  gUcn5xAsUcn60 = ReadUcnFlag("UCNlimits", "UCN5xAsUCN60", 0, p);
}

// The Writer commits at the closing brace, so the file is written just before the function
// returns.
void SaveUcnPaths() {
  Writer w(core::gUcnSettingsPath);
  w("UcnFiles", "LoadPath", gProgramLoadFolder);
  w("UcnFiles", "SavePath", gProgramSaveFolder);
  w("UcnPort", "Number", i16(gUcnPortNumber));
}

void SaveUcnPulseSettings() {
  Writer w(core::gUcnSettingsPath);
  w("UcnPulse", "Autopulse", i16(gAutoPulse));
  w("UcnPulse", "Voldelay", gPulseDelayVolume);
  w("UcnPulse", "MaxFlowPulse", i16(gMaxFlowPulse));
  w("UcnPulse", "PulseDuration", i32(gPulseDuration));
  w("UcnPulse", "PulseVolMax", i32(gPulseVolMax));
}

void SaveUcnSettings() {
  Writer w(core::gUcnSettingsPath);
  w("UcnFiles", "PrintSequence", i16(gPrintSequence));
  w("UcnPort", "TimeOutR", i16(gUcnReceiveTimeout));
  w("UcnPort", "TimeOutS", i16(gUcnSendTimeout));
  w("UcnPort", "Baudrate1", i32(gUcnBaudRate1));
  w("UcnPort", "Baudrate2", i32(gUcnBaudRate2));
  w("UcnDevice", "UCNType", i16(gUcnType));
  w("UcnDevice", "UCNVersionCPU", i16(gUcnFirmwareVersion));
  w("UcnDevice", "Index", i16(gMixerModel));
  w("UcnDevice", "FreezeQuench", i16(gFreezeQuench));
  w("UcnDevice", "SequenceMode", i16(gSequenceMode));
  w("UcnCuve", "Index", i16(gSelectedCuvette));
  w("UcnCuve", "UseQLXMixer", i16(gUseQLXMixer));
  // The count is clamped because the position arrays end at index 5. Keys of positions beyond the
  // count are not touched: with three syringes, whatever the file holds for 4 and 5 stays there.
  const int count = std::clamp<int>(gSyringeCount, 0, kMaxPositions);
  for (int i = 1; i <= count; ++i) {
    w("UcnSyringes", SyringeKey(i), i16(gSyringeAtPosition[i]));
    w("UcnLimits", NumberedKey("SpeedMin", i), i32(gSpeedMin[i]));
    w("UcnLimits", NumberedKey("SpeedMax", i), i32(gSpeedMax[i]));
    w("UcnLimits", NumberedKey("Volume", i), i32(gVolumeLimits[i]));
  }
  w("UcnLimits", "OverheatingProtection", i16(gOverheatingProtection));
  w("UcnLimits", "AutoAcceleration", i16(gAutoAcceleration));
  w("UcnDevice", "HardStop", i16(gHardStop));
  w("UcnDevice", "ManualHardStop", i16(gManualHardStop));
  w("UcnLimits", "HardStopLead", gHardStopLead);
  w("UcnDevice", "KeepHSclosed", i16(gKeepHSclosed));
  w("UcnDevice", "UseSynchroOut", i16(gUseSynchroOut));
  w("UcnDelaylines", "line1", i16(gDelayLine1));
  w("UcnDelaylines", "line2", i16(gDelayLine2));
  w("UcnDelaylines", "Ejection", i16(gEjectionDelayLine));
  w("UcnDevice", "ManualSpeed", i16(gManualSpeed));
  // The number saved decides how many entries the next read takes, so keys left over from a longer
  // list are ignored. Only the inputs of a custom type are stored; its step volume is recomputed
  // on reading.
  const int custom = std::clamp<int>(gCustomSyringeCount, 0, kMaxCustomSyringes);
  w("UcnCustomSyringe", "number", i16(static_cast<std::int16_t>(custom)));
  for (int k = 0; k < custom; ++k) {
    const SyringeType& s = gSyringeTypes[kBuiltinSyringeCount + k];
    w("UcnCustomSyringe", NumberedKey("ID", k), s.description);
    w("UcnCustomSyringe", NumberedKey("Diameter", k), s.diameter);
    w("UcnCustomSyringe", NumberedKey("Volume", k), i32(s.travel));
    w("UcnCustomSyringe", NumberedKey("ScrewPitch", k), s.screwPitch);
  }
  w("UcnLimits", "MaxPhaseTime", i32(gMaxPhaseTime));
  w("UcnAcceleration", "AccSpeedLimit", i16(gAccSpeedLimit));
  w("UcnAcceleration", "AccSpeed", i16(gAccSpeed));
  w("UcnAcceleration", "AccTime", i16(gAccTime));
  w("UcnLimits", "TimeOpenHardStop", i32(gTimeOpenHardStop));
}

}  // namespace ucn
