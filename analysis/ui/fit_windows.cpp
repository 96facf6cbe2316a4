/*
 * Runs two fit windows over an analysis trace, one for a line plus up to six exponentials and one
 * for a second-order model. Each window keeps its parameters in the session's fit record, mostly
 * in scaled units, and shows them multiplied by Scale. On Start it takes the shown values, lets
 * the owner prepare the data, writes the values back, runs the session and shows the result; Fit
 * draws with the current values. Flags for typed boxes decide whether the text or the more precise
 * held value counts. Parameter arrays are 1-based throughout, with slot 0 unused.
 */
#include "analysis/ui/fit_windows.h"

#include "analysis/ui/fit_dialogs.h"
#include "analysis/ui/fit_run_display.h"
#include "fit/start_values.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <utility>

#include "analysis/analysis_state.h"
#include "analysis/processing_checks.h"
#include "analysis/ui/analysis_window.h"
#include "analysis/ui/fit_menus.h"
#include "core/dialog_helpers.h"
#include "core/numeric.h"
#include "core/ui/clear_placement.h"
#include "core/ui/dialog_helpers.h"
#include "data/trace_arrays.h"
#include "fit/fit_state.h"
#include "graph/graph_window.h"
#include "graph/ui/window_menus.h"
#include "graph/window_registry.h"
#include "platform/beep.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"

