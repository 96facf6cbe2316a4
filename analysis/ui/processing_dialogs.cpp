/*
 * Lays out each dialog in its constructor and connects its buttons to short handlers. A parameter
 * dialog fills its boxes from fit::gProcessingParams, and its confirming button hands the typed
 * text back to be stored; where an Accept function checks the text, a refusal is shown and the
 * dialog stays open. Smoothing, Baseline and Diff keep an analysis window behind a QPointer and
 * test it before each call, so a click after that window is gone does nothing. Baseline and Diff
 * also register themselves as tool windows, and their unload takes this back exactly once, whether
 * a close or a deletion comes first.
 */
#include "analysis/ui/processing_dialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "analysis/analysis_state.h"
#include "analysis/processing_checks.h"
#include "analysis/ui/analysis_window.h"
#include "core/app_state.h"
#include "core/dialog_helpers.h"
#include "core/numeric.h"
#include "core/ui/clear_placement.h"
#include "core/ui/dialog_helpers.h"
#include "fit/fit_state.h"
#include "graph/main_controls.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/window_menus.h"
#include "platform/msgbox.h"
#include "platform/process_reset.h"
#include "platform/text_codec.h"
#include "platform/ui/deleted_when_closed.h"
#include "platform/ui/key_filter.h"

namespace analysis {

namespace {

using graph::Named;

// A QPointer turns null by itself when the dialog is deleted, so BaselineDialogWindow never hands
// out a dangling pointer.
QPointer<BaselineDialog> gBaseline;
// The dialog has no parent and can outlive the analysis window it works for; this pointer then
// reads null and the dialog's buttons do nothing.
QPointer<Graph1> gBaselineWindow;
// The owner a test handed the baseline dialog is not the next test's.
const bool kBaselineOwnerReset = platform::RegisterResettable(
    "analysis baseline owner", platform::kResetWindows, [] { gBaselineWindow = nullptr; });

// The Accept functions and LeadingNumber take byte strings, so the box's Unicode text is converted
// to code page 1252 first.
std::string Text(const QLineEdit* box) {
  return platform::ToCp1252(box->text());
}

// The message carries the dialog's own title as its caption.
void Warn(QWidget* dialog, const std::string& text) {
  core::ShowMessage(text, core::kMsgExclamation, platform::ToCp1252(dialog->windowTitle()));
}

QLineEdit* Box(QWidget* parent, const char* name) {
  return Named(new QLineEdit(parent), name);
}

// A count: digits only, and a decimal mark refused with a beep with the decimals typed after it,
// rather than a typed "4,6" read as 4 or 5.
QLineEdit* CountBox(QWidget* parent, const char* name) {
  QLineEdit* box = Box(parent, name);
  platform::InstallKeyFilter(box, "");
  return box;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  return Named(new QPushButton(QString::fromUtf8(caption), parent), name);
}

// Fixed frame without minimise and maximise buttons.
void FixedFrame(QDialog* d, const char* name, const char* caption) {
  d->setObjectName(QString::fromUtf8(name));
  d->setWindowTitle(QString::fromUtf8(caption));
  // setWindowFlags replaces the whole set of flags, and CustomizeWindowHint drops the default
  // title bar buttons so that only the listed ones appear. Extra flags such as Qt::Tool must
  // therefore be added after this call, as Baseline and Diff do.
  d->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                    Qt::WindowCloseButtonHint);
}

}  // namespace

// ----- LogSampling ------------------------------------------------------------------------------

