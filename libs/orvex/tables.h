#pragma once
// Description tables of the detector, converter and outputs, and the wavelength calibration.

#include <cstdint>
#include <string>

namespace orvex {

constexpr int kProbeBlockSize = 264;

struct ProbeBlock {
  uint16_t detectorType = 0, pixelCount = 0, converterKind = 0;
  uint32_t minUs = 0, maxUs = 0;
  double c[3] = {0, 0, 0};
};
ProbeBlock decodeProbeBlock(const uint8_t* block);

bool acceptedPixelCount(int pixels);
// Family and module by detector type (0..5), converter suffix by converter kind (0..7); codes
// outside the tables give "??? Type: n".
std::string familyText(int detectorType);
std::string moduleText(int detectorType);
std::string converterSuffix(int converterKind);

double pixelToWavelength(int32_t pixel, int16_t form, double c0, double c1, double c2);

}  // namespace orvex
