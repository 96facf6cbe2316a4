/*
 * Runs the fit of a trace with the user's own formula, from a table of up to ten named, lockable
 * parameters. Start stores the table into the current formula, passes its values and locks to the
 * session and writes the result back to both formula and table; Fit then hands the session to the
 * owner window. The formula lives in the global list fit::gFormulas, so the methods look it up
 * again instead of keeping a pointer. Two flags protect precision: changed_ marks rows the user
 * typed in, and filling_ silences the marking while code fills the rows. Deviations belong to the
 * last run, so edits, lock changes and a new formula discard them.
 */
#include "analysis/ui/custom_fit_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "analysis/processing_checks.h"
#include "analysis/ui/analysis_window.h"
#include "analysis/ui/fit_dialogs.h"
#include "analysis/ui/fit_menus.h"
#include "analysis/ui/fit_run_display.h"
#include "analysis/ui/formula_editor.h"
#include "core/dialog_helpers.h"
#include "core/numeric.h"
#include "core/ui/clear_placement.h"
#include "core/ui/dialog_helpers.h"
#include "fit/fit_state.h"
#include "fit/start_values.h"
#include "graph/ui/window_menus.h"
#include "graph/window_registry.h"
#include "platform/text_codec.h"

namespace analysis {

namespace {

using graph::Named;

std::size_t at(int i) {
  return static_cast<std::size_t>(i);
}

// A QPointer turns null by itself when the window is destroyed, so SplxWindow does not hand out a
// dangling pointer.
QPointer<splx> gOpenSplx;

// Null unless the current index lies in 1..gFormulaCount and inside the vector. Entry 0 is not
// used, so formula 3 needs a vector of at least 4. The pointer goes into gFormulas and does not
// survive a resize of that vector; fetch it again after the editor has run.
const fit::UserFormula* CurrentFormula() {
  const int k = fit::gCurrentFormula;
  if (fit::gFormulaCount < 1 || k < 1 || k > fit::gFormulaCount || at(k) >= fit::gFormulas.size())
    return nullptr;
  return &fit::gFormulas[at(k)];
}

QString Eight(double v) {
  return EightDigits(v);
}

}  // namespace

splx* SplxWindow() {
  return gOpenSplx.data();
}

void OpenSplxWindow(Graph1* owner) {
  if (fit::gSplxOpen != 0 || owner == nullptr) return;
  // The session is prepared before any window exists, so a refusal by bSplx leaves nothing to
  // undo. It is then moved into the window, and must not be used here afterwards.
  fit::FitSession session(fit::FitModel::Custom);
  if (!owner->bSplx(session)) return;
  fit::gSplxWindow = owner->state().WindowIndex;
  auto* w = new splx(owner, std::move(session));
  w->setWindowTitle(
      QString::fromStdString(LinesCaption("Simplex", owner->state().VertLinesShown != 0)));
  w->show();
}

splx::splx(Graph1* owner, fit::FitSession session)
    : FitWindowBase(owner, {&fit::gSplxOpen, &fit::gSplxWindow}, std::move(session)) {
  setObjectName(QStringLiteral("splx"));
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                 Qt::WindowTitleHint);
  auto* top = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  lName = Named(new QLabel(this), "lName");
  lFormula = Named(new QLabel(this), "lFormula");
  left->addWidget(lName);
  left->addWidget(lFormula);
  auto* panel = Named(new QWidget(this), "PanelParameters");
  auto* grid = new QGridLayout(panel);
  grid->addWidget(new QLabel(QStringLiteral("Name"), panel), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("Value"), panel), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Lock"), panel), 0, 2);
  // All ten rows are built once; ShowFormulaParameters only shows or hides them, so switching
  // formulas never rebuilds the panel.
  for (int i = 1; i <= 10; ++i) {
    lParam[at(i)] = new QLabel(panel);
    lParam[at(i)]->setObjectName(QStringLiteral("lParam_%1").arg(i));
    tParam[at(i)] = new QLineEdit(panel);
    tParam[at(i)]->setObjectName(QStringLiteral("tParam_%1").arg(i));
    OptLock[at(i)] = new QCheckBox(panel);
    OptLock[at(i)]->setObjectName(QStringLiteral("OptLock_%1").arg(i));
    FilterNumberKeys(tParam[at(i)]);
    grid->addWidget(lParam[at(i)], i, 0);
    grid->addWidget(tParam[at(i)], i, 1);
    grid->addWidget(OptLock[at(i)], i, 2);
    connect(tParam[at(i)], &QLineEdit::textChanged, this, [this, i] {
      // textChanged also fires when code sets the text. Without this test, filling the table would
      // mark each row as edited, and the exact values would be replaced by their rounded text at
      // the next store.
      if (filling_) return;
      changed_[at(i)] = true;
      dropDeviations();
    });
    // A lock change is not recorded in changed_, because StoreParameterTable writes every lock of
    // the formula anyway.
    connect(OptLock[at(i)], &QCheckBox::toggled, this, [this] { dropDeviations(); });
  }
  left->addWidget(panel);
  top->addLayout(left);
  createPanel();
  createRunButtons();
  bEdit = Named(new QPushButton(QStringLiteral("&Edit"), this), "bEdit");
  createCommands();
  // Keeps Enter typed in a value box from pressing one of these buttons.
  for (QPushButton* b : {bEdit, bDeviation, bInit, bFit, bClose}) b->setAutoDefault(false);
  top->addLayout(sideColumn(nullptr, nullptr, {bEdit}));
  connect(bStart, &QToolButton::clicked, this, &splx::bStart_Click);
  connect(bStop, &QToolButton::clicked, this, &splx::bStop_Click);
  connect(bEdit, &QPushButton::clicked, this, &splx::bEdit_Click);
  connect(bDeviation, &QPushButton::clicked, this, &splx::bDeviation_Click);
  connect(bInit, &QPushButton::clicked, this, &splx::bInit_Click);
  connect(bFit, &QPushButton::clicked, this, &splx::bFit_Click);

