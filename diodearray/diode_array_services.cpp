/*
 * Forwards the device calls to the link functions and keeps a pointer to the installed services,
 * which it does not own: that object must outlive its installation.
 */
#include "diodearray/diode_array_services.h"

#include <utility>

#include "diodearray/diode_array_link.h"
#include "diodearray/diodearray_state.h"

namespace diodearray {

void DriverDiodeArrayServices::InitDiodeArray() {
  // Qualified, since the plain name would find this method.
  diodearray::InitDiodeArray(driver());
}

void DriverDiodeArrayServices::StartDiodeArray() {
  diodearray::StartDiodeArray();
}

DiodeArrayServices& DiodeArray() {
  static DiodeArrayServices defaultServices;
  return gInstalledDiodeArray ? *gInstalledDiodeArray : defaultServices;
}

DiodeArrayServices* SetDiodeArray(DiodeArrayServices* services) {
  return std::exchange(gInstalledDiodeArray, services);
}

}  // namespace diodearray
