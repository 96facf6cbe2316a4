#pragma once
// Arithmetic and checks of the diode-array dialogs: the set-up's time summary and its OK
// checks, the control dialog's description lines and the configuration dialog's tables.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "diodearray/diodearray_state.h"

namespace diodearray {

// A typed number: "." or "," as the mark, read up to the first character that cannot continue
// a number; 0 when there is none.
double ReadTypedNumber(std::string_view text);
// Halves to even into 16 bits; nullopt beyond.
std::optional<std::int16_t> RoundToInt16(double value);

// Time summary of the set-up dialog. Rows are 1-based; rows not in use hold empty texts.
struct SetupTimes {
  std::array<std::string, 4> start, stop, time;
  double totalMs = 0;
  std::int32_t plannedSeconds = 0;
  std::string total;  // "Total measurement time : ..."
};
SetupTimes ComputeSetupTimes(double integrationMs, const std::array<float, 4>& measure,
                             const std::array<std::int16_t, 4>& average, float delaySeconds,
                             std::int16_t timeBases);
std::string TotalTimeText(double totalMs);
// Spectra the recorder takes in one run: (capacity - 1) \ 10 x 10.
std::int32_t MaxSpectra(std::int32_t capacity);
std::string IntegrationBoundsMessage(double minMs);

// The wavelength window as the set-up dialog shows it: the wavelengths of its first and last
// pixel to the hundredth, each brought back by 0.01 nm where the rounding took it below the
// detector's first pixel or above the window's last. Empty without a wavelength table.
struct SetupWindowTexts {
  std::string from, to;
};
SetupWindowTexts WindowTextsOf(const DiodeArrayState& state);

// What the set-up dialog holds when OK is pressed.
struct SetupForm {
  std::string from, to, integration, delay;
  std::array<std::string, 4> measure, average;  // 1-based; rows not in use empty
  std::int16_t timeBases = 1;
  std::int16_t mode = 0, shutterMode = 1;
  bool trigger = false;
};
// The values an accepted form stores.
struct SetupValues {
  std::int32_t firstPixel = 0, pixelCount = 0;
  float integrationMs = 0;
  std::array<float, 4> measure{};
  std::array<std::int16_t, 4> average{};
  std::int16_t timeBases = 1, mode = 0, shutterMode = 1, delayTenths = 0;
  std::int32_t triggerMode = 0;
};
// Checks in the dialog's order; the first refusal's message, or the values to store. A
// wavelength box still holding the window's own text (WindowTextsOf) keeps that end's pixel:
// read back, a first wavelength named the pixel below it, and each OK widened the window.
struct SetupCheck {
  std::string message;  // empty when accepted
  SetupValues values;
};
SetupCheck CheckSetup(const SetupForm& form, const DiodeArrayState& state);

// Control dialog: "Spectrometer type : ..." of a hardware description.
std::string SpectrometerTypeLine(const OrvexHardwareInfo& info);
// Its six lines; " Error reading parameters" and empty lines without a description.
std::array<std::string, 6> DeviceInfoLines(const DiodeArrayState& state);

// Configuration dialog: device types in list order and boards.
struct DeviceType {
  const char* text;
  std::int16_t code;
  const char* file;  // spectrometer file, empty for the custom configuration
};
inline constexpr std::array<DeviceType, 6> kDeviceTypes{{
    {"KORMI-2", 6, "kormi-2.btl"},
    {"GAV or QTR / 100-3", 1, "luven-4.btl"},
    {"GAV or QTR / 500-1", 2, "luven-2.btl"},
    {"GAV or QTR / 500-2", 3, "luv2hit.btl"},
    {"GAV or QTR / 500-3", 4, "luv4-500.btl"},
    {"Custom configuration", 5, ""},
}};
struct BoardType {
  const char* text;
  std::int16_t code;
  const char* file;
};
inline constexpr std::array<BoardType, 2> kBoards{{
    {"PCI Board PXB4 (default)", 1, "pxb4.btl"},
    {"PCI Board PXB4-425", 2, "pxb4-425.btl"},
}};
inline constexpr const char* kResetProgram = "subreset.btl";

}  // namespace diodearray
