// The 3-D side of the analysis window: the slice view and its controls, the switch between
// surface and slice, rotation, the pointer read-out, and the commands on the whole data set.

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "analysis/analysis_state.h"
#include "analysis/data3d_slices.h"
#include "analysis/line_ranges.h"
#include "analysis/ui/analysis_window.h"
#include "analysis/ui/multi_extract_dialog.h"
#include "core/app_state.h"
#include "core/dialog_helpers.h"
#include "core/numeric.h"
#include "core/vb_text.h"
#include "data/data3d.h"
#include "graph/graph_state.h"
#include "graph/main_controls.h"
#include "graph/plot_slots.h"
#include "graph/ui/axes3d.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/axis_units.h"
#include "graph/ui/graph3d.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/slice_3d_controller.h"
#include "graph/ui/slot_plots.h"
#include "graph/ui/window_menus.h"
#include "graph/window_registry.h"
#include "graph/window_services.h"

namespace analysis {

namespace {

using graph::Named;

// The main-window buttons that act on the 2-D graph. Show3DView disables the whole set and
// Show2DView enables it again, so a button added here is handled in both directions.
constexpr std::initializer_list<graph::MainButton> kRibbons = {
    graph::MainButton::Zoom,       graph::MainButton::MouseCursor, graph::MainButton::ScaleAllX,
    graph::MainButton::ScaleAllXY, graph::MainButton::ScaleAllY,   graph::MainButton::VertLines};

// A time of 1e-300 (the first point of an acquired kinetic) reads 0.
QString Significant(double v, int digits) {
  return QString::fromStdString(core::FormatSignificant(v, digits, true));
}

// The text is only a formatted form of the position. The value itself stays in Fields.SliceTime or
// Fields.SliceWavelength, and ShowSliceAt consults both.
QString SliceText(float position, int digits) {
  return QString::fromStdString(SlicePositionText(position, digits));
}

}  // namespace

// Frame2D, mTools, CommandD and the 3-D graph in View3DControls must exist before this runs, since
// they are used without a null test.
void Graph1::build3DControls() {
  // Null when the frame has no layout or one of another kind. The controls are still created and
  // connected then, but not placed.
  auto* box = qobject_cast<QVBoxLayout*>(Frame2D->layout());
  Optiontime = Named(new QRadioButton(QStringLiteral("Spectrum"), Frame2D), "Optiontime");
  Optionwave = Named(new QRadioButton(QStringLiteral("Time"), Frame2D), "Optionwave");
  Optionwave->setChecked(true);
  auto* at = new QHBoxLayout;
  Label1 = Named(new QLabel(QStringLiteral("At"), Frame2D), "Label1");
  Text2dfrom = Named(new QLineEdit(Frame2D), "Text2dfrom");
  Labelat = Named(new QLabel(QStringLiteral("nm"), Frame2D), "Labelat");
  at->addWidget(Label1);
  at->addWidget(Text2dfrom);
  at->addWidget(Labelat);
  auto* steps = new QHBoxLayout;
  d2left2 = Named(new QPushButton(QStringLiteral("<<"), Frame2D), "d2left2");
  d2left1 = Named(new QPushButton(QStringLiteral("<"), Frame2D), "d2left1");
  d2right1 = Named(new QPushButton(QStringLiteral(">"), Frame2D), "d2right1");
  d2right2 = Named(new QPushButton(QStringLiteral(">>"), Frame2D), "d2right2");
  for (QPushButton* b : {d2left2, d2left1, d2right1, d2right2}) steps->addWidget(b);
  if (box) {
    box->addWidget(Optiontime);
    box->addWidget(Optionwave);
    box->addLayout(at);
    box->addLayout(steps);
  }

  mTools->addSeparator();
  mbasesubs = graph::AddItem(mTools, "mbasesubs", "Global baseline ");
  msubkin = graph::AddItem(mTools, "msubkin", "Substract plot from 3D");
  mmultiextract = graph::AddItem(mTools, "mmultiextract", "Multi extract");

  connect(CommandD, &QPushButton::clicked, this, &Graph1::CommandD_Click);
  connect(Optiontime, &QRadioButton::clicked, this, &Graph1::Optiontime_Click);
  connect(Optionwave, &QRadioButton::clicked, this, &Graph1::Optionwave_Click);
  // Enter draws the slice first, because AdjustSliceAxis shows the X limits that BuildSlice has
  // just stored in state_.Current.
  connect(Text2dfrom, &QLineEdit::returnPressed, this, [this] {
    ShowSliceAt(Optionwave->isChecked());
    AdjustSliceAxis();
  });
  connect(d2left1, &QPushButton::clicked, this, [this] { StepSlice(-1); });
  connect(d2left2, &QPushButton::clicked, this, [this] { StepSlice(-10); });
  connect(d2right1, &QPushButton::clicked, this, [this] { StepSlice(1); });
  connect(d2right2, &QPushButton::clicked, this, [this] { StepSlice(10); });
  connect(mbasesubs, &QAction::triggered, this, &Graph1::mbasesubs_Click);
  connect(msubkin, &QAction::triggered, this, &Graph1::msubkin_Click);
  connect(mmultiextract, &QAction::triggered, this, &Graph1::mmultiextract_Click);

  graph::View3DControls& v = View3DControls;
  // The controller receives the addresses of the two slice positions, so it shares the window's
  // own fields instead of working on copies.
  slice3D_ = new graph::Slice3DController(*v.CWGraph3D1, *Optiontime, *Text2dfrom,
                                          {&Fields.SliceTime, &Fields.SliceWavelength}, this);
  // The rotation buttons sit at indexes 1 and 2, and that index is handed on as the step argument.
  // A null entry is skipped.
  for (int i = 1; i <= 2; ++i) {
    if (v.Xrot[static_cast<std::size_t>(i)])
      connect(v.Xrot[static_cast<std::size_t>(i)], &QToolButton::clicked, this,
              [this, i] { Xrot_Click(i); });
    if (v.yrot[static_cast<std::size_t>(i)])
      connect(v.yrot[static_cast<std::size_t>(i)], &QToolButton::clicked, this,
              [this, i] { yrot_Click(i); });
  }
  if (v.Commanddefault)
    connect(v.Commanddefault, &QPushButton::clicked, this, &Graph1::Commanddefault_Click);
  connect(v.CWGraph3D1, &graph::Graph3D::mouseDown, this,
          [this](int button, double t, double w, double z) {
            CWGraph3D1_PlotAreaMouseDown(button, t, w, z);
          });
  connect(v.CWGraph3D1, &graph::Graph3D::mouseMove, this, &Graph1::CWGraph3D1_MouseMove);
  // Set-up of the 3-D graph: both angles 50 degrees, the default captions and ranges.
  graph::Graph3D& g = *v.CWGraph3D1;
  g.setViewAngles(50, 50);
  g.setAxisCaption(graph::Graph3D::kTimeAxis, QStringLiteral("Time (s)"));
  g.setAxisCaption(graph::Graph3D::kWavelengthAxis, QStringLiteral("Wavelength (nm)"));
  g.setAxisMinimum(graph::Graph3D::kWavelengthAxis, 400);
  g.setAxisMaximum(graph::Graph3D::kWavelengthAxis, 600);
  g.setAxisMinimum(graph::Graph3D::kValueAxis, -1);
  g.setAxisMaximum(graph::Graph3D::kValueAxis, 1);
}

void Graph1::setSliceControlsEnabled(bool on) {
  // The slice controls of the frame; the view button beside them stays usable.
  for (QWidget* w : std::initializer_list<QWidget*>{Optiontime, Optionwave, Label1, Text2dfrom,
                                                    Labelat, d2left1, d2left2, d2right1, d2right2})
    w->setEnabled(on);
}

// Fields.Data must be filled and Fields.Is3D set before the call. With Is3D at 0, ShowSliceAt
// returns at once and no slice is drawn.
void Graph1::prepare3DSet() {
  redraw3D();
  // setChecked does not emit clicked, so Optionwave_Click does not run, and the unit label and the
  // position box have to be set by hand here.
  Optionwave->setChecked(true);
  Labelat->setText(QStringLiteral("nm"));
  // The slice of the first wavelength: the box's text names it.
  Fields.SliceWavelength =
      Fields.Data.Wavelengths.empty() ? 0 : static_cast<float>(Fields.Data.Wavelengths.front());
  // ShowSliceAt reads its position from this box, so the text must be in place before the call
  // below. An empty axis leaves the box blank.
  Text2dfrom->setText(Fields.Data.Wavelengths.empty() ? QString()
                                                      : SliceText(Fields.SliceWavelength, 4));
  ShowSliceAt(true);
}

// The surface is handed its data explicitly, so each command that changes Fields.Data has to call
// this afterwards.
void Graph1::redraw3D() {
  View3DControls.CWGraph3D1->setData(Fields.Data.Times, Fields.Data.Wavelengths,
                                     Fields.Data.Values);
}

// first and last index the times when spectrum is true, the wavelengths otherwise. The result
// replaces whatever the 2-D graph showed, and its X range becomes the current one. The callers
// here pass the same index twice, which gives a single slice.
void Graph1::BuildSlice(std::int32_t first, std::int32_t last, bool spectrum) {
  data::PlotSet& set = state_.Plots;
  data::DataSet slice = BuildSliceTrace(Fields.Data, first, last, spectrum, set.YUnit);
  // Leaves before anything is touched: with no points, the previous slice, its plot and the
  // current range all stay.
  if (slice.PointCount < 1) return;
  data::DataSet& d = set.Slot[1];
  // Only the points, header and file name are taken over. The other members of slot 1 keep their
  // values.
  d.X = std::move(slice.X);
  d.Y = std::move(slice.Y);
  d.PointCount = slice.PointCount;
  d.Header = std::move(slice.Header);
  d.FileName = std::move(slice.FileName);
  // Slot arrays count from 1: with 200 points the limits are X[1] and X[200], so the vectors hold
  // at least 201 elements. First and last are the true minimum and maximum only while X ascends.
  double xMin = d.X[1], xMax = d.X[static_cast<std::size_t>(d.PointCount)];
  graph::RemoveDataPlots(*CWGraph1);
  // The slice is the graph's only trace: counting on from the last slice would put its legend
  // and colour at a position the graph has no trace for (black, and no room after ten slices).
  set.PlotCount = 0;
  for (int i = 1; i <= data::kMaxSlots; ++i) set.SlotOrder[static_cast<std::size_t>(i)] = 0;
  graph::AddSlotPlot(set, *CWGraph1, 1, graph::gTraceColors[1], d.PointCount);
  set.ActiveSlot = 1;
  state_.Current.XMin = xMin;
  state_.Current.XMax = xMax;
  // The maximum comes before the minimum in this call, unlike ShowAxisLimits, which takes the
  // minimum first.
  graph::SetXAxisRange(*CWGraph1, xMax, xMin);
  graph::DrawSlotPlot(*CWGraph1, set, 1, d.X, d.Y, d.PointCount);
  refreshLegend();
}

// Turns the box's text into an index on the wavelength or time axis, stores that index, draws the
// slice and writes back the position actually found. The box may therefore change after Enter, to
// name the slice on the graph rather than the number typed. The X unit is not updated here;
// callers that change the mode follow up with AdjustSliceAxis.
void Graph1::ShowSliceAt(bool kinetic) {
  if (Fields.Is3D == 0) return;
  // A box still showing the slice's position keeps that slice.
  core::TypedSingles narrow;
  const float typed =
      SlicePositionOfText(Text2dfrom->text().toStdString(),
                          kinetic ? Fields.SliceWavelength : Fields.SliceTime, narrow);
  // A refused text ends the call before any field changes, so the old slice and its indexes remain
  // valid.
  if (narrow.refused()) {
    warn(narrow.refusal());
    return;
  }
  const std::int32_t index = SliceIndexAt(Fields.Data, typed, kinetic);
  double value = 0;
  if (kinetic) {
    // Start and end index are kept equal, which makes the stored range one slice wide.
    Fields.SliceWavelengthIndex = Fields.SliceWavelengthEndIndex = index;
    BuildSlice(index, index, false);
    // The axes of the data set count from 0, unlike the slot arrays. An empty axis gives position
    // 0 instead of being indexed.
    value = Fields.Data.Wavelengths.empty()
                ? 0
                : Fields.Data.Wavelengths[static_cast<std::size_t>(index)];
    Fields.SliceWavelength = static_cast<float>(value);
  } else {
    Fields.SliceTimeIndex = Fields.SliceTimeEndIndex = index;
    BuildSlice(index, index, true);
    value = Fields.Data.Times.empty() ? 0 : Fields.Data.Times[static_cast<std::size_t>(index)];
    Fields.SliceTime = static_cast<float>(value);
  }
  Text2dfrom->setText(SliceText(static_cast<float>(value), 4));
}

// Moves from the stored index, not from the box, so text typed without Enter is ignored and then
// overwritten. The mode stays the same, and with it the X unit.
void Graph1::StepSlice(int step) {
  if (Fields.Is3D == 0) return;
  const bool spectrum = Optiontime->isChecked();
  const std::vector<double>& axis = spectrum ? Fields.Data.Times : Fields.Data.Wavelengths;
  // A reference to the field itself: assigning to index below also updates the stored start index
  // of the current mode.
  std::int32_t& index = spectrum ? Fields.SliceTimeIndex : Fields.SliceWavelengthIndex;
  const auto next = SteppedSliceIndex(index, static_cast<std::int32_t>(axis.size()), step);
  // No result means no move: index, graph and box stay as they are. Any index that is returned
  // must lie within the axis, since it is used below without a check.
  if (!next) return;
  index = *next;
  (spectrum ? Fields.SliceTimeEndIndex : Fields.SliceWavelengthEndIndex) = index;
  BuildSlice(index, index, spectrum);
  const double value = axis[static_cast<std::size_t>(index)];
  (spectrum ? Fields.SliceTime : Fields.SliceWavelength) = static_cast<float>(value);
  Text2dfrom->setText(SliceText(static_cast<float>(value), 4));
}

// Call it after ShowSliceAt, which refreshes the limits shown here. The X unit is the opposite of
// the unit beside the box: a spectrum picked at a time in s runs along nm, a kinetic trace picked
// at a wavelength in nm runs along s.
void Graph1::AdjustSliceAxis() {
  data::PlotSet& set = state_.Plots;
  const std::string unit = Optiontime->isChecked() ? "nm" : "s";
  // Line positions belong to the old unit and mean nothing on the new axis, so the lines are
  // switched off. bVertLines toggles, hence the test that they are shown, and the comparison has
  // to come before XUnit is overwritten.
  if (unit != set.XUnit && state_.VertLinesShown != 0) {
    bVertLines();
    graph::Controls().setButtonChecked(graph::MainButton::VertLines, false);
  }
  set.XUnit = unit;
  SetXAxisMenus();
  graph::UnitAxisTitle(unit, 0, *CWGraph1, graph::GraphWidget::kXAxis);
  graph::ShowAxisLimits(*CWGraph1, graph::GraphWidget::kXAxis, state_.Current.XMin,
                        state_.Current.XMax, *TextXmin, *TextXmax);
}

// The box must receive the time position before ShowSliceAt reads it. Otherwise the number left
// from the other mode would be taken as a time, a wavelength of 500 nm as 500 s.
void Graph1::Optiontime_Click() {
  Text2dfrom->setText(SliceText(Fields.SliceTime, 3));
  Labelat->setText(QStringLiteral("s"));
  ShowSliceAt(false);
  AdjustSliceAxis();
}

// The mirror of Optiontime_Click: the stored wavelength replaces the time in the box before the
// box is read.
void Graph1::Optionwave_Click() {
  Text2dfrom->setText(SliceText(Fields.SliceWavelength, 3));
  Labelat->setText(QStringLiteral("nm"));
  ShowSliceAt(true);
  AdjustSliceAxis();
}

void Graph1::Show3DView() {
  if (Fields.Is3D == 0) return;
  state_.View3D = -1;
  CWGraph1->hide();
  View3DControls.CWGraph3D1->show();
  setSliceControlsEnabled(false);
  Framefile->hide();
  CommandD->setText(QStringLiteral("2D display"));
  ZoomOut();
  bPointer();
  graph::Controls().setButtonChecked(graph::MainButton::MouseCursor, false);
  // bVertLines is a toggle, so calling it without this test would switch the lines on in a view
  // that cannot use them.
  if (state_.VertLinesShown != 0) {
    bVertLines();
    graph::Controls().setButtonChecked(graph::MainButton::VertLines, false);
  }
  graph::Controls().setButtonsEnabled(kRibbons, false);
  graph::Controls().setPanelText(graph::MainPanel::CoordX, QStringLiteral("X"));
  graph::Controls().setPanelText(graph::MainPanel::CoordY, QStringLiteral("Y"));
  // The panel that shows DX in the slice view carries the surface value here, and the fourth is
  // blank because the 3-D read-out has only three numbers.
  graph::Controls().setPanelText(graph::MainPanel::ZoomCoordX, QStringLiteral("Z"));
  graph::Controls().setPanelText(graph::MainPanel::ZoomCoordY, QString());
  // The marker of the active trace in the 3-D graph's background, black text.
  graph::SetLabelColors(Curfile1, 0, graph::gGraphColor);
  // This menu also holds the three data-set commands added by build3DControls.
  mTools->setEnabled(false);
  layoutWindow();
  // Repeated after layoutWindow so that the legend ends up hidden whatever the layout did with it.
  Framefile->hide();
}

// Restores the display only. The slice is not rebuilt here; CommandD_Click does that right after.
void Graph1::Show2DView() {
  if (Fields.Is3D == 0) return;
  state_.View3D = 0;
  View3DControls.CWGraph3D1->hide();
  CWGraph1->show();
  setSliceControlsEnabled(true);
  CommandD->setText(QStringLiteral("3D display"));
  graph::Controls().setButtonsEnabled(kRibbons, true);
  graph::Controls().setPanelText(graph::MainPanel::CoordX, QStringLiteral("X"));
  graph::Controls().setPanelText(graph::MainPanel::CoordY, QStringLiteral("Y"));
  graph::Controls().setPanelText(graph::MainPanel::ZoomCoordX, QStringLiteral("DX"));
  graph::Controls().setPanelText(graph::MainPanel::ZoomCoordY, QStringLiteral("DY"));
  // The active slot indexes the colour table, so a number that is no slot falls back to 1.
  const int k = graph::IsSlotNumber(state_.Plots.ActiveSlot) ? state_.Plots.ActiveSlot : 1;
  graph::SetLabelColors(Curfile1, graph::gPlotAreaColor,
                        graph::gTraceColors[static_cast<std::size_t>(k)]);
  // Only a time axis enables the processing commands; with nm their state is left alone.
  if (state_.Plots.XUnit == "s") EnableProcessingMenus(-1);
  mTools->setEnabled(true);
  layoutWindow();
}

// Does nothing in the slice view, so callers need not test the view first.
void Graph1::AutoScaleZIf3D() {
  if (state_.View3D == -1) graph::AutoScale3DZAxis(*View3DControls.CWGraph3D1, *this, false);
}

// On the way back to the slice view the box is read again, so the slice matches the position it
// holds and any change made to the data while the surface was up.
void Graph1::CommandD_Click() {
  if (state_.View3D != 0) {
    Show2DView();
    ShowSliceAt(Optionwave->isChecked());
    AdjustSliceAxis();
  } else {
    Show3DView();
    AutoScaleZIf3D();
  }
  ScaleXY();
}

void Graph1::Commanddefault_Click() {
  slice3D_->restoreDefaultView();
}

// The yrot buttons step the horizontal angle and the Xrot buttons the vertical one, so the letter
// in the name is not the direction of the step.
void Graph1::yrot_Click(int Index) {
  slice3D_->stepHorizontalAngle(Index);
}

void Graph1::Xrot_Click(int Index) {
  slice3D_->stepVerticalAngle(Index);
}

void Graph1::CWGraph3D1_PlotAreaMouseDown(int Button, double Time, double Wavelength, double) {
  if (Fields.Is3D != 0) slice3D_->pick(Button, Time, Wavelength);
}

// X, Y and Z in the panels stand for time, wavelength and value, in that order.
void Graph1::CWGraph3D1_MouseMove(double Time, double Wavelength, double Value) {
  graph::Controls().setPanelText(graph::MainPanel::CoordX,
                                 QStringLiteral("X= ") + Significant(Time, 3));
  graph::Controls().setPanelText(graph::MainPanel::CoordY,
                                 QStringLiteral("Y= ") + Significant(Wavelength, 3));
  graph::Controls().setPanelText(graph::MainPanel::ZoomCoordX,
                                 QStringLiteral("Z= ") + Significant(Value, 3));
}

// Subtracts a base line from the whole data set, using a range of time indexes. Fields.Data is
// changed in place, and no copy is kept here.
void Graph1::mbasesubs_Click() {
  if (Fields.Is3D == 0) {
    warn("Global baseline only available with 3D plots");
    return;
  }
  // An X axis in nm means a spectrum is shown, so the vertical lines would mark wavelengths, not
  // the times needed.
  if (state_.Plots.XUnit == "nm") {
    warn("Invalid baseline range. You must select time display.");
    return;
  }
  // The question appears only when the lines are off. After a Yes, RangeBetweenLines is told that
  // no lines are shown and also has the current range to work from.
  if (state_.VertLinesShown == 0 &&
      core::AskUser("You must select baseline range with vertical lines. Do you want to continue ?",
                    core::kMsgYesNo | core::kMsgQuestion, caption()) != core::kAnswerYes) {
    return;
  }
  std::int32_t first = 0, last = 0;
  float step = 0;
  double origin = 0;
  RangeBetweenLines(first, last, step, state_.Plots, Fields.VertLines[1], Fields.VertLines[2],
                    origin, state_.VertLinesShown != 0, state_.Current);
  Fields.BaselineFirstIndex = first;
  Fields.BaselineLastIndex = last;
  SubtractGlobalBaseline(Fields.Data, first, last);
  redraw3D();
  // Slot 1 holds its own copy of the slice, so it must be rebuilt from the changed data. In the
  // surface view this can wait, since CommandD_Click rebuilds it on return.
  if (state_.View3D == 0) {
    ShowSliceAt(Optionwave->isChecked());
    ScaleXY();
  }
  AutoScaleZIf3D();
}

void Graph1::msubkin_Click() {
  if (Fields.Is3D == 0) {
    warn("Only available with 3D plots");
    return;
  }
  const bool kinetic = Optionwave->isChecked();
  // Brings the stored index in line with the position in the box, since the subtraction below goes
  // by the index.
  ShowSliceAt(kinetic);
  SubtractSlice(Fields.Data, kinetic,
                kinetic ? Fields.SliceWavelengthIndex : Fields.SliceTimeIndex);
  redraw3D();
  if (state_.View3D == 0) {
    ShowSliceAt(kinetic);
    ScaleXY();
  }
  AutoScaleZIf3D();
}

void Graph1::mmultiextract_Click() {
  if (Fields.Is3D == 0) {
    warn("Only available with 3D plots");
    return;
  }
  M3Dextract dialog(*this, this);
  // Tool windows lose their topmost state while the modal dialog runs, so they cannot cover it.
  // The call after exec restores it, and the two must stay paired.
  core::SetToolWindowsTopmost(core::kHwndNotTopmost);
  dialog.exec();
  core::SetToolWindowsTopmost(core::kHwndTopmost);
}

// The choice arrives through gExtract, and the result travels through the exchange buffer. The
// buffer is cleared first so that earlier traces do not mix in, and the window is opened last
// because a new analysis window takes its contents from there.
void Graph1::mextract(std::int16_t& Extractkine) {
  if (Fields.Is3D == 0) return;
  graph::ClearPlotExchange();
  ExtractSlices(Fields.Data, Extractkine == -1, gExtract.Count, gExtract.WaveIndex,
                gExtract.TimeIndex, graph::gPlotExchange);
  graph::OpenModeWindow(graph::kAnalysisWindow);
}

}  // namespace analysis
