#pragma once
// The installed controller's link state and shot-control counters as the link, the poll and the
// shot control of this library update them (and as tests put a controller in a state). Nothing
// outside this folder reads this header nor calls what link_state.cpp defines
// (fluxora_private_header in ucn/CMakeLists.txt, held by scripts/check_layers): the others read
// the state through the controller's const accessors and ask for changes through its methods.

#include "ucn/shot_controller.h"

namespace ucn {

// The link state and the shot-control counters of the controller given: LinkOf(Shots()) for the
// installed one (ucn/controller_in_use.h).
UcnLinkState& LinkOf(ShotController& shots);
ShotControlState& ShotControlOf(ShotController& shots);

}  // namespace ucn
