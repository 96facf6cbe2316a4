/*
 * Turns the analog blocks of a running chart acquisition into scrolling strips of converted
 * points, and prepares, displays and trims those strips. Settings are checked and the timing sized
 * before a run; startRun then resets the counters and CHRInit fills the strips. After that
 * ProcessChartBlock handles one block at a time, advancing the shared ChartRunState and the plot
 * slots and returning its decisions on redraw and end to the caller. The text, view and file-size
 * functions derive their output from the same counters. Strip arrays count from 1, so a strip of n
 * points needs n + 1 elements.
 */
#include "chart/chart_run.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/vb_text.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "daq/signal_conversion.h"
#include "graph/graph_window.h"
#include "platform/board.h"
#include "spectro/spectrometer_services.h"
#include "titrator/titrator_run.h"
#include "titrator/titrator_state.h"

namespace chart {

// ----- Timing ------------------------------------------------------------------------------------

ChartTiming ChartModeOf(float period, std::int16_t shutterMode) {
  ChartTiming t;
  if (period <= 0.01f) {
    t.HardwarePeriod = period;
    t.SamplesPerPoint = 1;
  } else if (period < 2.0f) {
    // Between the two limits the board stays at 0.01 s and a point is the mean of several scans: a
    // period of 0.1 s gives 10 samples per point.
    t.HardwarePeriod = kChartAveragingPeriod;
    t.SamplesPerPoint =
        static_cast<std::int32_t>(core::RoundHalfEven(static_cast<double>(period) / 0.01));
  } else {
    // From 2 s on a point no longer averages its whole period, just 50 scans of 0.01 s, which is
    // 0.5 s of signal; the timer countdown spaces the starts.
    t.HardwarePeriod = kChartAveragingPeriod;
    t.SamplesPerPoint = kSlowSamplesPerPoint;
    t.Slow = true;
    t.TimerInterval = shutterMode == 1 ? 750 : 1000;
    // The limit keeps the cast to 16 bits defined for a period that has not been through
    // CheckChartSettings. Halves round to even, so 2.5 gives 2.
    t.Countdown = static_cast<std::int16_t>(
        std::min(core::RoundHalfEven(period), double{std::numeric_limits<std::int16_t>::max()}));
  }
  return t;
}

// Works on a local copy and assigns out at the very end, so a refused size leaves the caller's
// previous timing untouched.
bool ComputeChartTiming(platform::AnalogInput& control, float period, std::int16_t points,
                        std::int16_t shutterMode, ChartTiming& out) {
  ChartTiming t = ChartModeOf(period, shutterMode);
  t.TotalScans = static_cast<std::int64_t>(points) * t.SamplesPerPoint;
  if (!daq::SizeAcquisitionBuffer(control, t.HardwarePeriod, t.SamplesPerPoint, t.TotalScans,
                                  t.ScansPerBlock, t.BlocksPerWindow, kChartBlockTime, 0,
                                  core::kTrue)) {
    return false;
  }
  // The strip length is worked out again from TotalScans as it stands after the sizing call, so
  // that strip and buffer agree even if the total was changed there.
  const double adjusted =
      core::RoundHalfEven(static_cast<double>(t.TotalScans) / t.SamplesPerPoint);
  t.Points = static_cast<std::int16_t>(
      std::min(adjusted, double{std::numeric_limits<std::int16_t>::max()}));
  out = t;
  return true;
}

std::vector<std::string> CheckChartSettings(ChartSettings& s) {
  std::vector<std::string> bad;
  // The finite test also rejects NaN and infinity. The lower bound is a period of 10 us.
  if (!(std::isfinite(s.Period) && s.Period >= 0.00001f && s.Period <= 1200.0f)) {
    s.Period = 0.1f;
    bad.emplace_back("Period");
  }
  if (s.Points < 10 || s.Points > 8000) {
    s.Points = 101;
    bad.emplace_back("Points");
  }
  // The count is checked before the loop uses it as an index bound, and the loop stops at the
  // first bad code. One bad code resets the whole list to signal 1 alone, not just its own entry.
  bool channelsOk = s.ChannelsCount >= 1 && s.ChannelsCount <= kChartMaxChannels;
  for (int i = 1; channelsOk && i <= s.ChannelsCount; ++i) {
    const std::int16_t k = s.Channels[static_cast<std::size_t>(i)];
    channelsOk = k >= 1 && k <= kChartMaxChannels;
  }
  if (!channelsOk) {
    s.Channels.fill(0);
    s.Channels[1] = 1;
    s.ChannelsCount = 1;
    bad.emplace_back("Channels");
  }
  bool inputsOk = s.ChCount >= 1 && s.ChCount <= kChartMaxInputs;
  for (int i = 1; inputsOk && i <= s.ChCount; ++i) {
    const std::int16_t f = s.Ch[static_cast<std::size_t>(i)];
    inputsOk = f >= 1 && f <= kChartMaxInputs;
  }
  if (!inputsOk) {
    s.Ch.fill(0);
    s.Ch[1] = 1;
    s.ChCount = 1;
    // Chsetnb is reset along with the inputs, so the next check passes and the key is not reported
    // a second time.
    s.Chsetnb = 1;
    bad.emplace_back("Ch");
  }
  // Must follow the input check, because ChCount is a usable limit only from here on.
  if (s.Chsetnb < 0 || s.Chsetnb > s.ChCount) {
    s.Chsetnb = s.ChCount;
    bad.emplace_back("Chsetnb");
  }
  if (s.RunTime < 0) {
    s.RunTime = 60;
    bad.emplace_back("RunTime");
  }
  return bad;
}

// ----- Run state ---------------------------------------------------------------------------------

std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
  // Comparing against kMax - b avoids overflowing in the test itself. This holds for b of zero or
  // more; the block code passes a point count of at least 1.
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  if (a > kMax - b) return kMax;
  return a + b;
}

