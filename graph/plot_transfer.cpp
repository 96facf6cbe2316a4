#include "graph/plot_transfer.h"

#include <algorithm>

#include "acq/daq_board.h"
#include "acq/setup_form.h"
#include "app/installed_devices.h"
#include "app/window_registry.h"
#include "graph/display_units.h"
#include "graph/graph_window.h"
#include "graph/plot_slots.h"

namespace graph {

namespace {

constexpr std::int16_t kLastTempFileNumber = 9999;
constexpr const char* kDegreesCelsius =
    "\xB0"
    "C";

}  // namespace

GraphWindow* SendPlotsToAnalysis(std::int16_t windowMode, const PlotSet& source, PlotSet& target) {
  // Only the PlotSet part of the target is renewed: markers put into the buffer just before
  // (chart recorder) stay with it.
  target = PlotSet{};
  target.XUnit = source.XUnit;
  target.YUnit = source.YUnit;
  std::int16_t n = 0;
  const int count = std::clamp<int>(source.PlotCount, 0, kMaxSlots);
  for (int i = 1; i <= count; ++i) {
    const int k = source.SlotOrder[static_cast<std::size_t>(i)];
    if (!IsSlotNumber(k)) continue;
    const DataSet& from = source.Slot[static_cast<std::size_t>(k)];
    DataSet& to = target.Slot[static_cast<std::size_t>(k)];
    SlotToStandardUnits(source, k, to.X, to.Y, to.PointCount);
    to.FileName = from.FileName;
    to.Header = from.Header;
    // Positions stay packed: a skipped entry leaves no stale slot number behind.
    target.SlotOrder[static_cast<std::size_t>(++n)] = static_cast<std::int16_t>(k);
  }
  target.PlotCount = n;
  return app::OpenModeWindow(windowMode);
}

void NextTempFileNumber(std::int16_t& counter) {
  if (counter >= 0 && counter < kLastTempFileNumber) {
    ++counter;
  } else {
    counter = 0;
  }
}

void AssignChannelUnits(const std::array<std::int16_t, 5>& channels, std::int16_t count,
                        std::int16_t mode1, std::int16_t mode2, std::int16_t reference1,
                        std::int16_t reference2, std::int16_t windowKind, PlotSet& set,
                        std::int16_t displaymode, std::int16_t displaymode2) {
  for (int i = 1; i <= std::clamp<int>(count, 0, 4); ++i) {
    const std::int16_t c = channels[static_cast<std::size_t>(i)];
    if (c < 1 || c > 4) continue;
    std::string& unit = set.Slot[static_cast<std::size_t>(c)].Header.YUnit;
    if (c <= 2) {
      unit = acq::SignalUnitName(mode1, kKineticsWindow, reference1, 0, displaymode,
                                 static_cast<std::int16_t>(c));
    } else {
      unit = acq::SignalUnitName(mode2, windowKind, reference2, 0, displaymode2,
                                 static_cast<std::int16_t>(c - 2));
    }
    if (c == acq::TemperatureSignalSlot() && app::gPeltierInstalled) unit = kDegreesCelsius;
  }
}

}  // namespace graph
