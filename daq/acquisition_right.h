#pragma once
// The right to acquire, as the acquisition modes name it (see platform/acquisition_right.h).

#include "platform/acquisition_right.h"

namespace daq {

using AcquisitionHold = platform::AcquisitionHold;
using AcquisitionRight = platform::AcquisitionRight;

}  // namespace daq
