#include "titrator/titration_sequence.h"

namespace titrator {

// No titrator program is held yet, so no step measures.
std::int16_t TitratorMeasureTime() {
  return -1;
}

}  // namespace titrator
