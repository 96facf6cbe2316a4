#pragma once
// The set-up record of the chart recorder.

#include <array>
#include <cstdint>

namespace spectro {

// Arrays are 1-based: index 0 is unused. Booleans are -1 and 0. The record is laid out in two
// consecutive parts (display, then inputs); the window copies them one at a time.
struct ChartSettings {
  // Display part.
  std::array<std::int16_t, 8> Channels{};  // signals shown, 1..7: 1-4 channels, 5 "Excit1",
                                           // 6 "Excit2", 7 "Ratio"
  std::int16_t ChannelsCount = 0;          // entries used in Channels
  std::int16_t Mode1 = 0;                  // SignalType of set 1
  std::int16_t Displaymode = 0;
  std::int16_t MeasureMode = 0;
  std::int16_t Displaymode2 = 0;
  std::int16_t MeasureMode2 = 0;
  float Period = 0;             // sampling period, s
  std::int16_t UseRunTime = 0;  // stop after RunTime
  std::int32_t RunTime = 0;     // run time, whole seconds
  std::int16_t Trigger = 0;     // a run waits for the board trigger
  // Input part.
  std::array<std::int16_t, 9> Ch{};  // board inputs, 1..8
  std::int16_t ChCount = 0;          // entries used in Ch
  std::int16_t Chsetnb = 0;          // entries of Ch before the temperature input
  std::int16_t Points = 0;           // length of the scrolling strip
  std::int16_t Mode2 = 0;            // SignalType of set 2
  std::int16_t Reference1 = 0;
  std::int16_t Reference2 = 0;
};

inline constexpr int kChartMaxChannels = 7;
inline constexpr int kChartMaxInputs = 8;

}  // namespace spectro
