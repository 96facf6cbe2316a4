// The analysis window's file side: loading, adding and saving traces, the comment of the
// active trace, printing and pictures of the graph.

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVariant>

#include "analysis/analysis_traces.h"
#include "analysis/ui/analysis_window.h"
#include "core/app_state.h"
#include "data/data3d.h"
#include "data/data_state.h"
#include "data/file_dialog_hooks.h"
#include "data/file_paths.h"
#include "data/loaded_file.h"
#include "graph/graph_state.h"
#include "graph/load_dispatch.h"
#include "graph/main_controls.h"
#include "graph/plot_slots.h"
#include "graph/ui/axes3d.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/axis_units.h"
#include "graph/ui/comments_window.h"
#include "graph/ui/graph3d.h"
#include "graph/ui/graph_image.h"
#include "graph/ui/graph_print.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/load_road.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/marker_plot.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/slot_plots.h"
#include "graph/unsaved_data.h"
#include "graph/window_services.h"
#include "platform/missing_seam.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"

namespace analysis {

// ----- Reading the listed files ----------------------------------------------------------------

void Graph1::drawNewTrace(int slot) {
  data::PlotSet& set = state_.Plots;
  // A trace is read in file units; the window may show milli units.
  set.UnitMemo.X[static_cast<std::size_t>(slot)] = data::UnitMemo{};
  set.UnitMemo.Y[static_cast<std::size_t>(slot)] = data::UnitMemo{};
  // The slot's X and Y memos are reset first, so a memo left by an earlier trace in the same slot
  // is gone when the units are converted. The conversion also has to come before AppendGraphPlot,
  // which is handed the slot's arrays as they stand at that moment.
  ToWindowUnits(set, slot);
  const data::DataSet& d = set.Slot[static_cast<std::size_t>(slot)];
  graph::AppendGraphPlot(*CWGraph1, d.X, d.Y, d.PointCount);
  graph::SetSlotColor(*CWGraph1, set, slot, graph::gTraceColors[static_cast<std::size_t>(slot)]);
  if (d.Header.XAscending != 0) {
    graph::SetSlotLineStyle(*CWGraph1, set, slot, 1);
  } else {
    // X out of order: separate points rather than a line that runs back and forth.
    graph::SetSlotLineStyle(*CWGraph1, set, slot, 0);
    graph::SetSlotPointStyle(*CWGraph1, set, slot, 16);
  }
}

// Shared by LoadExternal and AddExternal. ReadListedFiles gets the plot set, the shared markers
// and two callbacks, one that draws a slot through drawNewTrace and one that refreshes the legend.
// Nothing is cleared here: a caller that wants to replace the traces has to empty the set first,
// as LoadExternal does.
void Graph1::loadSelectedFiles(const data::FileSelection& files) {
  data::PlotSet& set = state_.Plots;
  // Taken before the read, which can change set.ActiveSlot; the Comments window needs both the
  // slot it leaves and the one it goes to.
  const int previousActive = set.ActiveSlot;
  graph::ListedFilesTarget target{set, Fields.SharedMarkers, this,
                                  [this](int slot) { drawNewTrace(slot); },
                                  [this] { refreshLegend(); }};
  graph::ReadListedFiles(target, files);
  // The Comments window follows the new active trace.
  if (set.PlotCount != 0) graph::SwitchCommentsToPlot(previousActive, set.ActiveSlot, set);
}

// Markers, the markers frame, the overview bar and the vertical lines after traces came in.
void Graph1::afterTraceLoad() {
  data::PlotSet& set = state_.Plots;
  // Without shared markers the markers of the traces are indexed afresh and shown if the option is
  // ticked. With at least one, the marker plot is set up from the shared list instead.
  if (Fields.SharedMarkers.Count < 1) {
    IndexAllMarkers(set, Fields);
    if (ShowMarkerOpt->isChecked()) ShowActiveMarkers(-1);
  } else {
    graph::InitPlotMarkers(Fields.MarkerPlot, Fields.SharedMarkers, set.ActiveSlot, *CWGraph1,
                           FrameMarkers, set, set.XMilli);
  }
  UpdateMarkersFrame();
  if (Overview.DisplayInfo->isChecked()) {
    graph::UpdateOverviewBar(Overview, set, *CWGraph1);
    graph::ShowFileSizeLabels(Overview, set);
  }
  if (state_.VertLinesShown != 0) UpdateVertLines(state_.VertLinesShown, CWGraph1);
  // The active slot is tested before it serves as an index, since it need not be a valid slot
  // number.
  if (graph::IsSlotNumber(set.ActiveSlot))
    EnableProcessingMenus(set.Slot[static_cast<std::size_t>(set.ActiveSlot)].Header.XAscending);
}

// ----- Members the load road calls ---------------------------------------------------------------

void Graph1::LoadExternal(const data::FileSelection& files) {
  data::PlotSet& set = state_.Plots;
  // Everything the window showed goes: what is in no file is asked about first, as at the close.
  std::int16_t cancel = core::kFalse;
  // A 3D set and a set of curves have separate questions. The first answers through its return
  // value, the second through the cancel argument; both end up in the one flag tested below.
  if (Fields.Is3D != 0) {
    if (!ConfirmUnsaved3D(Fields, graph::kLoadFileActionWords)) cancel = core::kTrue;
  } else {
    confirmUnsavedCurves(cancel, graph::kLoadFileAction, set.SlotOrder, set.PlotCount, 0,
                         set.ActiveSlot);
  }
  // The last point at which the window is still as it was: from here on the old contents are taken
  // down, and a failed read does not bring them back.
  if (cancel) return;
  if (state_.ResidualSlot != 0) CloseFitDisplay();
  // bVertLines is a switch, not a "hide" command, so it may be called only while the lines are
  // shown; with hidden lines it would bring them up.
  if (state_.VertLinesShown != 0) bVertLines();

  graph::RemoveDataPlots(*CWGraph1);
  graph::HideMarkerPlot(*CWGraph1);
  ClearContents(set, Fields, state_.View3D);
  // The unit menus go back to plain units on both axes along with the cleared set, so no milli
  // choice made for the old data stays ticked over the new.
  mUnitX->setChecked(true);
  mUnitY->setChecked(true);
  mMilliUnitX->setChecked(false);
  mMilliUnitY->setChecked(false);
  // The window returns to the flat graph whatever it showed before. If the read brings a data set,
  // the 3D branch further down switches the view again.
  View3DControls.CWGraph3D1->clearData();
  View3DControls.CWGraph3D1->hide();
  CWGraph1->show();
  Frame2D->setEnabled(true);
  CommandD->setText(QStringLiteral("3D display"));

  graph::Controls().setButtonsEnabled(
      {graph::MainButton::Zoom, graph::MainButton::MouseCursor, graph::MainButton::ScaleAllX,
       graph::MainButton::ScaleAllXY, graph::MainButton::ScaleAllY, graph::MainButton::VertLines},
      true);
  graph::Controls().setButtonChecked(graph::MainButton::MouseCursor, false);
  graph::Controls().setPanelText(graph::MainPanel::CoordX, QStringLiteral("X"));
  graph::Controls().setPanelText(graph::MainPanel::CoordY, QStringLiteral("Y"));
  graph::Controls().setPanelText(graph::MainPanel::ZoomCoordX, QStringLiteral("DX"));
  graph::Controls().setPanelText(graph::MainPanel::ZoomCoordY, QStringLiteral("DY"));

  layoutWindow();
  // The two bounds are point positions in a trace: bFit passes them on together with the active
  // trace's arrays. Positions from the old data mean nothing in the new, and -1 cannot be mistaken
  // for a real one, as points count from 1.
  Fields.BaselineFirstIndex = Fields.BaselineLastIndex = -1;

  if (files.Is3D) {
    // files.Is3D tells which kind of file was chosen, Fields.Is3D what the window holds after the
    // read. The menu here and the display branch below go by the second.
    read3DFile(files.path(0));
    if (Fields.Is3D != 0) Menus.mAnalysis->setEnabled(true);
  } else {
    loadSelectedFiles(files);
    // Nothing could be read: an empty window, ready for another load.
    if (set.PlotCount == 0) return;
    const data::DataSetHeader& h = set.Slot[static_cast<std::size_t>(set.ActiveSlot)].Header;
    // The set takes its units from the active trace's header, and has to do so before
    // HideYUnitMenus below, which is given set.YUnit.
    set.XUnit = h.XUnit;
    set.YUnit = h.YUnit;
    afterTraceLoad();
    // A load that replaces the traces starts with no marker display ticked and the selected marker
    // at 0. It comes after afterTraceLoad, which still reads the option; AddExternal has no such
    // reset.
    Fields.SelectedMarker = 0;
    if (ShowMarkerOpt->isChecked()) ShowMarkerOpt->setChecked(false);
  }

  SetXAxisMenus();
  graph::HideYUnitMenus(set.YUnit, *this);
  setAxisTitles();

  if (Fields.Is3D > 0) {
    graph::Graph3D& g = *View3DControls.CWGraph3D1;
    graph::Set3DAxisTitles(g, set.XUnit, set.YUnit);
    // The set is prepared and shown first, then the X and Y axes are scaled to its times and
    // wavelengths and the Z axis automatically.
    prepare3DSet();
    Show3DView();
    graph::Scale3DXAxisToData(g, *this, Fields.Data.Times, false);
    graph::Scale3DYAxisToData(g, *this, Fields.Data.Wavelengths, false);
    graph::AutoScale3DZAxis(g, *this, false);
    Frame2->hide();
    Frame2D->show();
    CommandD->show();
    // Both commands work on traces in slots, so they are off while a 3D set fills the window. The
    // branch below turns them on again.
    Menus.mAdd->setEnabled(false);
    Menus.mSavePlus->setEnabled(false);
  } else {
    Frame2D->hide();
    Frame2->show();
    CommandD->hide();
    // Traces again after a data set: adding and Save + make sense once more.
    Menus.mAdd->setEnabled(true);
    Menus.mSavePlus->setEnabled(true);
    if (graph::IsSlotNumber(set.ActiveSlot))
      EnableProcessingMenus(set.Slot[static_cast<std::size_t>(set.ActiveSlot)].Header.XAscending);
  }
  refreshLegend();
}

// Adds to what the window shows: nothing is cleared, so there is no question about unsaved data,
// and the units of the X axis are left alone.
void Graph1::AddExternal(const data::FileSelection& files) {
  data::PlotSet& set = state_.Plots;
  loadSelectedFiles(files);
  if (!graph::IsSlotNumber(set.ActiveSlot)) return;
  const std::string& unit = set.Slot[static_cast<std::size_t>(set.ActiveSlot)].Header.YUnit;
  // A trace with an empty Y unit does not wipe out the unit the window already has. With "V" in
  // the set and an empty header unit, the axis title below is still made from "V".
  if (set.PlotCount > 0 && !unit.empty()) set.YUnit = unit;
  graph::UnitAxisTitle(set.YUnit, 0, *CWGraph1, graph::GraphWidget::kYAxis);
  afterTraceLoad();
}

// ----- File menu -------------------------------------------------------------------------------

void Graph1::mLoad_Click() {
  data::ShowLoadFileDialog(*this);
}

void Graph1::mFileAdd_Click() {
  // Zoom mode is ended before the dialog opens, so the window is out of it by the time traces are
  // added.
  graph::ZoomModeOff(*this, *CWGraph1);
  platform::CallSeam("data::gFileDialogs.showLoadDialog", data::gFileDialogs.showLoadDialog,
                     graph::kAddFileCommand, false, this);
}

void Graph1::mSave_Click() {
  graph::SaveActiveTrace(*this);
}

void Graph1::mSaveAs_Click() {
  if (state_.View3D != 0) {
    SaveAs3D();
  } else {
    graph::ShowSaveAsDialog(*this);
  }
}

// Prepares the save dialog for a 3D set. The exchange record is filled as if there were a single
// plot, in slot 1 at position 1, and is cleared again once the dialog call returns.
void Graph1::SaveAs3D() {
  if (Fields.Is3D == 0) return;
  graph::ClearPlotExchange();
  graph::gPlotExchange.ActivePosition = 1;
  graph::gPlotExchange.ActiveSlot = 1;
  graph::gPlotExchange.PlotCount = 1;
  // The flag SaveExternal tests to write the 3D set rather than the selected traces. The set's
  // present file name goes along as the starting name.
  data::gSaveOptions.Save3D = -1;
  data::gSaveOptions.NameToSave = Fields.FileName3D;
  platform::CallSeam("data::gFileDialogs.showSaveDialog", data::gFileDialogs.showSaveDialog, this);
  graph::ClearPlotExchange();
}

void Graph1::mSavePlus_Click() {
  graph::SavePlusTraces(LegendSlots(state_.Plots), *this, false);
}

void Graph1::bExtCmde(std::int16_t& KeyAscii) {
  // Commands arriving as key codes: 1 runs Save +, 255 runs the difference, other codes do
  // nothing. KeyAscii is read but not changed.
  if (KeyAscii == 1) mSavePlus_Click();
  if (KeyAscii == 255) mDifference_Click();
}

void Graph1::mLastFile_Click(int Index) {
  graph::OpenRecentFile(static_cast<std::int16_t>(Index), this);
}

// Writes under the name and options in gSaveOptions, either the 3D set or the traces, and returns
// true when the write succeeded. A false can also mean that the replacement was not allowed or
// that no slot was selected.
bool Graph1::SaveExternal(const platform::MayReplace& replaces) {
  const data::SaveOptions& options = data::gSaveOptions;
  if (options.Save3D != 0) {
    const data::PlotSet& set = state_.Plots;
    // Another program's work in the set's own file is not lost unseen.
    platform::MayReplace rule;
    // Weighs the chosen name against the set's own file and the identity recorded for it. The
    // outcome is passed on in rule, which Save3DFile then gets for the write itself.
    if (!data::MayReplaceForSave(options.NameToSave, Fields.FileName3D, Fields.Data.Header.Source,
                                 caption(), replaces, rule))
      return false;
    std::string detail, notice;
    data::FileIdentity written;
    if (data::Save3DFile(options.NameToSave, Fields.Data, set.XUnit, set.YUnit, &detail, &notice,
                         rule, &written)) {
      // The record of the set changes after a successful write and not before: a failed one leaves
      // the saved flag, the file name and the file identity as they were.
      Fields.Saved3D = -1;
      Fields.FileName3D = options.NameToSave;
      // The set's file as this save left it.
      Fields.Data.Header.Source = written;
      if (!notice.empty())
        platform::MsgBox(notice, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                         caption());
      return true;
    }
    // The data set is still in no file: say so rather than let the user believe it saved.
    platform::MsgBox(std::string(data::kSaveFailureText) + (detail.empty() ? "" : "\r" + detail),
                     platform::MsgButtons::Ok, platform::MsgIcon::None, caption());
    return false;
  }
  // Traces are saved starting from the first selected slot. Without a valid one the save ends
  // here, with no message from this method.
  const int k = FirstSelectedSlot(state_.Plots);
  if (!graph::IsSlotNumber(k)) return false;
  const data::MarkerList markers = state_.Plots.Slot[static_cast<std::size_t>(k)].Markers;
  const data::TraceWriteResult r =
      graph::SaveWindowTraces(options.NameToSave, options.SaveAsAscii != 0,
                              options.SaveGraphArea != 0, *this, k, markers, replaces);
  graph::ReportSaveFailure(r, caption());
  return r.ok();
}

// ----- Comments --------------------------------------------------------------------------------

void Graph1::CommentsButton_Click() {
  const data::PlotSet& set = state_.Plots;
  if (state_.View3D != 0) {
    // The data set's comment, as one trace.
    data::PlotSet dataSet;
    // The Comments window works on a plot set, so the 3D header is put into a temporary one, in
    // slot 1. The set ends with this block, so ToggleCommentsWindow must not hold on to a
    // reference to it.
    dataSet.Slot[1].Header = Fields.Data.Header;
    dataSet.SlotOrder[1] = 1;
    dataSet.PlotCount = 1;
    dataSet.ActiveSlot = 1;
    graph::ToggleCommentsWindow(1, 1, dataSet, FalseText);
  } else {
    graph::ToggleCommentsWindow(set.ActiveSlot, set.PlotCount, set, FalseText);
  }
  FalseText->setFocus();
}

void Graph1::CommentsOK() {
  if (!graph::CommentsWindowOpen()) return;
  // A header's comment keeps its lines separated by CR LF, as the trace files write them.
  std::string comment;
  for (char c : graph::CommentsText()) {
    // "a\nb" becomes "a\r\nb", while "a\r\nb" passes unchanged because its CR has just been added.
    // An LF at the very start also gets a CR; the empty() test must come first there, since back()
    // may not be called on an empty string.
    if (c == '\n' && (comment.empty() || comment.back() != '\r')) comment += '\r';
    comment += c;
  }
  data::PlotSet& set = state_.Plots;
  // The text belongs to the 3D set while that is in view, otherwise to the active trace. With
  // neither a 3D view nor a valid active slot it is stored nowhere.
  if (state_.View3D != 0) {
    Fields.Data.Header.Comment = comment;
  } else if (graph::IsSlotNumber(set.ActiveSlot)) {
    set.Slot[static_cast<std::size_t>(set.ActiveSlot)].Header.Comment = comment;
  }
}

// ----- Printing and pictures -------------------------------------------------------------------

void Graph1::PrintGraph_Click() {
  graph::PrintSources sources;
  sources.Grid = Fields.GridOn != 0;
  sources.ResidualGraph = cwgrapherr;
  // The residual arrays go as pointers into Fields, not as copies, so they have to stay in place
  // while PrintGraphWindow uses them.
  sources.ResidualX = &Fields.ResidualX;
  sources.ResidualY = &Fields.ResidualY;
  graph::PrintGraphWindow(graph::gPrintOptions, *this, sources);
}

void Graph1::ImageCopy_Click() {
  // With a fit shown the residual graph goes first; the main graph's picture then replaces it.
  if (state_.ResidualSlot != 0) graph::CopyGraphToClipboard(*cwgrapherr, false);
  graph::CopyGraphToClipboard(*CWGraph1, true);
}

void Graph1::ImageSave_Click() {
  graph::SaveGraphAsMetafile(*CWGraph1);
}

// ----- The save roads' view of the window ------------------------------------------------------

std::string Graph1::saveCaption() const {
  return caption();
}

// Reads the range from the graph itself at each call rather than from state_.Current, which is as
// old as its last update.
data::AxisRange Graph1::displayedRange() {
  data::AxisRange range;
  graph::ReadAxisRange(range, *CWGraph1);
  return range;
}

void Graph1::refreshSavedLegend() {
  refreshLegend();
}

}  // namespace analysis
