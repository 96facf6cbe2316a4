/*
 * Fills a dialog's own widget members with one signal set, and with the closing row of buttons,
 * through templates. The dialog class needs no common base: it only has to own members and
 * handlers with the names used here. BuildSignalSet creates the set's group box as a child of the
 * dialog but adds it to no layout, so the caller places SetFrame itself. BuildSetupButtons appends
 * to the column it is given and is therefore called once the content above the buttons is in
 * place. Qt parents own the widgets; the dialog's members are plain pointers to them.
 */
#pragma once
// The widgets of one signal set (channels, reference, I0, display, CD range, G factor) of the
// acquisition set-up dialogs. Both the kinetics and the chart-recorder set-ups lay a set out the
// same way and name its controls as the set-up form's control arrays ("ComboMode_1", "CN_3").

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cstddef>

#include "core/ui/widget_names.h"
#include "platform/units.h"

namespace daq {

// The object name carries the same index as the array slot, so ComboMode[2] can be found as
// "ComboMode_2".
inline QString SetupWidgetIndexed(const char* name, int i) {
  return QString::fromLatin1(name) + QLatin1Char('_') + QString::number(i);
}

// Builds set s (1 or 2) into the dialog's widget arrays and connects its controls to the dialog's
// handlers; the I0 box goes through the dialog's event filter.
template <class Dialog>
void BuildSignalSet(Dialog& d, int s) {
  // The set number is used directly as the array index, so slot 0 of the dialog's arrays stays
  // unused and each array needs at least three entries.
  const auto k = static_cast<std::size_t>(s);
  auto* frame = core::Named(new QGroupBox(&d), SetupWidgetIndexed("SetFrame", s));
  d.SetFrame[k] = frame;
  auto* grid = new QGridLayout(frame);
  d.ComboMode[k] = core::Named(new QComboBox(frame), SetupWidgetIndexed("ComboMode", s));
  grid->addWidget(d.ComboMode[k], 0, 0, 1, 2);

  // The two channel frames are separate members with fixed names and no underscore, unlike the
  // indexed controls, hence the choices on s.
  QGroupBox* channels = core::Named(new QGroupBox(frame), s == 1 ? "CNFrame1" : "CNFrame2");
  (s == 1 ? d.CNFrame1 : d.CNFrame2) = channels;
  auto* boxes = new QHBoxLayout(channels);
  // Channels are numbered across both sets: set 1 builds CN 1 and 2, set 2 builds CN 3 and 4. The
  // CN array therefore needs five entries, and CN_Click receives the channel number, not the set.
  for (int i = 2 * s - 1; i <= 2 * s; ++i) {
    d.CN[static_cast<std::size_t>(i)] =
        core::Named(new QCheckBox(channels), SetupWidgetIndexed("CN", i));
    boxes->addWidget(d.CN[static_cast<std::size_t>(i)]);
    QObject::connect(d.CN[static_cast<std::size_t>(i)], &QCheckBox::clicked, &d,
                     [&d, i] { d.CN_Click(i); });
  }
  grid->addWidget(channels, 1, 0);
  d.cRef[k] = core::Named(new QCheckBox(frame), SetupWidgetIndexed("cRef", s));
  grid->addWidget(d.cRef[k], 1, 1);

  d.I0Frame[k] = core::Named(new QGroupBox(frame), SetupWidgetIndexed("I0Frame", s));
  auto* i0 = new QGridLayout(d.I0Frame[k]);
  d.LabelI0[k] = core::Named(new QLabel(d.I0Frame[k]), SetupWidgetIndexed("LabelI0", s));
  d.TextI0[k] = core::Named(new QLineEdit(d.I0Frame[k]), SetupWidgetIndexed("TextI0", s));
  d.Label2I0[k] = core::Named(new QLabel(d.I0Frame[k]), SetupWidgetIndexed("Label2I0", s));
  d.Text2I0[k] = core::Named(new QLineEdit(d.I0Frame[k]), SetupWidgetIndexed("Text2I0", s));
  d.RunI0[k] = core::Named(new QPushButton(d.I0Frame[k]), SetupWidgetIndexed("RunI0", s));
  // Push buttons in a QDialog are auto-default, so Enter in a text box could press this one.
  // Switching that off keeps Enter from starting an I0 run.
  d.RunI0[k]->setAutoDefault(false);
  d.RunI0[k]->setAutoFillBackground(true);
  i0->addWidget(d.LabelI0[k], 0, 0);
  i0->addWidget(d.TextI0[k], 0, 1);
  i0->addWidget(d.Label2I0[k], 1, 0);
  i0->addWidget(d.Text2I0[k], 1, 1);
  i0->addWidget(d.RunI0[k], 0, 2, 2, 1);
  grid->addWidget(d.I0Frame[k], 2, 0, 1, 2);
  d.TextI0[k]->installEventFilter(&d);

  // Radio buttons are exclusive among siblings of one parent. Giving each set its own group box
  // lets set 1 and set 2 keep separate choices.
  d.Framedisp[k] = core::Named(new QGroupBox(frame), SetupWidgetIndexed("Framedisp", s));
  auto* display = new QHBoxLayout(d.Framedisp[k]);
  d.Optd1[k] = core::Named(new QRadioButton(d.Framedisp[k]), SetupWidgetIndexed("Optd1", s));
  d.Optd2[k] = core::Named(new QRadioButton(d.Framedisp[k]), SetupWidgetIndexed("Optd2", s));
  display->addWidget(d.Optd1[k]);
  display->addWidget(d.Optd2[k]);
  grid->addWidget(d.Framedisp[k], 3, 0);

  d.FrameCD[k] = core::Named(new QGroupBox(frame), SetupWidgetIndexed("FrameCD", s));
  auto* cd = new QVBoxLayout(d.FrameCD[k]);
  d.Listgaincd[k] = core::Named(new QListWidget(d.FrameCD[k]), SetupWidgetIndexed("Listgaincd", s));
  // A twip is 1/1440 inch, so 1000 twips are about 0.69 inch, or roughly 67 pixels at 96 dpi.
  d.Listgaincd[k]->setFixedHeight(platform::TwipsToPixels(1000));
  cd->addWidget(d.Listgaincd[k]);
  grid->addWidget(d.FrameCD[k], 3, 1);

  d.FrameG[k] = core::Named(new QGroupBox(frame), SetupWidgetIndexed("FrameG", s));
  auto* g = new QHBoxLayout(d.FrameG[k]);
  d.TextG[k] = core::Named(new QLineEdit(d.FrameG[k]), SetupWidgetIndexed("TextG", s));
  d.RunG[k] = core::Named(new QPushButton(d.FrameG[k]), SetupWidgetIndexed("RunG", s));
  d.RunG[k]->setAutoDefault(false);
  d.RunG[k]->setAutoFillBackground(true);
  g->addWidget(d.TextG[k]);
  g->addWidget(d.RunG[k]);
  grid->addWidget(d.FrameG[k], 4, 0, 1, 2);

  // currentIndexChanged also fires when code fills the combo or changes its selection, whereas
  // clicked on the check boxes and buttons needs a click. Once connected, filling ComboMode
  // reaches ComboMode_Click, so that handler has to cope with being called during set-up.
  QObject::connect(d.ComboMode[k], &QComboBox::currentIndexChanged, &d,
                   [&d, s] { d.ComboMode_Click(s); });
  QObject::connect(d.cRef[k], &QCheckBox::clicked, &d, [&d, s] { d.cRef_Click(s); });
  QObject::connect(d.RunI0[k], &QPushButton::clicked, &d, [&d, s] { d.RunI0_Click(s); });
  QObject::connect(d.RunG[k], &QPushButton::clicked, &d, [&d, s] { d.RunG_Click(s); });
}

// The OK and Cancel row under the dialog's column, and the 500 ms timer of its live reference
// search, connected to the dialog's handlers.
template <class Dialog>
void BuildSetupButtons(Dialog& d, QVBoxLayout& column) {
  auto* buttons = new QHBoxLayout;
  d.bOK = core::Named(new QPushButton(QStringLiteral("&OK"), &d), "bOK");
  d.bCancel = core::Named(new QPushButton(QStringLiteral("&Cancel"), &d), "bCancel");
  d.bOK->setAutoDefault(false);
  d.bCancel->setAutoDefault(false);
  buttons->addStretch(1);
  buttons->addWidget(d.bOK);
  buttons->addWidget(d.bCancel);
  column.addLayout(buttons);

  // Only the interval is set here. The timer stays idle until the dialog starts it, and as a child
  // of the dialog it is destroyed with it.
  d.Timer1 = core::Named(new QTimer(&d), "Timer1");
  d.Timer1->setInterval(500);
  QObject::connect(d.bOK, &QPushButton::clicked, &d, [&d] { d.bOK_Click(); });
  QObject::connect(d.bCancel, &QPushButton::clicked, &d, [&d] { d.bCancel_Click(); });
  QObject::connect(d.Timer1, &QTimer::timeout, &d, [&d] { d.Timer1_Timer(); });
}

}  // namespace daq
