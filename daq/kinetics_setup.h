#pragma once
// Preparing a kinetic acquisition from its set-up: the acquisition state of the kinetics window,
// the common sampling period of the time bases and the oversampling of each, the time axis of a
// channel (or the concentration axis of a titration), and the names of the channel curves.
//
// Arrays are 1-based (index 0 unused). A curve point without data holds kNoDataValue, which a
// logarithmic axis can still show.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "daq/scope_settings.h"
#include "data/data_set_header.h"
#include "data/plot_set.h"
#include "platform/msgbox.h"
#include "titrator/titration_sequence.h"

namespace daq {

inline constexpr double kNoDataValue = 1e-300;

// Channel curves live in slots 1..4 (slot = channel), their averages in slots 5..8.
inline constexpr int kAverageSlotOffset = 4;

// What the kinetics window keeps of one acquisition, besides its curves and its Running and
// DataSaved flags (graph::GraphWindowState).
struct KineticsAcquisition {
  ScopeSettings ScopeCopy;  // the window's own copy of the set-up
  // The set-up's own time base while a titration's (one base of 10 ms scans over the titrator's
  // measure time) stands in ScopeCopy: that one belongs to the titration's runs, never to the
  // set-up the window hands on.
  struct TimeBase {
    std::int16_t Count = 0;
    std::array<float, kScopeMaxTimeBases + 1> Period{};
    std::array<std::int16_t, kScopeMaxTimeBases + 1> Points{};
  };
  std::optional<TimeBase> SetUpTimeBase;
  std::int32_t TotalPoints = 0;  // points per channel of one shot
  double SamplePeriod = 0;       // common sampling period of the board, s
  std::array<std::int32_t, kScopeMaxTimeBases + 1> Oversampling{};  // scans per point, 1..3
  std::int64_t TotalScans = 0;                                      // board scans of one shot
  std::int32_t ScansPerEvent = 0;
  std::int32_t EventCount = 0;
  std::int32_t EventIndex = 0;
  std::int32_t NextPoint = 1;     // 1-based index of the next point to complete
  std::int32_t CarriedScans = 0;  // scans of the current point summed in earlier data events
  std::array<double, kScopeMaxInputs + 1> InputSums{};  // running sums by board input 1..8
  float RedrawTime = 0;                                 // acquisition time since the last redraw, s
  std::int16_t StopAtEnd = 0;          // stop once the current shot is complete (flag)
  std::int16_t LogError = 0;           // a value was replaced for the logarithmic axis (flag)
  std::int16_t AverageCount = 0;       // shots in the average curves
  std::int32_t AveragesAutosaved = 0;  // AverageCount at the last autosave of the averages

  // --- Run and block processing ---
  // A point of the current run was completed (by the board's data or any other source): Stop
  // Now before that leaves nothing to save.
  bool RunHasData = false;
  std::int64_t TitrationScans = 0;  // scans summed into the titration point
  std::array<double, kScopeMaxChannels + 1> ReadoutMeans{};  // running mean per channel 1..4
};

// Common sampling period, in whole microseconds, of two periods in whole microseconds: equal
// periods give themselves; otherwise the period of the lower decade (integer part of log10),
// and 10^decade when both lie in the same decade.
std::int32_t CommonSamplePeriod(std::int32_t a, std::int32_t b);

// Common sampling period in whole microseconds of the first `count` (1..3) periods, given in
// seconds; 0 for a count outside 1..3.
std::int32_t CommonPeriodOfTimeBases(const std::array<float, kScopeMaxTimeBases + 1>& periods,
                                     std::int16_t count);

// Points of the first `count` time bases (count brought into 0..3; negative points count 0).
std::int32_t TotalTimeBasePoints(std::int16_t count,
                                 const std::array<std::int16_t, kScopeMaxTimeBases + 1>& points);

// The one sampling period at which the board samples every time base, and the scans averaged
// into one point of each.
struct KineticsSampling {
  std::int32_t PeriodMicroseconds = 0;
  double SamplePeriod = 0;  // s
  std::array<std::int32_t, kScopeMaxTimeBases + 1> Oversampling{};
  std::int64_t TotalScans = 0;  // scans of one shot
};

// The common period of the set-up's time bases, lowered to 10 ms above 15 ms and, for the J-810
// sampled through the board (j810OnBoard), to 100 us above 100 us; each time base's
// oversampling is its period over that one, rounded (at least 1). A set-up without a usable
// period (none above 0) is sampled every microsecond.
KineticsSampling ComputeKineticsSampling(const ScopeSettings& setup, bool j810OnBoard);

// Fills X(1..pointCount) with the time of each point of a shot sampled every samplePeriod
// seconds: the middle of its window of oversampling(tb) scans, measured from the middle of the
// first point's window, plus kNoDataValue (so the first point lies at kNoDataValue). Points
// beyond the time bases keep the last time. Every Y is kNoDataValue. The header gets the X
// layout: decimation 0, first and last X, point count, file kind 0, ascending X.
void BuildChannelTimeAxis(std::vector<double>& X, std::vector<double>& Y, std::int32_t pointCount,
                          const std::array<std::int16_t, kScopeMaxTimeBases + 1>& points,
                          const std::array<std::int32_t, kScopeMaxTimeBases + 1>& oversampling,
                          std::int16_t timeBasesNb, double samplePeriod,
                          data::DataSetHeader& header);

// The concentration axis of a titration of pointCount points: mode 1 fills it from its end
// (X(N - i) = C0 - i dC, so X ascends to C0), mode 2 from its start (X(i + 1) = C0 + i dC).
// Y and the header as BuildChannelTimeAxis.
void BuildTitrationAxis(std::vector<double>& X, std::vector<double>& Y, std::int32_t pointCount,
                        const titrator::AutoTitration& sequence, data::DataSetHeader& header);

// Names the slot of each channel channels[1..count] "Channel" + its number and marks its header
// as in no file. Channels outside 1..4 are skipped.
void ResetChannelFileNames(const std::array<std::int16_t, kScopeMaxChannels + 1>& channels,
                           std::int16_t count, data::PlotSet& set);

// While an acquisition runs, the window must stay open: the message that says so, "Acquisition
// is still running," / "you must stop acquisition" / "before exiting." (titled `caption`). A
// window the user closes by itself says "before closing window." in place of the last line.
// Nothing while no acquisition runs.
std::optional<platform::MsgRequest> StillAcquiringRefusal(bool running, const std::string& caption,
                                                          bool windowOnly = false);

}  // namespace daq
