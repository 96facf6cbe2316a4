#include "app/ui/instrument_strip.h"

#include <QCheckBox>
#include <QLabel>

#include "acq/voltmeter.h"
#include "app/ui/voltmeter_panel.h"

#include "app/ui/device_menus.h"
#include "app/ui/instrument_panel.h"
#include "app/ui/main_controls_binding.h"
#include "platform/text_codec.h"
#include "platform/units.h"

namespace app {
namespace {

using platform::TwipsToPixels;

// One row of the strip, in twips.
constexpr int kRowHeight = 400;
constexpr int kMeterWidth = 1500;  // one voltmeter channel: value and unit

QString indexed(const char* name, int i) {
  return QString::fromLatin1(name) + QLatin1Char('_') + QString::number(i);
}

}  // namespace

InstrumentStrip::InstrumentStrip(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("Panel3D1"));
  setFrameShape(QFrame::StyledPanel);
  setFocusPolicy(Qt::StrongFocus);  // takes the keys meant for the main window

  Framevolt = new QFrame(this);
  Framevolt->setObjectName(QStringLiteral("Framevolt"));
  const int rowHeight = TwipsToPixels(kRowHeight);
  Checkvm = new QCheckBox(QStringLiteral("mV"), Framevolt);
  Checkvm->setObjectName(QStringLiteral("Checkvm"));
  Checkvm->setGeometry(4, 0, 44, rowHeight);
  Checkvm->setFocusPolicy(Qt::NoFocus);
  int x = 52;
  constexpr int kLineLabelWidth = 22;
  for (int i = 1; i <= 4; ++i) {
    Label1[i - 1] = new QLabel(QString::number(i), Framevolt);
    Label1[i - 1]->setObjectName(indexed("Label1", i - 1));
    Label1[i - 1]->setAlignment(Qt::AlignCenter);
    Label1[i - 1]->setGeometry(x, 3, kLineLabelWidth, rowHeight - 6);
    x += kLineLabelWidth;
    ShapeMeasure[i] = new QFrame(Framevolt);
    ShapeMeasure[i]->setObjectName(indexed("ShapeMeasure", i));
    ShapeMeasure[i]->setFrameShape(QFrame::Box);
    ShapeMeasure[i]->setGeometry(x, 2, TwipsToPixels(kMeterWidth) - 4, rowHeight - 4);
    LabelMeasure[i] = new QLabel(Framevolt);
    LabelMeasure[i]->setObjectName(indexed("LabelMeasure", i));
    LabelMeasure[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelMeasure[i]->setGeometry(x + 2, 3, TwipsToPixels(kMeterWidth) * 3 / 5, rowHeight - 6);
    LabelUnit[i] = new QLabel(Framevolt);
    LabelUnit[i]->setObjectName(indexed("LabelUnit", i));
    LabelUnit[i]->setGeometry(x + TwipsToPixels(kMeterWidth) * 3 / 5 + 4, 3,
                              TwipsToPixels(kMeterWidth) * 2 / 5 - 10, rowHeight - 6);
    BindMainPanel(graph::LabelMeasure(i), LabelMeasure[i]);
    BindMainPanel(graph::LabelUnit(i), LabelUnit[i]);
    x += TwipsToPixels(kMeterWidth);
  }
  Labeltemp = new QLabel(Framevolt);
  Labeltemp->setObjectName(QStringLiteral("Labeltemp"));
  Labeltemp->setAutoFillBackground(true);
  Labeltemp->setGeometry(x + 4, 3, 110, rowHeight - 6);
  x += 114;
  Framevolt->setGeometry(0, TwipsToPixels(20), x + 4, rowHeight);
  BindMainFrame(graph::MainPanel::Framevolt, Framevolt);

  Framespectro = new InstrumentPanel(this);
  Framespectro->setGeometry(0, TwipsToPixels(20), Framespectro->sizeHint().width(), rowHeight);

  Shape1 = new QFrame(this);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape1->setFrameShape(QFrame::Box);
  Shape1->setGeometry(x + 12, TwipsToPixels(20), 320, rowHeight);
  Label_message = new QLabel(this);
  Label_message->setObjectName(QStringLiteral("Label_message"));
  Label_message->setGeometry(x + 16, TwipsToPixels(70), 312, rowHeight - 6);
  Shape1->hide();
  Label_message->hide();

  connect(Checkvm, &QCheckBox::clicked, this, [] { Checkvm_Click(); });
  setFixedHeight(TwipsToPixels(420));

  // The voltmeter's readings and high-voltage protection show in the main window's strip.
  acq::SetVoltmeterPanelHandler(app::ShowVoltmeterPanelOfMainWindow);
  core::SetStatusMessageView(this);
}

InstrumentStrip::~InstrumentStrip() {
  // Only the strip that shows the message gives the place up.
  core::StatusMessageView* current = core::SetStatusMessageView(nullptr);
  if (current != this) {
    core::SetStatusMessageView(current);
    return;
  }
  // Nor does the voltmeter show there any more.
  acq::SetVoltmeterPanelHandler(nullptr);
}

void InstrumentStrip::showMessage(const std::string& text) {
  Shape1->show();
  Label_message->setText(platform::FromCp1252(text));
  Label_message->show();
  // The caller goes on with its device exchange before the event loop runs again.
  Label_message->repaint();
}

void InstrumentStrip::hideMessage() {
  Shape1->hide();
  Label_message->hide();
  Label_message->clear();
}

void InstrumentStrip::setFrameVisible(core::StatusFrame frame, bool visible) {
  QWidget* w =
      frame == core::StatusFrame::Voltmeter ? Framevolt : static_cast<QWidget*>(Framespectro);
  w->setVisible(visible);
}

}  // namespace app
