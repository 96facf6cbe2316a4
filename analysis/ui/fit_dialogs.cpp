/*
 * Provides the modal dialogs around the fits: shifting a trace, choosing start values, showing
 * deviations and setting up a simulation. They take their initial contents from global records in
 * the fit and analysis state. The start-value dialogs hand their choice to the fit window that
 * opened them, and the deviation dialogs only display a vector. The translation and simulation
 * dialogs write global parameters that their callers read after exec(), so those callers must fill
 * the inputs first. ShowSimulationDialog carries an accepted set-up on to an analysis window.
 * Boxes show rounded text, so several dialogs track which ones the user edited and keep the exact
 * value for the rest.
 */
#include "analysis/ui/fit_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/analysis_state.h"
#include "analysis/ui/analysis_window.h"
#include "analysis/ui/fit_windows.h"
#include "analysis/ui/formula_editor.h"
#include "core/app_state.h"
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

// Returning true from eventFilter swallows the key, so a refused character never reaches the box.
// Only key presses are looked at: text pasted or set by code does not pass through here.
class NumberKeyFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Arrows and function keys carry no text, and Enter has to reach the dialog for its default
    // button, so all of these pass unfiltered.
    if (text.size() != 1 || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
      return false;
    const int c = text.at(0).unicode();
    // Backspace (8) is the one control character that goes on to the filter; the others below 32
    // pass straight through.
    if (c < 32 && c != 8) return false;  // control keys pass (editing, moving)
    // The filter works on a 16-bit code, so a character above 255 is judged as if it were the
    // letter x. The Greek alpha, 945, is one example.
    auto keyAscii = static_cast<std::int16_t>(c > 255 ? 'x' : c);
    // The code is passed by reference and comes back as 0 when the key is not wanted, which the
    // return below turns into "swallow it".
    core::FilterKeyAscii(keyAscii, true, true, true, true, true, true, false, false);
    (void)watched;
    return keyAscii == 0;
  }
};

QString Sig4(double v) {
  return QString::fromStdString(core::FormatSignificantOrZero(v, 4, 1e-40));
}

}  // namespace

// The filter is a child of the box and is deleted with it, so callers have nothing to keep or
// free.
void FilterNumberKeys(QLineEdit* box) {
  box->installEventFilter(new NumberKeyFilter(box));
}

// Expects the current origin to be in fit::gProcessingParams already; mTranslate_Click puts the
// cursor position there before constructing the dialog.
Translate::Translate(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Translate"));
  setWindowTitle(QStringLiteral(" Translate trace"));
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("X"), this), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Y"), this), 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("current :"), this), 1, 0);
  pX = Named(new QLabel(this), "pX");
  pY = Named(new QLabel(this), "pY");
  for (QLabel* p : {pX, pY}) p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  grid->addWidget(pX, 1, 1);
  grid->addWidget(pY, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("new :"), this), 2, 0);
  tX = Named(new QLineEdit(this), "tX");
  tY = Named(new QLineEdit(this), "tY");
  grid->addWidget(tX, 2, 1);
  grid->addWidget(tY, 2, 2);
  bOK = Named(new QPushButton(QStringLiteral("&OK"), this), "bOK");
  bCancel = Named(new QPushButton(QStringLiteral("&Cancel"), this), "bCancel");
  bOK->setAutoDefault(false);
  bCancel->setDefault(true);  // Enter cancels
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(bOK);
  buttons->addWidget(bCancel);
  auto* top = new QVBoxLayout(this);
  top->addLayout(grid);
  top->addLayout(buttons);
  FilterNumberKeys(tX);
  FilterNumberKeys(tY);

  fit::ProcessingParams& p = fit::gProcessingParams;
  // Starting with new equal to current means that closing the dialog through neither button gives
  // a shift of zero.
  p.NewOriginX = p.CurrentOriginX;
  p.NewOriginY = p.CurrentOriginY;
  pX->setText(Sig4(p.CurrentOriginX));
  pY->setText(Sig4(p.CurrentOriginY));
  tX->setText(Sig4(p.NewOriginX));
  tY->setText(Sig4(p.NewOriginY));
  // bOK_Click relies on this flag to tell typing from filling; only an edit by the user sets it
  // again.
  tX->setModified(false);
  tY->setModified(false);
  connect(bOK, &QPushButton::clicked, this, &Translate::bOK_Click);
  connect(bCancel, &QPushButton::clicked, this, &Translate::bCancel_Click);
}

// Example: a current X of 1.234567 is shown as 1.235. Reading an untouched box back would shift
// the trace by 0.000433, whereas taking the stored value gives exactly zero.
void Translate::bOK_Click() {
  fit::ProcessingParams& p = fit::gProcessingParams;
  // A box the user did not edit hands back the exact current value, not its 4-digit text.
  p.NewOriginX =
      tX->isModified() ? core::TypedValue(platform::ToCp1252(tX->text())) : p.CurrentOriginX;
  p.NewOriginY =
      tY->isModified() ? core::TypedValue(platform::ToCp1252(tY->text())) : p.CurrentOriginY;
  core::gDialogResult = 0;
  accept();
}

