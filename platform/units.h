#pragma once
// Screen units and colours of the stored layouts and settings: twips (1/1440 inch) and colour
// values held as BGR longs.

#include <cstdint>

namespace platform {

// Form geometry is given in twips; the screen has 15 twips per pixel (96 dpi).
inline constexpr int kTwipsPerPixel = 15;
constexpr int TwipsToPixels(double twips) {
  return static_cast<int>(twips / kTwipsPerPixel + (twips >= 0 ? 0.5 : -0.5));
}
constexpr double PixelsToTwips(int pixels) {
  return pixels * double(kTwipsPerPixel);
}

// Colours are stored as longs in BGR order (red in the low byte).
struct Rgb {
  int r, g, b;
};
constexpr Rgb BgrToRgb(std::int32_t v) {
  return {v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF};
}
constexpr std::int32_t RgbToBgr(int r, int g, int b) {
  return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

}  // namespace platform
