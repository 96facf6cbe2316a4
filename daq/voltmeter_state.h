#pragma once
// The state of the main window's voltmeter panel: the channels and signal types it shows, its
// last readings, and the panel as its widgets are to show it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "daq/signal_conversion.h"

namespace daq {

// What the panel shows of the acquisition mode of the active window.
struct VoltmeterState {
  std::int16_t ChannelNb = 4;                              // lines in use, 1..4
  std::array<std::int16_t, 5> ChannelList{0, 1, 2, 3, 4};  // channel of line 1..4
  std::int16_t Mode1 = 0;
  std::int16_t Mode2 = 0;
  std::int16_t Reference1 = 0;
  std::int16_t Reference2 = 0;
  std::int16_t Displaymode = 1;
  std::int16_t Displaymode2 = 1;
  std::int16_t WindowKind = -1;           // kind of the window whose set-up the meter shows
  InputValues InputVoltages{};            // last reading by board input 1..8
  std::array<double, 5> ChannelValues{};  // last converted value by channel 1..4
  std::array<std::string, 5> UnitLabels;  // short unit by channel, followed by a blank
};

inline constexpr std::int32_t kMeterPlainTextColor = 8388608;  // dark blue
inline constexpr std::int32_t kMeterPlainBoxColor = 16777215;  // white
inline constexpr std::int32_t kMeterTempColor = 12648447;      // 0xC0FFFF, a reading
inline constexpr std::int32_t kMeterNoTempColor = 14737632;    // 0xE0E0E0, no reading
inline constexpr std::int32_t kProtectedHvColor = 255;         // red

// One line of the panel (Label1(i - 1), LabelMeasure(i), LabelUnit(i), ShapeMeasure(i)).
struct MeterLine {
  std::string Label;
  std::string Value;
  std::string Unit;
  std::int32_t TextColor = kMeterPlainTextColor;
  std::int32_t BoxColor = kMeterPlainBoxColor;
};

// The panel as the widgets are to show it.
struct VoltmeterPanel {
  std::array<MeterLine, 5> Line;  // 1..4
  std::string TempText;           // Labeltemp
  std::int32_t TempColor = kMeterNoTempColor;
  // The PM1 and PM2 high-voltage boxes (TextHT, TextHT2): a new value to show (none: leave the
  // box), and red while the protection blinks (else the box's own colour).
  std::array<std::optional<std::string>, 2> HvText;
  std::array<bool, 2> HvRed{};
  // The "mV" box is to be unticked (the J-810 shows physical units).
  bool UntickMillivolts = false;
};

// What the spectra window hands the voltmeter: the base-line and blank values at the current
// wavelength of the scanned monochromator, and the state of its Substract box.
inline double gMeterBaseLineValue = 0;
inline double gMeterBlankValue = 0;
inline std::int16_t gMeterSubtractBlank = 0;

}  // namespace daq