void Translate::bCancel_Click() {
  // mTranslate_Click sets this to 0 beforehand and gives up on any other value.
  core::gDialogResult = -1;
  reject();
}

}  // namespace analysis

// ----- Start values and deviations of the two fits ----------------------------------------------

namespace analysis {

namespace {

QString Eight(double v) {
  return QString::fromStdString(core::FormatSignificant(v, 8, false));
}

QLabel* ValueLabel(QWidget* parent, const QString& name) {
  auto* l = new QLabel(QStringLiteral("0"), parent);
  l->setObjectName(name);
  l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  l->setMinimumWidth(100);
  return l;
}

// The two-column panel of slope and offset and the six rows of amplitudes and rates shared by
// the start-values and deviation windows of the multi-exponential fit.
void BuildExpPanels(QDialog* d, QVBoxLayout* top, QLabel*& lSlope, QLabel*& lOffset,
                    QWidget*& PanelExp, std::array<QLabel*, 7>& A, std::array<QLabel*, 7>& K) {
  auto* bl = new QWidget(d);
  bl->setObjectName(QStringLiteral("PanelBL"));
  auto* g = new QGridLayout(bl);
  g->addWidget(new QLabel(QStringLiteral("Slope (a)"), bl), 0, 0);
  g->addWidget(new QLabel(QStringLiteral("Offset (b)"), bl), 0, 1);
  lSlope = ValueLabel(bl, QStringLiteral("lSlope"));
  lOffset = ValueLabel(bl, QStringLiteral("lOffset"));
  g->addWidget(lSlope, 1, 0);
  g->addWidget(lOffset, 1, 1);
  top->addWidget(bl);
  PanelExp = new QWidget(d);
  PanelExp->setObjectName(QStringLiteral("PanelExp"));
  auto* e = new QGridLayout(PanelExp);
  e->addWidget(new QLabel(QStringLiteral("Amplitude (ci)"), PanelExp), 0, 0);
  e->addWidget(new QLabel(QStringLiteral("Rate Cte (ki)"), PanelExp), 0, 1);
  // The arrays have seven entries with 0 unused, so index i stands for ci and ki directly.
  for (int i = 1; i <= 6; ++i) {
    A[static_cast<std::size_t>(i)] = ValueLabel(PanelExp, QStringLiteral("LabelA_%1").arg(i));
    K[static_cast<std::size_t>(i)] = ValueLabel(PanelExp, QStringLiteral("LabelK_%1").arg(i));
    e->addWidget(A[static_cast<std::size_t>(i)], i, 0);
    e->addWidget(K[static_cast<std::size_t>(i)], i, 1);
  }
  top->addWidget(PanelExp);
}

// With n = 0 the whole exponential panel disappears and only slope and offset remain. The dialog
// is resized afterwards to fit the rows left visible.
void ShowExpRows(QDialog* d, QWidget* PanelExp, std::array<QLabel*, 7>& A,
                 std::array<QLabel*, 7>& K, int n) {
  PanelExp->setVisible(n >= 1);
  for (int i = 1; i <= 6; ++i) {
    A[static_cast<std::size_t>(i)]->setVisible(i <= n);
    K[static_cast<std::size_t>(i)]->setVisible(i <= n);
  }
  d->adjustSize();
}

QString Fixed(const char* text) {
  return QString::fromLatin1(text);
}

}  // namespace

// The order is held within 0..6 because the panels have six rows; the index arithmetic in the
// other methods depends on that range.
SimplexStart::SimplexStart(SimplexWindow& window, int order)
    : QDialog(&window), window_(window), order_(std::clamp(order, 0, 6)) {
  setObjectName(QStringLiteral("SimplexStart"));
  setWindowTitle(QStringLiteral(" Starting Parameters"));
  auto* top = new QVBoxLayout(this);
  BuildExpPanels(this, top, lSlope, lOffset, PanelExp, LabelA, LabelK);
  auto* method = new QGroupBox(QStringLiteral("Method"), this);
  auto* m = new QVBoxLayout(method);
  OptAuto = Named(new QRadioButton(QStringLiteral("Auto estimate"), method), "OptAuto");
  OptSimplex = Named(new QRadioButton(QStringLiteral("Last Simplex"), method), "OptSimplex");
  m->addWidget(OptAuto);
  m->addWidget(OptSimplex);
  auto* row = new QHBoxLayout;
  row->addWidget(method);
  row->addWidget(new QLabel(QStringLiteral("N"), this));
  DecExpOrder = Named(new QPushButton(QStringLiteral("-"), this), "DecExpOrder");
  PanelOrder = Named(new QLabel(QString::number(order_), this), "PanelOrder");
  IncExpOrder = Named(new QPushButton(QStringLiteral("+"), this), "IncExpOrder");
  row->addWidget(DecExpOrder);
  row->addWidget(PanelOrder);
  row->addWidget(IncExpOrder);
  top->addLayout(row);
  auto* buttons = new QHBoxLayout;
  bOK = Named(new QPushButton(QStringLiteral("&OK"), this), "bOK");
  bCancel = Named(new QPushButton(QStringLiteral("&Cancel"), this), "bCancel");
  buttons->addWidget(bOK);
  buttons->addWidget(bCancel);
  top->addLayout(buttons);

  // clicked fires for the user's own clicks and not for setChecked, so the selection made by the
  // constructor below does not run these handlers. gExpStartMode remembers the choice for the next
  // opening.
  connect(OptAuto, &QRadioButton::clicked, this, [this] {
    gExpStartMode = "Auto-estimate";
    ShowStartValues(order_);
  });
  connect(OptSimplex, &QRadioButton::clicked, this, [this] {
    gExpStartMode = "Simplex";
    ShowStartValues(order_);
  });
  connect(IncExpOrder, &QPushButton::clicked, this, &SimplexStart::IncExpOrder_Click);
  connect(DecExpOrder, &QPushButton::clicked, this, &SimplexStart::DecExpOrder_Click);
  connect(bOK, &QPushButton::clicked, this, &SimplexStart::bOK_Click);
  connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

  // The last fit can be offered only if one has been drawn and it had the same number of
  // exponentials: a fit with 2 cannot fill a start with 3.
  OptSimplex->setEnabled(gExpFitDrawn != 0 && order_ == fit::gExpFitPrevious.ExpCount);
  if (gExpStartMode == "Simplex" && OptSimplex->isEnabled()) {
    OptSimplex->setChecked(true);
    gExpStartMode = "Simplex";
  } else {
    OptAuto->setChecked(true);
    // The remembered mode is overwritten too when the last fit is unavailable, so a later opening
    // begins with the estimate unless the user picks Simplex again.
    gExpStartMode = "Auto-estimate";
  }
  // Comes after the radio buttons are set, because ShowStartValues reads its source from them.
  ShowStartValues(order_);
}

// Answers false and touches nothing when the last fit is selected but n differs from its order.
// The + and - buttons then leave N alone: with a previous fit of 2 exponentials selected, trying 3
// is refused until the user switches to the estimate.
bool SimplexStart::ShowStartValues(int n) {
  const int previous = fit::gExpFitPrevious.ExpCount;
  if (OptSimplex->isChecked() && n != previous) return false;
  // Availability follows N as it is stepped, so the last fit becomes selectable again once N
  // returns to its order.
  OptSimplex->setEnabled(n == previous && gExpFitDrawn != 0);
  const double S = window_.session().Fit.Scale;
  // The last fit is read with the session's scale, while the estimate is taken without it;
  // bOK_Click passes the same scale when it stores the estimate.
  const fit::ExpStartValues v = OptSimplex->isChecked()
                                    ? fit::PreviousExpStart(fit::gExpFitPrevious, S, n)
                                    : fit::AutoExpStart(gExpAutoEstimate, n);
  lOffset->setText(Eight(v.Offset));
  lSlope->setText(Eight(v.Slope));
  for (int i = 1; i <= n; ++i) {
    LabelA[static_cast<std::size_t>(i)]->setText(Eight(v.Ampl[static_cast<std::size_t>(i)]));
    LabelK[static_cast<std::size_t>(i)]->setText(Eight(v.Rate[static_cast<std::size_t>(i)]));
  }
  ShowExpRows(this, PanelExp, LabelA, LabelK, n);
  return true;
}

void SimplexStart::IncExpOrder_Click() {
  if (order_ > 5) return;
  // order_ and its label move only after the rows were accepted and redrawn, so the three stay in
  // step. The guard above stops at six.
  if (!ShowStartValues(order_ + 1)) return;
  ++order_;
  PanelOrder->setText(QString::number(order_));
}

void SimplexStart::DecExpOrder_Click() {
  // Zero is allowed and means no exponentials, leaving slope and offset alone.
  if (order_ <= 0) return;
  if (!ShowStartValues(order_ - 1)) return;
  --order_;
  PanelOrder->setText(QString::number(order_));
}

// Writes the choice into fit::gExpFitStart and then notifies the fit window. The last fit is
// copied whole; the estimate is worked out again for the order on show instead of being read from
// the rounded labels.
void SimplexStart::bOK_Click() {
  fit::ExpFitRecord& start = fit::gExpFitStart;
  if (OptSimplex->isChecked()) {
    start = fit::gExpFitPrevious;
  } else {
    fit::StoreExpStart(start, fit::AutoExpStart(gExpAutoEstimate, order_), order_,
                       window_.session().Fit.Scale);
  }
  // Set after either branch, so the record's count agrees with the N on show whichever source
  // filled it. It must be in place before takeStartValues is called.
  start.ExpCount = static_cast<std::int16_t>(order_);
  window_.takeStartValues();
  accept();
}

// Offers the last second-order fit or the estimate as starting point. Unlike SimplexStart it has
// no order to choose, and it passes the four values straight to the window instead of through a
// global start record.
Order2Start::Order2Start(Order2Window& window) : QDialog(&window), window_(window) {
  setObjectName(QStringLiteral("Order2Start"));
  setWindowTitle(QStringLiteral(" Starting parameters"));
  auto* top = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  const char* names[] = {"", "a", "b", "c", "d"};
  for (int i = 1; i <= 4; ++i) {
    grid->addWidget(new QLabel(Fixed(names[i]), this), i - 1, 0);
    lParam[static_cast<std::size_t>(i)] = ValueLabel(this, QStringLiteral("lParam_%1").arg(i));
    grid->addWidget(lParam[static_cast<std::size_t>(i)], i - 1, 1);
  }
  top->addLayout(grid);
  auto* method = new QGroupBox(QStringLiteral("Method"), this);
  auto* m = new QVBoxLayout(method);
  OptOrder2 = Named(new QRadioButton(QStringLiteral("&Last 2nd Order"), method), "OptOrder2");
  OptAuto = Named(new QRadioButton(QStringLiteral("&Auto estimate"), method), "OptAuto");
  m->addWidget(OptOrder2);
  m->addWidget(OptAuto);
  top->addWidget(method);
  auto* buttons = new QHBoxLayout;
  bOK = Named(new QPushButton(QStringLiteral("&OK"), this), "bOK");
  bCancel = Named(new QPushButton(QStringLiteral("&Cancel"), this), "bCancel");
  buttons->addWidget(bOK);
  buttons->addWidget(bCancel);
  top->addLayout(buttons);
  // Reacts to clicks alone, so the setChecked calls below do not alter gOrder2StartMode.
  connect(OptAuto, &QRadioButton::clicked, this, [this] {
    show(gOrder2AutoEstimate);
    gOrder2StartMode = "Auto-estimate";
  });
  connect(OptOrder2, &QRadioButton::clicked, this, [this] {
    show(gOrder2FitValues);
    gOrder2StartMode = "2nd Order";
  });
  connect(bOK, &QPushButton::clicked, this, &Order2Start::bOK_Click);
  connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

  const bool valid = gOrder2FitDrawn != 0;
  OptOrder2->setEnabled(valid);
  // When no fit has been drawn, the estimate is selected but the remembered mode is left as it
  // was. A stored "2nd Order" therefore takes effect again at the next opening after a fit.
  if (gOrder2StartMode == "2nd Order" && valid) {
    OptOrder2->setChecked(true);
    show(gOrder2FitValues);
  } else if (gOrder2StartMode == "Auto-estimate" || gOrder2StartMode == "2nd Order") {
    // Without a valid previous fit the estimate stands in, on screen as at OK.
    OptAuto->setChecked(true);
    show(gOrder2AutoEstimate);
  }
}

// The values are counted from 0 and the labels from 1: values[0] is a in lParam[1], and values[3]
// is d in lParam[4].
void Order2Start::show(const std::array<double, 4>& values) {
  for (int i = 1; i <= 4; ++i)
    lParam[static_cast<std::size_t>(i)]->setText(Eight(values[static_cast<std::size_t>(i - 1)]));
}

void Order2Start::bOK_Click() {
  // The exact stored values are handed on, not the eight-digit text of the labels. The drawn flag
  // is tested again so that a missing fit falls back to the estimate.
  const bool previous = OptOrder2->isChecked() && gOrder2FitDrawn != 0;
  window_.takeStartValues(previous ? gOrder2FitValues : gOrder2AutoEstimate);
  accept();
}

// Expects deviations counted from 1 in the order offset, slope, then one amplitude and rate pair
// per exponential. n is held within the six rows.
SimplexDev::SimplexDev(QWidget* parent, const std::vector<double>& shown, int n) : QDialog(parent) {
  setObjectName(QStringLiteral("SimplexDev"));
  setWindowTitle(QStringLiteral(" Simplex Deviation"));
  auto* top = new QVBoxLayout(this);
  BuildExpPanels(this, top, lSlope, lOffset, PanelExp, LabelA, LabelK);
  bClose = Named(new QPushButton(QStringLiteral("&Close"), this), "bClose");
  top->addWidget(bClose);
  connect(bClose, &QPushButton::clicked, this, &QDialog::accept);
  n = std::clamp(n, 0, 6);
  // An entry the vector does not have reads as 0.0, so a short vector shows zeros and is not read
  // past its end.
  auto at = [&](int k) {
    return static_cast<std::size_t>(k) < shown.size() ? shown[static_cast<std::size_t>(k)] : 0.0;
  };
  lOffset->setText(Eight(at(1)));
  lSlope->setText(Eight(at(2)));
  for (int i = 1; i <= n; ++i) {
    // For i = 2 the pair is at entries 5 and 6; for i = 6 it is at 13 and 14, the highest ones
    // used.
    LabelA[static_cast<std::size_t>(i)]->setText(Eight(at(2 * i + 1)));
    LabelK[static_cast<std::size_t>(i)]->setText(Eight(at(2 * i + 2)));
  }
  ShowExpRows(this, PanelExp, LabelA, LabelK, n);
}

// Entries 1 to 4 are the deviations of a, b, c and d; entry 0 is ignored, and a missing one is
// shown as 0.
Order2Dev::Order2Dev(QWidget* parent, const std::vector<double>& shown) : QDialog(parent) {
  setObjectName(QStringLiteral("Order2Dev"));
  setWindowTitle(QStringLiteral(" Deviation"));
  auto* top = new QVBoxLayout(this);
  const char* names[] = {"", "a", "b", "c", "d"};
  for (int i = 1; i <= 4; ++i) {
    auto* frame = new QGroupBox(Fixed(names[i]), this);
    auto* f = new QVBoxLayout(frame);
    const double v =
        static_cast<std::size_t>(i) < shown.size() ? shown[static_cast<std::size_t>(i)] : 0.0;
    lDev[static_cast<std::size_t>(i)] = ValueLabel(frame, QStringLiteral("lDev_%1").arg(i));
    lDev[static_cast<std::size_t>(i)]->setText(Eight(v));
    f->addWidget(lDev[static_cast<std::size_t>(i)]);
    top->addWidget(frame);
  }
  bClose = Named(new QPushButton(QStringLiteral("&Close"), this), "bClose");
  top->addWidget(bClose);
  connect(bClose, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace analysis

// ----- Simulation set-up ------------------------------------------------------------------------

namespace analysis {

namespace {

const char* const kSimulTitle = " Simulation";

QString Dot(float v) {
  return QString::fromStdString(core::ShownNumber(v));
}

// A box of the set-up into its single-precision member, through the narrowing every typed single
// takes: `box` names it in a refusal.
float Num(core::TypedSingles& narrow, const QLineEdit* box, std::string_view name) {
  // The typed text goes along with the number so that a refusal can be worded from both. A refusal
  // is not reported here: it stays in the shared narrow object, and OK_Click asks for it once all
  // boxes are read.
  const std::string typed = platform::ToCp1252(box->text());
  return narrow(fit::ReadSimulNumber(typed), name, typed);
}

QLineEdit* Box(QWidget* parent, const QString& name) {
  auto* b = new QLineEdit(parent);
  b->setObjectName(name);
  return b;
}

}  // namespace

// Builds the three model pages and the sampling, noise and flow boxes, then loads them from
// fit::gSimulationParams, so the dialog reopens on the last accepted set-up. The pages must stay
// in this order, because both the loading below and OK_Click identify the model by tab index.
Simul::Simul(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Simul"));
  setWindowTitle(QString::fromLatin1(kSimulTitle));
  auto* top = new QVBoxLayout(this);
  SSTab1 = Named(new QTabWidget(this), "SSTab1");

  auto* exp = new QWidget;
  auto* eg = new QGridLayout(exp);
  eg->addWidget(new QLabel(QStringLiteral("Slope (a)"), exp), 0, 0);
  eg->addWidget(new QLabel(QStringLiteral("Offset (b)"), exp), 0, 1);
  Slope = Box(exp, QStringLiteral("Slope"));
  Offset = Box(exp, QStringLiteral("Offset"));
  eg->addWidget(Slope, 1, 0);
  eg->addWidget(Offset, 1, 1);
  eg->addWidget(new QLabel(QStringLiteral("Amplitude (ci)"), exp), 2, 0);
  eg->addWidget(new QLabel(QStringLiteral("Rate constant (ki)"), exp), 2, 1);
  // Three exponentials can be simulated, in grid rows 3 to 5, which is why the formula text below
  // sits in row 6.
  for (int i = 1; i <= 3; ++i) {
    Ampl[static_cast<std::size_t>(i)] = Box(exp, QStringLiteral("Ampl_%1").arg(i));
    RateCte[static_cast<std::size_t>(i)] = Box(exp, QStringLiteral("RateCte_%1").arg(i));
    eg->addWidget(Ampl[static_cast<std::size_t>(i)], 2 + i, 0);
    eg->addWidget(RateCte[static_cast<std::size_t>(i)], 2 + i, 1);
  }
  eg->addWidget(new QLabel(QStringLiteral("y = a.x + b + \u03a3 ci.exp(-ki.x)"), exp), 6, 0, 1, 2);
  SSTab1->addTab(exp, QStringLiteral("Multi Exponential"));

  auto* o2 = new QWidget;
  auto* og = new QGridLayout(o2);
  TextA = Box(o2, QStringLiteral("TextA"));
  TextB = Box(o2, QStringLiteral("TextB"));
  TextC = Box(o2, QStringLiteral("TextC"));
  TextD = Box(o2, QStringLiteral("TextD"));
  const char* letters[] = {"a", "b", "c", "d"};
  QLineEdit* boxes[] = {TextA, TextB, TextC, TextD};
  for (int i = 0; i < 4; ++i) {
    og->addWidget(new QLabel(QString::fromLatin1(letters[i]), o2), i, 0);
    og->addWidget(boxes[i], i, 1);
  }
  og->addWidget(new QLabel(QStringLiteral("y = a.x + b + c / (1 + d.x)"), o2), 4, 0, 1, 2);
  SSTab1->addTab(o2, QStringLiteral("Second Order"));

  auto* user = new QWidget;
  auto* ug = new QVBoxLayout(user);
  lName = Named(new QLabel(user), "lName");
  lFormula = Named(new QLabel(user), "lFormula");
  ug->addWidget(lName);
  ug->addWidget(lFormula);
  auto* panel = Named(new QWidget(user), "PanelParameters");
  auto* pg = new QGridLayout(panel);
  pg->addWidget(new QLabel(QStringLiteral("Parameter"), panel), 0, 0);
  pg->addWidget(new QLabel(QStringLiteral("Value"), panel), 0, 1);
  for (int i = 1; i <= 10; ++i) {
    const auto u = static_cast<std::size_t>(i);
    lParam[u] = new QLabel(panel);
    lParam[u]->setObjectName(QStringLiteral("lParam_%1").arg(i));
    tParam[u] = Box(panel, QStringLiteral("tParam_%1").arg(i));
    pg->addWidget(lParam[u], i, 0);
    pg->addWidget(tParam[u], i, 1);
    connect(tParam[u], &QLineEdit::textChanged, this, [this, u] {
      // Marks rows typed in by the user; filling_ keeps ShowSimulFormula from marking them, so
      // that untouched parameters keep their exact values.
      if (!filling_) edited_[u] = true;
    });
  }
  ug->addWidget(panel);
  bEdit = Named(new QPushButton(QStringLiteral("&Edit"), user), "bEdit");
  // Enter in one of the dialog's boxes must not open the formula editor.
  bEdit->setAutoDefault(false);
  ug->addWidget(bEdit);
  SSTab1->addTab(user, QStringLiteral("User's function"));
  top->addWidget(SSTab1);

  auto* sampling = new QGroupBox(QStringLiteral("Sampling Parameters"), this);
  auto* sg = new QGridLayout(sampling);
  FirstX = Box(sampling, QStringLiteral("FirstX"));
  Points = Box(sampling, QStringLiteral("Points"));
  XStep = Box(sampling, QStringLiteral("XStep"));
  UnitY = Named(new QComboBox(sampling), "UnitY");
  const char* heads[] = {"First X", "Points", "X Step", "UnitY"};
  QWidget* fields[] = {FirstX, Points, XStep, UnitY};
  for (int i = 0; i < 4; ++i) {
    sg->addWidget(new QLabel(QString::fromLatin1(heads[i]), sampling), 0, i);
    sg->addWidget(fields[i], 1, i);
  }
  top->addWidget(sampling);
  auto* row = new QHBoxLayout;
  auto* noise = new QGroupBox(QStringLiteral("Noise"), this);
  auto* ng = new QHBoxLayout(noise);
  AddNoise = Named(new QCheckBox(QStringLiteral("&Add"), noise), "AddNoise");
  NoiseAmpl = Box(noise, QStringLiteral("NoiseAmpl"));
  ng->addWidget(AddNoise);
  ng->addWidget(new QLabel(QStringLiteral("Amplitude"), noise));
  ng->addWidget(NoiseAmpl);
  row->addWidget(noise);
  auto* flow = new QGroupBox(QStringLiteral("Flow Time (s)"), this);
  auto* fg = new QHBoxLayout(flow);
  FlowTime = Box(flow, QStringLiteral("FlowTime"));
  fg->addWidget(FlowTime);
  row->addWidget(flow);
  top->addLayout(row);
  auto* buttons = new QHBoxLayout;
  OK = Named(new QPushButton(QStringLiteral("&OK"), this), "OK");
  Cancel = Named(new QPushButton(QStringLiteral("&Cancel"), this), "Cancel");
  buttons->addWidget(OK);
  buttons->addWidget(Cancel);
  top->addLayout(buttons);
  connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
  connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(bEdit, &QPushButton::clicked, this, &Simul::bEdit_Click);

  // Load.
  const fit::SimulationParams& p = fit::gSimulationParams;
  for (int i = 1; i <= 3; ++i) {
    Ampl[static_cast<std::size_t>(i)]->setText(Dot(p.Ampl[static_cast<std::size_t>(i)]));
    RateCte[static_cast<std::size_t>(i)]->setText(Dot(p.RateCte[static_cast<std::size_t>(i)]));
  }
  Slope->setText(Dot(p.Slope));
  Offset->setText(Dot(p.Offset));
  TextA->setText(Dot(p.Order2A));
  TextB->setText(Dot(p.Order2B));
  TextC->setText(Dot(p.Order2C));
  TextD->setText(Dot(p.Order2D));
  // The letters correspond to the tabs as written by OK_Click: e to 0, o to 1, u to 2. Another
  // letter leaves the first tab showing.
  if (p.Model == 'e') SSTab1->setCurrentIndex(0);
  if (p.Model == 'o') SSTab1->setCurrentIndex(1);
  if (p.Model == 'u') SSTab1->setCurrentIndex(2);
  FirstX->setText(Dot(p.FirstX));
  Points->setText(Dot(p.Points));
  XStep->setText(Dot(p.XStep));
  NoiseAmpl->setText(Dot(p.NoiseAmpl));
  FlowTime->setText(Dot(p.FlowTime));
  AddNoise->setChecked(p.AddNoise != 0);
  // The spelling matters: the chosen text is stored as the unit and later compared with the
  // opening window's unit in ShowSimulationDialog.
  for (const char* unit : {"Volt", "UA", "T(%)", "Ratio", "MilliDegree"})
    UnitY->addItem(QString::fromLatin1(unit));
  // findText gives -1 for a unit not in the list. Nothing is then selected, and OK_Click stores an
  // empty unit unless the user picks one.
  UnitY->setCurrentIndex(UnitY->findText(platform::FromCp1252(p.UnitY)));
  ShowSimulFormula(fit::gCurrentFormula);
  core::CentreOnScreen(this);
}

// Fills the user's function page for formula k, or shows one nameless row with the value 1 if k is
// not valid. The values come from gSimulationParams.FormulaParam and not from the formula, whose
// own values belong to the fit.
void Simul::ShowSimulFormula(int k) {
  filling_ = true;
  int n = 1;
  if (fit::gFormulaCount < 1 || k < 1 || k > fit::gFormulaCount ||
      static_cast<std::size_t>(k) >= fit::gFormulas.size()) {
    lName->clear();
    lFormula->clear();
    lParam[1]->clear();
    tParam[1]->setText(QStringLiteral("1"));
  } else {
    const fit::UserFormula& f = fit::gFormulas[static_cast<std::size_t>(k)];
    lName->setText(platform::FromCp1252(f.Name));
    lFormula->setText(platform::FromCp1252(f.Formula));
    n = std::clamp<int>(f.NbParam, 1, 10);
    for (int i = 1; i <= n; ++i) {
      const auto u = static_cast<std::size_t>(i);
      lParam[u]->setText(u < f.ParamName.size() ? platform::FromCp1252(f.ParamName[u]) : QString());
      tParam[u]->setText(Eight(fit::gSimulationParams.FormulaParam[u]));
    }
  }
  for (int i = 1; i <= 10; ++i) {
    lParam[static_cast<std::size_t>(i)]->setVisible(i <= n);
    tParam[static_cast<std::size_t>(i)]->setVisible(i <= n);
  }
  // The rows hold rounded text of values that are stored exactly, so none may count as edited
  // after a fill.
  edited_ = {};
  filling_ = false;
}

// Lends the simulation's parameter values to the formula while the editor is open, takes the
// edited values back for the simulation, and then gives the formula its fit values again. The
// steps depend on that order.
void Simul::bEdit_Click() {
  const int k = fit::gCurrentFormula;
  const bool had = k >= 1 && k <= fit::gFormulaCount;
  std::string text;
  std::vector<double> stored;
  if (had) {
    fit::UserFormula& f = fit::gFormulas[static_cast<std::size_t>(k)];
    // The text is kept to recognise the formula after the edit, and the values to put back into
    // it.
    text = f.Formula;
    stored = f.ParamValue;
    for (int i = 1; i <= f.NbParam && static_cast<std::size_t>(i) < f.ParamValue.size(); ++i) {
      const auto u = static_cast<std::size_t>(i);
      // An edited row is parsed from its text; an untouched one uses the exact stored value.
      f.ParamValue[u] = edited_[u] ? fit::ReadSimulNumber(platform::ToCp1252(tParam[u]->text()))
                                   : fit::gSimulationParams.FormulaParam[u];
    }
  }
  {
    EditSplx editor(this);
    // Locks matter to a fit only, so they cannot be changed from the simulation. The test passes
    // over empty entries of the array.
    for (QCheckBox* lock : editor.OptLock)
      if (lock) lock->setEnabled(false);
    editor.exec();
  }
  // The editor may leave the list empty, in which case there is no formula to read values from.
  if (fit::gFormulaCount < 1) return;
  const fit::UserFormula& now = fit::gFormulas[static_cast<std::size_t>(fit::gCurrentFormula)];
  // Must run before the fit values are restored below: when the current formula is still k, that
  // step overwrites the values being copied here. The current index is read afresh, since the
  // editor may have selected another formula.
  for (int i = 1; i <= now.NbParam && static_cast<std::size_t>(i) < now.ParamValue.size(); ++i)
    fit::gSimulationParams.FormulaParam[static_cast<std::size_t>(i)] =
        now.ParamValue[static_cast<std::size_t>(i)];
  edited_ = {};
  if (had && k <= fit::gFormulaCount) {
    fit::UserFormula& f = fit::gFormulas[static_cast<std::size_t>(k)];
    // The same text at index k means the formula was kept. If it was rewritten or another took its
    // place, the saved values no longer match its parameters and are not put back.
    if (f.Formula == text) {
      // Values typed for the simulation do not become the fit's values.
      for (std::size_t i = 1; i < stored.size() && i < f.ParamValue.size(); ++i)
        f.ParamValue[i] = stored[i];
    }
  }
  ShowSimulFormula(fit::gCurrentFormula);
}

// Collects all boxes into a local copy, checks it and only then replaces fit::gSimulationParams.
// Returns false and keeps the dialog open on a refusal, with the stored set-up unchanged.
bool Simul::OK_Click() {
  const int tab = SSTab1->currentIndex();
  const bool formula = fit::gFormulaCount >= 1 && fit::gCurrentFormula >= 1 &&
                       fit::gCurrentFormula <= fit::gFormulaCount;
  // Every box is read before anything is checked or kept: one that single precision cannot
  // hold is refused, naming it.
  core::TypedSingles narrow;
  // Starts from the stored set-up so that what is not read below, such as the parameters of an
  // untouched formula, is carried over.
  fit::SimulationParams typed = fit::gSimulationParams;
  for (int i = 1; i <= 3; ++i) {
    const auto u = static_cast<std::size_t>(i);
    const std::string n = std::to_string(i);
    typed.Ampl[u] = Num(narrow, Ampl[u], "Amplitude c" + n);
    typed.RateCte[u] = Num(narrow, RateCte[u], "Rate constant k" + n);
  }
  typed.Slope = Num(narrow, Slope, "Slope (a)");
  typed.Offset = Num(narrow, Offset, "Offset (b)");
  typed.Order2A = Num(narrow, TextA, "Second order a");
  typed.Order2B = Num(narrow, TextB, "Second order b");
  typed.Order2C = Num(narrow, TextC, "Second order c");
  typed.Order2D = Num(narrow, TextD, "Second order d");
  typed.FirstX = Num(narrow, FirstX, "First X");
  typed.Points = Num(narrow, Points, "Points");
  typed.XStep = Num(narrow, XStep, "X Step");
  typed.NoiseAmpl = Num(narrow, NoiseAmpl, "Noise Amplitude");
  typed.FlowTime = Num(narrow, FlowTime, "Flow Time");
  // All the boxes above were read through the same narrow object, including those on pages not
  // selected, so a number on a hidden tab can also cause the refusal.
  if (narrow.refused()) {
    core::ShowMessage(narrow.refusal(), core::kMsgExclamation, kSimulTitle);
    return false;
  }
  // Receives the selected tab and whether a valid formula exists. The formula branch below indexes
  // gFormulas without a further test, so tab 2 without a formula has to be refused here.
  if (const auto refusal = fit::CheckSimulation(typed.Points, typed.XStep, tab, typed.Order2C,
                                                typed.FirstX, formula)) {
    core::ShowMessage(*refusal, core::kMsgExclamation, kSimulTitle);
    return false;
  }
  if (tab == 0) typed.Model = 'e';
  if (tab == 1) typed.Model = 'o';
  if (tab == 2) {
    const fit::UserFormula& f = fit::gFormulas[static_cast<std::size_t>(fit::gCurrentFormula)];
    for (int i = 1; i <= std::min<int>(f.NbParam, 10); ++i) {
      const auto u = static_cast<std::size_t>(i);
      // Only edited rows are parsed; the others keep the exact values copied into typed. These
      // parameters are not passed through narrow, unlike the boxes above.
      if (edited_[u])
        typed.FormulaParam[u] = fit::ReadSimulNumber(platform::ToCp1252(tParam[u]->text()));
    }
    typed.Model = 'u';
  }
  typed.AddNoise = AddNoise->isChecked() ? -1 : 0;
  typed.UnitY =
      UnitY->currentIndex() >= 0 ? platform::ToCp1252(UnitY->currentText()) : std::string();
  // The single point where the set-up becomes visible to the rest of the program, placed before
  // accept() because ShowSimulationDialog reads it as soon as exec() returns.
  fit::gSimulationParams = typed;
  accept();
  return true;
}

// Runs the set-up dialog and sends an accepted simulation to a window. The active analysis window
// is reused if the command came from an analysis window whose Y unit equals the chosen one; in the
// other cases a new window is opened. For example, an opener in "UA" with "T(%)" chosen keeps its
// traces.
void ShowSimulationDialog() {
  bool accepted = false;
  {
    Simul dialog;
    core::SetToolWindowsTopmost(core::kHwndNotTopmost);
    accepted = dialog.exec() == QDialog::Accepted;
    core::SetToolWindowsTopmost(core::kHwndTopmost);
  }
  if (!accepted) return;
  // Lets the closed dialog vanish and pending window events be handled before the active window is
  // looked up and drawn into.
  QCoreApplication::processEvents();
  const fit::SimulationOpener& opener = fit::gSimulationOpener;
  Graph1* target = nullptr;
  if (opener.WindowMode == graph::kAnalysisWindow && opener.YUnit == fit::gSimulationParams.UnitY &&
      core::gActiveWindowMode == graph::kAnalysisWindow) {
    // The cast yields null when there is no such window or it is not a Graph1, and the code then
    // falls through to opening a new one.
    target =
        dynamic_cast<Graph1*>(graph::WindowAt(graph::kAnalysisWindow, core::gActiveWindowIndex));
  }
  if (target) {
    // bSimul may still ask about unsaved traces and return without replacing anything.
    target->bSimul();
  } else {
    graph::OpenModeWindow(graph::kAnalysisWindow);
  }
}

}  // namespace analysis
