/*
 * Holds what the fit windows share: the common controls and their layout, the refusal messages,
 * and the state that changes when a window opens and closes. The three create methods must run
 * before sideColumn, which places the widgets they make. markOpen and unload form a pair: the
 * first sets the open flag, greys the fit command and disables the owner's PanelVert[0], and the
 * second undoes this on closing.
 */
#include "analysis/ui/fit_window_base.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "analysis/ui/analysis_window.h"
#include "analysis/ui/fit_menus.h"
#include "core/dialog_helpers.h"
#include "core/numeric.h"
#include "fit/fit_state.h"
#include "graph/ui/window_menus.h"
#include "graph/window_registry.h"
#include "platform/text_codec.h"
#include "platform/ui/deleted_when_closed.h"

namespace analysis {

namespace {

using graph::Named;

// Greys (0) or enables (-1) a fit command in every open analysis window.
void SetFitMenus(std::int16_t enable, std::string_view name) {
  std::vector<graph::GraphWindow*>& windows = graph::WindowsOfMode(graph::kAnalysisWindow);
  std::vector<std::int16_t> inUse(windows.size(), 0);
  for (std::size_t k = 1; k < windows.size(); ++k)
    inUse[k] =
        graph::WindowSlotInUse(graph::kAnalysisWindow, static_cast<std::int16_t>(k)) ? -1 : 0;
  // Index 0 is left out of the count: a table of 4 entries gives 3, and an empty one gives -1, so
  // no slot is visited.
  SetFitMenusEnabled(enable, static_cast<std::int16_t>(windows.size() - 1), inUse, windows, name);
}

QToolButton* RunButton(QWidget* parent, const char* name, const char* caption) {
  auto* b = Named(new QToolButton(parent), name);
  b->setText(QString::fromUtf8(caption));
  b->setCheckable(true);
  return b;
}

}  // namespace

QString EightDigits(double v, bool tiny) {
  return QString::fromStdString(core::FormatSignificant(v, 8, tiny));
}

FitWindowBase::FitWindowBase(Graph1* owner, Kind kind, fit::FitSession session)
    : QDialog(nullptr), owner_(owner), session_(std::move(session)), kind_(kind) {
  platform::DeleteWhenClosed(*this);
}

void FitWindowBase::createPanel() {
  PanelChi2 = Named(new QLabel(this), "PanelChi2");
  PanelChi2->setFrameShape(QFrame::Panel);
}

void FitWindowBase::createRunButtons() {
  bStart = RunButton(this, "bStart", "Start");
  bStop = RunButton(this, "bStop", "Stop");
}

void FitWindowBase::createCommands() {
  bDeviation = Named(new QPushButton(QStringLiteral("&Deviation"), this), "bDeviation");
  bDeviation->setEnabled(false);
  bInit = Named(new QPushButton(QStringLiteral("&Init"), this), "bInit");
  bFit = Named(new QPushButton(QStringLiteral("&Fit"), this), "bFit");
  bClose = Named(new QPushButton(QStringLiteral("&Close"), this), "bClose");
  connect(bClose, &QPushButton::clicked, this, &QDialog::close);
}

// A null caption or middle is left out, and the extra buttons go above the four common ones. The
// returned layout has no parent yet, so the caller must install it.
QVBoxLayout* FitWindowBase::sideColumn(QLabel* caption, QLayout* middle,
                                       std::initializer_list<QPushButton*> extra) {
  auto* side = new QVBoxLayout;
  if (caption) side->addWidget(caption);
  side->addWidget(PanelChi2);
  if (middle) side->addLayout(middle);
  auto* run = new QHBoxLayout;
  run->addWidget(bStart);
  run->addWidget(bStop);
  side->addLayout(run);
  for (QPushButton* b : extra) side->addWidget(b);
  for (QPushButton* b : {bDeviation, bInit, bFit, bClose}) side->addWidget(b);
  return side;
}

void FitWindowBase::markOpen() {
  *kind_.open = -1;
  session_.FitDeviationCount = 0;
  SetFitMenus(0, fit::FitModelName(session_.Model));
  if (owner_) owner_->PanelVert[0]->setEnabled(false);
}

// Topmost tool windows could cover the dialog, so they lose that rank while modal runs. modal must
// therefore block until its dialog is done.
void FitWindowBase::belowToolWindows(const std::function<void()>& modal) {
  core::SetToolWindowsTopmost(core::kHwndNotTopmost);
  modal();
  core::SetToolWindowsTopmost(core::kHwndTopmost);
}

void FitWindowBase::showValue(QLineEdit* box, double value, bool tiny) {
  const bool wasFilling = filling_;
  // setText emits textChanged at once, so handlers run while filling_ is true. Restoring the
  // earlier value, not false, keeps an enclosing fill marked.
  filling_ = true;
  box->setText(EightDigits(value, tiny));
  filling_ = wasFilling;
}

void FitWindowBase::refused(const fit::FitRunResult& run) {
  bStart->setChecked(false);
  bStop->setChecked(false);
  bDeviation->setEnabled(false);
  session_.FitDeviationCount = 0;
  showRefusal(run.Refusal);
}

// Checks the data without starting a run. True means the refusal has been shown and the sum panel
// cleared; on None nothing changes.
bool FitWindowBase::refusesData(const std::vector<double>& values,
                                const std::vector<bool>& locked) {
  const fit::FitRefusal refusal =
      fit::DataRefusal(session_.Fit, fit::EngineModelName(session_.Model), values, locked);
  if (refusal == fit::FitRefusal::None) return false;
  PanelChi2->clear();
  showRefusal(refusal);
  return true;
}

void FitWindowBase::showRefusal(fit::FitRefusal refusal) {
  const std::string_view text = fit::FitRefusalText(refusal);
  if (!text.empty())
    core::ShowMessage(std::string(text), core::kMsgExclamation, platform::ToCp1252(windowTitle()));
}

void FitWindowBase::closeEvent(QCloseEvent* event) {
  if (session_.running() || !mayClose()) {
    // Ignoring the event keeps the window open, and returning here leaves unload undone, so the
    // menus stay greyed.
    event->ignore();  // a run is going on, or the user kept the window
    return;
  }
  unload();
  QDialog::closeEvent(event);
}

void FitWindowBase::unload() {
  // The flags behind kind_ live outside this object, so a second pass could clear them after
  // another window has set them.
  if (unloaded_) return;
  unloaded_ = true;
  session_.requestStop();
  *kind_.open = 0;
  SetFitMenus(-1, fit::FitModelName(session_.Model));
  if (owner_) owner_->PanelVert[0]->setEnabled(true);
  *kind_.window = 0;
}

}  // namespace analysis
