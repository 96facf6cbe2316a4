/*
 * Hands traces and markers over from the exchange buffer to a window, empties a window, and
 * answers the questions asked around saving and closing. Traces, slots and the legend count from
 * 1, and the legend lists slot numbers in display order. Loops over the legend clamp PlotCount to
 * kMaxSlots first. TakePlotExchange fills the marker lists that IndexAllMarkers turns into sample
 * indexes, so the hand-over has to come first.
 */
#include "analysis/analysis_traces.h"

#include <algorithm>

#include "analysis/analysis_state.h"
#include "core/numeric.h"
#include "data/data_state.h"
#include "data/trace_arrays.h"
#include "fit/fit_state.h"
#include "graph/plot_slots.h"
#include "platform/msgbox.h"

namespace analysis {

namespace {

// Element 0 of X and Y is unused, so three elements in the shorter array mean two points. Empty
// arrays give -1, raised to 0 so that the clamp's bounds stay in order.
std::int32_t heldPoints(const data::DataSet& d, std::int32_t wanted) {
  const auto held = static_cast<std::int32_t>(std::min(d.X.size(), d.Y.size())) - 1;
  return std::clamp(wanted, 0, std::max(held, 0));
}

void emptyHeaderTexts(data::DataSetHeader& h) {
  h.XUnit.clear();
  h.YUnit.clear();
  h.Comment.clear();
  h.SfTitle.clear();
  h.SfSequence.clear();
  h.SfConfig.clear();
}

}  // namespace

void TakePlotExchange(data::PlotSet& set, AnalysisFields& fields, graph::PlotExchange& exchange) {
  const int count = std::clamp<int>(exchange.PlotCount, 0, data::kMaxSlots);
  std::int16_t shown = 0;
  for (int i = 1; i <= count; ++i) {
    const int k = exchange.SlotOrder[static_cast<std::size_t>(i)];
    if (!graph::IsSlotNumber(k)) continue;
    data::DataSet& from = exchange.Slot[static_cast<std::size_t>(k)];
    data::DataSet& to = set.Slot[static_cast<std::size_t>(k)];
    data::CopyXYArrays(to.X, to.Y, to.PointCount, from.X, from.Y,
                       heldPoints(from, from.PointCount));
    to.FileName = from.FileName;
    to.Header = from.Header;
    from.PointCount = 0;
    from.FileName.clear();
    emptyHeaderTexts(from.Header);
    // shown advances for valid entries alone, so the legend has no gaps: 3, an entry naming no
    // slot, then 5 becomes 3, 5 with PlotCount 2.
    set.SlotOrder[static_cast<std::size_t>(++shown)] = static_cast<std::int16_t>(k);
  }
  set.PlotCount = shown;

  data::MarkerList markers;
  const int markerCount = std::clamp<int>(exchange.MarkerCount, 0, data::kMaxMarkers);
  for (int i = 1; i <= markerCount && static_cast<std::size_t>(i) < exchange.Markers.size(); ++i) {
    markers.X[static_cast<std::size_t>(i)] = exchange.Markers[static_cast<std::size_t>(i)];
    markers.Count = static_cast<std::int16_t>(i);
  }
  // With no trace taken this entry may be a leftover, so shown >= 1 is tested before it is used as
  // an index.
  const int first = set.SlotOrder[1];
  if (markers.Count >= 1 && shown >= 1 &&
      set.Slot[static_cast<std::size_t>(first)].Header.FromMultiY != 0) {
    fields.SharedMarkers = markers;
  } else {
    for (int i = 1; i <= shown; ++i) {
      set.Slot[static_cast<std::size_t>(set.SlotOrder[static_cast<std::size_t>(i)])].Markers =
          markers;
    }
  }
  graph::ClearPlotExchange();
}

// Slots outside the legend keep the sample indexes they had.
void IndexAllMarkers(const data::PlotSet& set, AnalysisFields& fields) {
  for (int i = 1; i <= std::clamp<int>(set.PlotCount, 0, data::kMaxSlots); ++i) {
    const int k = set.SlotOrder[static_cast<std::size_t>(i)];
    if (!graph::IsSlotNumber(k)) continue;
    graph::PlaceMarkersOnSamples(fields.SlotMarkers[static_cast<std::size_t>(k)],
                                 set.Slot[static_cast<std::size_t>(k)].Markers, k, set, set.XMilli);
  }
}

bool MarkersFrameShown(const data::PlotSet& set, const AnalysisFields& fields) {
  const bool shared = fields.SharedMarkers.Count > 0;
  const bool own = graph::IsSlotNumber(set.ActiveSlot) &&
                   set.Slot[static_cast<std::size_t>(set.ActiveSlot)].Markers.Count > 0;
  return shared != own;
}

void ClearContents(data::PlotSet& set, AnalysisFields& fields, std::int16_t& view3D) {
  for (int k = 1; k <= data::kMaxSlots; ++k)
    set.Slot[static_cast<std::size_t>(k)] = data::DataSet{};
  set.ActiveSlot = 0;
  set.SecondSlot = 0;
  set.ActivePosition = 0;
  // SlotOrder keeps its old entries; the zero count is what empties the legend, so readers must go
  // by PlotCount.
  set.PlotCount = 0;
  set.XUnit.clear();
  set.YUnit.clear();
  set.XMilli = 0;
  set.YMilli = 0;
  set.UnitMemo = data::DisplayUnitMemo{};
  fields.SharedMarkers = data::MarkerList{};
  for (graph::MarkerPoints& p : fields.SlotMarkers) p = graph::MarkerPoints{};
  fields.MarkerPlot = graph::MarkerPoints{};
  fields.Data = data::Data3D{};
  fields.Is3D = 0;
  view3D = 0;
}

// With these flags down, the next PrepareFit starts from its own estimates instead of an earlier
// fit or a Pade-Laplace result.
void ResetSharedFitState() {
  fit::gPadeLaplaceExpCount = -1;
  fit::gPadeLaplaceReady = 0;
  gExpFitDrawn = 0;
  gOrder2FitDrawn = 0;
}

bool AnyFitWindowOpen() {
  return fit::gOrder2Open != 0 || fit::gSimplexOpen != 0 || fit::gSplxOpen != 0;
}

bool ConfirmUnsaved3D(const AnalysisFields& fields, const std::string& action) {
  if (fields.Is3D <= 0 || fields.Saved3D != 0) return true;
  // The data set named whole: a shortened name could be another's.
  const std::string text =
      "WARNING : " + fields.FileName3D + " not saved.\r\nDo you still want to " + action + " ?";
  // An answer other than No lets the action go on.
  return platform::MsgBox(text, platform::MsgButtons::YesNo, platform::MsgIcon::Question) !=
         platform::MsgResult::No;
}

// The arrays change in place and nothing here records it, so call this once for a freshly read
// slot.
void ToWindowUnits(data::PlotSet& set, int k) {
  if (!graph::IsSlotNumber(k) || (set.XMilli == 0 && set.YMilli == 0)) return;
  data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
  const std::int32_t n = heldPoints(d, d.PointCount);
  data::ConvertTraceUnits(d.X, d.Y, n, set.XUnit, set.XMilli, set.YMilli, "Graph Units");
}

int FirstSelectedSlot(const data::PlotSet& set) {
  for (int i = 1; i <= std::clamp<int>(set.PlotCount, 0, data::kMaxSlots); ++i) {
    // Selected is indexed by legend position, not slot: with the legend 4, 7 and position 2
    // selected, the result is 7.
    if (data::gSaveOptions.Selected[static_cast<std::size_t>(i)] != 0) {
      return set.SlotOrder[static_cast<std::size_t>(i)];
    }
  }
  return 0;
}

// The result counts from 0, so legend position 1 is element 0. Entries are not checked with
// IsSlotNumber here.
std::vector<int> LegendSlots(const data::PlotSet& set) {
  std::vector<int> slots;
  for (int i = 1; i <= std::clamp<int>(set.PlotCount, 0, data::kMaxSlots); ++i)
    slots.push_back(set.SlotOrder[static_cast<std::size_t>(i)]);
  return slots;
}

}  // namespace analysis