  // Load.
  PanelChi2->clear();
  ShowFormulaParameters(fit::gCurrentFormula);
  gOpenSplx = this;
  markOpen();
  // No run exists yet, so there is nothing to work deviations out from; Init needs the values of
  // an earlier drawn fit.
  bDeviation->setEnabled(false);
  bInit->setEnabled(fit::gCustomFitPrevious.Count > 0);
  core::CentreOnScreen(this);
}

splx::~splx() {
  unload();
}

// Shows the formula only when k is the current index and that index is valid. Otherwise a single
// nameless row with the value 1 stands in.
void splx::ShowFormulaParameters(int k) {
  // Another formula, or its parameters again: the deviations were not worked out for them.
  dropDeviations();
  filling_ = true;
  int n = 1;
  const fit::UserFormula* f = CurrentFormula();
  if (!f || k != fit::gCurrentFormula) {
    lName->clear();
    lFormula->clear();
    lParam[1]->clear();
    tParam[1]->setText(QStringLiteral("1"));
    OptLock[1]->setChecked(false);
  } else {
    lName->setText(platform::FromCp1252(f->Name));
    lFormula->setText(platform::FromCp1252(f->Formula));
    // The table has one to ten rows whatever the formula says: 0 parameters still shows one row,
    // 12 shows ten. Arrays shorter than that count give an empty name, the value 0 and no lock.
    n = std::clamp<int>(f->NbParam, 1, 10);
    for (int i = 1; i <= n; ++i) {
      lParam[at(i)]->setText(at(i) < f->ParamName.size() ? platform::FromCp1252(f->ParamName[at(i)])
                                                         : QString());
      tParam[at(i)]->setText(Eight(at(i) < f->ParamValue.size() ? f->ParamValue[at(i)] : 0.0));
      OptLock[at(i)]->setChecked(at(i) < f->ParamLocked.size() && f->ParamLocked[at(i)] != 0);
    }
  }
  for (int i = 1; i <= 10; ++i) {
    for (QWidget* w : std::initializer_list<QWidget*>{lParam[at(i)], tParam[at(i)], OptLock[at(i)]})
      w->setVisible(i <= n);
  }
  // The rows now mirror the formula, so none counts as edited. This comes after the fill and
  // before filling_ is released.
  changed_ = {};
  filling_ = false;
  adjustSize();
}