namespace analysis {

namespace {

using graph::Named;

// The signed loop and record indices are cast here; a negative one would wrap to a huge subscript,
// so callers must check their range first.
std::size_t at(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

QString Eight(double v, bool tiny = false) {
  return EightDigits(v, tiny);
}

double Value(const QLineEdit* box) {
  return LeadingNumber(platform::ToCp1252(box->text()));
}

// What a second-order parameter i stored in the record is multiplied by in the trace's units:
// a, b and c scale with the trace, d does not.
double Order2Unit(const fit::ExpFitRecord& r, int i) {
  // Parameters 1 to 3 are a, b and c; with a Scale of 0.01 a stored 50 is shown as 0.5, while d
  // passes through unchanged.
  return i <= 3 ? r.Scale : 1.0;
}

// A null owner is accepted and counts as vertical lines not shown.
void Caption(QDialog* w, Graph1* owner, const std::string& model) {
  w->setWindowTitle(QStringLiteral(" ") + QString::fromStdString(LinesCaption(
                                              model, owner && owner->state().VertLinesShown != 0)));
}

// Opens the window of type W on the session, captioned by the model and the lines mode.
template <typename W>
void OpenCaptioned(Graph1* owner, fit::FitSession session) {
  // The model name is copied out before the session is moved into the window; read afterwards it
  // would come from a moved-from object.
  const std::string model(fit::FitModelName(session.Model));
  auto* w = new W(owner, std::move(session));
  Caption(w, owner, model);
  w->show();
}

void Warn(QWidget* w, const std::string& text) {
  core::ShowMessage(text, core::kMsgExclamation, platform::ToCp1252(w->windowTitle()));
}

// The caption over the panel that shows the sum of squares of the residuals.
QLabel* SumOfSquaresLabel(QWidget* parent, QLabel* panel) {
  auto* label = Named(new QLabel(QStringLiteral("Sum of squares"), parent), "LabelChi2");
  label->setBuddy(panel);
  return label;
}

// CustomizeWindowHint drops the default title bar hints, so the title and the close button have to
// be asked for by name.
void ToolFlags(QDialog* d) {
  d->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                    Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

}  // namespace

// The run happens inside a click handler, so ProcessEvents is what lets a click on Stop arrive
// while it goes on. That also means other handlers can be entered during a run, which is why they
// test running(). The caption callback keeps the bare panel pointer, so the panel must outlive the
// run.
fit::SimplexDisplay FitRunDisplay(QLabel* panel) {
  fit::SimplexDisplay d;
  d.ProcessEvents = [] { QCoreApplication::processEvents(); };
  d.SetCaption = [panel](const std::string& text) { panel->setText(QString::fromStdString(text)); };
  d.Interval = kFitDisplayInterval;
  return d;
}

// ----- Multi-exponential ------------------------------------------------------------------------

void OpenSimplexWindow(Graph1* owner, fit::FitSession session) {
  OpenCaptioned<SimplexWindow>(owner, std::move(session));
}

// Builds the controls, connects them and only then loads the session's record. As the handlers are
// already live during loading, the load relies on filling_ and ScrollValue to keep its own writes
// from counting as user actions.
SimplexWindow::SimplexWindow(Graph1* owner, fit::FitSession session)
    : FitWindowBase(owner, {&fit::gSimplexOpen, &fit::gSimplexWindow}, std::move(session)) {
  setObjectName(QStringLiteral("Simplex"));
  ToolFlags(this);
  auto* grid = new QGridLayout(this);
  auto* line = new QWidget(this);
  auto* lineGrid = new QGridLayout(line);
  FixSlope = Named(new QCheckBox(line), "FixSlope");
  FixOffset = Named(new QCheckBox(line), "FixOffset");
  tSlope = Named(new QLineEdit(line), "tSlope");
  tOffset = Named(new QLineEdit(line), "tOffset");
  FilterNumberKeys(tSlope);
  FilterNumberKeys(tOffset);
  lineGrid->addWidget(new QLabel(QStringLiteral("Slope (a)")), 0, 1);
  lineGrid->addWidget(new QLabel(QStringLiteral("Offset (b)")), 0, 2);
  lineGrid->addWidget(FixSlope, 1, 0);
  lineGrid->addWidget(tSlope, 1, 1);
  lineGrid->addWidget(tOffset, 1, 2);
  lineGrid->addWidget(FixOffset, 1, 3);
  PanelExp = Named(new QWidget(this), "PanelExp");
  auto* expGrid = new QGridLayout(PanelExp);
  expGrid->addWidget(new QLabel(QStringLiteral("Amplitude (ci)")), 0, 1);
  expGrid->addWidget(new QLabel(QStringLiteral("Rate Cte (ki)")), 0, 2);
  // Row i serves exponential i, and the grid's row 0 holds the headings, so the same index works
  // for the arrays, the object names and the layout.
  for (int i = 1; i <= 6; ++i) {
    const QByteArray n = QByteArray::number(i);
    FixAmpl[at(i)] = Named(new QCheckBox(PanelExp), "FixAmpl_" + n);
    tAmpl[at(i)] = Named(new QLineEdit(PanelExp), "tAmpl_" + n);
    tK[at(i)] = Named(new QLineEdit(PanelExp), "tK_" + n);
    FilterNumberKeys(tAmpl[at(i)]);
    FilterNumberKeys(tK[at(i)]);
    FixK[at(i)] = Named(new QCheckBox(PanelExp), "FixK_" + n);
    expGrid->addWidget(FixAmpl[at(i)], i, 0);
    expGrid->addWidget(tAmpl[at(i)], i, 1);
    expGrid->addWidget(tK[at(i)], i, 2);
    expGrid->addWidget(FixK[at(i)], i, 3);
  }
  createPanel();
  auto* chi2Label = SumOfSquaresLabel(this, PanelChi2);
  auto* order = new QHBoxLayout;
  DecExpOrder = Named(new QPushButton(QStringLiteral("-"), this), "DecExpOrder");
  PanelOrder = Named(new QLabel(this), "PanelOrder");
  IncExpOrder = Named(new QPushButton(QStringLiteral("+"), this), "IncExpOrder");
  order->addWidget(new QLabel(QStringLiteral("N")));
  order->addWidget(DecExpOrder);
  order->addWidget(PanelOrder);
  order->addWidget(IncExpOrder);
  createRunButtons();
  createCommands();
  QVBoxLayout* side = sideColumn(chi2Label, order);
  auto* origin = new QHBoxLayout;
  LabelOrigin = Named(new QLabel(QStringLiteral("Extrapolat to (s) :"), this), "LabelOrigin");
  OriginX = Named(new QLineEdit(QStringLiteral("0.0"), this), "OriginX");
  OriginX->setReadOnly(true);
  ScrollX = Named(new QScrollBar(Qt::Horizontal, this), "ScrollX");
  ScrollX->setRange(1, 100);
  ScrollX->setPageStep(10);
  ScrollX->setValue(100);
  origin->addWidget(LabelOrigin);
  origin->addWidget(OriginX);
  grid->addWidget(line, 0, 0);
  grid->addWidget(PanelExp, 1, 0);
  grid->addLayout(origin, 2, 0);
  grid->addWidget(ScrollX, 3, 0);
  grid->addLayout(side, 0, 1, 4, 1);

  // Edits typed by the user (not those the window writes itself) mark a box as edited.
  auto mark = [this](bool& flag) {
    return [this, &flag] {
      if (!filling_) {
        flag = true;
        dropDeviations();
      }
    };
  };
  connect(tSlope, &QLineEdit::textChanged, this, mark(SlopeEdited));
  connect(tOffset, &QLineEdit::textChanged, this, mark(OffsetEdited));
  for (int i = 1; i <= 6; ++i) {
    connect(tAmpl[at(i)], &QLineEdit::textChanged, this, mark(AmplEdited[at(i)]));
    connect(tK[at(i)], &QLineEdit::textChanged, this, mark(RateEdited[at(i)]));
  }
  for (QCheckBox* lock : {FixSlope, FixOffset}) connect(lock, &QCheckBox::toggled, this, [this] {
      dropDeviations();
    });
  for (int i = 1; i <= 6; ++i) {
    for (QCheckBox* lock : {FixAmpl[at(i)], FixK[at(i)]})
      connect(lock, &QCheckBox::toggled, this, [this] { dropDeviations(); });
  }
  connect(IncExpOrder, &QPushButton::clicked, this, [this] { setOrder(ExpOrder + 1); });
  connect(DecExpOrder, &QPushButton::clicked, this, [this] { setOrder(ExpOrder - 1); });
  connect(bStart, &QToolButton::clicked, this, &SimplexWindow::bStart_Click);
  // The click has already toggled the button, so its state is set back to what the session says.
  // This only asks the run to stop; the buttons are released in bStart_Click once session_.run
  // returns.
  connect(bStop, &QToolButton::clicked, this, [this] {
    bStop->setChecked(running());
    session_.requestStop();
    ResetExtrapolation();
    fit::gFitExtensionPoints = 0;
  });
  connect(bFit, &QPushButton::clicked, this, &SimplexWindow::bFit_Click);
  connect(bDeviation, &QPushButton::clicked, this, &SimplexWindow::bDeviation_Click);
  connect(bInit, &QPushButton::clicked, this, &SimplexWindow::bInit_Click);
  connect(ScrollX, &QScrollBar::valueChanged, this, &SimplexWindow::ScrollX_Change);

  // Load.
  const fit::ExpFitRecord& r = session_.Fit;
  // The clamp keeps the order within the six rows of boxes; ShowExpOrder then writes the clamped
  // order back to the record.
  ExpOrder = static_cast<std::int16_t>(std::clamp<int>(r.ExpCount, 0, 6));
  PanelOrder->setText(QString::number(ExpOrder));
  ShowExpOrder();
  showParameters();
  // ShowExpOrder has just set OrderEdited, so the flags are cleared after it; from here on they
  // stand for changes by the user.
  OrderEdited = OffsetEdited = SlopeEdited = false;
  AmplEdited = {};
  RateEdited = {};
  fit::gSimplexWindow = owner ? owner->state().WindowIndex : 0;
  fit::gFitExtensionPoints = 0;
  markOpen();
  ScrollX->hide();
  OriginX->hide();
  LabelOrigin->hide();
  // Extrapolation is offered only when the record has points before the fit origin. Scroll
  // position v stands for Origins[v], and the right end, m, is the point found for the fit origin
  // itself. With m at 1 there is nothing to scroll to and the controls stay hidden.
  if (r.OriginCount > 0 && r.Origin > r.Origins[1]) {
    const float step = core::FindConstantStep(r.Origins, 1, r.OriginCount);
    std::int32_t m = 0;
    data::NearestIndex(m, step, r.Origins, r.OriginCount, r.Origin, "Right");
    if (m > 1 && m <= r.OriginCount) {
      OriginX->setText(QString::fromStdString(core::FormatSignificant(r.Origins[at(m)], 5, false)));
      // ScrollValue is set before the bar's range and value, because both can emit valueChanged;
      // ScrollX_Change then finds the position equal to ScrollValue and returns. The cap of 32767
      // keeps the index within 16 bits.
      ScrollValue = static_cast<std::int16_t>(std::min<std::int32_t>(m, 32767));
      ScrollX->setRange(1, ScrollValue);
      ScrollX->setValue(ScrollValue);
      ScrollX->show();
      OriginX->show();
      LabelOrigin->show();
    }
  }
  core::CentreOnScreen(this);
}

// The call is made here because once the base destructor runs, a virtual call no longer reaches
// this class's unload.
SimplexWindow::~SimplexWindow() {
  unload();
}

// The extension count is shared through fit::, so it is cleared only on the first unload. A window
// that was unloaded earlier and is destroyed later must not reset the count that another window
// may be using by then.
void SimplexWindow::unload() {
  if (!unloaded()) fit::gFitExtensionPoints = 0;
  FitWindowBase::unload();
}

// Writes the record to the boxes. Param[1] is the offset, Param[2] the slope, and exponential i
// has its amplitude at 2i+1 and its rate at 2i+2, so the third uses 7 and 8. All but the rates are
// multiplied by Scale. Rows above the order are also zeroed in the record, so this is more than a
// display step.
void SimplexWindow::showParameters() {
  fit::ExpFitRecord& r = session_.Fit;
  const double S = r.Scale;
  filling_ = true;
  showValue(tOffset, S * r.Param[1], true);
  showValue(tSlope, S * r.Param[2], true);
  for (int i = 1; i <= 6; ++i) {
    if (i <= ExpOrder) {
      showValue(tAmpl[at(i)], S * r.Param[at(2 * i + 1)], true);
      showValue(tK[at(i)], r.Param[at(2 * i + 2)], true);
    } else {
      // What a row shows is what a higher order starts from.
      r.Param[at(2 * i + 1)] = r.Param[at(2 * i + 2)] = 0;
      tAmpl[at(i)]->setText(QStringLiteral("0"));
      tK[at(i)]->setText(QStringLiteral("0"));
    }
  }
  filling_ = false;
}

// An order outside 0 to 6 or a change during a run is ignored. Lowering the order only hides rows:
// their boxes and record values stay, so raising it again brings them back.
void SimplexWindow::setOrder(int n) {
  if (n < 0 || n > 6 || running()) return;
  ExpOrder = static_cast<std::int16_t>(n);
  PanelOrder->setText(QString::number(n));
  ShowExpOrder();
}

// Brings the record, the rows and the Deviation button into line with ExpOrder, which the caller
// sets first. It marks the order as edited even when the value is the same, so loaders clear the
// flags afterwards.
void SimplexWindow::ShowExpOrder() {
  OrderEdited = true;
  dropDeviations();
  session_.Fit.ExpCount = ExpOrder;
  for (int i = 1; i <= 6; ++i) {
    const bool shown = i <= ExpOrder;
    for (QWidget* w :
         std::initializer_list<QWidget*>{tAmpl[at(i)], tK[at(i)], FixAmpl[at(i)], FixK[at(i)]})
      w->setVisible(shown);
  }
  PanelExp->setVisible(ExpOrder >= 1);
  // Deviations belong to the order of the last run.
  bDeviation->setEnabled(!running() && lastRun().EvalCount > 1 && ExpOrder == LastRunOrder);
  adjustSize();
}

// Moves typed values into the record and leaves the other parameters at full precision. Boxes hold
// values at the shown origin, which lies d before the fit origin, so the offset and the amplitudes
// are carried forward by d.
void SimplexWindow::ReadEditedParameters(bool order) {
  fit::ExpFitRecord& r = session_.Fit;
  const double S = r.Scale;
  float d = 0;
  const int v = ScrollX->value();
  // With the extrapolation controls hidden, d stays 0 and typed values are taken as they are.
  // isVisibleTo asks about the control within this window, so the answer holds even while the
  // window itself is not on screen.
  if (r.OriginCount > 0 && OriginX->isVisibleTo(this) && v <= r.OriginCount)
    d = static_cast<float>(r.Origin - r.Origins[at(v)]);
  if (order) r.ExpCount = ExpOrder;
  // The slope is stored before the offset because the shift uses it: an offset of 1 typed at d =
  // 0.5 with a slope of 2 becomes 2 at the fit origin.
  if (SlopeEdited) r.Param[2] = Value(tSlope) / S;
  if (OffsetEdited) r.Param[1] = Value(tOffset) / S + r.Param[2] * d;
  for (int i = 1; i <= 6; ++i) {
    // The rate goes first, since the amplitude beside it is shifted with the rate just stored.
    if (RateEdited[at(i)]) r.Param[at(2 * i + 2)] = Value(tK[at(i)]);
    if (AmplEdited[at(i)])
      r.Param[at(2 * i + 1)] = Value(tAmpl[at(i)]) / S * std::exp(-d * r.Param[at(2 * i + 2)]);
  }
  OrderEdited = OffsetEdited = SlopeEdited = false;
  AmplEdited = {};
  RateEdited = {};
}

// Gives the parameters in the trace's units at the fit origin without touching the record. An
// empty box yields no value, which lets bStart_Click keep the preparation's estimate for it. Slots
// above the current order stay empty too.
SimplexWindow::ShownParameters SimplexWindow::shownParameters() const {
  const fit::ExpFitRecord& r = session_.Fit;
  const double S = r.Scale;
  // A box typed in holds its value at the origin the view shows (d before the fit origin); the
  // session's values are at the fit origin.
  float d = 0;
  const int v = ScrollX->value();
  if (r.OriginCount > 0 && OriginX->isVisibleTo(this) && v <= r.OriginCount)
    d = static_cast<float>(r.Origin - r.Origins[at(v)]);
  const auto take = [](const QLineEdit* box, bool typed, double held,
                       const std::function<double(double)>& toOrigin) -> std::optional<double> {
    if (box->text().trimmed().isEmpty()) return std::nullopt;
    return typed ? toOrigin(Value(box)) : held;
  };
  const auto asTyped = [](double value) { return value; };
  ShownParameters shown;
  shown[2] = take(tSlope, SlopeEdited, S * r.Param[2], asTyped);
  // The shift needs a slope even when its box is empty, so the held one stands in; the rate below
  // is treated the same way.
  const double slope = shown[2].value_or(S * r.Param[2]);
  shown[1] = take(tOffset, OffsetEdited, S * r.Param[1], [&](double b) { return b + slope * d; });
  for (int i = 1; i <= ExpOrder && i <= 6; ++i) {
    shown[at(2 * i + 2)] = take(tK[at(i)], RateEdited[at(i)], r.Param[at(2 * i + 2)], asTyped);
    const double k = shown[at(2 * i + 2)].value_or(r.Param[at(2 * i + 2)]);
    shown[at(2 * i + 1)] = take(tAmpl[at(i)], AmplEdited[at(i)], S * r.Param[at(2 * i + 1)],
                                [&](double c) { return c * std::exp(-d * k); });
  }
  return shown;
}

// Converts shown values to record units on a copy, so bFit_Click can have the data judged before
// anything in the session changes. A slot without a value keeps what the record holds.
std::array<double, 15> SimplexWindow::heldParameters(const ShownParameters& shown) const {
  const fit::ExpFitRecord& r = session_.Fit;
  std::array<double, 15> held = r.Param;
  for (int k = 1; k <= 14; ++k) {
    if (!shown[at(k)]) continue;
    // The slope sits at the even index 2 but is scaled, hence the lower limit of 4; rates are at
    // 4, 6 and so on up to 14.
    const bool rate = k >= 4 && k % 2 == 0;  // rates are not scaled
    held[at(k)] = rate ? *shown[at(k)] : *shown[at(k)] / r.Scale;
  }
  return held;
}

// Divides by the Scale in force at the time of the call, which in bStart_Click is the one after
// the preparation. The edited flags are cleared because the typed values are now in the record;
// left set, they would be converted from the rounded text again.
void SimplexWindow::takeShownParameters(const ShownParameters& shown) {
  fit::ExpFitRecord& r = session_.Fit;
  r.ExpCount = ExpOrder;
  r.Param = heldParameters(shown);
  OrderEdited = OffsetEdited = SlopeEdited = false;
  AmplEdited = {};
  RateEdited = {};
}

// Despite the name, e is true when the window is idle and false during a run. Start and Stop are
// left out of the lists, so Stop stays usable while the run goes on.
void SimplexWindow::SetRunningState(bool e) {
  for (QWidget* w : std::initializer_list<QWidget*>{tSlope, FixSlope, tOffset, FixOffset,
                                                    DecExpOrder, IncExpOrder, bInit, bFit, bClose})
    w->setEnabled(e);
  for (int i = 1; i <= 6; ++i)
    for (QWidget* w :
         std::initializer_list<QWidget*>{tAmpl[at(i)], FixAmpl[at(i)], tK[at(i)], FixK[at(i)]})
      w->setEnabled(e);
  bDeviation->setEnabled(e && lastRun().EvalCount > 1 && ExpOrder == LastRunOrder);
}

// Puts the view back at the fit origin, the bar's right end. It changes neither the parameter
// boxes nor gFitExtensionPoints; its callers reset the latter themselves.
void SimplexWindow::ResetExtrapolation() {
  const fit::ExpFitRecord& r = session_.Fit;
  if (OriginX->isVisibleTo(this) && ScrollX->isVisibleTo(this) && r.OriginCount > 0 &&
      ScrollX->value() <= r.OriginCount) {
    // Set before the bar moves, so that ScrollX_Change sees no change of position and returns
    // without recomputing the boxes.
    ScrollValue = static_cast<std::int16_t>(ScrollX->maximum());
    ScrollX->setValue(ScrollX->maximum());
    OriginX->setText(
        QString::fromStdString(core::FormatSignificant(r.Origins[at(ScrollX->value())], 5, false)));
  }
}

// Start takes the values, prepares the data, runs and draws. session_.run returns only when the
// run is over, so the code after it works on the finished result.
void SimplexWindow::bStart_Click() {
  // A click while a run goes on is ignored; the button keeps showing "running".
  bStart->setChecked(running());
  if (running()) return;
  // The run starts from what the window stands for (typed, taken over by Init or left by the last
  // run), taken before the view goes back to the fit origin; only an empty box is left to the
  // preparation's estimate.
  const ShownParameters shown = shownParameters();
  ResetExtrapolation();
  fit::gFitExtensionPoints = 0;
  if (!owner_) return;
  // When the preparation fails, Start ends here with the buttons still released and the typed
  // values still marked as edited.
  if (!owner_->bSimplex(session_)) return;
  bStart->setChecked(true);
  bStop->setChecked(true);
  bStop->setFocus();
  // Offset and slope plus an amplitude and a rate per exponential: order 2 gives 6 parameters, and
  // the start vector has 7 slots.
  const auto paramCount = static_cast<std::int16_t>((ExpOrder + 1) * 2);
  takeShownParameters(shown);
  const fit::ExpFitRecord& r = session_.Fit;
  std::vector<double> start(at(paramCount) + 1, 0.0);
  for (int k = 1; k <= paramCount; ++k) start[at(k)] = r.Param[at(k)];
  const std::vector<bool> locked = lockedParameters();
  // Slot 0 belongs to no parameter and is never locked, so it has to be skipped or the test could
  // not succeed.
  if (std::all_of(locked.begin() + 1, locked.end(), [](bool b) { return b; })) {
    Warn(this, "No free parameters");
    bStart->setChecked(false);
    bStop->setChecked(false);
    return;
  }
  SetRunningState(false);
  const fit::FitRunResult& run = session_.run(start, locked, FitRunDisplay(PanelChi2));
  // LastRunOrder is stored before the controls come back, because SetRunningState compares it with
  // ExpOrder to decide whether Deviation is enabled.
  LastRunOrder = ExpOrder;
  SetRunningState(true);
  if (run.Refusal != fit::FitRefusal::None) {
    refused(run);
    return;
  }
  // The session holds the run's values; the boxes show them.
  const double S = r.Scale;
  showValue(tOffset, S * r.Param[1]);
  showValue(tSlope, S * r.Param[2]);
  for (int i = 1; i <= ExpOrder; ++i) {
    showValue(tAmpl[at(i)], S * r.Param[at(2 * i + 1)]);
    showValue(tK[at(i)], r.Param[at(2 * i + 2)]);
  }
  bStart->setChecked(false);
  bStop->setChecked(false);
  dropDeviations();
  bDeviation->setEnabled(lastRun().EvalCount > 1);
  // The edited flags were cleared before the run and showValue does not set them, so this draws
  // with the run's full-precision values and not with the eight digits shown.
  bFit_Click();
}

// Uses the same indices as Param, so entry k locks parameter k. Its size follows the current
// order, and bFit_Click takes the number of values to pass from it.
std::vector<bool> SimplexWindow::lockedParameters() const {
  std::vector<bool> locked(at((ExpOrder + 1) * 2) + 1, false);
  locked[1] = FixOffset->isChecked();
  locked[2] = FixSlope->isChecked();
  for (int i = 1; i <= ExpOrder; ++i) {
    locked[at(2 * i + 1)] = FixAmpl[at(i)]->isChecked();
    locked[at(2 * i + 2)] = FixK[at(i)]->isChecked();
  }
  return locked;
}

void SimplexWindow::bFit_Click() {
  if (!owner_) return;
  // The data are judged with the values the fit is drawn with.
  const std::vector<bool> locked = lockedParameters();
  const std::array<double, 15> held = heldParameters(shownParameters());
  // Both sides keep the unused slot 0; at order 6 the length is 15, the whole of the held array.
  const std::vector<double> values(held.begin(), held.begin() + static_cast<long>(locked.size()));
  if (refusesData(values, locked)) return;
  // Reached only after the data have been accepted, so a refusal leaves the record and the edited
  // flags as they were.
  ReadEditedParameters(true);
  const double ss = session_.sumOfSquares();
  PanelChi2->setText(QString::fromStdString(fit::SumOfSquaresText(ss, session_.Fit)));
  owner_->bFit(session_);
}

// Deviations are worked out only while the order is still that of the last run, since their number
// and positions follow from it.
void SimplexWindow::bDeviation_Click() {
  if (lastRun().EvalCount < 1 || ExpOrder != LastRunOrder) return;
  std::vector<double> sd;
  if (!session_.deviations(sd)) return;
  const int n = ExpOrder;
  const std::vector<double> shown = fit::ShownDeviations(sd, 2 * n + 2, session_.Fit.Scale, true);
  // The count is what makes the stored deviations valid; dropDeviations sets it to 0 and leaves
  // the array alone. With order 2 it is 6.
  session_.FitDeviationCount = static_cast<std::int16_t>(2 * n + 2);
  session_.FitDeviations.assign(15, 0.0);
  for (int k = 1; k <= 2 * n + 2; ++k)
    session_.FitDeviations[at(k)] = core::HeldAsSingle(shown[at(k)]);
  SimplexDev dev(this, shown, n);
  belowToolWindows([&dev] { dev.exec(); });
}

// The view goes back to the fit origin before the dialog opens, so start values are chosen for
// that origin and not for an extrapolated one.
void SimplexWindow::bInit_Click() {
  ResetExtrapolation();
  fit::gFitExtensionPoints = 0;
  belowToolWindows([this] {
    SimplexStart start(*this, PanelOrder->text().toInt());
    start.exec();
  });
}

// Takes only the order and the parameters from the shared start record. Scale and the origins stay
// those of the session, so the chosen parameters count in the session's units.
void SimplexWindow::takeStartValues() {
  const fit::ExpFitRecord& chosen = fit::gExpFitStart;
  ExpOrder = static_cast<std::int16_t>(std::clamp<int>(chosen.ExpCount, 0, 6));
  PanelOrder->setText(QString::number(ExpOrder));
  ShowExpOrder();
  // Copied before showParameters, which reads the record and zeroes the rows above the new order.
  session_.Fit.Param = chosen.Param;
  dropDeviations();
  showParameters();
  OrderEdited = OffsetEdited = SlopeEdited = false;
  AmplEdited = {};
  RateEdited = {};
}

// Shows the curve's parameters as seen from an earlier origin, d before the fit origin. The offset
// and the amplitudes change; the slope and the rates do not. The results come from the record and
// not from the boxes, so scrolling back and forth adds up no rounding.
void SimplexWindow::ScrollX_Change() {
  const fit::ExpFitRecord& r = session_.Fit;
  const int v = ScrollX->value();
  if (r.OriginCount <= 0 || v == ScrollValue || v < 1 || v > r.OriginCount) return;
  const double S = r.Scale;
  const auto d = static_cast<float>(r.Origin - r.Origins[at(v)]);
  // The inverse of the shift in ReadEditedParameters: an offset of 5 with a slope of 2 becomes 2
  // when d is 1.5.
  const double b = S * r.Param[1] - d * S * r.Param[2];
  std::array<double, 7> c{};
  bool refused = false;
  // Amplitudes are collected first and shown only when all of them pass, so a refused position
  // leaves no half-updated boxes. An amplitude of 3 with a rate of 0.5 and d = 2 gives an exponent
  // of 1 and about 8.15.
  for (int i = 1; i <= r.ExpCount && i <= 6; ++i) {
    const auto e = static_cast<float>(d * r.Param[at(2 * i + 2)]);
    // The exponent is checked before std::exp is called, which limits the factor to about 1e13
    // either way; the amplitude itself is checked after.
    if (e >= 30 || e <= -30) {
      refused = true;
      break;
    }
    c[at(i)] = S * r.Param[at(2 * i + 1)] * std::exp(e);
    if (c[at(i)] < -1e30 || c[at(i)] > 1e30) {
      refused = true;
      break;
    }
  }
  if (refused) {
    // Signals are blocked while the bar returns to the last accepted position, so the handler is
    // not entered again.
    const QSignalBlocker block(ScrollX);
    ScrollX->setValue(ScrollValue);
    platform::Beep();
    return;
  }
  // The number of points between the shown origin and the fit origin: with the right end at 40 and
  // the bar at 25 it is 15.
  fit::gFitExtensionPoints = ScrollX->maximum() - v;
  OriginX->setText(QString::fromStdString(core::FormatSignificant(r.Origins[at(v)], 5, false)));
  filling_ = true;
  showValue(tOffset, b);
  for (int i = 1; i <= r.ExpCount && i <= 6; ++i) showValue(tAmpl[at(i)], c[at(i)]);
  filling_ = false;
  ScrollValue = static_cast<std::int16_t>(v);
}

// ----- Second order -----------------------------------------------------------------------------

void OpenOrder2Window(Graph1* owner, fit::FitSession session) {
  OpenCaptioned<Order2Window>(owner, std::move(session));
}

// Builds the four parameter rows and loads them from the record. There is no order to choose and
// no extrapolation, so the side column gets no middle part.
Order2Window::Order2Window(Graph1* owner, fit::FitSession session)
    : FitWindowBase(owner, {&fit::gOrder2Open, &fit::gOrder2Window}, std::move(session)) {
  setObjectName(QStringLiteral("Order2"));
  ToolFlags(this);
  auto* grid = new QGridLayout(this);
  // The empty first entry lets the letters share the 1-based index of the boxes.
  const char* letters[] = {"", "a", "b", "c", "d"};
  for (int i = 1; i <= 4; ++i) {
    const QByteArray n = QByteArray::number(i);
    grid->addWidget(new QLabel(QString::fromLatin1(letters[i]), this), i - 1, 0);
    tParam[at(i)] = Named(new QLineEdit(this), "tParam_" + n);
    FilterNumberKeys(tParam[at(i)]);
    OptLock[at(i)] = Named(new QCheckBox(this), "OptLock_" + n);
    lDev[at(i)] = Named(new QLabel(this), "lDev_" + n);
    grid->addWidget(tParam[at(i)], i - 1, 1);
    grid->addWidget(OptLock[at(i)], i - 1, 2);
    grid->addWidget(lDev[at(i)], i - 1, 3);
    connect(tParam[at(i)], &QLineEdit::textChanged, this, [this, i] {
      // A write by the window clears the flag as well as typing setting it. textChanged is not
      // emitted when the text stays the same, so code that replaces values also clears ParamTyped
      // itself.
      ParamTyped[at(i)] = !filling_;
      if (!filling_) dropOrder2Deviations();
    });
    connect(OptLock[at(i)], &QCheckBox::toggled, this, [this] { dropOrder2Deviations(); });
  }
  createPanel();
  auto* chi2Label = SumOfSquaresLabel(this, PanelChi2);
  createRunButtons();
  createCommands();
  grid->addLayout(sideColumn(chi2Label, nullptr), 0, 4, 5, 1);
  connect(bStart, &QToolButton::clicked, this, &Order2Window::bStart_Click);
  connect(bStop, &QToolButton::clicked, this, [this] {
    bStop->setChecked(running());
    session_.requestStop();
  });
  connect(bFit, &QPushButton::clicked, this, &Order2Window::bFit_Click);
  connect(bDeviation, &QPushButton::clicked, this, &Order2Window::bDeviation_Click);
  connect(bInit, &QPushButton::clicked, this, &Order2Window::bInit_Click);

  const fit::ExpFitRecord& r = session_.Fit;
  for (int i = 1; i <= 4; ++i) showValue(tParam[at(i)], Order2Unit(r, i) * r.Param[at(i)]);
  fit::gOrder2Window = owner ? owner->state().WindowIndex : 0;
  markOpen();
  core::CentreOnScreen(this);
}

Order2Window::~Order2Window() {
  unload();
}

// Gives all four values in the trace's units: the text for boxes the user typed in, the
// full-precision record value for the rest.
std::array<double, 5> Order2Window::shownParameters() const {
  const fit::ExpFitRecord& r = session_.Fit;
  std::array<double, 5> shown{};
  for (int i = 1; i <= 4; ++i) {
    const double held = Order2Unit(r, i) * r.Param[at(i)];
    shown[at(i)] = ParamTyped[at(i)] ? Value(tParam[at(i)]) : held;
  }
  return shown;
}

// Turns shown values back into record units and clears the typed flags, so the record is now the
// source for all four. With a Scale of 0.01 a shown a of 0.5 is stored as 50.
void Order2Window::takeShownParameters(const std::array<double, 5>& shown) {
  fit::ExpFitRecord& r = session_.Fit;
  for (int i = 1; i <= 4; ++i) r.Param[at(i)] = shown[at(i)] / Order2Unit(r, i);
  ParamTyped = {};
}

void Order2Window::ReadOrder2Params() {
  takeShownParameters(shownParameters());
}

// Here too, on is true when the window is idle. Start and Stop are not touched, so a run can still
// be stopped.
void Order2Window::SetOrder2Running(bool on) {
  for (int i = 1; i <= 4; ++i) {
    tParam[at(i)]->setEnabled(on);
    OptLock[at(i)]->setEnabled(on);
  }
  bDeviation->setEnabled(on && lastRun().EvalCount > 1);
  for (QWidget* w : std::initializer_list<QWidget*>{bFit, bInit, bClose}) w->setEnabled(on);
}

// Follows the same order as the exponential window's Start, but ends by writing the final sum of
// squares itself and does not go on to Fit.
void Order2Window::bStart_Click() {
  bStart->setChecked(running());
  if (running() || !owner_) return;
  // What the window stands for, in the trace's units: the preparation may change the scale and,
  // with no fit drawn, the session's parameters.
  const std::array<double, 5> shown = shownParameters();
  if (!owner_->b2order(session_)) return;
  bStart->setChecked(true);
  bStop->setChecked(true);
  bStop->setFocus();
  takeShownParameters(shown);
  const fit::ExpFitRecord& r = session_.Fit;
  std::vector<double> start(5, 0.0);
  for (int i = 1; i <= 4; ++i) start[at(i)] = r.Param[at(i)];
  const std::vector<bool> locked = lockedParameters();
  if (locked[1] && locked[2] && locked[3] && locked[4]) {
    Warn(this, "No free parameters");
    bStart->setChecked(false);
    bStop->setChecked(false);
    return;
  }
  SetOrder2Running(false);
  const fit::FitRunResult& run = session_.run(start, locked, FitRunDisplay(PanelChi2));
  SetOrder2Running(true);
  if (run.Refusal != fit::FitRefusal::None) {
    refused(run);
    return;
  }
  // r refers to the session's own record, so after the run it gives the fitted values.
  for (int i = 1; i <= 4; ++i) showValue(tParam[at(i)], Order2Unit(r, i) * r.Param[at(i)]);
  ParamTyped = {};
  bStart->setChecked(false);
  bStop->setChecked(false);
  dropOrder2Deviations();
  // The run's last progress value may be older than its result.
  PanelChi2->setText(QString::fromStdString(fit::SumOfSquaresText(run.Sum, session_.Fit)));
}

std::vector<bool> Order2Window::lockedParameters() const {
  std::vector<bool> locked(5, false);
  for (int i = 1; i <= 4; ++i) locked[at(i)] = OptLock[at(i)]->isChecked();
  return locked;
}

// The values are converted on a local copy first; the record takes them over only once the owner
// is present and the data have been accepted.
void Order2Window::bFit_Click() {
  // The data are judged with the values the fit is drawn with.
  const std::array<double, 5> shown = shownParameters();
  std::vector<double> values(5, 0.0);
  for (int i = 1; i <= 4; ++i) values[at(i)] = shown[at(i)] / Order2Unit(session_.Fit, i);
  if (!owner_ || refusesData(values, lockedParameters())) return;
  ReadOrder2Params();
  owner_->bFit(session_);
}

// The deviations go to three places: the session, the labels beside the boxes and the dialog. The
// first two remain after the dialog closes, until dropOrder2Deviations clears them.
void Order2Window::bDeviation_Click() {
  if (lastRun().EvalCount <= 0) return;
  std::vector<double> sd;
  if (!session_.deviations(sd)) return;
  const std::vector<double> shown = fit::ShownDeviations(sd, 4, session_.Fit.Scale, false);
  session_.FitDeviationCount = 4;
  session_.FitDeviations.assign(15, 0.0);
  for (int i = 1; i <= 4; ++i) {
    session_.FitDeviations[at(i)] = core::HeldAsSingle(shown[at(i)]);
    lDev[at(i)]->setText(Eight(shown[at(i)]));
  }
  Order2Dev dev(this, shown);
  belowToolWindows([&dev] { dev.exec(); });
}

void Order2Window::bInit_Click() {
  belowToolWindows([this] {
    Order2Start start(*this);
    start.exec();
  });
}

// The count and the labels are cleared together, so the window does not go on showing deviations
// that the session has dropped.
void Order2Window::dropOrder2Deviations() {
  dropDeviations();
  for (int i = 1; i <= 4; ++i) lDev[at(i)]->clear();
}

// values is 0-based, a to d in the trace's units, while the converted parameters are 1-based,
// hence the i - 1 below.
void Order2Window::takeStartValues(const std::array<double, 4>& values) {
  // Called explicitly because showValue sets filling_, and the boxes' handler drops deviations
  // only for typing.
  dropOrder2Deviations();
  const std::array<double, 5> p = fit::Order2StartParams(values, session_.Fit.Scale);
  for (int i = 1; i <= 4; ++i) {
    session_.Fit.Param[at(i)] = p[at(i)];
    showValue(tParam[at(i)], values[at(i - 1)]);
    ParamTyped[at(i)] = false;
  }
}

}  // namespace analysis
