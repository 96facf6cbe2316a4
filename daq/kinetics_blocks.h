#pragma once
// The data of a kinetic shot, from the board's data events to curve points: each point is the
// mean of its time base's oversampled scans (a point may span several events), converted to its
// channel's signal. In titration mode a whole measurement makes one point.
//
// The window calls PrepareKineticsRun when a run starts and ProcessKineticsBlock for every data
// event; the outcome says what the window then does (read-outs, redraw, end of the shot, beep).
// Processing keeps no memory of its own and allocates nothing.

#include <cstdint>

#include "daq/acquired_block.h"
#include "daq/kinetics_setup.h"
#include "data/plot_set.h"

namespace core {
struct Installation;
}
namespace spectro {
class SpectrometerServices;
}

namespace daq {

// Acquired time after which the curves are redrawn, s.
inline constexpr float kRedrawInterval = 0.4f;

// The sampling of a run (SamplePeriod, Oversampling, TotalScans, from the set-up in ScopeCopy;
// j810OnBoard: the J-810 is sampled through the board), every shown channel's curve on its time
// axis (or, in titration mode, the concentration axis of titrator::gAutoTitration) with no data
// yet, and the bookkeeping of a shot from its start (EventIndex and NextPoint 1, nothing carried
// or summed, LogError and RedrawTime 0, no data in the run). The board's event sizes
// (ScansPerEvent, EventCount) are the caller's.
void PrepareKineticsRun(KineticsAcquisition& k, data::PlotSet& set, bool j810OnBoard);

// What one data event did.
struct BlockOutcome {
  bool Overrange = false;         // a sample used read exactly -10 or +10 V
  bool ConversionFailed = false;  // a division or logarithm of the conversion failed
  // The shot's last event (in titration mode: the last event of a point's measurement): its
  // bookkeeping is back at the start.
  bool ShotComplete = false;
  // Normal mode.
  std::int32_t NewestPoint = 0;  // newest completed point of the shot, 0 when none yet
  // Titration mode.
  std::int32_t TitrationIndex = 0;  // the curve index of the point this event completed
  bool LastTitrationPoint = false;  // that point was the sequence's last
  bool TriggerNow = false;          // the first point is made: the next ones wait for a trigger
  // Both: redraw the points DrawFirst .. DrawEnd - 1 of every channel.
  bool Redraw = false;
  std::int32_t DrawFirst = 1;
  std::int32_t DrawEnd = 1;
};

// One data event of the board (inputs in the order of ScopeCopy.Ch): completes the points it
// can, into the Y arrays of the channels' slots of `set`, and carries the rest to the next
// event. logAxis: the graph's Y axis is logarithmic (a value not above 0 then becomes 1e-300 and
// sets k.LogError, which stays set until the next run); the milli Y flag is set.YMilli.
//
// Normal mode: each point averages Oversampling(time base) scans; the curves are due for a
// redraw when kRedrawInterval of acquired time has passed since the last one, and at the end of
// the shot. Scans after the shot's last point are dropped. Titration mode: the event's scans
// are summed; the last event of the measurement makes the point (index counted from the end in
// titration mode 1) and the next measurement starts.
//
// The signals are converted for the devices of `installed`; with a ZEL-450 or ZEL-200/M the
// inputs are first put in channel order by `detectors`.
BlockOutcome ProcessKineticsBlock(KineticsAcquisition& k, const AcquiredBlock& block,
                                  data::PlotSet& set, std::int16_t logAxis,
                                  const core::Installation& installed,
                                  spectro::SpectrometerServices& detectors);

}  // namespace daq
