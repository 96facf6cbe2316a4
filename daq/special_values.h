#pragma once
// The logic of the gain and offset advanced set-up (Special): its boxes as texts, their defaults
// and the checks of the calibration values before they are stored. Numbers typed into the boxes
// are read by the leading-number rule ("." or "," as decimal mark, 0 for no number).

#include <array>
#include <string>

#include "core/installed_devices.h"
#include "daq/calibration.h"

namespace daq {

// The boxes of the dialog as texts.
struct SpecialValues {
  std::string Tolerance;              // tToler
  std::string MaxOK;                  // tMaxOK
  std::string MinOK;                  // tMinOK
  std::string KDac0;                  // tKDac0
  std::array<std::string, 6> Offset;  // tV1Offset(1..5), mV
  std::string HVCalibration;          // tHTCal
  std::string Etalonnage;             // TextEtalonnageCD
};
// The boxes as the dialog's load fills them from gCdCalibration, and as "&Default" sets them.
SpecialValues SpecialValuesOf(const CdCalibration& cd);
// The default DAC calibration is the ZEL-250 adaptor's when it is installed.
SpecialValues SpecialDefaults(const core::Installation& installed);

// The box names of the refusals.
enum class SpecialBox { None, Tolerance, MaxOK, MinOK, KDac0, HVCalibration, Etalonnage, Offset };
struct SpecialCheck {
  SpecialBox Box = SpecialBox::None;  // the box that takes the focus
  std::string Text;                   // empty: accepted
  std::size_t OffsetIndex = 0;        // of Box Offset: which one (1..kCdGainCount)
};
// Checks the boxes and, when they pass, stores them into `cd` (V1Offset in V).
SpecialCheck ApplySpecialValues(const SpecialValues& values, CdCalibration& cd);

}  // namespace daq