// Timing is not touched here: it has to be set by ComputeChartTiming separately.
void ChartRunState::startRun() {
  BlockCounter = 1;
  Saturation = BadValue = BadLog = 0;
  Acquired = 0;
  Recorded = 0;
  LastTime = 0;
  SinceRedraw = 0;
}

namespace {

// At four bytes a value this is about 400 MB per record file. The limit is tested once per block,
// so a run can pass it by part of a block.
constexpr std::int32_t kMaxRecordedPoints = 100000000;

// Index n must exist in both arrays, hence a size above n. Requiring the same n of each shown slot
// lets one scroll distance and one write position serve them all.
bool slotReady(const data::DataSet& slot, std::int32_t n) {
  return slot.PointCount == n && slot.X.size() > static_cast<std::size_t>(n) &&
         slot.Y.size() > static_cast<std::size_t>(n);
}

}  // namespace

// Checks everything before changing anything: on an early return the strips and counters are as
// they were and NewPoints is 0. Afterwards the order matters: scroll, convert into the freed
// positions, hand those to the recorder, then advance the counters that the markers and end checks
// read.
ChartBlockOutcome ProcessChartBlock(const ChartSettings& s, ChartRunState& st, data::PlotSet& plots,
                                    const daq::AcquiredBlock& block, const ChartBlockContext& ctx) {
  ChartBlockOutcome out;
  const ChartTiming& t = st.Timing;
  const std::int16_t shownCount = std::clamp<std::int16_t>(s.ChannelsCount, 0, kChartMaxChannels);
  if (shownCount < 1 || t.SamplesPerPoint < 1) return out;
  const std::int16_t first = s.Channels[1];
  if (first < 1 || first > kChartMaxChannels) return out;
  const std::int32_t n = plots.Slot[static_cast<std::size_t>(first)].PointCount;
  for (int i = 1; i <= shownCount; ++i) {
    const std::int16_t k = s.Channels[static_cast<std::size_t>(i)];
    if (k < 1 || k > kChartMaxChannels || !slotReady(plots.Slot[static_cast<std::size_t>(k)], n)) {
      return out;
    }
  }

  // Whole points of the block; a block shorter than announced gives what it holds.
  const auto spp = t.SamplesPerPoint;
  std::int32_t np =
      static_cast<std::int32_t>(core::RoundHalfEven(static_cast<double>(t.ScansPerBlock) / spp));
  // Capping at n keeps the scroll length below from going negative. With 50 scans announced and 10
  // samples per point np is 5; if the block holds just 34 scans it is 3, and the 4 left over are
  // dropped.
  np = std::min({np, block.scanCount() / spp, n});
  if (np < 1) return out;
  out.NewPoints = np;

  // Scrolling.
  for (int i = 1; i <= shownCount; ++i) {
    std::vector<double>& Y = plots.Slot[static_cast<std::size_t>(s.Channels[i])].Y;
    // Source and destination overlap, so memcpy would not do. With n = 100 and np = 5, Y[6..100]
    // moves to Y[1..95] and positions 96..100 are free for the new points. X is not scrolled.
    std::memmove(&Y[1], &Y[1 + static_cast<std::size_t>(np)],
                 static_cast<std::size_t>(n - np) * sizeof(double));
  }

  // The new points.
  const std::int32_t base = n - np;
  const spectro::ChannelReferences& refs = spectro::gChannelReferences;
  // Limited to the rows the block really has, since row(j - 1) is read for each of them.
  const std::int16_t inputs =
      std::min<std::int16_t>(std::clamp<std::int16_t>(s.ChCount, 0, kChartMaxInputs),
                             static_cast<std::int16_t>(block.inputCount()));
  std::int16_t blockBad = 0;
  // Without the temperature input among the sampled ones the last reading stays.
  const bool peltier =
      ctx.Installed.peltier &&
      daq::SamplesTemperatureInput(ctx.Installed, static_cast<std::int16_t>(inputs), s.Ch);
  // The detector sets matter only with a scanning spectrometer, whose drivers are handed.
  const spectro::DekSetPresence detectorSets =
      ctx.Detectors ? ctx.Detectors->detectorSets() : spectro::DekSetPresence{};
  for (std::int32_t e = 1; e <= np; ++e) {
    // Values are filed under the input number f, not under the order of sampling j, because the
    // temperature lookup below finds its input by number.
    daq::InputValues v{};
    for (int j = 1; j <= inputs; ++j) {
      const std::int16_t f = s.Ch[static_cast<std::size_t>(j)];
      if (f < 1 || f > daq::kBoardInputCount) continue;
      const double* row = block.row(j - 1) + static_cast<std::size_t>(e - 1) * spp;
      double sum = 0;
      for (std::int32_t g = 0; g < spp; ++g) sum += row[g];
      double volts = sum / spp;
      // Tested before the offset is added, which would move the limits to 0 and 20. Samples that
      // all read exactly 10.0 also average to exactly 10.0, so the equality holds for averaged
      // points too.
      if (volts == -10.0 || volts == 10.0) out.BlockSaturation = true;
      if (daq::gOffset10V) volts += 10;
      v[static_cast<std::size_t>(f)] = volts;
    }
    // Read before the detector mapping, while v is still in input order. Each point overwrites the
    // shared temperature, so the last point of the block decides it.
    if (peltier) {
      titrator::gPeltierTemperature = titrator::PeltierVoltsToCelsius(static_cast<float>(
          v[static_cast<std::size_t>(daq::TemperatureInputChannel(ctx.Installed))]));
    }
    if (ctx.Detectors) {
      ctx.Detectors->MapSignalsToChannels(graph::kChartWindow, v, s.Ch, s.Chsetnb, s.Mode1,
                                          s.Reference1, s.Reference2);
    }
    // Point e of the block lands at base + e, so the newest one, e = np, is at position n, the
    // right end of the strip.
    const std::size_t position = static_cast<std::size_t>(base + e);
    for (int i = 1; i <= shownCount; ++i) {
      const std::int16_t k = s.Channels[static_cast<std::size_t>(i)];
      if (k > 4) continue;  // Excit1, Excit2 and Ratio carry no values
      // Signals 1 and 2 convert with the first mode, reference and display settings, 3 and 4 with
      // the second.
      const bool set1 = k <= 2;
      std::int16_t logError = 0;
      const double y = daq::ConvertChannelSignal(
          v, k, set1 ? s.Mode1 : s.Mode2, set1 ? s.Reference1 : s.Reference2,
          set1 ? refs.V0[1] : refs.V0[2], blockBad, ctx.YMilli, ctx.LogY ? core::kTrue : 0,
          logError, set1 ? s.Displaymode : s.Displaymode2, ctx.Installed, detectorSets);
      // Goes straight into the run state, unlike saturation and bad values, which are returned in
      // the outcome and merged by KeepBlockMarks. The remaining points of the block are still
      // converted.
      if (logError) st.BadLog = core::kTrue;
      plots.Slot[static_cast<std::size_t>(k)].Y[position] = y;
    }
  }
  // The block's points of signals 1..4 go to their record files together.
  if (ctx.Recording && ctx.Recorder) {
    // Runs after the conversion loop because the recorder takes the np new values of a signal as
    // one contiguous piece of its strip.
    for (int i = 1; i <= shownCount; ++i) {
      const std::int16_t k = s.Channels[static_cast<std::size_t>(i)];
      if (k > 4) continue;
      const std::vector<double>& Y = plots.Slot[static_cast<std::size_t>(k)].Y;
      ctx.Recorder->appendValues(k, &Y[static_cast<std::size_t>(base) + 1],
                                 static_cast<std::size_t>(np));
    }
  }
  out.BlockBadValue = blockBad != 0;

  // Counters and time.
  st.Acquired = SaturatingAdd(st.Acquired, np);
  // The first point lies at time 0, so 5 points at 0.1 s give 0.4 s. Subtracting in floating point
  // keeps the expression exact at the saturated count as well.
  st.LastTime = static_cast<double>(s.Period) * (st.Acquired - 1.0);
  if (ctx.Recording) st.Recorded = SaturatingAdd(st.Recorded, np);

  // Markers follow the strip.
  if (ctx.Markers && ctx.Markers->Count > 0) {
    const std::int16_t active = plots.ActiveSlot;
    // The X of the strip's last position; it stays 0 when the active slot has no usable points.
    double newest = 0;
    if (active >= 1 && active <= data::kMaxSlots) {
      const data::DataSet& a = plots.Slot[static_cast<std::size_t>(active)];
      if (a.PointCount >= 1 && a.X.size() > static_cast<std::size_t>(a.PointCount)) {
        newest = a.X[static_cast<std::size_t>(a.PointCount)];
      }
    }
    FollowStrip(*ctx.Markers, st.LastTime, newest, ctx.XMilli != 0);
  }

  // The block's place in the window's cycle of blocks; a redraw once 0.4 s of acquisition time
  // has gathered since the last one, and at the start of every cycle.
  st.BlockCounter = st.BlockCounter < t.BlocksPerWindow ? st.BlockCounter + 1 : 1;
  st.SinceRedraw += static_cast<float>(t.ScansPerBlock * t.HardwarePeriod);
  // With blocks of 0.15 s the sum reaches 0.30 after two and 0.45 after three, so the third one
  // redraws. The surplus is dropped, as the sum restarts at 0.
  if (st.SinceRedraw >= 0.4f || st.BlockCounter == 1) {
    st.SinceRedraw = 0;
    out.Redraw = true;
  }

  // End checks, once per block.
  out.Beep = out.BlockSaturation || out.BlockBadValue || st.BadLog;
  out.EndBadLog = st.BadLog != 0;
  out.EndLimit = (s.UseRunTime && st.LastTime > s.RunTime) ||
                 (ctx.Recording && st.Recorded >= kMaxRecordedPoints);
  return out;
}

