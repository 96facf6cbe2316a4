#pragma once
// What the spectrometer drivers found or were configured with. The services object that drives
// the instruments owns one record and hands it to the driver functions that read or write it;
// the rest of the program asks the services.

#include <cstdint>

#include "spectro/monochromator_motion.h"

namespace spectro {

// Presence of the DEK detector sets of the ZEL-450/200 (flags).
struct DekSetPresence {
  std::int16_t Dek450OnSet1 = 0;
  std::int16_t Dek250OnSet1 = 0;
  std::int16_t Dek250OnSet2 = 0;
};

struct DriverFindings {
  std::int16_t j810Connected = 0;  // the J-810 answered its connection sequence (flag)
  // The ZEL-450/200's emission monochromator is in use (flag): the settings file's choice, the
  // configuration's, or what the ZEL-250 and J-810 settings readers impose.
  std::int16_t emissionMonoInUse = 0;
  DekSetPresence dekSets;  // the DEK sets the ZEL-450/200 detection found
  // The one mover of this driver's monochromators (a copy of the record starts still).
  MonochromatorMotion motion;
};

}  // namespace spectro
