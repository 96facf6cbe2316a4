#include "diodearray/diode_array_services.h"

#include <utility>

#include "diodearray/diodearray_state.h"

namespace diodearray {

DiodeArrayServices& DiodeArray() {
  static DiodeArrayServices defaultServices;
  return gInstalledDiodeArray ? *gInstalledDiodeArray : defaultServices;
}

DiodeArrayServices* SetDiodeArray(DiodeArrayServices* services) {
  return std::exchange(gInstalledDiodeArray, services);
}

}  // namespace diodearray