// Reads back only the rows the user typed in. An untouched row keeps the full precision held in
// the formula, which its eight-digit text would lose.
void splx::StoreParameterTable() {
  const fit::UserFormula* cf = CurrentFormula();
  if (!cf) return;
  fit::UserFormula& f = fit::gFormulas[at(fit::gCurrentFormula)];
  const int n = std::clamp<int>(f.NbParam, 0, 10);
  // One entry more than the parameter count, because entry 0 is unused; the loop and the later
  // write-back in bStart_Click can then index up to n.
  f.ParamValue.resize(at(n) + 1, 0.0);
  f.ParamLocked.resize(at(n) + 1, 0);
  for (int i = 1; i <= n; ++i) {
    if (changed_[at(i)])
      f.ParamValue[at(i)] = fit::ReadSimulNumber(platform::ToCp1252(tParam[at(i)]->text()));
    f.ParamLocked[at(i)] = OptLock[at(i)]->isChecked() ? -1 : 0;
  }
}

// Wraps a run: false before it, true after it. Stop is left out on purpose of the call, since it
// must stay usable meanwhile. Deviation and Init come back only when there is a run of more than
// one evaluation, or a previous fit, to work from.
void splx::EnableFitControls(bool enable) {
  for (int i = 1; i <= 10; ++i) {
    tParam[at(i)]->setEnabled(enable);
    OptLock[at(i)]->setEnabled(enable);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{bEdit, bFit, bClose}) w->setEnabled(enable);
  bDeviation->setEnabled(enable && lastRun().EvalCount > 1);
  bInit->setEnabled(enable && fit::gCustomFitPrevious.Count > 0);
}

// Values come from the formula and locks from the check boxes. Text still waiting in the rows is
// not seen here, which is why bStart_Click stores the table first.
void splx::startParameters(const fit::UserFormula& f, std::vector<double>& values,
                           std::vector<bool>& locked) const {
  const int n = std::clamp<int>(f.NbParam, 0, 10);
  values.assign(at(n) + 1, 0.0);
  locked.assign(at(n) + 1, false);
  for (int i = 1; i <= n; ++i) {
    values[at(i)] = at(i) < f.ParamValue.size() ? f.ParamValue[at(i)] : 0.0;
    locked[at(i)] = OptLock[at(i)]->isChecked();
  }
}

void splx::bStart_Click() {
  // A click during a run changes nothing at all.
  if (running()) {
    // The click has already toggled the button, so it is set back to pressed to match the run
    // still going on.
    bStart->setChecked(true);
    return;
  }
  bStart->setChecked(false);
  if (!owner_) return;
  // The session is prepared anew at each start, since the window stays open while the owner's data
  // can change.
  if (!owner_->bSplx(session_)) return;
  const fit::UserFormula* f = CurrentFormula();
  if (!f) {
    core::ShowMessage("No formula", core::kMsgExclamation, platform::ToCp1252(windowTitle()));
    return;
  }
  // The window has rows for 10 parameters, as the editor allows.
  if (f->NbParam < 1 || f->NbParam > 10) {
    core::ShowMessage("Wrong number of parameters !", core::kMsgExclamation,
                      platform::ToCp1252(windowTitle()));
    return;
  }
  bStart->setChecked(true);
  bStop->setChecked(true);
  bStop->setFocus();
  // Has to precede startParameters, which takes its values from the formula.
  StoreParameterTable();
  const int n = f->NbParam;
  std::vector<double> start;
  std::vector<bool> locked;
  startParameters(*f, start, locked);
  // Starts at entry 1 because entry 0 is a filler that is always false and would make the test
  // fail every time. The parameter check above ensures at least one real entry; on an empty range
  // all_of would answer true.
  if (std::all_of(locked.begin() + 1, locked.end(), [](bool b) { return b; })) {
    core::ShowMessage("No free parameters", core::kMsgExclamation,
                      platform::ToCp1252(windowTitle()));
    bStart->setChecked(false);
    bStop->setChecked(false);
    return;
  }
  // Clicks can still arrive while run() is working, as the running() test above provides for, so
  // editing, fitting and closing are blocked until it returns.
  EnableFitControls(false);
  const fit::FitRunResult& run = session_.run(start, locked, FitRunDisplay(PanelChi2));
  EnableFitControls(true);
  if (run.Refusal != fit::FitRefusal::None) {
    refused(run);
    return;
  }
  fit::UserFormula& g = fit::gFormulas[at(fit::gCurrentFormula)];
  // The formula receives the full results while the rows show eight digits. With filling_ set, the
  // rows do not become edited, and the next start continues from the exact values.
  filling_ = true;
  for (int i = 1; i <= n && at(i) < run.Params.size(); ++i) {
    g.ParamValue[at(i)] = run.Params[at(i)];
    tParam[at(i)]->setText(Eight(run.Params[at(i)]));
  }
  filling_ = false;
  changed_ = {};
  bStart->setChecked(false);
  bStop->setChecked(false);
  // Earlier deviations do not describe these parameters. New ones are computed only when the user
  // asks for them.
  dropDeviations();
  bDeviation->setEnabled(lastRun().EvalCount > 1);
  // The run's last progress value may be older than its result.
  PanelChi2->setText(QString::fromStdString(fit::SumOfSquaresText(run.Sum, session_.Fit)));
}

