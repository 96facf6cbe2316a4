#pragma once
// The kinetics acquisition is built on the board layer: its code names the board layer's
// records, blocks and state as its own.

namespace daq {}

namespace acq {
using namespace daq;
}  // namespace acq
