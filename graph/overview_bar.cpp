/*
 * Converts between a trace's X span, the graph's X limits and track pixels, and builds the label
 * texts. The rectangle functions keep no state: ActiveTraceSpan supplies first and last,
 * OverviewRectFor places the rectangle, BeginOverviewDrag tests a press against it, and
 * OverviewDragMinimum turns a left edge back into an axis minimum. Functions that take a PlotSet
 * go through ActiveSlotOf, so an ActiveSlot outside the slot range gives a fixed answer.
 */
#include "graph/overview_bar.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/numeric.h"
#include "core/vb_text.h"
#include "data/trace_arrays.h"
#include "graph/plot_slots.h"

namespace graph {

namespace {

constexpr double kMinimumRectWidth = 10;

const data::DataSet* ActiveSlotOf(const data::PlotSet& set) {
  return IsSlotNumber(set.ActiveSlot) ? &set.Slot[set.ActiveSlot] : nullptr;
}

}  // namespace

void ActiveTraceSpan(const data::PlotSet& set, double& first, double& last) {
  first = last = 0;
  const data::DataSet* slot = ActiveSlotOf(set);
  if (!slot) return;
  data::RangeToDisplayUnits(slot->Header.FirstX, slot->Header.LastX, first, last, set.XUnit,
                            set.XMilli);
}

double DisplayedShare(double first, double last, double xMin, double xMax) {
  // Span 0 to 10 with view 5 to 20 gives (10 - 5) / 10 * 100 = 50. Without this test a view beside
  // the span would come out negative.
  if (xMin > last || xMax < first) return 0;
  return (std::min(last, xMax) - std::max(first, xMin)) / (last - first) * 100;
}

std::string DisplayedShareCaption(double share) {
  // A view wholly beside the trace reads "0", not "0.00".
  const std::string number = share >= 1 || share == 0
                                 ? core::ShownNumber(core::RoundHalfEven(share), "0")
                                 : core::ShownNumber(share, "0.00");
  return "Display " + number + " % of Active File";
}

std::optional<OverviewRect> OverviewRectFor(double first, double last, double xMin, double xMax,
                                            double trackWidth) {
  if (first == last) return std::nullopt;
  OverviewRect r;
  // Span 0 to 100, view 25 to 75, track 200: left 50, width 100.
  r.left = (xMin - first) * trackWidth / (last - first);
  r.width = std::max((xMax - xMin) * trackWidth / (last - first), kMinimumRectWidth);
  return r;
}

double OverviewDragMinimum(double first, double last, double left, double trackWidth) {
  // Inverse of the left edge in OverviewRectFor: left 50 on that track gives back 25.
  return first + left * (last - first) / trackWidth;
}

bool BeginOverviewDrag(double rectLeft, double rectWidth, float x, float& offset) {
  if (x >= rectLeft && x <= rectLeft + rectWidth) {
    offset = static_cast<float>(x - rectLeft);
    return true;
  }
  return false;
}

std::string FileBytesText(const data::PlotSet& set) {
  const data::DataSet* slot = ActiveSlotOf(set);
  if (!slot || slot->Header.FileKind == data::kInNoFile) return {};
  // The error_code overload reports a missing file through error instead of throwing.
  std::error_code error;
  const auto bytes = std::filesystem::file_size(slot->FileName, error);
  if (error) return {};
  return " " + std::to_string(bytes) + " Bytes";
}

std::string FilePointsText(const data::PlotSet& set) {
  const data::DataSet* slot = ActiveSlotOf(set);
  if (!slot) return " Points";
  if (slot->Header.FileKind != data::kInNoFile && slot->Header.Decimation != 0) {
    return std::to_string(slot->Header.PointCount) + " Points";
  }
  return std::to_string(slot->PointCount) + " Points";
}

}  // namespace graph