// Sets flags but does not clear them, so a mark from one block lasts until startRun.
void KeepBlockMarks(ChartRunState& st, const ChartBlockOutcome& out) {
  if (out.BlockSaturation) st.Saturation = core::kTrue;
  if (out.BlockBadValue) st.BadValue = core::kTrue;
}

// Uses the same formula as XMin in ChartStripShown, and ChartStripEndText the same as XMax; change
// them together or boxes and axis disagree. Until the strip is full the result can be negative.
std::string ChartStripStartText(const ChartSettings& s, const ChartRunState& st, std::int32_t n,
                                bool milliX) {
  const double f = milliX ? 1000.0 : 1.0;
  return core::FormatSignificant(
      static_cast<double>(s.Period) * (static_cast<double>(st.Acquired) - n + 1) * f, 4, true);
}

std::string ChartStripEndText(const ChartSettings& s, const ChartRunState& st, bool milliX) {
  const double f = milliX ? 1000.0 : 1.0;
  return core::FormatSignificant(static_cast<double>(s.Period) * st.Acquired * f, 4, true);
}

// Example with n = 101, step 0.1 and 50 points acquired: First is 52 and Shift is -5.1, so X(52) =
// 5.1 is shown at 0 and X(101) = 10 at 4.9, the time of the last point.
ChartStripView ChartStripShown(const ChartSettings& s, const ChartRunState& st, std::int32_t n,
                               bool milliX) {
  const double step = static_cast<double>(s.Period) * (milliX ? 1000.0 : 1.0);
  const double acquired = st.Acquired;
  ChartStripView v;
  v.XMin = step * (acquired - n + 1);
  v.XMax = step * acquired;
  v.Shift = step * (acquired - n);
  v.First = n - std::min(std::max(st.Acquired, 0), std::max(n, 0)) + 1;
  return v;
}

