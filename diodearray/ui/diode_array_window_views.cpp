// The diode-array window's two views: the slices of the 2-D view, the 3-D surface with its axes
// and camera, the switch between them, and the scale and zoom members in each.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

#include "core/numeric.h"
#include "data/data3d.h"
#include "data/file_paths.h"
#include "diodearray/diodearray_state.h"
#include "diodearray/ui/diode_array_window.h"
#include "graph/graph_state.h"
#include "graph/main_controls.h"
#include "graph/ui/autoscale.h"
#include "graph/ui/axes3d.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/axis_units.h"
#include "graph/ui/graph3d.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/slice_3d_controller.h"
#include "graph/ui/slot_plots.h"
#include "graph/window_services.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"

namespace diodearray {

namespace {

// Switches the window between a 2-D graph of slices and a 3-D surface, and gives the scale, zoom
// and axis-box commands their meaning in each. Display3D selects the branch nearly everywhere, and
// Show2DDisplay and Show3DDisplay set it together with the visible graph, the enabled controls and
// the name label. A slice runs from the position box or a step through ExtractSlice into slot 1,
// then to the graph and its autoscaling. Time and wavelength positions are remembered separately
// in Slice. Slot arrays and the slot order count from 1, whereas the axis vectors of the spectra
// count from 0.
constexpr std::int16_t kTrue = -1;
constexpr std::int16_t kFalse = 0;
// Width handed to ShortenPath, so that long file names fit the name label in both views.
constexpr int kNameWidth = 25;
constexpr int kSlicePlot = 1;  // legend position of the slice (graph plot 4)

QString sig(double v, int digits) {
  return QString::fromLatin1(core::FormatSignificant(v, digits, false).c_str());
}

// Colours are packed with red in the lowest byte, then green, then blue. For example 33023 is 255
// + 128 * 256 and gives rgb(255, 128, 0).
QString colourSheet(std::int32_t fore, std::int32_t back) {
  auto rgb = [](std::int32_t v) {
    return QStringLiteral("rgb(%1, %2, %3)")
        .arg(v & 0xFF)
        .arg((v >> 8) & 0xFF)
        .arg((v >> 16) & 0xFF);
  };
  return QStringLiteral("QLabel { color: %1; background-color: %2; }").arg(rgb(fore), rgb(back));
}

}  // namespace

// ----- Slices ----------------------------------------------------------------------------------

void GraphDAD::ExtractSlice(std::int32_t first, std::int32_t last, bool spectrumMode) {
  data::PlotSet& set = state_.Plots;
  // Without usable slice data the method stops before it touches the graph, so the earlier plot
  // and the current view remain.
  if (!ExtractSliceData(Data(), first, last, spectrumMode, set)) return;
  const bool avg = averageShown();
  // With the average on view slot 5 is drawn in place of slot 1. The limits, the unit and the
  // point count used for the axis still come from slot 1.
  const data::DataSet& shown = set.Slot[avg ? 5 : 1];
  const std::int32_t n = set.Slot[1].PointCount;
  // The points lie in entries 1 to n, so these two are the first and last X values, and n must be
  // at least 1 here.
  state_.Current.XMin = set.Slot[1].X[1];
  state_.Current.XMax = set.Slot[1].X[static_cast<std::size_t>(n)];
  graph::RemoveDataPlots(*CWGraph1);
  set.PlotCount = 0;
  graph::AddSlotPlot(set, *CWGraph1, 1, graph::gTraceColors[1], 0);
  set.SlotOrder[1] = 1;
  graph::SetYAxisUnit(set.Slot[1].Header.YUnit, set.YUnit, set.YMilli, *CWGraph1, *this);
  graph::UnitAxisTitle(set.XUnit, 0, *CWGraph1, 1);
  SetSaveCommandsEnabled(true);
  // Set before Show2DDisplay, which takes the file name and the label colour from the active slot.
  set.ActiveSlot = 1;
  // A slice with a single point has equal limits. At 2.5 the axis would run from 2.5 to 2.5, so it
  // is widened to 3.5.
  if (state_.Current.XMax <= state_.Current.XMin) state_.Current.XMax = state_.Current.XMin + 1;
  graph::SetXAxisRange(*CWGraph1, state_.Current.XMax, state_.Current.XMin);
  graph::ShowAxisLimits(*CWGraph1, 1, state_.Current.XMin, state_.Current.XMax, *TextXmin,
                        *TextXmax);
  graph::DrawPlotAt(*CWGraph1, kSlicePlot, shown.X, shown.Y, shown.PointCount, true);
  Show2DDisplay();
  // A visible dark or reference trace hides the slot plots and would hide the new slice too. Both
  // are put away before the final scaling, which then works on the slots.
  if (Commandshdark->text() == QLatin1String("Hide")) Commandshdark_Click();
  if (Commandshref->text() == QLatin1String("Hide")) Commandshref_Click();
  ScaleAllXY();
}

// Cuts the slice at the position typed in the box: a spectrum at one time if Optiontime is
// checked, otherwise a time course at one wavelength. The result replaces the typed position with
// the axis value actually used.
void GraphDAD::ExtractSliceAtBox() {
  const DiodeArraySpectra& d = Data();
  if (d.SpectraPresent == 0) return;
  const bool spectrum = Optiontime->isChecked();
  core::TypedSingles narrow;
  const std::int32_t index =
      SliceIndexForText(platform::ToCp1252(Text2dfrom->text()), spectrum, d.Spectra,
                        spectrum ? Slice.SliceTime : Slice.SliceWavelength, narrow);
  // A number that could not be taken over is reported before the index is looked at, and the slice
  // and the stored position stay as they were.
  if (narrow.refused()) {
    platform::MsgBox(narrow.refusal(), platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     platform::ToCp1252(windowTitle()));
    return;
  }
  // A negative index means there is no slice to show. It must not reach the vectors below, where
  // it would turn into a huge unsigned index.
  if (index < 0) return;
  (spectrum ? Slice.SliceTimeBand : Slice.SliceWaveBand) = {index, index};
  ExtractSlice(index, index, spectrum);
  // The box shows the real position of the slice. With times 0, 0.5, 1 and 1.5 and index 3 it
  // reads 1.5, whatever was typed.
  const double at = spectrum ? d.Spectra.Times[static_cast<std::size_t>(index)]
                             : d.Spectra.Wavelengths[static_cast<std::size_t>(index)];
  (spectrum ? Slice.SliceTime : Slice.SliceWavelength) = static_cast<float>(at);
  Text2dfrom->setText(sig(static_cast<float>(at), 4));
  // ExtractSlice can return before it switches the view, so this call makes sure of the 2-D view
  // in that case too.
  Show2DDisplay();
}

// Moves the slice along the time or wavelength axis from the start of the stored band and
// collapses the band to the new index. It bypasses the text box, so an edit there that was not
// applied is overwritten.
void GraphDAD::stepSlice(int step) {
  const DiodeArraySpectra& d = Data();
  if (d.SpectraPresent == 0) return;
  const bool spectrum = Optiontime->isChecked();
  const std::vector<double>& axis = spectrum ? d.Spectra.Times : d.Spectra.Wavelengths;
  if (axis.empty()) return;
  auto& band = spectrum ? Slice.SliceTimeBand : Slice.SliceWaveBand;
  const auto last = static_cast<std::int32_t>(axis.size()) - 1;
  // The band may date from a longer data set. With a stored index of 40 and an axis of 10 values,
  // last is 9 and the step starts from 9.
  const std::int32_t k = std::min(band[0], last);
  const std::int32_t next = StepSliceIndex(k, last, step);
  if (next < 0) return;
  band = {next, next};
  ExtractSlice(next, next, spectrum);
  const auto at = static_cast<float>(axis[static_cast<std::size_t>(next)]);
  (spectrum ? Slice.SliceTime : Slice.SliceWavelength) = at;
  Text2dfrom->setText(sig(at, 4));
}

// Puts the remembered time back into the box with its unit. No slice is cut here, so the graph
// keeps its contents until the box is applied or a step is made. Optionwave_Click does the same
// for the wavelength.
void GraphDAD::Optiontime_Click() {
  Text2dfrom->setText(sig(Slice.SliceTime, 3));
  Labelat->setText(QStringLiteral("s"));
}

void GraphDAD::Optionwave_Click() {
  Text2dfrom->setText(sig(Slice.SliceWavelength, 3));
  Labelat->setText(QStringLiteral("nm"));
}

// ----- 3-D graph -------------------------------------------------------------------------------

void GraphDAD::Init3DGraph() {
  graph::Graph3D& g = *View3D.CWGraph3D1;
  g.setFilledStyle(true);
  g.setView(graph::Graph3D::View::Surface);
  g.setViewAngles(50, 50);
  g.setAxisCaption(graph::Graph3D::kTimeAxis, QStringLiteral("Time (s)"));
  g.setAxisCaption(graph::Graph3D::kWavelengthAxis, QStringLiteral("Wavelength (nm)"));
  const AxisLimits w = InitialWavelengthAxis(gOrvexConnected == kTrue, gDad.SpecPara.FirstPixel,
                                             gDad.SpecPara.PixelCount);
  g.setAxisMinimum(graph::Graph3D::kWavelengthAxis, w.min);
  g.setAxisMaximum(graph::Graph3D::kWavelengthAxis, w.max);
  // A provisional range that gives the empty graph a value axis. trt_pix scales it to the data
  // once there are spectra.
  g.setAxisMinimum(graph::Graph3D::kValueAxis, -1);
  g.setAxisMaximum(graph::Graph3D::kValueAxis, 1);
  RefreshAxisBoxes();
}

void GraphDAD::Fit3DAxesToSpectra() {
  graph::Graph3D& g = *View3D.CWGraph3D1;
  // The old surface goes before the limits change, so it is not left standing on axes that belong
  // to other spectra. plotSurface has to follow to fill the graph again.
  g.clearData();
  const AxisLimits t = FittedTimeAxis(Data().Spectra);
  const AxisLimits w = FittedWavelengthAxis(Data().Spectra);
  g.setAxisMinimum(graph::Graph3D::kTimeAxis, t.min);
  g.setAxisMaximum(graph::Graph3D::kTimeAxis, t.max);
  g.setAxisMinimum(graph::Graph3D::kWavelengthAxis, w.min);
  g.setAxisMaximum(graph::Graph3D::kWavelengthAxis, w.max);
  graph::Set3DAxisTicks(g, graph::Graph3D::kTimeAxis);
  graph::Set3DAxisTicks(g, graph::Graph3D::kWavelengthAxis);
}

void GraphDAD::plotSurface() {
  const data::Data3D& shown = Data().shown();
  // Times, wavelengths and values must match in size for a surface. If they do not, the graph is
  // emptied rather than left with the previous surface.
  if (!shown.isConsistent()) {
    View3D.CWGraph3D1->clearData();
    return;
  }
  View3D.CWGraph3D1->setData(shown.Times, shown.Wavelengths, shown.Values);
  graph::Set3DAxisTicks(*View3D.CWGraph3D1, graph::Graph3D::kValueAxis);
}

// Last step of both view switches: it copies the flag to the shared state before the window is
// laid out again.
void GraphDAD::applyView3D() {
  state_.View3D = Display3D;
  layoutWindow();
}

void GraphDAD::Show3DDisplay() {
  View3D.CWGraph3D1->setVisible(true);
  CWGraph1->setVisible(false);
  Display3D = kTrue;
  CommandD->setText(QStringLiteral("2D display"));
  // Returns the 2-D graph to its current range before it is left. During loading this is skipped.
  if (WindowLoading != kTrue) ZoomOut();
  bPointer();
  // The dark, reference and slice frames work on the 2-D graph, so they are locked here.
  // Show2DDisplay gives them back under its own conditions.
  Frameref->setEnabled(false);
  Framedark->setEnabled(false);
  Frame2D->setEnabled(false);
  graph::Controls().setButtonEnabled(graph::MainButton::Zoom, false);
  graph::Controls().setButtonChecked(graph::MainButton::MouseCursor, false);
  graph::Controls().setButtonsEnabled(
      {graph::MainButton::MouseCursor, graph::MainButton::VertLines, graph::MainButton::ScaleAllX,
       graph::MainButton::ScaleAllXY, graph::MainButton::ScaleAllY},
      false);
  Filesname->setStyleSheet(colourSheet(0, graph::gGraphColor));
  Filesname->setText(platform::ShownText(data::ShortenPath(Data().DataName, kNameWidth)));
  applyView3D();
}

// Shows the 2-D graph. It is also called in the middle of slicing, recording and monitoring, so it
// has to be harmless when the 2-D view is already on and must not undo the lock of an activity in
// progress.
void GraphDAD::Show2DDisplay() {
  View3D.CWGraph3D1->setVisible(false);
  CWGraph1->setVisible(true);
  Display3D = kFalse;
  CommandD->setText(QStringLiteral("3D display"));
  // Dark and reference recording need a connected device with no run or monitoring going on. The
  // slice frame depends on the run alone and so stays usable during monitoring.
  if (gOrvexConnected == kTrue && !Run.runActive() && !Run.monitoring()) {
    Frameref->setEnabled(true);
    Framedark->setEnabled(true);
  }
  if (!Run.runActive()) Frame2D->setEnabled(true);
  graph::Controls().setButtonsEnabled(
      {graph::MainButton::Zoom, graph::MainButton::MouseCursor, graph::MainButton::ScaleAllX,
       graph::MainButton::ScaleAllXY, graph::MainButton::ScaleAllY},
      true);
  const data::PlotSet& set = state_.Plots;
  // Keeps the slot index within 1 to kMaxSlots. An ActiveSlot of 0, for instance, uses slot 1 for
  // the name and colour.
  const int k = std::clamp<int>(set.ActiveSlot, 1, data::kMaxSlots);
  Filesname->setStyleSheet(
      colourSheet(graph::gTraceColors[static_cast<std::size_t>(k)], graph::gPlotAreaColor));
  Filesname->setText(platform::ShownText(
      data::ShortenPath(set.Slot[static_cast<std::size_t>(k)].FileName, kNameWidth)));
  applyView3D();
}

void GraphDAD::CommandD_Click() {
  if (Display3D == kTrue) {
    Show2DDisplay();
    // Slot 1 may still hold a slice from before the spectra or the average changed, so it is cut
    // again on return to 2-D.
    ExtractSliceAtBox();
  } else {
    Show3DDisplay();
  }
  // The limit boxes are shared by both views and must be filled anew from the graph now on show.
  RefreshAxisBoxes();
}

void GraphDAD::RefreshAxisBoxes() {
  if (Display3D == kTrue) {
    graph::Graph3D& g = *View3D.CWGraph3D1;
    // Here the Y boxes hold the value axis and the extra pair holds the wavelength. The coordinate
    // panels are arranged differently: CWGraph3D1_MouseMove writes the wavelength as Y and the
    // value as Z.
    graph::Show3DAxisLimits(g, graph::Graph3D::kTimeAxis, *TextXmin, *TextXmax);
    graph::Show3DAxisLimits(g, graph::Graph3D::kValueAxis, *TextYmin, *TextYmax);
    graph::Show3DAxisLimits(g, graph::Graph3D::kWavelengthAxis, *View3D.textY3dmin,
                            *View3D.textY3dmax);
    graph::Controls().setPanelText(graph::MainPanel::CoordX, QStringLiteral("X"));
    graph::Controls().setPanelText(graph::MainPanel::CoordY, QStringLiteral("Y"));
    graph::Controls().setPanelText(graph::MainPanel::ZoomCoordX, QStringLiteral("Z"));
    graph::Controls().setPanelText(graph::MainPanel::ZoomCoordY, QString());
    return;
  }
  TextXmin->setText(sig(CWGraph1->axisMinimum(1), 4));
  TextXmax->setText(sig(CWGraph1->axisMaximum(1), 4));
  TextYmin->setText(sig(CWGraph1->axisMinimum(2), 4));
  TextYmax->setText(sig(CWGraph1->axisMaximum(2), 4));
  graph::Controls().setPanelText(graph::MainPanel::CoordX, QStringLiteral("X"));
  graph::Controls().setPanelText(graph::MainPanel::CoordY, QStringLiteral("Y"));
  graph::Controls().setPanelText(graph::MainPanel::ZoomCoordX, QStringLiteral("DX"));
  graph::Controls().setPanelText(graph::MainPanel::ZoomCoordY, QStringLiteral("DY"));
}

void GraphDAD::Commanddefault_Click() {
  slice3D_->restoreDefaultView();
}

void GraphDAD::Xrot_Click(int index) {
  slice3D_->stepHorizontalAngle(index);
}

void GraphDAD::yrot_Click(int index) {
  slice3D_->stepVerticalAngle(index);
}

void GraphDAD::CWGraph3D1_MouseDown(int button, double time, double wavelength, double) {
  slice3D_->pick(button, time, wavelength);
}

void GraphDAD::CWGraph3D1_MouseMove(double time, double wavelength, double value) {
  graph::Controls().setPanelText(graph::MainPanel::CoordX, QStringLiteral("X= ") + sig(time, 3));
  graph::Controls().setPanelText(graph::MainPanel::CoordY,
                                 QStringLiteral("Y= ") + sig(wavelength, 3));
  graph::Controls().setPanelText(graph::MainPanel::ZoomCoordX,
                                 QStringLiteral("Z= ") + sig(value, 3));
}

// ----- Scale and zoom --------------------------------------------------------------------------

void GraphDAD::ScaleAllX() {
  // The X, Y and XY versions of this command act on 2-D slots and do nothing in the 3-D view.
  if (Display3D == kTrue) return;
  graph::AutoscaleAllX(*CWGraph1, *this, viewSlotSet(), state_.Current, state_.Previous);
}

void GraphDAD::ScaleAllY() {
  if (Display3D == kTrue) return;
  graph::AutoscaleAllY(*CWGraph1, *this, viewSlotSet(), state_.Current, state_.Previous);
}

void GraphDAD::ScaleAllXY() {
  if (Display3D == kTrue) return;
  // "Hide" on a button means its trace is on view. The slots are then hidden, so scaling to them
  // would fit the axes to invisible curves.
  const bool dark = Commandshdark->text() == QLatin1String("Hide");
  const bool reference = Commandshref->text() == QLatin1String("Hide");
  if (!dark && !reference) {
    graph::AutoscaleAllXY(*CWGraph1, *this, viewSlotSet(), state_.Current, state_.Previous);
    return;
  }
  // The dark in slot 1 and the reference in slot 2, those shown listed.
  data::PlotSet shown;
  shown.XUnit = "nm";
  const DiodeArraySpectra& d = Data();
  int n = 0;
  for (int k : {1, 2}) {
    const ReferenceTrace& r = k == 1 ? d.DarkSpectrum : d.ReferenceSpectrum;
    data::DataSet& slot = shown.Slot[static_cast<std::size_t>(k)];
    slot.X = r.X;
    slot.Y = r.Y;
    // Entry 0 is padding, so X holds one point less than its size. With N = 5 and 4 entries the
    // count is 3, and an empty X gives -1, which the test below leaves out of the order list.
    slot.PointCount = std::min<std::int32_t>(r.N, static_cast<std::int32_t>(r.X.size()) - 1);
    slot.Header = r.Header;
    slot.FileName = k == 1 ? "Dark" : "Reference";
    // Incrementing before use makes the list start at entry 1 without gaps. With the reference
    // alone shown, SlotOrder[1] is 2, PlotCount is 1 and the active slot is 2.
    if ((k == 1 ? dark : reference) && slot.PointCount > 0)
      shown.SlotOrder[static_cast<std::size_t>(++n)] = static_cast<std::int16_t>(k);
  }
  shown.PlotCount = static_cast<std::int16_t>(n);
  shown.ActiveSlot = n > 0 ? shown.SlotOrder[1] : 1;
  // The set is temporary, but the limits go into the window's own Current and Previous ranges.
  graph::AutoscaleAllXY(*CWGraph1, *this, shown, state_.Current, state_.Previous);
}

void GraphDAD::ScaleXButton() {
  if (Display3D != kTrue) {
    graph::AutoscaleActiveX(*CWGraph1, *this, viewSlotSet(), state_.Current, state_.Previous);
  } else if (Data().SpectraPresent != 0) {
    // In the 3-D view the X command means the time axis and the Y command the wavelength axis.
    // ScaleXY does both and leaves the value axis alone.
    graph::Scale3DXAxisToData(*View3D.CWGraph3D1, *this, Data().shown().Times, true);
  }
}

void GraphDAD::ScaleYButton() {
  if (Display3D != kTrue) {
    graph::AutoscaleActiveY(*CWGraph1, *this, viewSlotSet(), state_.Current, state_.Previous);
  } else if (Data().SpectraPresent != 0) {
    graph::Scale3DYAxisToData(*View3D.CWGraph3D1, *this, Data().shown().Wavelengths, true);
  }
}

void GraphDAD::ScaleXY() {
  if (Display3D != kTrue) {
    graph::AutoscaleActiveXY(*CWGraph1, *this, viewSlotSet(), state_.Current, state_.Previous);
  } else if (Data().SpectraPresent != 0) {
    graph::Scale3DXAxisToData(*View3D.CWGraph3D1, *this, Data().shown().Times, true);
    graph::Scale3DYAxisToData(*View3D.CWGraph3D1, *this, Data().shown().Wavelengths, true);
  }
}

void GraphDAD::ZoomIn() {
  if (Display3D == kTrue) return;
  graph::ZoomModeOn(*CWGraph1, *this);
}

// There is no test of Display3D as in ZoomIn. Show3DDisplay calls this after setting the flag, and
// such a test would turn that call into nothing.
void GraphDAD::ZoomOut() {
  graph::ApplyZoomedRange(*CWGraph1, state_.Current, *this, state_.Previous);
}

}  // namespace diodearray
