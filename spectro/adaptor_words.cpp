#include "spectro/adaptor_words.h"

namespace spectro {

void ResetAdaptorCaches() {
  gAdaptorWords.config = 33;
  gAdaptorWords.dac.fill(10000);
}

}  // namespace spectro