// X and Y must not be the strip's own arrays, because they are cleared before the copy.
void ChartShownPoints(const data::DataSet& strip, const ChartStripView& view,
                      std::vector<double>& X, std::vector<double>& Y, std::int32_t& n) {
  // The highest index both arrays have, -1 when one is empty; n then comes out as 0 and the loop
  // does nothing.
  const auto stored = static_cast<std::int32_t>(std::min(strip.X.size(), strip.Y.size())) - 1;
  const std::int32_t last = std::min(strip.PointCount, stored);
  const std::int32_t first = std::max<std::int32_t>(view.First, 1);
  n = std::max<std::int32_t>(last - first + 1, 0);
  X.assign(static_cast<std::size_t>(n) + 1, 0.0);
  Y.assign(static_cast<std::size_t>(n) + 1, 0.0);
  for (std::int32_t i = 1; i <= n; ++i) {
    const auto from = static_cast<std::size_t>(first + i - 1);
    X[static_cast<std::size_t>(i)] = strip.X[from] + view.Shift;
    Y[static_cast<std::size_t>(i)] = strip.Y[from];
  }
}

// ----- Strip buffers -----------------------------------------------------------------------------

void CHRInit(std::vector<double>& X, std::vector<double>& Y, std::int32_t& numpts,
             float SamplingPeriod, std::int32_t sPoints, bool FormMilliX) {
  numpts = std::max<std::int32_t>(sPoints, 0);
  X.assign(static_cast<std::size_t>(numpts) + 1, 0.0);
  Y.assign(static_cast<std::size_t>(numpts) + 1, 0.0);
  const double scale = FormMilliX ? 1000.0 : 1.0;
  for (std::int32_t i = 1; i <= numpts; ++i) {
    // The 1e-300 keeps the first X from being exactly zero; at later positions it is lost in
    // rounding.
    X[static_cast<std::size_t>(i)] =
        ((i - 1) * static_cast<double>(SamplingPeriod) + 1e-300) * scale;
    Y[static_cast<std::size_t>(i)] = 1e-300;
  }
}

