/*
 * Puts the remembered adaptor words back to their start-up values.
 */
#include "spectro/adaptor_words.h"
#include "spectro/spectro_state.h"

namespace spectro {

void ResetAdaptorCaches() {
  gAdaptorWords.config = 33;
  gAdaptorWords.dac.fill(10000);
}

}  // namespace spectro
