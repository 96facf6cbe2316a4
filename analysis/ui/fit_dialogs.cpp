#include "analysis/ui/fit_dialogs.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/analysis_state.h"
#include "analysis/ui/fit_windows.h"
#include "analysis/ui/graph1.h"
#include "core/app_state.h"
#include "core/dialog_helpers.h"
#include "core/numeric.h"
#include "data/typed_number.h"
#include "fit/fit_state.h"
#include "fit/start_values.h"
#include "graph/ui/window_menus.h"

namespace analysis {

namespace {

using graph::Named;

class NumberKeyFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    if (text.size() != 1 || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
      return false;
    const int c = text.at(0).unicode();
    if (c < 32 && c != 8) return false;  // control keys pass (editing, moving)
    auto keyAscii = static_cast<std::int16_t>(c > 255 ? 'x' : c);
    core::FilterKeyAscii(keyAscii, true, true, true, true, true, true, false, false);
    (void)watched;
    return keyAscii == 0;
  }
};

QString Sig4(double v) {
  return QString::fromStdString(core::FormatSignificantOrZero(v, 4, 1e-40));
}

}  // namespace

void FilterNumberKeys(QLineEdit* box) {
  box->installEventFilter(new NumberKeyFilter(box));
}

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
  p.NewOriginX = p.CurrentOriginX;
  p.NewOriginY = p.CurrentOriginY;
  pX->setText(Sig4(p.CurrentOriginX));
  pY->setText(Sig4(p.CurrentOriginY));
  tX->setText(Sig4(p.NewOriginX));
  tY->setText(Sig4(p.NewOriginY));
  tX->setModified(false);
  tY->setModified(false);
  connect(bOK, &QPushButton::clicked, this, &Translate::bOK_Click);
  connect(bCancel, &QPushButton::clicked, this, &Translate::bCancel_Click);
}

void Translate::bOK_Click() {
  fit::ProcessingParams& p = fit::gProcessingParams;
  // A box the user did not edit hands back the exact current value, not its 4-digit text.
  p.NewOriginX = tX->isModified() ? data::TypedNumber(tX->text().toStdString()) : p.CurrentOriginX;
  p.NewOriginY = tY->isModified() ? data::TypedNumber(tY->text().toStdString()) : p.CurrentOriginY;
  core::gDialogResult = 0;
  accept();
}

void Translate::bCancel_Click() {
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
  for (int i = 1; i <= 6; ++i) {
    A[static_cast<std::size_t>(i)] = ValueLabel(PanelExp, QStringLiteral("LabelA_%1").arg(i));
    K[static_cast<std::size_t>(i)] = ValueLabel(PanelExp, QStringLiteral("LabelK_%1").arg(i));
    e->addWidget(A[static_cast<std::size_t>(i)], i, 0);
    e->addWidget(K[static_cast<std::size_t>(i)], i, 1);
  }
  top->addWidget(PanelExp);
}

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

  OptSimplex->setEnabled(gExpFitDrawn != 0 && order_ == fit::gExpFitPrevious.ExpCount);
  if (gExpStartMode == "Simplex" && OptSimplex->isEnabled()) {
    OptSimplex->setChecked(true);
    gExpStartMode = "Simplex";
  } else {
    OptAuto->setChecked(true);
    gExpStartMode = "Auto-estimate";
  }
  ShowStartValues(order_);
}

bool SimplexStart::ShowStartValues(int n) {
  const int previous = fit::gExpFitPrevious.ExpCount;
  if (OptSimplex->isChecked() && n != previous) return false;
  OptSimplex->setEnabled(n == previous && gExpFitDrawn != 0);
  const double S = fit::gExpFit.Scale;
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
  if (!ShowStartValues(order_ + 1)) return;
  ++order_;
  PanelOrder->setText(QString::number(order_));
}

void SimplexStart::DecExpOrder_Click() {
  if (order_ <= 0) return;
  if (!ShowStartValues(order_ - 1)) return;
  --order_;
  PanelOrder->setText(QString::number(order_));
}

void SimplexStart::bOK_Click() {
  fit::ExpFitRecord& start = fit::gExpFitStart;
  if (OptSimplex->isChecked()) {
    start = fit::gExpFitPrevious;
  } else {
    fit::StoreExpStart(start, fit::AutoExpStart(gExpAutoEstimate, order_), order_,
                       fit::gExpFit.Scale);
  }
  start.ExpCount = static_cast<std::int16_t>(order_);
  window_.takeStartValues();
  accept();
}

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
  if (gOrder2StartMode == "2nd Order" && valid) {
    OptOrder2->setChecked(true);
    show(gOrder2FitValues);
  } else if (gOrder2StartMode == "Auto-estimate" || gOrder2StartMode == "2nd Order") {
    // Without a valid previous fit the estimate stands in, on screen as at OK.
    OptAuto->setChecked(true);
    show(gOrder2AutoEstimate);
  }
}

void Order2Start::show(const std::array<float, 4>& values) {
  for (int i = 1; i <= 4; ++i)
    lParam[static_cast<std::size_t>(i)]->setText(Eight(values[static_cast<std::size_t>(i - 1)]));
}

void Order2Start::bOK_Click() {
  const bool previous = OptOrder2->isChecked() && gOrder2FitDrawn != 0;
  window_.takeStartValues(previous ? gOrder2FitValues : gOrder2AutoEstimate);
  accept();
}

SimplexDev::SimplexDev(QWidget* parent, const std::vector<double>& shown, int n) : QDialog(parent) {
  setObjectName(QStringLiteral("SimplexDev"));
  setWindowTitle(QStringLiteral(" Simplex Deviation"));
  auto* top = new QVBoxLayout(this);
  BuildExpPanels(this, top, lSlope, lOffset, PanelExp, LabelA, LabelK);
  bClose = Named(new QPushButton(QStringLiteral("&Close"), this), "bClose");
  top->addWidget(bClose);
  connect(bClose, &QPushButton::clicked, this, &QDialog::accept);
  n = std::clamp(n, 0, 6);
  auto at = [&](int k) {
    return static_cast<std::size_t>(k) < shown.size() ? shown[static_cast<std::size_t>(k)] : 0.0;
  };
  lOffset->setText(Eight(at(1)));
  lSlope->setText(Eight(at(2)));
  for (int i = 1; i <= n; ++i) {
    LabelA[static_cast<std::size_t>(i)]->setText(Eight(at(2 * i + 1)));
    LabelK[static_cast<std::size_t>(i)]->setText(Eight(at(2 * i + 2)));
  }
  ShowExpRows(this, PanelExp, LabelA, LabelK, n);
}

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