// Does nothing for an empty run or a slot whose arrays are too short. lastTime must be in the same
// unit as the slot's X values.
void TrimChartSlot(data::DataSet& slot, std::int32_t acquired, double lastTime) {
  const std::int32_t p = slot.PointCount;
  if (acquired < 1 || p < 1 || slot.X.size() <= static_cast<std::size_t>(p) ||
      slot.Y.size() <= static_cast<std::size_t>(p)) {
    return;
  }
  if (acquired < p) {
    // Saved before the loop, which can overwrite that element: with p = 10 and 8 points acquired,
    // x0 is X[3] and the third pass writes X[3].
    const double x0 = slot.X[static_cast<std::size_t>(p - acquired + 1)];
    // Moving upwards in place is sound because the source index is above the target index. With p
    // = 101 and 50 acquired, positions 52..101 become 1..50.
    for (std::int32_t i = 1; i <= acquired; ++i) {
      const auto from = static_cast<std::size_t>(p - acquired + i);
      slot.X[static_cast<std::size_t>(i)] = slot.X[from] - x0;
      slot.Y[static_cast<std::size_t>(i)] = slot.Y[from];
    }
    slot.X.resize(static_cast<std::size_t>(acquired) + 1);
    slot.Y.resize(static_cast<std::size_t>(acquired) + 1);
    slot.PointCount = acquired;
  } else {
    // For 101 points at 0.1 s and lastTime 14.9, X ends at 10 and the whole strip moves by 4.9.
    const double shift = lastTime - slot.X[static_cast<std::size_t>(p)];
    for (std::int32_t i = 1; i <= p; ++i) slot.X[static_cast<std::size_t>(i)] += shift;
  }
}

