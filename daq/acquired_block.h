#pragma once
// One data event of the acquisition board, as the acquisition windows receive it: volts indexed
// by input position (the place of the input in the configured list) and scan, both from 0. A
// value of exactly -10 or +10 V is a saturated input.

#include "platform/board.h"

namespace daq {

using AcquiredBlock = platform::VoltBlock;

}  // namespace daq
