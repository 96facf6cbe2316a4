#include "diodearray/diodearray_state.h"

namespace diodearray {

void ResetDiodeArrayState() {
  gOrvexConnected = 0;
}

}  // namespace diodearray
