#pragma once
// The chart recorder's acquisition logic: the board timing of a set-up, the checks of a stored
// set-up, the run counters, one data event of the board turned into strip points, the strip
// buffers prepared at Run and trimmed at the end, and the file-size read-outs.

#include <cstdint>
#include <string>
#include <vector>

#include "chart/chart_markers.h"
#include "chart/chart_settings.h"
#include "core/installed_devices.h"
#include "daq/acquired_block.h"
#include "data/plot_set.h"

namespace platform {
class AnalogInput;
}

namespace spectro {
class SpectrometerServices;
}

namespace chart {

// --- Timing --------------------------------------------------------------------------------------
inline constexpr double kChartAveragingPeriod =
    0.01;  // board period of the averaging and slow modes
inline constexpr std::int32_t kSlowSamplesPerPoint = 50;
inline constexpr float kChartBlockTime = 0.5f;

struct ChartTiming {
  double HardwarePeriod = 0;
  std::int32_t SamplesPerPoint = 1;
  bool Slow = false;
  std::int16_t Countdown = 0;  // slow mode: timer ticks between two starts
  int TimerInterval = 0;       // slow mode: ms; 0 in the other modes (timer untouched)
  std::int64_t TotalScans = 0;
  std::int32_t ScansPerBlock = 0;
  std::int32_t BlocksPerWindow = 0;
  std::int16_t Points = 0;  // strip length after the block sizing
};

// Mode, board period and samples per point of a sampling period (no board involved).
ChartTiming ChartModeOf(float period, std::int16_t shutterMode);
// The whole timing: the mode, then the blocks sized on the control (its scans per event, stop
// condition and buffer are set). False when the board layer refused the size (it said why).
bool ComputeChartTiming(platform::AnalogInput& control, float period, std::int16_t points,
                        std::int16_t shutterMode, ChartTiming& out);

// Replaces the values of a stored set-up that the acquisition cannot use (a period that is not a
// positive number up to 1200 s, points outside 10..8000, signal codes outside 1..7, inputs
// outside 1..8, counts out of range) by the defaults; returns the keys that were replaced.
std::vector<std::string> CheckChartSettings(ChartSettings& s);

// --- Run state -----------------------------------------------------------------------------------
std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b);

struct ChartRunState {
  ChartTiming Timing;
  std::int32_t BlockCounter = 1;
  float SinceRedraw = 0;
  std::int32_t Acquired = 0;
  std::int32_t Recorded = 0;
  double LastTime = 0;  // time of the last point, s
  std::int16_t Saturation = 0;
  std::int16_t BadValue = 0;
  std::int16_t BadLog = 0;
  std::int16_t RecordFailure = 0;
  // Counters and flags at Run.
  void startRun();
};

// Where recorded points go (the record files).
class ChartRecordSink {
 public:
  virtual ~ChartRecordSink() = default;
  virtual void append(int signal, float value) = 0;
  // The n newest values of a signal, in order, each stored as a 32-bit float.
  virtual void appendValues(int signal, const double* values, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) append(signal, static_cast<float>(values[i]));
  }
};

// What the window supplies for one data event.
struct ChartBlockContext {
  bool LogY = false;
  bool Recording = false;
  std::int16_t XMilli = 0;
  std::int16_t YMilli = 0;
  ChartRecordSink* Recorder = nullptr;
  ChartMarkers* Markers = nullptr;
  // With a ZEL-450 or ZEL-200/M: its drivers, which put the inputs in channel order.
  spectro::SpectrometerServices* Detectors = nullptr;
  // The devices whose conversions the signals take; an installed Peltier controller's input
  // gives the temperature.
  core::Installation Installed;
};

struct ChartBlockOutcome {
  std::int32_t NewPoints = 0;
  bool BlockSaturation = false;
  bool BlockBadValue = false;
  bool Redraw = false;     // the strip is to be drawn, the read-outs refreshed
  bool Beep = false;       // saturation, a bad value or a bad logarithm in this block
  bool EndBadLog = false;  // a bad logarithm ends the run
  bool EndLimit = false;   // run time or recorded points reached
};

// One data event of a running chart acquisition (not the discarded trigger block): averaging,
// conversion, scrolling, counters, markers and the decisions on redraw and end. The strip slots
// of `plots` must hold the run's strip buffers (ChartStripInit). No allocation.
ChartBlockOutcome ProcessChartBlock(const ChartSettings& s, ChartRunState& st, data::PlotSet& plots,
                                    const daq::AcquiredBlock& block, const ChartBlockContext& ctx);

// The run's flags take the block's saturation and bad-value marks (after the end's warnings
// when the block ended the run on a bad logarithm).
void KeepBlockMarks(ChartRunState& st, const ChartBlockOutcome& out);

// The X-box texts of the strip's ends after a redraw (N the strip length).
std::string ChartStripStartText(const ChartSettings& s, const ChartRunState& st, std::int32_t n,
                                bool milliX);
std::string ChartStripEndText(const ChartSettings& s, const ChartRunState& st, bool milliX);

// What a redraw during a run shows of a strip of n points: the X axis from the run time the first
// box gives to the one the last box gives, and the points measured so far, positions First..n,
// each at its time in the run, X(i) + Shift (the strip's X values stay fixed; before the strip is
// full its first positions hold no measurement and First is above 1; First is n + 1 before any
// point).
struct ChartStripView {
  double XMin = 0;
  double XMax = 0;
  double Shift = 0;
  std::int32_t First = 1;
};
ChartStripView ChartStripShown(const ChartSettings& s, const ChartRunState& st, std::int32_t n,
                               bool milliX);
// The points of a strip that a run shows (positions view.First..its point count) as a curve of
// their own from index 1, at their times in the run.
void ChartShownPoints(const data::DataSet& strip, const ChartStripView& view,
                      std::vector<double>& X, std::vector<double>& Y, std::int32_t& n);

// --- Strip buffers -------------------------------------------------------------------------------
// Sizes one strip: X(i) = (i - 1) x period + 1e-300 (x 1000 with milli X), Y(i) = 1e-300.
void CHRInit(std::vector<double>& X, std::vector<double>& Y, std::int32_t& numpts,
             float SamplingPeriod, std::int32_t sPoints, bool FormMilliX);
// The final trace of a run without recording: the newest n points when the strip was not full
// (the first at 0), else the whole strip moved so that its last point lies at lastTime.
void TrimChartSlot(data::DataSet& slot, std::int32_t acquired, double lastTime);

// --- File-size read-outs and overview bar --------------------------------------------------------
struct ChartFileInfoInput {
  double MinX = 0;  // graph X axis
  double MaxX = 0;
  const data::DataSet* First = nullptr;  // slot of the first signal
  std::int32_t Acquired = 0;             // n
  double Time = 0;                       // t
  bool Recording = false;
  std::int32_t Recorded = 0;
  double ActiveFirstX = 0;     // first X of the active slot's header
  double PanelWidthTwips = 0;  // ScrollPanel
};
struct ChartFileInfo {
  std::string FileBytes;
  std::string FilePts;
  std::string Label;  // ScrollLabel
  double Percentage = 100;
  std::int32_t Width = 0;  // ScrollRect, twips
  std::int32_t Left = 0;
};
ChartFileInfo ComputeChartFileInfo(const ChartFileInfoInput& in);

}  // namespace chart
