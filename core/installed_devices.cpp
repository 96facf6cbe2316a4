/*
 * Translates between the device bit mask, the per-device flags and the Installation record, and
 * answers questions about which instruments are present. SetInstalledDevices writes the flags from
 * a mask, and the queries then read them directly or through an Installation built on the spot.
 * The overloads that take an Installation depend only on their argument, so they can also judge a
 * set-up that is not the current one.
 */
#include "core/installed_devices.h"

#include <array>
#include <utility>

namespace core {
namespace {

// Both directions of the mask conversion walk this table, so a new device needs one row here, plus
// its own field in InstallationFromProfile and its line in ResetInstalledDevices.
const std::array<std::pair<std::int32_t, std::int16_t*>, 9>& deviceFlags() {
  static const std::array<std::pair<std::int32_t, std::int16_t*>, 9> flags = {{
      {kZel450Device, &gZel450Installed},
      {kOrvexDevice, &gOrvexInstalled},
      {kExternalDevice, &gExternalDeviceInstalled},
      {kStoppedFlowDevice, &gStoppedFlowInstalled},
      {kPeltierDevice, &gPeltierInstalled},
      {kZel200Device, &gZel200Installed},
      {kZel250Device, &gZel250Installed},
      {kJ810Device, &gJ810Installed},
      {kConductimeterDevice, &gConductimeterInstalled},
  }};
  return flags;
}

}  // namespace

void SetInstalledDevices(std::int32_t mask) {
  // The mask is kept whole, including bits that have no row in the table; gUseBoard and
  // gBoardPresent are not touched.
  gInstalledDevices = mask;
  for (const auto& [bit, flag] : deviceFlags()) *flag = (mask & bit) != 0 ? -1 : 0;
}

// Rebuilt from the flags rather than read from gInstalledDevices, so it reflects flags changed
// since the mask was set.
std::int32_t InstalledDevicesFromFlags() {
  std::int32_t mask = 0;
  for (const auto& [bit, flag] : deviceFlags()) {
    if (*flag != 0) mask |= bit;
  }
  return mask;
}

bool HasMeterDevice() {
  return HasMeterDevice(InstallationFromProfile());
}

bool HasMeterDevice(const Installation& installed) {
  return installed.zel450 || installed.externalDevice || installed.zel250 || installed.peltier ||
         installed.j810 || installed.zel200;
}

bool HasAnyDevice() {
  return HasMeterDevice() || gOrvexInstalled || gConductimeterInstalled;
}

bool HasSpectrometer() {
  return gZel450Installed || gZel250Installed || gJ810Installed || gZel200Installed;
}

bool IsShotWindowKind(std::int16_t kind) {
  return kind == kKineticsWindowKind || kind == kDiodeArrayWindowKind;
}

std::string SpectrometerModelName() {
  return SpectrometerModelName(InstallationFromProfile());
}

// The order decides when several are installed: with both zel200 and zel450 set the result is
// "ZEL-200/M". With none of the four it is empty.
std::string SpectrometerModelName(const Installation& installed) {
  if (installed.j810) return "J-810";
  if (installed.zel200) return "ZEL-200/M";
  if (installed.zel450) return "ZEL-450";
  if (installed.zel250) return "ZEL-250";
  return {};
}

Installation InstallationFromProfile() {
  Installation in;
  in.zel450 = gZel450Installed != 0;
  in.orvex = gOrvexInstalled != 0;
  in.externalDevice = gExternalDeviceInstalled != 0;
  in.stoppedFlow = gStoppedFlowInstalled != 0;
  in.peltier = gPeltierInstalled != 0;
  in.zel200 = gZel200Installed != 0;
  in.zel250 = gZel250Installed != 0;
  in.j810 = gJ810Installed != 0;
  in.conductimeter = gConductimeterInstalled != 0;
  in.useBoard = gUseBoard != 0;
  in.boardPresent = gBoardPresent != 0;
  return in;
}

}  // namespace core
