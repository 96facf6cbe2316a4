/*
 * Copies the voltmeter panel model onto the instrument strip's widgets. Data flows one way, from
 * the model to the screen, and each widget is tested for null first, so a strip with some of them
 * absent is still filled as far as it goes.
 */
#include "app/ui/voltmeter_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "app/ui/instrument_panel.h"
#include "app/ui/instrument_strip.h"
#include "core/ui/control_colors.h"
#include "daq/daq_state.h"
#include "platform/text_codec.h"
#include "platform/units.h"

namespace app {
namespace {

// The colour goes into a copy of the widget's own palette, so its other roles, such as the
// background, stay as they are.
void setTextColor(QWidget* w, std::int32_t bgr) {
  const platform::Rgb c = platform::BgrToRgb(bgr);
  QPalette palette = w->palette();
  palette.setColor(QPalette::WindowText, QColor(c.r, c.g, c.b));
  w->setPalette(palette);
}

// Without a text the box keeps what it shows and only its colour follows; an empty string that is
// present clears it.
void showHvBox(QLineEdit* box, const std::optional<std::string>& text, bool red) {
  if (!box) return;
  if (text) box->setText(platform::FromCp1252(*text));
  // Out of the blink, the box takes the colour its state gives it.
  const std::int32_t normal =
      box->isEnabled() ? core::WindowBackgroundColor() : core::ButtonFaceColor();
  const std::int32_t wanted = red ? daq::kProtectedHvColor : normal;
  if (core::BackColorOf(box) != wanted) core::SetBackColor(box, wanted);
}

}  // namespace

void ShowVoltmeterPanel(InstrumentStrip& strip) {
  const daq::VoltmeterPanel& p = daq::gVoltmeterPanel;
  for (std::size_t i = 1; i <= 4; ++i) {
    const daq::MeterLine& line = p.Line[i];
    if (QLabel* label = strip.Label1[i - 1]) label->setText(platform::FromCp1252(line.Label));
    if (QLabel* value = strip.LabelMeasure[i]) {
      value->setText(platform::FromCp1252(line.Value));
      setTextColor(value, line.TextColor);
    }
    if (QLabel* unit = strip.LabelUnit[i]) {
      unit->setText(platform::FromCp1252(line.Unit));
      setTextColor(unit, line.TextColor);
    }
    if (QFrame* box = strip.ShapeMeasure[i]) {
      box->setAutoFillBackground(true);
      core::SetBackColor(box, line.BoxColor);
    }
  }
  if (strip.Labeltemp) {
    strip.Labeltemp->setText(platform::FromCp1252(p.TempText));
    core::SetBackColor(strip.Labeltemp, p.TempColor);
  }
  if (InstrumentPanel* hv = strip.Framespectro) {
    showHvBox(hv->TextHT, p.HvText[0], p.HvRed[0]);
    showHvBox(hv->TextHT2, p.HvText[1], p.HvRed[1]);
  }
  // The model can only ask for an untick; a false flag leaves the user's tick alone.
  if (p.UntickMillivolts && strip.Checkvm) strip.Checkvm->setChecked(false);
}

}  // namespace app
