#pragma once
// The instruments attached to the workstation: the bits of the installed-devices mask, the
// queries on the mask and its nine flags (core/installed_devices_state.h), and the installation
// as the runs and windows are handed it.

#include <cstdint>
#include <string>

#include "core/installed_devices_state.h"

namespace core {

// Bit values of the mask.
enum InstalledDevice : std::int32_t {
  kZel450Device = 1,           // ZEL-450 scanning spectrometer
  kOrvexDevice = 2,            // ORVEX diode-array spectrometer
  kExternalDevice = 4,         // external device on the acquisition board
  kStoppedFlowDevice = 8,      // stopped flow (syringe controller)
  kPeltierDevice = 16,         // Peltier temperature controller
  kZel200Device = 32,          // ZEL-200/M scanning spectrometer
  kZel250Device = 64,          // ZEL-250 scanning spectrometer
  kJ810Device = 128,           // J-810 spectropolarimeter
  kConductimeterDevice = 256,  // QTR-200 conductimeter
};

// gInstalledDevices := mask, and each flag from its bit.
void SetInstalledDevices(std::int32_t mask);
// The mask made of the nine flags (a flag counts when it is not 0).
std::int32_t InstalledDevicesFromFlags();

// --- What is installed, as the runs and windows are handed it -----------------------------------
// The installed devices and the board, as plain values: the runs and windows of the acquisition
// modes ask their instruments for this instead of reading the profile's flags.
struct Installation {
  bool zel450 = false;
  bool orvex = false;
  bool externalDevice = false;
  bool stoppedFlow = false;
  bool peltier = false;
  bool zel200 = false;
  bool zel250 = false;
  bool j810 = false;
  bool conductimeter = false;
  bool useBoard = false;      // the acquisition board is to be used
  bool boardPresent = false;  // the board answered

  // A ZEL-450 or a ZEL-200/M: monochromators and detector sets driven through the board.
  bool scanningSpectrometer() const { return zel450 || zel200; }
  // The J-810 on its serial link alone, with no board to sample its outputs.
  bool j810Serial() const { return j810 && !boardPresent; }
};

// The installation the profile holds now.
Installation InstallationFromProfile();

// The first installed of "J-810", "ZEL-200/M", "ZEL-450", "ZEL-250"; empty when none.
std::string SpectrometerModelName(const Installation& installed);

// --- Queries on the installed devices ---------------------------------------------------------
// The devices that feed the main window's voltmeter: ZEL-450, external device, ZEL-250, Peltier
// controller, J-810, ZEL-200/M.
bool HasMeterDevice();
bool HasMeterDevice(const Installation& installed);
// A meter device, the diode array or the conductimeter (the stopped flow alone does not count).
bool HasAnyDevice();
// ZEL-450, ZEL-250, J-810 or ZEL-200/M.
bool HasSpectrometer();
// Window kinds that fire shots: Acquire Kinetics and diode array.
inline constexpr std::int16_t kKineticsWindowKind = 3;
inline constexpr std::int16_t kDiodeArrayWindowKind = 6;
// A window of the kind fires shots: an Acquire Kinetics (3) or a diode-array (6) window.
bool IsShotWindowKind(std::int16_t kind);
// The first installed of "J-810", "ZEL-200/M", "ZEL-450", "ZEL-250"; empty when none.
std::string SpectrometerModelName();

}  // namespace core
