#include "app/ui/instrument_strip.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "app/ui/voltmeter_panel.h"
#include "daq/voltmeter.h"
#include "daq/voltmeter_events.h"

#include "app/ui/device_menus.h"
#include "app/ui/instrument_panel.h"
#include "app/ui/main_controls_binding.h"
#include "platform/text_codec.h"
#include "platform/units.h"

namespace app {
namespace {

using platform::TwipsToPixels;

// The designed sizes, in twips: the rows and their controls take at least these, more when
// their text needs it.
constexpr int kStripTop = 20;      // the first row's top
constexpr int kRowHeight = 400;    // one row: the spectrometer frame or the voltmeter frame
constexpr int kMeterWidth = 1500;  // one voltmeter channel: value and unit

QString indexed(const char* name, int i) {
  return QString::fromLatin1(name) + QLatin1Char('_') + QString::number(i);
}

}  // namespace

InstrumentStrip::InstrumentStrip(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("Panel3D1"));
  setFrameShape(QFrame::StyledPanel);
  setFocusPolicy(Qt::StrongFocus);  // takes the keys meant for the main window
  // As tall as its rows: one, or two when the voltmeter lies under the spectrometer frame.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setMinimumHeight(TwipsToPixels(kStripTop + kRowHeight));
  const int rowHeight = TwipsToPixels(kRowHeight);
  const int meterWidth = TwipsToPixels(kMeterWidth);

  Framevolt = new QFrame(this);
  Framevolt->setObjectName(QStringLiteral("Framevolt"));
  Framevolt->setMinimumHeight(rowHeight);
  auto* meters = new QHBoxLayout(Framevolt);
  meters->setContentsMargins(4, 2, 4, 2);
  meters->setSpacing(0);
  Checkvm = new QCheckBox(QStringLiteral("mV"), Framevolt);
  Checkvm->setObjectName(QStringLiteral("Checkvm"));
  Checkvm->setMinimumWidth(44);
  Checkvm->setFocusPolicy(Qt::NoFocus);
  meters->addWidget(Checkvm);
  meters->addSpacing(4);
  for (int i = 1; i <= 4; ++i) {
    Label1[i - 1] = new QLabel(QString::number(i), Framevolt);
    Label1[i - 1]->setObjectName(indexed("Label1", i - 1));
    Label1[i - 1]->setAlignment(Qt::AlignCenter);
    Label1[i - 1]->setMinimumWidth(22);
    meters->addWidget(Label1[i - 1]);
    // The channel's coloured box holds its value and unit.
    ShapeMeasure[i] = new QFrame(Framevolt);
    ShapeMeasure[i]->setObjectName(indexed("ShapeMeasure", i));
    ShapeMeasure[i]->setFrameShape(QFrame::Box);
    ShapeMeasure[i]->setMinimumWidth(meterWidth - 4);
    auto* meter = new QHBoxLayout(ShapeMeasure[i]);
    meter->setContentsMargins(2, 0, 2, 0);
    meter->setSpacing(2);
    LabelMeasure[i] = new QLabel(ShapeMeasure[i]);
    LabelMeasure[i]->setObjectName(indexed("LabelMeasure", i));
    LabelMeasure[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelMeasure[i]->setMinimumWidth(meterWidth * 3 / 5);
    LabelUnit[i] = new QLabel(ShapeMeasure[i]);
    LabelUnit[i]->setObjectName(indexed("LabelUnit", i));
    LabelUnit[i]->setMinimumWidth(meterWidth * 2 / 5 - 10);
    meter->addWidget(LabelMeasure[i]);
    meter->addWidget(LabelUnit[i], 1);
    meters->addWidget(ShapeMeasure[i]);
    meters->addSpacing(4);
    BindMainPanel(graph::LabelMeasure(i), LabelMeasure[i]);
    BindMainPanel(graph::LabelUnit(i), LabelUnit[i]);
  }
  Labeltemp = new QLabel(Framevolt);
  Labeltemp->setObjectName(QStringLiteral("Labeltemp"));
  Labeltemp->setAutoFillBackground(true);
  Labeltemp->setMinimumWidth(110);
  meters->addWidget(Labeltemp);
  BindMainFrame(graph::MainPanel::Framevolt, Framevolt);

  Framespectro = new InstrumentPanel(this);
  Framespectro->setMinimumHeight(rowHeight);

  // The status message: a box with the text inside, in the voltmeter's row right of it.
  Shape1 = new QFrame(this);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape1->setFrameShape(QFrame::Box);
  Shape1->setMinimumSize(320, rowHeight);
  auto* message = new QHBoxLayout(Shape1);
  message->setContentsMargins(4, 0, 4, 0);
  Label_message = new QLabel(Shape1);
  Label_message->setObjectName(QStringLiteral("Label_message"));
  message->addWidget(Label_message);
  Shape1->hide();
  Label_message->hide();

  // The spectrometer frame in the first row, the voltmeter under it (in the first row when the
  // spectrometer frame is hidden); each row as wide as its contents.
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(0, std::max(0, TwipsToPixels(kStripTop) - contentsMargins().top()), 0,
                           0);
  rows->setSpacing(0);
  auto* spectroRow = new QHBoxLayout;
  spectroRow->addWidget(Framespectro);
  spectroRow->addStretch(1);
  auto* voltRow = new QHBoxLayout;
  voltRow->setSpacing(8);
  voltRow->addWidget(Framevolt);
  voltRow->addWidget(Shape1);
  voltRow->addStretch(1);
  rows->addLayout(spectroRow);
  rows->addLayout(voltRow);
  rows->addStretch(1);

  connect(Checkvm, &QCheckBox::clicked, this, [this] { Checkvm_Click(*this); });

  // The voltmeter's readings and high-voltage protection show in the main window's strip.
  connect(&daq::Voltmeter(), &daq::VoltmeterEvents::panelChanged, this,
          [this] { ShowVoltmeterPanel(*this); });
  core::SetStatusMessageView(this);
}

InstrumentStrip::~InstrumentStrip() {
  // Only the strip that shows the message gives the place up.
  core::StatusMessageView* current = core::SetStatusMessageView(nullptr);
  if (current != this) core::SetStatusMessageView(current);
}

void InstrumentStrip::placeRows() {
  // The strip's own layout first, which tells the holder's layout of its new height; then the
  // holder's, which gives the strip that height; then the strip's again at its new size.
  layout()->activate();
  if (QWidget* holder = parentWidget(); holder && holder->layout()) holder->layout()->activate();
  layout()->invalidate();
  layout()->activate();
}

void InstrumentStrip::showMessage(const std::string& text) {
  Shape1->show();
  Label_message->setText(platform::ShownText(text));
  Label_message->show();
  placeRows();
  // The caller goes on with its device exchange before the event loop runs again.
  Label_message->repaint();
}

void InstrumentStrip::hideMessage() {
  Shape1->hide();
  Label_message->hide();
  Label_message->clear();
  placeRows();
}

void InstrumentStrip::setFrameVisible(core::StatusFrame frame, bool visible) {
  QWidget* w =
      frame == core::StatusFrame::Voltmeter ? Framevolt : static_cast<QWidget*>(Framespectro);
  w->setVisible(visible);
  placeRows();
}

}  // namespace app
