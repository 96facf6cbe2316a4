// Raw converter data turned into spectra on the host: division by the accumulated scans,
// smoothing, and dark, reference or normalised spectra.

#include <cmath>
#include <cstdint>

#include "libs/orvex/orvex.h"

namespace {

// Truncation toward zero that stays defined for infinities and NaN.
int32_t toInt32(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return int32_t(x);
}

// Running mean of width 2h in place, lower indexes already replaced; windows are cut at the
// ends of the array.
void smoothSpectrum(const OrvexSpecPara* para, int16_t count, float* v) {
  const int32_t width = para->SpecWord6;
  if (width <= 1) return;
  const int32_t h = width / 2;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t lo = k - h < 0 ? 0 : k - h;
    const int32_t hi = k + h - 1 > count - 1 ? count - 1 : k + h - 1;
    long double sum = 0;
    for (int32_t i = lo; i <= hi; ++i) sum += v[i];
    v[k] = float(sum / (hi - lo + 1));
  }
}

}  // namespace

extern "C" {

int16_t SPC_CalcADData(const OrvexSpecPara* para, int16_t count, const int32_t* raw,
                       float* spectrum, int32_t* minimum, int32_t* maximum) {
  double lowest = 65535.0, highest = 0.0;
  for (int32_t i = 0; i < count; ++i) {
    const double x = double(raw[i]) / double(para->SpecWord2);
    if (x < lowest) lowest = x;
    if (x > highest) highest = x;
    spectrum[i] = float(x);
  }
  smoothSpectrum(para, count, spectrum);
  *minimum = toInt32(lowest);
  *maximum = toInt32(highest);
  return 1;
}

int16_t SPC_NormADSpec(int16_t mode, const OrvexSpecPara* para, int16_t count, float* dark,
                       float* reference, const int32_t* raw, float* spectrum, int32_t* minimum,
                       int32_t* maximum) {
  SPC_CalcADData(para, count, raw, spectrum, minimum, maximum);
  for (int32_t i = 0; i < count; ++i) {
    switch (mode) {
      case 0:
        dark[i] = spectrum[i];
        break;
      case 1:
        reference[i] = spectrum[i] - dark[i];
        break;
      case 2:
        switch (para->SpecWord3) {
          case 0:
            spectrum[i] = spectrum[i] - dark[i];
            break;
          case 1:
            spectrum[i] = (spectrum[i] - dark[i]) / reference[i] * 100;
            break;
          case 2:
            spectrum[i] = (spectrum[i] - dark[i]) * 1.5259022e-05f;
            break;
          case 3:
            spectrum[i] = -std::log10((spectrum[i] - dark[i]) / reference[i]);
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }
  return 1;
}

}  // extern "C"