LogSamplingDialog::LogSamplingDialog(QWidget* parent) : QDialog(parent) {
  FixedFrame(this, "LogSampling", " Logarithm Sampling");
  auto* grid = new QGridLayout(this);
  tStopTime = Box(this, "tStopTime");
  tDeadTime = Box(this, "tDeadTime");
  tNbPtsDec = CountBox(this, "tNbPtsDec");
  grid->addWidget(new QLabel(QStringLiteral("Time of the stop (ms) :")), 0, 0);
  grid->addWidget(tStopTime, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Time origin (dead time) (ms) :")), 1, 0);
  grid->addWidget(tDeadTime, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Nb of data point per decade :")), 2, 0);
  grid->addWidget(tNbPtsDec, 2, 1);
  bOK = Button(this, "bOK", "&OK");
  bCancel = Button(this, "bCancel", "&Cancel");
  grid->addWidget(bOK, 3, 0);
  grid->addWidget(bCancel, 3, 1);
  const fit::ProcessingParams& p = fit::gProcessingParams;
  // Times go through LogSamplingTimeText rather than a plain number conversion; the text shown
  // here is what bOK_Click passes to AcceptLogSampling if the user changes nothing.
  tStopTime->setText(QString::fromStdString(LogSamplingTimeText(p.StopTime)));
  tDeadTime->setText(QString::fromStdString(LogSamplingTimeText(p.DeadTime)));
  tNbPtsDec->setText(QString::number(p.PointsPerDecade));
  connect(bOK, &QPushButton::clicked, this, &LogSamplingDialog::bOK_Click);
  // Cancel only rejects: it stores nothing and leaves core::gDialogResult at the value it had
  // before.
  connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void LogSamplingDialog::bOK_Click() {
  // All three texts are judged in one call. A returned value is the reason for the refusal, and
  // the early return keeps the dialog open with the typed text still in its boxes.
  if (auto refusal = AcceptLogSampling(Text(tStopTime), Text(tDeadTime), Text(tNbPtsDec),
                                       fit::gProcessingParams)) {
    Warn(this, *refusal);
    return;
  }
  // Set before accept(), because accept() emits its signals and ends a modal exec(), after which
  // the caller may read the result.
  core::gDialogResult = 0;
  accept();
}

// ----- LinSampling ------------------------------------------------------------------------------

LinSamplingDialog::LinSamplingDialog(QWidget* parent) : QDialog(parent) {
  FixedFrame(this, "LinSampling", " Linear sampling");
  auto* grid = new QGridLayout(this);
  tRedFact = CountBox(this, "tRedFact");
  grid->addWidget(new QLabel(QStringLiteral("Reduction factor : ")), 0, 0);
  grid->addWidget(tRedFact, 0, 1);
  bOK = Button(this, "bOK", "&OK");
  bCancel = Button(this, "bCancel", "&Cancel");
  // Enter in the box then presses OK.
  bOK->setDefault(true);
  grid->addWidget(bOK, 1, 0);
  grid->addWidget(bCancel, 1, 1);
  tRedFact->setText(QString::number(fit::gProcessingParams.ReductionFactor));
  connect(bOK, &QPushButton::clicked, this, &LinSamplingDialog::bOK_Click);
  connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void LinSamplingDialog::bOK_Click() {
  // Same course as in LogSamplingDialog: a refusal is shown and ends the handler, so gDialogResult
  // becomes 0 only for an accepted factor.
  if (auto refusal = AcceptLinSampling(Text(tRedFact), fit::gProcessingParams)) {
    Warn(this, *refusal);
    return;
  }
  core::gDialogResult = 0;
  accept();
}

// ----- AverageFilter ----------------------------------------------------------------------------

AverageFilterDialog::AverageFilterDialog(Graph1* window) : QDialog(window), window_(window) {
  FixedFrame(this, "AverageFilter", " Smoothing");
  auto* box = new QVBoxLayout(this);
  auto* frame = new QGroupBox(QStringLiteral("Number of data points"), this);
  auto* inFrame = new QVBoxLayout(frame);
  TextPts = CountBox(frame, "TextPts");
  inFrame->addWidget(TextPts);
  box->addWidget(frame);
  auto* row = new QHBoxLayout;
  Undo = Button(this, "Undo", "&Undo");
  Proceed = Button(this, "Proceed", "&Proceed");
  buttonClose = Button(this, "buttonClose", "&Close");
  for (QPushButton* b : {Undo, Proceed, buttonClose}) {
    // Push buttons in a QDialog are auto-default, so Enter in the number box would otherwise press
    // one of them.
    b->setAutoDefault(false);
    row->addWidget(b);
  }
  box->addLayout(row);
  // There is nothing to undo until Proceed_Click has had a smoothing succeed.
  Undo->setEnabled(false);
  // Takes the tool windows off the topmost level for as long as this dialog exists. The destructor
  // is the other half of the pair, so a new way of closing needs no call of its own.
  core::SetToolWindowsTopmost(core::kHwndNotTopmost);
  TextPts->setText(QString::number(fit::gProcessingParams.SmoothingPoints));
  connect(Proceed, &QPushButton::clicked, this, &AverageFilterDialog::Proceed_Click);
  connect(Undo, &QPushButton::clicked, this, &AverageFilterDialog::Undo_Click);
  connect(buttonClose, &QPushButton::clicked, this, &QDialog::reject);
}

AverageFilterDialog::~AverageFilterDialog() {
  core::SetToolWindowsTopmost(core::kHwndTopmost);
}

void AverageFilterDialog::Proceed_Click() {
  if (auto refusal = AcceptSmoothing(Text(TextPts), fit::gProcessingParams)) {
    // Unlike Warn, this message has an empty caption.
    core::ShowMessage(*refusal, core::kMsgExclamation, "");
    return;
  }
  // bAvFilter tells by its result whether it smoothed. A false result leaves Undo as it was, so an
  // earlier smoothing can still be undone.
  if (window_ && window_->bAvFilter()) Undo->setEnabled(true);
}

void AverageFilterDialog::Undo_Click() {
  // Undo goes off after a single use, even if several smoothings were made, and comes back with
  // the next successful one.
  if (window_) window_->bUndoAvFilter();
  Undo->setEnabled(false);
}

// ----- Math -------------------------------------------------------------------------------------

MathDialog::MathDialog(QWidget* parent) : QDialog(parent) {
  FixedFrame(this, "Math", " Math");
  auto* grid = new QGridLayout(this);
  F1Label = Named(new QLabel(QStringLiteral("File 1 :"), this), "F1Label");
  F2Label = Named(new QLabel(QStringLiteral("File 2 :"), this), "F2Label");
  Filename = Named(new QLabel(this), "Filename");
  Filename2 = Named(new QLabel(this), "Filename2");
  for (QLabel* l : {Filename, Filename2}) {
    l->setFrameShape(QFrame::Box);
    l->setAutoFillBackground(true);
  }
  aLabel = Named(new QLabel(QStringLiteral("a :"), this), "aLabel");
  bLabel = Named(new QLabel(QStringLiteral("b :"), this), "bLabel");
  a = Box(this, "a");
  b = Box(this, "b");
  OK = Button(this, "OK", "&OK");
  Cancel = Button(this, "Cancel", "&Cancel");
  OK->setDefault(true);
  grid->addWidget(F1Label, 0, 0);
  grid->addWidget(Filename, 0, 1, 1, 3);
  grid->addWidget(F2Label, 1, 0);
  grid->addWidget(Filename2, 1, 1, 1, 3);
  grid->addWidget(aLabel, 2, 0);
  grid->addWidget(a, 2, 1);
  grid->addWidget(bLabel, 2, 2);
  grid->addWidget(b, 2, 3);
  grid->addWidget(OK, 3, 2);
  grid->addWidget(Cancel, 3, 3);
  // Preset to cancelled, because closing by the title bar or Escape goes straight to reject() and
  // not through the Cancel lambda below. Only OK_Click changes it to 0.
  core::gDialogResult = -1;
  fit::ProcessingParams& p = fit::gProcessingParams;
  // Two zeros count as not yet chosen and are replaced by 1 and -1. The replacement goes into the
  // shared parameters at once, so it stays even if the dialog is cancelled, and a confirmed pair
  // of zeros shows as 1 and -1 next time.
  if (p.MathA == 0 && p.MathB == 0) {
    p.MathA = 1;
    p.MathB = -1;
  }
  a->setText(QString::fromStdString(core::ShownNumber(p.MathA)));
  b->setText(QString::fromStdString(core::ShownNumber(p.MathB)));
  connect(OK, &QPushButton::clicked, this, &MathDialog::OK_Click);
  connect(Cancel, &QPushButton::clicked, this, [this] {
    core::gDialogResult = -1;
    reject();
  });
}

MathDialog::~MathDialog() {
  // Runs on each way out, whether OK, Cancel or the title bar.
  core::SetToolWindowsTopmost(core::kHwndTopmost);
}

void MathDialog::OK_Click() {
  core::gDialogResult = 0;
  // Nothing is refused here: whatever number LeadingNumber makes of each text is stored, and the
  // dialog closes.
  fit::gProcessingParams.MathA = LeadingNumber(Text(a));
  fit::gProcessingParams.MathB = LeadingNumber(Text(b));
  accept();
}

// ----- Baseline ---------------------------------------------------------------------------------

BaselineDialog::BaselineDialog() : QDialog(nullptr) {
  FixedFrame(this, "Baseline", " Baseline (between lines 1-2)");
  // These two flags come after FixedFrame, which would otherwise wipe them out.
  setWindowFlag(Qt::Tool, true);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  platform::DeleteWhenClosed(*this);
  auto* grid = new QGridLayout(this);
  auto* modes = Named(new QGroupBox(QStringLiteral("Mode"), this), "FrameBLCalcMode");
  auto* modeBox = new QVBoxLayout(modes);
  DrawOpt = Named(new QRadioButton(QStringLiteral("&Point to Point"), modes), "DrawOpt");
  RegressionOpt =
      Named(new QRadioButton(QStringLiteral("&Linear Regression"), modes), "RegressionOpt");
  BLParametersOpt =
      Named(new QRadioButton(QStringLiteral("Us&er's Parameters"), modes), "BLParametersOpt");
  for (QRadioButton* r : {DrawOpt, RegressionOpt, BLParametersOpt}) modeBox->addWidget(r);
  DrawOpt->setChecked(true);
  auto* values = Named(new QGroupBox(QStringLiteral("Parameters"), this), "FrameBLParameters");
  auto* valueGrid = new QGridLayout(values);
  PanelBLSlope = Named(new QLabel(values), "PanelBLSlope");
  PanelBLOffset = Named(new QLabel(values), "PanelBLOffset");
  TextBLSlope = Box(values, "TextBLSlope");
  TextBLOffset = Box(values, "TextBLOffset");
  PanelBLSquareErr = Named(new QLabel(values), "PanelBLSquareErr");
  valueGrid->addWidget(Named(new QLabel(QStringLiteral("Slope"), values), "LabelBLSlope"), 0, 0);
  valueGrid->addWidget(PanelBLSlope, 0, 1);
  // The edit box shares its grid cell with the label made before it and so lies on top when shown:
  // the label serves computed values, the box typed ones. The offset row works the same way.
  valueGrid->addWidget(TextBLSlope, 0, 1);
  valueGrid->addWidget(Named(new QLabel(QStringLiteral("Offset"), values), "LabelBLOffset"), 1, 0);
  valueGrid->addWidget(PanelBLOffset, 1, 1);
  valueGrid->addWidget(TextBLOffset, 1, 1);
  valueGrid->addWidget(PanelBLSquareErr, 2, 1);
  // Hidden by hand, since the radio buttons are connected only further down and checking DrawOpt
  // above ran no handler.
  TextBLSlope->hide();
  TextBLOffset->hide();
  CheckShowBaseLine = Named(new QCheckBox(QStringLiteral("&Show"), this), "CheckShowBaseLine");
  Compute = Button(this, "Compute", "C&ompute");
  DoBLSubstract = Button(this, "DoBLSubstract", "Su&bstract");
  UndoBLSubstract = Button(this, "UndoBLSubstract", "&Undo");
  CloseBaseLine = Button(this, "CloseBaseLine", "&Close");
  grid->addWidget(modes, 0, 0, 3, 1);
  grid->addWidget(values, 0, 1, 3, 1);
  grid->addWidget(CheckShowBaseLine, 3, 0);
  grid->addWidget(Compute, 0, 2);
  grid->addWidget(DoBLSubstract, 1, 2);
  grid->addWidget(UndoBLSubstract, 2, 2);
  grid->addWidget(CloseBaseLine, 3, 2);
  DoBLSubstract->setEnabled(false);
  UndoBLSubstract->setEnabled(false);
  gBaseline = this;
  core::SetToolWindow(core::ToolWindow::Baseline, this);

  // One change of mode fires toggled twice, for the button going off and the one going on. The
  // lambda looks only at the state of BLParametersOpt, so the repeat does no harm.
  auto typed = [this] {
    const bool on = BLParametersOpt->isChecked();
    TextBLSlope->setVisible(on);
    TextBLOffset->setVisible(on);
  };
  for (QRadioButton* r : {DrawOpt, RegressionOpt, BLParametersOpt})
    connect(r, &QRadioButton::toggled, this, typed);
  // The owner is looked up at each click, not captured once, so the open dialog follows
  // SetBaselineOwner to another analysis window.
  auto owner = [] { return BaselineOwner(); };
  connect(Compute, &QPushButton::clicked, this, [this, owner] {
    if (Graph1* w = owner()) w->BLCompute(mode());
  });
  connect(DoBLSubstract, &QPushButton::clicked, this, [owner] {
    if (Graph1* w = owner()) w->DoBLSubstract();
  });
  connect(UndoBLSubstract, &QPushButton::clicked, this, [owner] {
    if (Graph1* w = owner()) w->UndoBLSubstract();
  });
  // Connected to clicked and not toggled: clicked comes only from the user, so code that calls
  // setChecked does not set off a call to the owner.
  connect(CheckShowBaseLine, &QCheckBox::clicked, this, [this, owner](bool on) {
    if (Graph1* w = owner()) w->CheckShowBaseLine(on ? 1 : 0);
    activateWindow();
  });
  connect(CloseBaseLine, &QPushButton::clicked, this, &QDialog::close);
}

BaselineDialog::~BaselineDialog() {
  // Covers a deletion that no close event came before.
  unload();
}

int BaselineDialog::mode() const {
  if (RegressionOpt->isChecked()) return 2;
  if (BLParametersOpt->isChecked()) return 3;
  return 1;
}

void BaselineDialog::closeEvent(QCloseEvent* event) {
  unload();
  QDialog::closeEvent(event);
}

// Hands everything back when the dialog ends. Both closeEvent and the destructor call it; without
// the flag, the second pass could clear an owner set for a newer dialog in the meantime.
void BaselineDialog::unload() {
  if (unloaded_) return;
  unloaded_ = true;
  // Must come before the owner is cleared on the next line, or the window's BaselineCompute button
  // would stay disabled.
  if (Graph1* w = BaselineOwner()) w->BaselineCompute->setEnabled(true);
  SetBaselineOwner(nullptr);
  // Clears the entry only while it still points here, so a newer dialog's registration survives.
  if (core::ToolWindowOf(core::ToolWindow::Baseline) == this)
    core::SetToolWindow(core::ToolWindow::Baseline, nullptr);
}

BaselineDialog* BaselineDialogWindow() {
  return gBaseline.data();
}

Graph1* BaselineOwner() {
  return gBaselineWindow.data();
}

void SetBaselineOwner(Graph1* window) {
  gBaselineWindow = window;
}

// ----- Diff -------------------------------------------------------------------------------------

DiffDialog::DiffDialog(Graph1* owner) : QDialog(owner), owner_(owner) {
  FixedFrame(this, "Diff", " Difference between baselines 0-1, 3-4");
  setWindowFlag(Qt::Tool, true);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  platform::DeleteWhenClosed(*this);
  auto* row = new QHBoxLayout(this);
  bDiff = Button(this, "bDiff", "&Difference");
  pDiff = Named(new QLabel(this), "pDiff");
  pDiff->setFrameShape(QFrame::Panel);
  bClose = Button(this, "bClose", "&Close");
  row->addWidget(bDiff);
  row->addWidget(pDiff, 1);
  row->addWidget(bClose);
  core::CentreOnScreen(this);
  // Stays -1 while the dialog is open; unload sets it back to 0.
  fit::gDiffOpen = -1;
  core::SetToolWindow(core::ToolWindow::Diff, this);
  connect(bDiff, &QPushButton::clicked, this, [this] {
    // The button calls BLCompute_K with key 1, while unload calls the same member with key 2 when
    // the dialog ends.
    std::int16_t key = 1;
    if (owner_) owner_->BLCompute_K(key);
  });
  connect(bClose, &QPushButton::clicked, this, &QDialog::close);
}

DiffDialog::~DiffDialog() {
  unload();
}

void DiffDialog::closeEvent(QCloseEvent* event) {
  unload();
  QDialog::closeEvent(event);
}

// Runs once for a close followed by deletion, so the owner gets key 2 a single time. The owner may
// already be gone, but the flag, the registration and the main window's button are reset all the
// same.
void DiffDialog::unload() {
  if (unloaded_) return;
  unloaded_ = true;
  std::int16_t key = 2;
  if (owner_) owner_->BLCompute_K(key);
  fit::gDiffOpen = 0;
  if (core::ToolWindowOf(core::ToolWindow::Diff) == this)
    core::SetToolWindow(core::ToolWindow::Diff, nullptr);
  // Releases the vertical lines button of the main window along with the dialog.
  graph::Controls().setButtonChecked(graph::MainButton::VertLines, false);
}

}  // namespace analysis
