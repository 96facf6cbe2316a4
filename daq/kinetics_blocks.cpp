#include "daq/kinetics_blocks.h"

#include <algorithm>

#include "core/installed_devices.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "daq/signal_conversion.h"
#include "graph/graph_window.h"
#include "spectro/spectrometer_services.h"
#include "titrator/titrator_run.h"
#include "titrator/titrator_state.h"

namespace daq {
namespace {

constexpr double kSaturatedVolts = 10.0;

bool IsChannel(int c) {
  return c >= 1 && c <= kScopeMaxChannels;
}

// The rows of the block that hold the set-up's inputs, by input position 1..count.
struct InputRows {
  int count = 0;
  std::array<const double*, kScopeMaxInputs + 1> row{};
  std::array<int, kScopeMaxInputs + 1> input{};  // board input 1..8 of each position
};

// A board input listed at several positions is read at its first: its samples are summed once.
InputRows RowsOf(const ScopeSettings& s, const AcquiredBlock& block) {
  InputRows r;
  if (block.scanCount() <= 0) return r;
  const int positions =
      std::min(std::clamp<int>(s.ChCount, 0, kScopeMaxInputs), block.inputCount());
  std::uint32_t seen = 0;
  for (int k = 1; k <= positions; ++k) {
    const int d = s.Ch[static_cast<std::size_t>(k)];
    if (d < 1 || d > kScopeMaxInputs || (seen & (1u << d))) continue;
    seen |= 1u << d;
    ++r.count;
    r.row[static_cast<std::size_t>(r.count)] = block.row(k - 1);
    r.input[static_cast<std::size_t>(r.count)] = d;
  }
  return r;
}

// How each shown channel is converted, and where its points go.
struct ChannelTarget {
  std::int16_t channel = 0;
  SignalType signalType = 0;
  std::int16_t useReference = 0;
  float referenceLevel = 0;
  std::int16_t displayMode = 0;
  std::vector<double>* Y = nullptr;
};

struct Conversion {
  int count = 0;
  std::array<ChannelTarget, kScopeMaxChannels + 1> target{};
  std::int16_t milli = 0;
  std::int16_t logAxis = 0;
  const core::Installation* installed = nullptr;
  // With a ZEL-450 or ZEL-200: the drivers that put the means in channel order first.
  spectro::SpectrometerServices* mapSignals = nullptr;
  spectro::DekSetPresence detectorSets;  // as the drivers found them for this block
  bool peltier = false;
  bool offset10V = false;
};

Conversion ConversionOf(const ScopeSettings& s, data::PlotSet& set, std::int16_t logAxis,
                        const core::Installation& installed,
                        spectro::SpectrometerServices& detectors) {
  Conversion c;
  const spectro::ChannelReferences& refs = spectro::gChannelReferences;
  for (int i = 1; i <= std::clamp<int>(s.ChannelCount, 0, kScopeMaxChannels); ++i) {
    const std::int16_t n = s.Channels[static_cast<std::size_t>(i)];
    if (!IsChannel(n)) continue;
    const bool set1 = n <= 2;
    ChannelTarget& t = c.target[static_cast<std::size_t>(++c.count)];
    t.channel = n;
    t.signalType = set1 ? s.Mode1 : s.Mode2;
    t.useReference = set1 ? s.Reference1 : s.Reference2;
    t.referenceLevel = refs.V0[set1 ? 1 : 2];
    t.displayMode = set1 ? s.Displaymode : s.Displaymode2;
    t.Y = &set.Slot[static_cast<std::size_t>(n)].Y;
  }
  c.milli = set.YMilli;
  c.logAxis = logAxis;
  c.installed = &installed;
  c.mapSignals = installed.scanningSpectrometer() ? &detectors : nullptr;
  c.detectorSets = detectors.detectorSets();
  c.peltier = installed.peltier && SamplesTemperatureInput(installed, s.ChCount, s.Ch);
  c.offset10V = gOffset10V != 0;
  return c;
}

// Converts the means of one point into point i of every channel. The channels share the means,
// as the reference ratio of one channel is seen by the next.
void StorePoint(const Conversion& c, const ScopeSettings& s, InputValues& means, std::int32_t i,
                std::int16_t& conversionError, KineticsAcquisition& k) {
  if (c.peltier) {
    titrator::gPeltierTemperature = titrator::PeltierVoltsToCelsius(
        means[static_cast<std::size_t>(TemperatureInputChannel(*c.installed))]);
  }
  if (c.mapSignals) {
    // The kinetics and global-mode windows share the kinetics rules.
    c.mapSignals->MapSignalsToChannels(graph::kKineticsWindow, means, s.Ch, s.Chsetnb, s.Mode1,
                                       s.Reference1, s.Reference2);
  }
  for (int j = 1; j <= c.count; ++j) {
    const ChannelTarget& t = c.target[static_cast<std::size_t>(j)];
    std::int16_t logError = 0;
    const double v = ConvertChannelSignal(means, t.channel, t.signalType, t.useReference,
                                          t.referenceLevel, conversionError, c.milli, c.logAxis,
                                          logError, t.displayMode, *c.installed, c.detectorSets);
    if (logError) k.LogError = -1;
    if (i >= 1 && static_cast<std::size_t>(i) < t.Y->size())
      (*t.Y)[static_cast<std::size_t>(i)] = v;
  }
  k.RunHasData = true;
}

// Point count of the shot: that of the first shown channel's curve.
std::int32_t ShotPointCount(const ScopeSettings& s, const data::PlotSet& set) {
  if (s.ChannelCount < 1) return 0;
  const int first = s.Channels[1];
  if (!IsChannel(first)) return 0;
  return set.Slot[static_cast<std::size_t>(first)].PointCount;
}

// Sum of n samples from p, noting a saturated one.
inline double SumSamples(const double* p, std::int64_t n, bool& saturated) {
  double sum = 0;
  bool sat = false;
  for (std::int64_t t = 0; t < n; ++t) {
    const double v = p[t];
    sum += v;
    sat |= (v == kSaturatedVolts) | (v == -kSaturatedVolts);
  }
  saturated |= sat;
  return sum;
}

BlockOutcome ProcessNormalBlock(KineticsAcquisition& k, const AcquiredBlock& block,
                                data::PlotSet& set, std::int16_t logAxis,
                                const core::Installation& installed,
                                spectro::SpectrometerServices& detectors) {
  BlockOutcome out;
  const ScopeSettings& s = k.ScopeCopy;
  const InputRows rows = RowsOf(s, block);
  const Conversion conversion = ConversionOf(s, set, logAxis, installed, detectors);
  const std::int64_t S = rows.count > 0 ? block.scanCount() : 0;
  const std::int32_t last = ShotPointCount(s, set);

  // The time base of point i: its first and last points.
  const int bases = std::clamp<int>(s.TimeBasesNb, 1, kScopeMaxTimeBases);
  std::array<std::int32_t, kScopeMaxTimeBases + 1> lastOfBase{};
  std::int32_t running = 0;
  for (int tb = 1; tb <= kScopeMaxTimeBases; ++tb) {
    if (tb <= bases) running += std::max<std::int16_t>(s.Points[static_cast<std::size_t>(tb)], 0);
    lastOfBase[static_cast<std::size_t>(tb)] = running;
  }
  auto oversamplingOf = [&](std::int32_t i) -> std::int64_t {
    int tb = 1;
    while (tb < bases && i > lastOfBase[static_cast<std::size_t>(tb)]) ++tb;
    return std::max<std::int32_t>(k.Oversampling[static_cast<std::size_t>(tb)], 1);
  };

  std::int16_t conversionError = 0;
  bool saturated = false;
  std::int64_t A = 0;  // scans of this event used by completed points
  std::int32_t i = k.NextPoint;
  InputValues means{};
  while (i <= last) {
    const std::int64_t r = oversamplingOf(i);
    const std::int64_t need = std::max<std::int64_t>(r - k.CarriedScans, 0);
    if (S - A < need) break;
    means.fill(0.0);
    for (int j = 1; j <= rows.count; ++j) {
      const auto d = static_cast<std::size_t>(rows.input[static_cast<std::size_t>(j)]);
      const double sum =
          k.InputSums[d] + SumSamples(rows.row[static_cast<std::size_t>(j)] + A, need, saturated);
      means[d] = sum / static_cast<double>(r) + (conversion.offset10V ? 10.0 : 0.0);
    }
    StorePoint(conversion, s, means, i, conversionError, k);
    A += need;
    ++i;
    k.InputSums.fill(0.0);
    k.CarriedScans = 0;
  }
  k.NextPoint = i;

  // The rest of the event starts the next point; after the shot's last point it is dropped. Its
  // saturated samples mark this event: the point they end up in is made by a later event, which
  // sees only their sum, and a slow time base would otherwise never warn.
  std::int64_t consumed = A;
  if (i <= last && S > A) {
    for (int j = 1; j <= rows.count; ++j) {
      const auto d = static_cast<std::size_t>(rows.input[static_cast<std::size_t>(j)]);
      k.InputSums[d] += SumSamples(rows.row[static_cast<std::size_t>(j)] + A, S - A, saturated);
    }
    consumed = S;
  }
  // Only this event's scans count towards the next redraw: scans carried in were counted by the
  // event that brought them.
  k.RedrawTime += static_cast<float>(static_cast<double>(consumed) * k.SamplePeriod);

  const bool lastEvent = k.EventIndex >= k.EventCount;
  if (k.NextPoint > 1) {
    out.NewestPoint = k.NextPoint - 1;
    if (k.RedrawTime >= kRedrawInterval || lastEvent) {
      k.RedrawTime = 0;
      out.Redraw = true;
      out.DrawFirst = 1;
      out.DrawEnd = k.NextPoint;
    }
  }
  if (!lastEvent) {
    ++k.EventIndex;
    if (consumed > A) k.CarriedScans += static_cast<std::int32_t>(S - A);
  } else {
    out.ShotComplete = true;
    k.EventIndex = 1;
    k.NextPoint = 1;
    k.CarriedScans = 0;
    k.InputSums.fill(0.0);
  }
  out.Overrange = saturated;
  out.ConversionFailed = conversionError != 0;
  return out;
}

BlockOutcome ProcessTitrationBlock(KineticsAcquisition& k, const AcquiredBlock& block,
                                   data::PlotSet& set, std::int16_t logAxis,
                                   const core::Installation& installed,
                                   spectro::SpectrometerServices& detectors) {
  BlockOutcome out;
  ScopeSettings& s = k.ScopeCopy;
  const InputRows rows = RowsOf(s, block);
  bool ignored = false;  // a titration point is not tested for saturation
  for (int j = 1; j <= rows.count; ++j) {
    const auto d = static_cast<std::size_t>(rows.input[static_cast<std::size_t>(j)]);
    k.InputSums[d] += SumSamples(rows.row[static_cast<std::size_t>(j)], block.scanCount(), ignored);
  }
  if (rows.count > 0) k.TitrationScans += block.scanCount();
  ++k.EventIndex;
  if (k.EventIndex <= k.EventCount) return out;

  // The measurement is complete: its mean makes one point.
  out.ShotComplete = true;
  const Conversion conversion = ConversionOf(s, set, logAxis, installed, detectors);
  const double scans = k.TitrationScans > 0 ? static_cast<double>(k.TitrationScans) : 1.0;
  for (int j = 1; j <= rows.count; ++j) {
    const int d = rows.input[static_cast<std::size_t>(j)];
    k.InputSums[static_cast<std::size_t>(d)] =
        k.InputSums[static_cast<std::size_t>(d)] / scans + (conversion.offset10V ? 10.0 : 0.0);
  }
  const std::int32_t total = k.TotalPoints;
  const bool fromEnd = titrator::gAutoTitration.Mode == 1;
  const std::int32_t index = fromEnd ? total - k.NextPoint + 1 : k.NextPoint;
  std::int16_t conversionError = 0;
  if (index >= 1 && index <= total) {
    StorePoint(conversion, s, k.InputSums, index, conversionError, k);
    out.TitrationIndex = index;
    out.Redraw = true;
    out.DrawFirst = fromEnd ? index : 1;
    out.DrawEnd = fromEnd ? total + 1 : index + 1;
  }
  k.InputSums.fill(0.0);
  k.TitrationScans = 0;
  out.ConversionFailed = conversionError != 0;

  out.LastTitrationPoint = k.NextPoint >= total;
  const bool first = k.NextPoint == 1;
  ++k.NextPoint;
  if (!out.LastTitrationPoint) {
    if (first) {
      // The first point was measured at once; each further one waits for its shot's trigger.
      s.Trigger = -1;
      out.TriggerNow = true;
    }
    k.EventIndex = 1;
  }
  return out;
}

}  // namespace

void PrepareKineticsRun(KineticsAcquisition& k, data::PlotSet& set, bool j810OnBoard) {
  const ScopeSettings& s = k.ScopeCopy;
  const KineticsSampling sampling = ComputeKineticsSampling(s, j810OnBoard);
  k.SamplePeriod = sampling.SamplePeriod;
  k.Oversampling = sampling.Oversampling;
  k.TotalScans = sampling.TotalScans;
  for (int i = 1; i <= std::clamp<int>(s.ChannelCount, 0, kScopeMaxChannels); ++i) {
    const int c = s.Channels[static_cast<std::size_t>(i)];
    if (!IsChannel(c)) continue;
    data::DataSet& d = set.Slot[static_cast<std::size_t>(c)];
    if (s.TitrationMode) {
      BuildTitrationAxis(d.X, d.Y, k.TotalPoints, titrator::gAutoTitration, d.Header);
    } else {
      BuildChannelTimeAxis(d.X, d.Y, k.TotalPoints, s.Points, k.Oversampling, s.TimeBasesNb,
                           k.SamplePeriod, d.Header);
    }
    d.PointCount = std::max(k.TotalPoints, 0);
  }
  k.InputSums.fill(0.0);
  k.EventIndex = 1;
  k.NextPoint = 1;
  k.CarriedScans = 0;
  k.LogError = 0;
  k.RedrawTime = 0;
  k.RunHasData = false;
  k.TitrationScans = 0;
}

BlockOutcome ProcessKineticsBlock(KineticsAcquisition& k, const AcquiredBlock& block,
                                  data::PlotSet& set, std::int16_t logAxis,
                                  const core::Installation& installed,
                                  spectro::SpectrometerServices& detectors) {
  if (k.ScopeCopy.TitrationMode) {
    return ProcessTitrationBlock(k, block, set, logAxis, installed, detectors);
  }
  return ProcessNormalBlock(k, block, set, logAxis, installed, detectors);
}

}  // namespace daq
