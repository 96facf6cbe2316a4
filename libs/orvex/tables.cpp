/*
 * Turns a raw probe block into a ProbeBlock and supplies the texts and the wavelength formula that
 * go with such data. decodeProbeBlock picks little-endian fields at fixed offsets. Its detector
 * type selects the family and module texts and its converter kind the suffix, with unknownType
 * covering codes outside the tables. No state is kept between calls.
 */
#include "libs/orvex/tables.h"

#include <cmath>
#include <cstring>

namespace orvex {

namespace {

const char* const kFamily[] = {"KORMI", "KORMI", "LUVEN", "LUVEN", "LUVENHIT", "LUVENHIT"};
const char* const kModule[] = {"QTR", "GAV", "QTR", "GAV", "", ""};
const char* const kSuffix[] = {"-1, 100 kHz", "-1, 100 kHz", "-2, 416 kHz", "-2, 500 kHz",
                               "-4, 100 kHz", "-4, 200 kHz", "-4, 500 kHz", "-4, 1 MHz"};

std::string unknownType(int code) {
  return "??? Type: " + std::to_string(code);
}

uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

double getF64(const uint8_t* p) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= uint64_t(p[i]) << (8 * i);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

}  // namespace

ProbeBlock decodeProbeBlock(const uint8_t* b) {
  ProbeBlock p;
  p.detectorType = uint16_t(b[0] | b[1] << 8);
  p.pixelCount = uint16_t(b[2] | b[3] << 8);
  p.converterKind = uint16_t(b[4] | b[5] << 8);
  p.minUs = get32(b + 28);
  p.maxUs = get32(b + 32);
  // The doubles sit at offsets 40, 48 and 56, so at least 64 bytes of the block must be readable.
  for (int i = 0; i < 3; ++i) p.c[i] = getF64(b + 40 + 8 * i);
  return p;
}

bool acceptedPixelCount(int pixels) {
  return pixels == 128 || pixels == 256 || pixels == 512 || pixels == 1024 || pixels == 2048;
}

std::string familyText(int t) {
  return t >= 0 && t <= 5 ? kFamily[t] : unknownType(t);
}
std::string moduleText(int t) {
  return t >= 0 && t <= 5 ? kModule[t] : unknownType(t);
}
std::string converterSuffix(int k) {
  return k >= 0 && k <= 7 ? kSuffix[k] : unknownType(k);
}

double pixelToWavelength(int32_t pixel, int16_t form, double c0, double c1, double c2) {
  if (form == 0) {
    const int32_t square = int32_t(uint32_t(pixel) * uint32_t(pixel));  // a 32-bit product
    return c0 + c1 * pixel + c2 * square;
  }
  // The quadratic is solved for ten times the wavelength.
  const double d = c1 * c1 - 4 * c0 * (c2 - pixel);
  // Without a positive discriminant the answer is 0. For c0 = 1, c1 = c2 = 0 and pixel 100, d is
  // 400 and the result 20 * 0.05 = 1, a tenth of the root 10.
  if (d <= 0) return 0;
  return (std::sqrt(d) - c1) * 0.05 / c0;
}

}  // namespace orvex