// ----- File-size read-outs -----------------------------------------------------------------------

ChartFileInfo ComputeChartFileInfo(const ChartFileInfoInput& in) {
  ChartFileInfo info;
  double first = 0, last = 0;
  std::int32_t n = 0;
  if (in.First) {
    n = in.First->PointCount;
    const std::vector<double>& X = in.First->X;
    if (in.Acquired > 0 && n >= 1 && X.size() > static_cast<std::size_t>(n)) {
      // Before the strip is full the measured points sit at its right end, so the first one is at
      // n - Acquired + 1.
      first = in.Acquired < n ? X[static_cast<std::size_t>(n - in.Acquired + 1)] : X[1];
      last = X[static_cast<std::size_t>(n)];
    }
  }
  double span = 0;
  if (in.Recording) {
    // Same size as ChartRecordFileSize gives; 1000 points read 5039 Bytes. The product is taken in
    // 64 bits because 4 x Recorded can exceed 32.
    info.FileBytes = std::to_string(1039 + 4 * static_cast<std::int64_t>(in.Recorded)) + " Bytes";
    info.FilePts = std::to_string(in.Recorded) + " Points";
    span = in.Time - in.ActiveFirstX;
  } else {
    info.FilePts = std::to_string(std::min(in.Acquired, n)) + " Points";
    span = last - first;
  }
  // Stays at 100 when the span is zero, which also avoids the division.
  double pct = 100;
  if (span != 0) {
    pct = (in.MaxX - in.MinX) * 100 / span;
    if (pct > 100) pct = 100;
  }
  info.Percentage = pct;
  double width = core::RoundHalfEven(in.PanelWidthTwips * pct / 100);
  // Written as a negated test so that NaN also ends up at the minimum width of 10 before the
  // integer cast.
  if (!(width > 10)) width = 10;
  info.Width = static_cast<std::int32_t>(width);
  // The bar is aligned to the right edge, where the newest data is: 20% of a 3000 twip panel gives
  // a width of 600 and a left of 2400.
  info.Left = static_cast<std::int32_t>(core::RoundHalfEven(in.PanelWidthTwips - width));
  const std::string shown = pct >= 0.01
                                ? std::to_string(static_cast<long long>(core::RoundHalfEven(pct)))
                                : core::ShownNumber(pct, "0.00");
  info.Label = "Display " + shown + "% of Active File";
  return info;
}

}  // namespace chart