// Called by the OK of splxStart. Only parameters present in both the previous fit and the formula
// are replaced: with 3 previous values and 5 parameters, rows 1 to 3 change and rows 4 and 5 keep
// their values and edit marks.
void splx::takePreviousValues() {
  const fit::CustomFitPrevious& prev = fit::gCustomFitPrevious;
  if (!CurrentFormula()) return;
  fit::UserFormula& f = fit::gFormulas[at(fit::gCurrentFormula)];
  dropDeviations();
  const int n = std::min<int>({prev.Count, f.NbParam, 10});
  // The formula takes the exact values; the rows do not count as edited, so that Start does
  // not read back their text.
  filling_ = true;
  for (int i = 1; i <= n && at(i) < prev.Values.size() && at(i) < f.ParamValue.size(); ++i) {
    f.ParamValue[at(i)] = prev.Values[at(i)];
    tParam[at(i)]->setText(QString::fromStdString(core::ShownNumber(prev.Values[at(i)])));
    changed_[at(i)] = false;
  }
  filling_ = false;
}

void splx::bStop_Click() {
  // Sets the button from the state of the run, whatever the click toggled it to: pressed during a
  // run, released otherwise.
  bStop->setChecked(running());
  session_.requestStop();
}

// Checks every deviation before storing any, so one missing or non-finite value refuses the whole
// set and the session's earlier values stay.
void splx::bDeviation_Click() {
  if (lastRun().EvalCount <= 1) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::vector<double> sd;
  const bool ok = session_.deviations(sd);
  QApplication::restoreOverrideCursor();
  if (!ok) return;
  const fit::UserFormula* f = CurrentFormula();
  const int n = f ? f->NbParam : 0;
  for (int i = 1; i <= n; ++i) {
    if (at(i) >= sd.size() || !std::isfinite(sd[at(i)])) {
      core::ShowMessage("The deviations cannot be computed.", core::kMsgExclamation,
                        "Standart deviation");
      return;
    }
  }
  // The vector gets at least 15 entries, so indexes 1 to 14 exist even for a short formula: n = 3
  // gives max(3, 14) + 1 = 15, with zeros after the third.
  session_.FitDeviations.assign(at(std::max(n, 14)) + 1, 0.0);
  for (int i = 1; i <= n; ++i) session_.FitDeviations[at(i)] = core::HeldAsSingle(sd[at(i)]);
  session_.FitDeviationCount = static_cast<std::int16_t>(n);
  splxStart dev(*this);
  // The dialog receives the values as computed, while the session keeps them as passed through
  // HeldAsSingle.
  dev.showDeviations(sd, n);
  belowToolWindows([&dev] { dev.exec(); });
}

void splx::bEdit_Click() {
  // Stored first so that the editor opens on what the user has typed in the table.
  StoreParameterTable();
  belowToolWindows([this] {
    EditSplx editor(this);
    editor.exec();
  });
  ShowFormulaParameters(fit::gCurrentFormula);
  // The earlier values are matched to parameters by position alone, and the edit may have moved or
  // replaced those. They are dropped, and Init is disabled with them.
  fit::gCustomFitPrevious = fit::CustomFitPrevious{};
  // The kept run belongs to the formula as it was: no deviation until the next Start.
  session_.forgetRun();
  bInit->setEnabled(false);
  bDeviation->setEnabled(false);
}

void splx::bInit_Click() {
  // Cancel changes nothing; OK calls back into takePreviousValues before the dialog closes.
  belowToolWindows([this] {
    splxStart start(*this);
    start.exec();
  });
}

void splx::bFit_Click() {
  const fit::UserFormula* f = CurrentFormula();
  if (!owner_ || !f) return;
  std::vector<double> values;
  std::vector<bool> locked;
  startParameters(*f, values, locked);
  // A refusal returns before the table is stored, so the formula keeps its values and the edits
  // stay in the rows.
  if (refusesData(values, locked)) return;
  StoreParameterTable();
  owner_->bFit(session_);
  // Drawing the fit can supply the first set of previous values, which makes Init usable.
  bInit->setEnabled(fit::gCustomFitPrevious.Count > 0);
}

