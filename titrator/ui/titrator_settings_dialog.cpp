/*
 * Lets the user edit the titration shot's steps, the two flow rates and the syringe-copy choice
 * held in global state. The constructor builds the widgets, fills them from that state and only
 * then connects the check box and the buttons. ShowTitratorSteps copies the global steps into the
 * rows, and actionChanged fits each row to its action. Step rows and flow rates travel back
 * together through ApplyStepConfiguration on OK, while the check box writes its global at once.
 */
#include "titrator/ui/titrator_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/ui/dialog_helpers.h"
#include "platform/text_codec.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/screen_fit.h"
#include "titrator/step_config.h"
#include "titrator/titrator_state.h"
#include "titrator/ui/titrator_editor.h"
#include "ucn/ucn_state.h"

namespace titrator {

conftitrator::conftitrator(QWidget* parent) : QDialog(parent) {
  setObjectName("conftitrator");
  setWindowTitle(" Titrator advanced settings");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  auto* top = new QVBoxLayout(this);
  auto* steps = new QGridLayout;
  top->addLayout(steps);
  // One grid row per step, with the widgets kept under the step's index. kMaxSteps must not exceed
  // the ten elements of the header's arrays.
  for (int i = 0; i < kMaxSteps; ++i) {
    const QString n = QString::number(i);
    lStep[i] = new QLabel(QStringLiteral("Step %1").arg(i + 1), this);
    lStep[i]->setObjectName("lStep" + n);
    CmboAction[i] = new QComboBox(this);
    CmboAction[i]->setObjectName("CmboAction" + n);
    // The item's position in the list is the action code: ShowTitratorSteps selects by code and OK
    // stores currentIndex. The four named actions take 0 to 3, so the order of the texts after
    // them must follow the numbering of the action constants.
    for (int c = 0; c < 4; ++c) CmboAction[i]->addItem(platform::FromCp1252(ActionNameOf(c)));
    for (std::string_view t : {kWaitText, kMeasurePrintText, kTriggerText, kNoneText}) {
      CmboAction[i]->addItem(platform::FromCp1252(t));
    }
    tmn[i] = new QLineEdit(this);
    tmn[i]->setObjectName("tmn" + n);
    tsec[i] = new QLineEdit(this);
    tsec[i]->setObjectName("tsec" + n);
    lmn[i] = new QLabel("mn", this);
    lsec[i] = new QLabel("s", this);
    for (QLineEdit* box : {tmn[i], tsec[i]}) {
      platform::InstallKeyFilter(box, "");
      connect(box, &QLineEdit::textEdited, this,
              [] { ucn::gMixingProgram.modified = core::kTrue; });
    }
    steps->addWidget(lStep[i], i, 0);
    steps->addWidget(CmboAction[i], i, 1);
    steps->addWidget(tmn[i], i, 2);
    steps->addWidget(lmn[i], i, 3);
    steps->addWidget(tsec[i], i, 4);
    steps->addWidget(lsec[i], i, 5);
    // activated fires only when the user picks an item, not on setCurrentIndex, so code that
    // selects an action must call actionChanged itself.
    connect(CmboAction[i], &QComboBox::activated, this, [this, i] { actionChanged(i); });
  }
  auto* config = new QGroupBox("Configuration", this);
  auto* cl = new QGridLayout(config);
  tFlow1 = new QLineEdit(config);
  tFlow1->setObjectName("tFlow1");
  tFlow2 = new QLineEdit(config);
  tFlow2->setObjectName("tFlow2");
  for (QLineEdit* box : {tFlow1, tFlow2}) {
    box->setMaxLength(6);
    platform::InstallKeyFilter(box, ".");
  }
  cl->addWidget(new QLabel("Push flow rate", config), 0, 0);
  cl->addWidget(tFlow1, 0, 1);
  cl->addWidget(new QLabel("ml/s", config), 0, 2);
  cl->addWidget(new QLabel("Pull Flow rate", config), 1, 0);
  cl->addWidget(tFlow2, 1, 1);
  cl->addWidget(new QLabel("ml/s", config), 1, 2);
  cSyr2As1 = new QCheckBox(config);
  cSyr2As1->setObjectName("cSyr2As1");
  cl->addWidget(cSyr2As1, 2, 0, 1, 3);
  bDefault = new QPushButton("&Default", config);
  bDefault->setObjectName("bDefault");
  cl->addWidget(bDefault, 3, 0);
  top->addWidget(config);
  auto* defaults = new QGroupBox("Default Line Step", this);
  auto* dl = new QHBoxLayout(defaults);
  Command2 = new QPushButton("With trigger", defaults);
  Command2->setObjectName("Command2");
  Command3 = new QPushButton("Without trigger", defaults);
  Command3->setObjectName("Command3");
  dl->addWidget(Command2);
  dl->addWidget(Command3);
  top->addWidget(defaults);
  Command1 = new QPushButton("OK", this);
  Command1->setObjectName("Command1");
  top->addWidget(Command1);
  // Ten steps and the frames below them outgrow a small screen at a large font: they scroll.
  platform::ScrollContentWithinScreen(this, platform::kTitleBarAndFrame);

  // Load.
  ShowTitratorSteps();
  // The globals hold a thousandth of the unit shown: a rate of 100 appears as 0.1 ml/s.
  tFlow1->setText(QString::fromStdString(core::ShownNumber(gPushFlowRate * 0.001)));
  tFlow2->setText(QString::fromStdString(core::ShownNumber(gPullFlowRate * 0.001)));
  cSyr2As1->setText(QStringLiteral(" Syr 1 volume = Syr %1 volume").arg(gSyringeB));
  // Set before toggled is connected, so filling the dialog does not run the handler.
  cSyr2As1->setChecked(gSyr2As1 != 0);

  // Also reached through setChecked from the Default button. An open editor switches its layout
  // and window size itself; without one only the grid model is changed. The titrator:: prefix is
  // needed because the member cSyr2As1 hides the function of that name here.
  connect(cSyr2As1, &QCheckBox::toggled, this, [](bool on) {
    if (on == (gSyr2As1 != 0)) return;
    gSyr2As1 = on ? core::kTrue : core::kFalse;
    if (Titrator* editor = TitratorWindow()) {
      editor->setSyr2As1(on);
    } else {
      titrator::cSyr2As1(gTitratorGrid, on);
    }
  });
  // The two rates are only put in the boxes and wait for OK, but checking the box runs its toggled
  // handler and takes effect immediately, unless it was checked already.
  connect(bDefault, &QPushButton::clicked, this, [this] {
    tFlow1->setText("0.1");
    tFlow2->setText("0.1");
    cSyr2As1->setChecked(true);
  });
  connect(Command2, &QPushButton::clicked, this, [this] {
    LoadTriggerSteps();
    ShowTitratorSteps();
  });
  connect(Command3, &QPushButton::clicked, this, [this] {
    LoadUntriggeredSteps();
    ShowTitratorSteps();
  });
  // Every row is handed over, including the hidden times of untimed steps. When
  // ApplyStepConfiguration returns false the dialog stays open with the entries as typed.
  connect(Command1, &QPushButton::clicked, this, [this] {
    StepRows rows;
    for (int i = 0; i < kMaxSteps; ++i) {
      rows[i] = {CmboAction[i]->currentIndex(), platform::ToCp1252(tmn[i]->text()),
                 platform::ToCp1252(tsec[i]->text())};
    }
    if (ApplyStepConfiguration(core::WithDotMark(platform::ToCp1252(tFlow1->text())),
                               core::WithDotMark(platform::ToCp1252(tFlow2->text())), rows)) {
      accept();
    }
  });
}

void conftitrator::ShowTitratorSteps() {
  for (int i = 0; i < kMaxSteps; ++i) {
    const int a = gTitratorSteps.StepAction[static_cast<std::size_t>(i)];
    // A code beyond the last list item is shown as kNone.
    CmboAction[i]->setCurrentIndex(a <= kNone ? a : kNone);
    // The parameter is a time in seconds only for these two actions: 135 is split into 2 mn and 15
    // s. Other rows keep whatever text their hidden boxes had.
    if (a == kWait || a == kMeasure) {
      const std::int32_t p = gTitratorSteps.StepParam[static_cast<std::size_t>(i)];
      tmn[i]->setText(QString::number(p / 60));
      tsec[i]->setText(QString::number(p % 60));
    }
    actionChanged(i);
  }
}

void conftitrator::actionChanged(int i) {
  const int a = CmboAction[i]->currentIndex();
  const bool timed = a == kWait || a == kMeasure;
  // The element type is spelled out because the braces mix QLineEdit and QLabel pointers, from
  // which no common type can be deduced.
  for (QWidget* w : std::initializer_list<QWidget*>{tmn[i], tsec[i], lmn[i], lsec[i]}) {
    w->setVisible(timed);
  }
  lStep[i]->setEnabled(a != kNone);
  ucn::gMixingProgram.modified = core::kTrue;
}

}  // namespace titrator
