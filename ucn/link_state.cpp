/*
 * Hands out mutable references to the controller's own members, not copies.
 */
#include "ucn/link_state.h"

namespace ucn {

UcnLinkState& LinkOf(ShotController& shots) {
  return shots.link_;
}

ShotControlState& ShotControlOf(ShotController& shots) {
  return shots.control_;
}

}  // namespace ucn
