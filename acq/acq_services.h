#pragma once
// Services of the program that the acquisition windows call: the chart recorder's set-up. The
// program installs them at start-up; an empty entry does nothing.

#include <array>
#include <cstdint>
#include <functional>

namespace acq {

// What the voltmeter and the detector adaptor read of the chart recorder's set-up while the chart
// window is the active one.
struct ChartSetupView {
  std::array<std::int16_t, 8> Channels{};  // 1-based signal codes
  std::int16_t ChannelsCount = 0;
  std::int16_t Mode1 = 0;
  std::int16_t Mode2 = 0;
  std::int16_t Reference1 = 0;
  std::int16_t Reference2 = 0;
  std::int16_t Displaymode = 0;
  std::int16_t Displaymode2 = 0;
  float Period = 0;  // s
};

struct AcquisitionServices {
  // The chart recorder's set-up (gChartSettings). Empty: no signal, period 0.
  std::function<ChartSetupView()> chartSetup;
};
inline AcquisitionServices gAcquisitionServices;

}  // namespace acq