// Returns false only on Cancel, which keeps the window open; No closes without storing. Only typed
// values raise the question, a changed lock alone does not. Without a valid formula the loop is
// skipped and the window may close at once.
bool splx::mayClose() {
  const fit::UserFormula* f = CurrentFormula();
  bool edited = false;
  for (int i = 1; f && i <= f->NbParam && i <= 10; ++i) edited = edited || changed_[at(i)];
  if (edited) {
    const std::int16_t answer = core::AskUser("Save parameters values before exiting",
                                              core::kMsgYesNoCancel | core::kMsgQuestion,
                                              platform::ToCp1252(windowTitle()));
    if (answer == core::kAnswerCancel) return false;
    if (answer == core::kAnswerYes) StoreParameterTable();
  }
  return true;
}

// ----- splxStart -----------------------------------------------------------------------------

splxStart::splxStart(splx& window) : QDialog(&window), window_(window) {
  setObjectName(QStringLiteral("splxStart"));
  setWindowTitle(QStringLiteral(" Starting parameters"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* top = new QVBoxLayout(this);
  auto* panel = Named(new QWidget(this), "PanelParameters");
  auto* grid = new QGridLayout(panel);
  grid->addWidget(new QLabel(QStringLiteral("Name"), panel), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("Value"), panel), 0, 1);
  for (int i = 1; i <= 10; ++i) {
    lParam[at(i)] = new QLabel(panel);
    lParam[at(i)]->setObjectName(QStringLiteral("lParam_%1").arg(i));
    lValue[at(i)] = new QLabel(panel);
    lValue[at(i)]->setObjectName(QStringLiteral("lValue_%1").arg(i));
    grid->addWidget(lParam[at(i)], i, 0);
    grid->addWidget(lValue[at(i)], i, 1);
  }
  top->addWidget(panel);
  auto* buttons = new QHBoxLayout;
  bOK = Named(new QPushButton(QStringLiteral("&OK"), this), "bOK");
  bCancel = Named(new QPushButton(QStringLiteral("&Cancel"), this), "bCancel");
  buttons->addWidget(bOK);
  buttons->addWidget(bCancel);
  top->addLayout(buttons);
  connect(bOK, &QPushButton::clicked, this, &splxStart::bOK_Click);
  connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

  int n = 1;
  const fit::UserFormula* f = CurrentFormula();
  const fit::CustomFitPrevious& prev = fit::gCustomFitPrevious;
  if (!f) {
    lParam[1]->clear();
    lValue[1]->setText(QStringLiteral("1"));
  } else {
    // The rows are chosen here for both roles of the dialog. A parameter beyond the previous fit's
    // count shows 1: with 2 previous values and 4 parameters, rows 3 and 4 do.
    n = std::clamp<int>(f->NbParam, 1, 10);
    for (int i = 1; i <= n; ++i) {
      lParam[at(i)]->setText(at(i) < f->ParamName.size() ? platform::FromCp1252(f->ParamName[at(i)])
                                                         : QString());
      const bool held = i <= prev.Count && at(i) < prev.Values.size();
      lValue[at(i)]->setText(held ? QString::fromStdString(core::ShownNumber(prev.Values[at(i)]))
                                  : QStringLiteral("1"));
    }
  }
  for (int i = 1; i <= 10; ++i) {
    lParam[at(i)]->setVisible(i <= n);
    lValue[at(i)]->setVisible(i <= n);
  }
}

// Turns the start-values dialog built by the constructor into a read-only one and overwrites its
// values; the visible rows stay as chosen there. OK is hidden because it would load the previous
// fit's values into the formula.
void splxStart::showDeviations(const std::vector<double>& deviations, int n) {
  for (int i = 1; i <= std::min(n, 10); ++i)
    lValue[at(i)]->setText(Eight(at(i) < deviations.size() ? deviations[at(i)] : 0.0));
  bOK->hide();
  setWindowTitle(QStringLiteral("Standart Deviation"));
  bCancel->setText(QStringLiteral("&Close"));
}

void splxStart::bOK_Click() {
  window_.takePreviousValues();
  accept();
}

}  // namespace analysis
