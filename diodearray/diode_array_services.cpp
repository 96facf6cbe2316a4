#include "diodearray/diode_array_services.h"

#include <utility>

namespace diodearray {
namespace {

DiodeArrayServices* gInstalled = nullptr;

}  // namespace

DiodeArrayServices& DiodeArray() {
  static DiodeArrayServices defaultServices;
  return gInstalled ? *gInstalled : defaultServices;
}

DiodeArrayServices* SetDiodeArray(DiodeArrayServices* services) {
  return std::exchange(gInstalled, services);
}

}  // namespace diodearray
