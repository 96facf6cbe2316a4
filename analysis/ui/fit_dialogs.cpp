#include "analysis/ui/fit_dialogs.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/app_state.h"
#include "core/dialog_helpers.h"
#include "core/numeric.h"
#include "data/typed_number.h"
#include "fit/fit_state.h"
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
