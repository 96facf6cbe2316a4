#include "app/ui/shot_toolbar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/ui/autorun_frame.h"
#include "app/ui/toolbar_rows.h"
#include "core/ui/widget_names.h"
#include "platform/ui/background.h"
#include "platform/ui/colors.h"

namespace app {
namespace {

using core::Named;

}  // namespace

ShotToolbar::ShotToolbar(QWidget* parent) : QToolBar(parent) {
  setObjectName("ToolbarSF");
  setWindowTitle("Stopped flow");
  setMovable(false);
  setFloatable(false);
  // One strip holds the controls, so that each can be shown and hidden by itself. They wrap into
  // as many rows as the toolbar's width needs; the mixer's labels take the last row of their own
  // when one row cannot hold everything (a large font, a small screen).
  auto* strip = Named(new QWidget(this), "ToolbarSFStrip");
  rows_ = new ToolbarRows(*this, *strip);
  row_ = rows_->first();
  addWidget(strip);

  bsyringes = Named(new QPushButton("Syringes", strip), "bsyringes");
  bsyringes->setToolTip("Syringe control");
  bsequence = Named(new QPushButton("Mixing Sequence", strip), "bsequence");
  row_->addWidget(bsyringes);
  row_->addWidget(bsequence);

  FrameUCN = Named(new QFrame(strip), "FrameUCN");
  FrameUCN->setFrameShape(QFrame::StyledPanel);
  lmodeUCN = Named(new QLabel("Shot Control", FrameUCN), "lmodeUCN");
  bUCNRun = Named(new QPushButton("Run", FrameUCN), "bUCNRun");
  bUCNStop = Named(new QPushButton("Stop", FrameUCN), "bUCNStop");
  Autorun = Named(new QPushButton("Autorun", FrameUCN), "Autorun");
  Exitbutton = Named(new QPushButton("End", FrameUCN), "Exitbutton");
  status = Named(new QLabel("Ready", FrameUCN), "status");
  status->setAutoFillBackground(true);
  status->setAlignment(Qt::AlignCenter);
  status->setMinimumWidth(70);
  ShotsNb = Named(new QLabel(FrameUCN), "ShotsNb");
  // The frame's own controls wrap too where the toolbar is narrower than the frame.
  ucnRows_ =
      new ToolbarRows(*FrameUCN, [this] { return rows_->room() - 2 * FrameUCN->frameWidth(); });
  FrameUCN->layout()->setContentsMargins(4, 2, 4, 2);
  for (QWidget* w : std::initializer_list<QWidget*>{lmodeUCN, bUCNRun, bUCNStop, Autorun,
                                                    Exitbutton, status, ShotsNb}) {
    ucnRows_->first()->addWidget(w);
  }
  ucnRows_->first()->addStretch(1);
  // Shot mode enables them.
  bUCNRun->setEnabled(false);
  bUCNStop->setEnabled(false);
  Autorun->setEnabled(false);
  row_->addWidget(FrameUCN);

  auto* device = Named(new QWidget(strip), "ToolbarSFDevice");
  Label3 = Named(new QLabel("Stopped flow ", device), "Label3");
  Devicestate = Named(new QLabel(device), "Devicestate");
  Lhvxtype = Named(new QLabel(device), "Lhvxtype");
  lcuvtype = Named(new QLabel(device), "lcuvtype");
  Label4 = Named(new QLabel("Delay lines", device), "Label4");
  ldl1 = Named(new QLabel(device), "ldl1");
  ldl2 = Named(new QLabel(device), "ldl2");
  ledl = Named(new QLabel(device), "ledl");
  Labeltemp = Named(new QLabel(device), "Labeltemp");
  auto* labels = new QHBoxLayout(device);
  labels->setContentsMargins(4, 0, 4, 0);
  for (QWidget* w : std::initializer_list<QWidget*>{Label3, Devicestate, Lhvxtype, lcuvtype, Label4,
                                                    ldl1, ldl2, ledl, Labeltemp}) {
    labels->addWidget(w);
  }
  row_->addWidget(device);
  row_->addStretch(1);
  rows_->setMovable(*device);
}

void ShotToolbar::resizeEvent(QResizeEvent* event) {
  QToolBar::resizeEvent(event);
  ucnRows_->fit();
  rows_->fit();
}

void ShotToolbar::addAutorunFrame(AutorunFrame* frame) {
  // Directly after the shot-control frame, whose place it takes.
  frame->setParent(FrameUCN->parentWidget());
  rows_->insertAfter(*FrameUCN, *frame);
  frame->hide();
}

void ShotToolbar::showStatus(const QString& text, std::int32_t bgr) {
  status->setText(text);
  platform::FillBackground(status, platform::BgrToQColor(bgr));
}

}  // namespace app
