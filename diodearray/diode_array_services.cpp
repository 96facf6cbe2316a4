#include "diodearray/diode_array_services.h"

#include <utility>

#include "diodearray/diode_array_link.h"

namespace diodearray {
namespace {

DiodeArrayServices* gInstalled = nullptr;

}  // namespace

void DiodeArrayServices::InitDiodeArray() {
  diodearray::InitDiodeArray();
}

void DiodeArrayServices::StartDiodeArray() {
  diodearray::StartDiodeArray();
}

DiodeArrayServices& DiodeArray() {
  static DiodeArrayServices defaultServices;
  return gInstalled ? *gInstalled : defaultServices;
}

DiodeArrayServices* SetDiodeArray(DiodeArrayServices* services) {
  return std::exchange(gInstalled, services);
}

}  // namespace diodearray
